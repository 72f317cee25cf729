// The surface computations of a plot: each reads some of the plot's data
// dimensions and writes its results into work columns (computed dimensions,
// which live in the plot's computation sheet under the names the plot gives
// them), so that a surface plot computes its grid, spline, truncated grid
// and cropped Z once and keeps them until its data or settings change. The
// numbers behind them are those of qvsurface.h. Dimensions are the plot's
// numbers; row selections apply to dimensions bound to data-sheet columns,
// never to work columns. Each answers non-zero when it did its work.
#pragma once

#include <cstdint>

class CQvGraphDataObject;
struct DSVector;
struct QvFloatBlock;

// A bound the user may leave to the data: automatic non-zero means "from
// the data", 0 means the value was given.
struct QvRangeRecord {
  float value;
  int16_t automatic;
};

// Two words of a grid setting: a count and its flag (for data grids the
// flag is "automatic", for output grids the kind of grid: 0 or 3 the data's
// own, 1 or 2 coarser, above 3 finer).
struct QvCountRecord {
  int16_t count;
  int16_t flag;
};

// ---- regular grids

// Lays the X, Y and Z dimensions out as a regular grid (qvgr::FindRegularGrid:
// triplets covering every pair of their distinct X and Y values, X and Y as
// the two axes of a Z of nx * ny values, or a Z alone whose X or Y count is
// given); the counts of its axes go out. A data kind of 1 (scattered data)
// finds no grid. With keep set the grid found stays with the plot for the
// QvMakeGridColumn and QvCopyWorkColumn calls that follow (until the plot's
// data change or the next grid is looked for).
int16_t QvFindRegularGrid(CQvGraphDataObject* plot, int16_t xDimension, int16_t yDimension,
                          int16_t zDimension, int16_t xAutomatic, int16_t xCount,
                          int16_t yAutomatic, int16_t yCount, int16_t dataKind, int32_t* outX,
                          int32_t* outY, int16_t keep);
// Writes the grid values of one axis (0 X, 1 Y) into the target: the kept
// grid's axis when the source is the dimension it was found from; an axis
// the grid had to number itself (Z alone) spreads evenly between the bounds
// when both are given. Without a kept grid: the distinct values of the
// source when there are count of them, else count values spread evenly over
// the bounds (the source's extent where they are automatic).
int16_t QvMakeGridColumn(CQvGraphDataObject* plot, int16_t source, int16_t target, int32_t count,
                         QvRangeRecord lo, QvRangeRecord hi, int16_t axis);
// Copies count values of the source into the target; the Z of the kept grid
// is written in grid order (row after row of constant Y) when inGridOrder is
// set and the source is the grid's Z dimension (axis 2).
int16_t QvCopyWorkColumn(CQvGraphDataObject* plot, int16_t source, int16_t target, int32_t count,
                         int16_t axis, int16_t inGridOrder);

// ---- scattered data

// The grid size for nz scattered points (qvgr::ScatteredGridSize); the
// counts go out in nx and ny.
int16_t QvGridScatteredPoints(QvCountRecord x, QvCountRecord y, int32_t nz, int32_t* nx,
                              int32_t* ny);
// The bounds of the grid along a dimension's values: the given ones, else
// the data's extent; 0 without finite data or when the start is not below
// the end.
int16_t QvMakeGridAxis(CQvGraphDataObject* plot, int16_t dimension, QvRangeRecord lo,
                       QvRangeRecord hi, float* start, float* end);
// Grids the scattered points of the source dimensions (the first nz of
// each; when X and Y are the two axes of nz = nX * nY values, every pair of
// them) onto nx x ny nodes over [x0, x1] x [y0, y1] and writes the grid's X,
// Y and Z into the targets. Method 1: the value of the nearest point; any
// other: inverse distance weighting.
int16_t QvGridIrregularData(CQvGraphDataObject* plot, int32_t nz, float x0, float x1, int32_t nx,
                            float y0, float y1, int32_t ny, int16_t method, int16_t xSource,
                            int16_t ySource, int16_t zSource, int16_t xTarget, int16_t yTarget,
                            int16_t zTarget);

// ---- splines and truncation

// The output grid for data grids of nx and ny values (qvgr::OutputGridSize
// each way); 0 when either has no values.
int16_t QvSplineOutputSize(QvCountRecord x, QvCountRecord y, int32_t nx, int32_t ny,
                           int32_t* outX, int32_t* outY);
// A spline surface through the grid of the sources (X and Y the axes, Z row
// after row), evaluated on outX x outY nodes over the same extent, into the
// targets.
int16_t QvSplineSurface(CQvGraphDataObject* plot, int16_t xSource, int16_t ySource,
                        int16_t zSource, int32_t outX, int32_t outY, int16_t xTarget,
                        int16_t yTarget, int16_t zTarget);
// The part of the grid of the sources inside the given bounds (automatic
// bounds do not cut), into the targets; 0 when nothing is left.
int16_t QvTruncateGrid(CQvGraphDataObject* plot, int16_t xSource, int16_t ySource,
                       int16_t zSource, QvRangeRecord xLo, QvRangeRecord xHi, QvRangeRecord yLo,
                       QvRangeRecord yHi, int16_t xTarget, int16_t yTarget, int16_t zTarget);

// ---- computed values

// Values computed block by block: a chain of the interpreter's float blocks
// (QvAllocFloatBlock). Appending hands the block to the chain; a chain
// starts as null.
struct QvValueChain;
void QvAppendValueBlock(QvValueChain** chain, QvFloatBlock* block);
void QvFreeValueChain(QvValueChain** chain);
// The chain's values, in order, become the dimension's work column; the
// chain is freed whatever the answer. 0 for no chain.
int16_t QvSetBlockChainData(CQvGraphDataObject* plot, int16_t dimension, QvValueChain* chain);
// The values become the dimension's work column (replacing what it held).
int16_t QvSetComputedValues(CQvGraphDataObject* plot, int16_t dimension, const float* values,
                            int32_t count);
// The data-system vector of a dimension's work column (the column keeps
// it: copy it to hold it longer); 0 when the dimension has none.
int16_t QvGetWorkColumnVector(DSVector** out, CQvGraphDataObject* plot, int16_t dimension);

// ---- colour levels

// The fill levels of a surface from a level text and a colour text
// (qvgr::ComputeColorLevels): an array of count palette colours, one a
// band, freed with QvFreeColorLevels. A level text "n" gives n equal bands
// of the drawn Z range, or, when a dimension above 0 is given, of that
// dimension's range; the other forms give their levels, which go to the
// current drawing state as the bands' thresholds (QvSetLevelThresholds).
// With wantLevels set the array holds the level values instead of colours
// and the drawing state is left alone.
int16_t QvComputeColorLevels(float** levels, int16_t* count, CQvGraphDataObject* plot,
                             int16_t dimension, const char* levelText, const char* colorText,
                             int16_t wantLevels);
void QvFreeColorLevels(float* levels);

// QvDrawSurfaceGrid of the drawing state over the values of a data-system
// vector, read where they lie.
void QvDrawSurfaceVector(const DSVector* z, int16_t nx, int16_t ny, int16_t xSkip, int16_t ySkip,
                         float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
