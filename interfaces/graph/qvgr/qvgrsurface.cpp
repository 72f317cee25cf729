// The plot-level surface computations: the plot's dimensions read into
// arrays, the numbers of qvsurface.cpp, the results written back into the
// plot's work columns.
#include "qvgrsurface.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "dssheet.h"
#include "dsvector.h"
#include "gsdata.h"
#include "qvgc.h"
#include "qvint.h"
#include "qvmetadoc.h"
#include "qvsurface.h"

namespace {

using qvgr::GridBound;
using qvgr::GridCount;
using qvgr::SurfaceGrid;

GridBound Bound(QvRangeRecord r) { return {r.value, r.automatic != 0}; }

// The dimension's values as numbers; missing values are NaN. The row
// selection applies to dimensions bound to the user's columns.
std::vector<double> ReadDimension(CQvGraphDataObject* plot, int16_t dimension,
                                  int32_t limit = std::numeric_limits<int32_t>::max()) {
  std::vector<double> out;
  if (!plot) return out;
  // The limit caps the values read; a count of zero or less gives an empty vector.
  const int32_t n = std::min(plot->GetDataCount(dimension), limit);
  if (n <= 0) return out;
  std::vector<float> values(static_cast<size_t>(n));
  const int16_t selection = plot->GetDimensionKind(dimension) == QV_DIM_COLUMNS ? 1 : 0;
  const int32_t got = plot->ReadDimensionBlock(dimension, 'F', values.data(),
                                               n * static_cast<int32_t>(sizeof(float)), 0, n,
                                               selection, 0);
  // A failed read gives an empty vector and a short one only the values read, so callers compare
  // sizes before they rely on the count.
  out.assign(values.begin(), values.begin() + std::max(got, 0));
  return out;
}

CQvDataSheet* WorkSheet(CQvGraphDataObject* plot, int16_t dimension) {
  // Only computed dimensions have a work sheet. This test keeps the writing functions away from
  // the user's own columns.
  if (!plot || plot->GetDimensionKind(dimension) != QV_DIM_COMPUTED) return nullptr;
  const std::string name = plot->GetDimensionSheetName(dimension);
  if (name.empty()) return nullptr;
  return dynamic_cast<CQvDataSheet*>(QvFindDataSheet(name.c_str()));
}

// The work column of a computed dimension, made when it is not there yet.
CQvDSColumn* WorkColumn(CQvGraphDataObject* plot, int16_t dimension, CQvRef<CQvDSColumn>& holder) {
  CQvDataSheet* sheet = WorkSheet(plot, dimension);
  const std::string name = plot ? plot->GetDimensionSpec(dimension) : std::string();
  if (!sheet || name.empty()) return nullptr;
  try {
    if (sheet->HasColumnNamed(name.c_str())) {
      sheet->GetColumnNamed(name.c_str(), holder);
      // Values are written as floats, so a column of another type is made anew as 'F' at the index
      // the old one has.
      if (holder && holder->GetVector() && holder->GetVector()->type != 'F') {
        int16_t at = -1;
        sheet->IndexOfColumnNamed(name.c_str(), &at);
        // The reference to the old column is let go before the holder receives the new one.
        holder = nullptr;
        sheet->CreateColumn(at, name.c_str(), 'F', &holder);
      }
    } else {
      sheet->CreateColumn(static_cast<int16_t>(sheet->GetColumnCount() + 1), name.c_str(), 'F',
                          &holder);
    }
  } catch (CException&) {
    holder = nullptr;
  }
  // The pointer is bare; the caller's holder carries the reference and must stay in scope while
  // the column is used.
  return holder.get();
}

// Writes the values into the dimension's work column.
template <typename T>
int16_t WriteValues(CQvGraphDataObject* plot, int16_t dimension, const T* values, int32_t count) {
  // A count of 0 is valid and sets a null vector on the column; values may be null only in that
  // case.
  if (count < 0 || (count > 0 && !values)) return 0;
  CQvRef<CQvDSColumn> column;
  if (!WorkColumn(plot, dimension, column)) return 0;
  // The vector starts with unset values, so the loop below must fill all count of them before the
  // column gets it.
  DSVector* vector = count > 0 ? NewDSVectorUnset(count, 'F') : nullptr;
  if (count > 0 && !vector) return 0;
  int32_t written = 0;
  // The vector is filled block by block: with blocks of 1000 rows, 2500 values would go in as
  // 1000, 1000 and 500.
  for (int32_t k = 0; vector && written < count; ++k) {
    auto* block = static_cast<float*>(GetDSVectorBlock(vector, k));
    const int32_t n = std::min(GetDSVectorBlockLength(vector, k), count - written);
    // A block without length would never move written forward, so it ends the write as a failure.
    if (!block || n <= 0) {
      FreeDSVector(&vector);
      return 0;
    }
    for (int32_t i = 0; i < n; ++i) block[i] = static_cast<float>(values[written + i]);
    UnlockDSVectorBlock(vector, k);
    written += n;
  }
  try {
    // The vector is handed to the column here. If that throws, it is still this function's to
    // free.
    column->SetVector(vector);
  } catch (CException&) {
    FreeDSVector(&vector);
    return 0;
  }
  return 1;
}

int16_t WriteGrid(CQvGraphDataObject* plot, const SurfaceGrid& g, int16_t tx, int16_t ty,
                  int16_t tz) {
  // The columns are written in the order X, Y, Z, and the first failure stops the rest; those
  // already written keep their new values.
  return WriteValues(plot, tx, g.x.data(), static_cast<int32_t>(g.x.size())) &&
                 WriteValues(plot, ty, g.y.data(), static_cast<int32_t>(g.y.size())) &&
                 WriteValues(plot, tz, g.z.data(), static_cast<int32_t>(g.z.size()))
             ? 1
             : 0;
}

// A grid read from three dimensions: X and Y its axes, Z row after row.
bool ReadGrid(CQvGraphDataObject* plot, int16_t sx, int16_t sy, int16_t sz, SurfaceGrid* g) {
  g->x = ReadDimension(plot, sx);
  g->y = ReadDimension(plot, sy);
  if (g->x.empty() || g->y.empty()) return false;
  // At most one Z per node is read: 3 X and 4 Y values ask for 12. Further Z values are ignored,
  // while fewer make the read fail below.
  g->z = ReadDimension(plot, sz, static_cast<int32_t>(g->x.size() * g->y.size()));
  return g->z.size() == g->x.size() * g->y.size();
}

// The grid the last QvFindRegularGrid found, for the calls that write it.
struct KeptGrid {
  // Serves only for comparing addresses; the kept pointer is never followed, as the callers pass
  // the plot in again.
  const CQvGraphDataObject* plot = nullptr;
  int16_t dims[3] = {-1, -1, -1};
  int32_t counts[3] = {0, 0, 0};
  bool axisFromData[2] = {true, true};
  SurfaceGrid grid;
};
KeptGrid g_kept;

// The kept grid counts as current while the plot and its three value counts are the same. Values
// are not compared, so QvFindRegularGrid has to run again after an edit that leaves the counts
// alone.
bool KeptFor(CQvGraphDataObject* plot) {
  if (!plot || g_kept.plot != plot) return false;
  for (int i = 0; i < 3; ++i)
    if (plot->GetDataCount(g_kept.dims[i]) != g_kept.counts[i]) return false;
  return true;
}

std::vector<double> Spread(double a, double b, int32_t n) {
  std::vector<double> v(static_cast<size_t>(std::max(n, 0)));
  // Both ends are included: 0 to 10 in 5 steps gives 0, 2.5, 5, 7.5, 10. A single value is a,
  // which also avoids dividing by zero.
  for (int32_t i = 0; i < n; ++i) v[i] = n > 1 ? a + (b - a) * i / (n - 1) : a;
  return v;
}

// True for digits with blanks or tabs around them, such as " 12 "; false for "1.5", "-3", "3 4"
// and blank text.
bool IsWholeCount(const std::string& text) {
  size_t a = text.find_first_not_of(" \t");
  size_t b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return false;
  for (size_t i = a; i <= b; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- regular grids

int16_t QvFindRegularGrid(CQvGraphDataObject* plot, int16_t xDimension, int16_t yDimension,
                          int16_t zDimension, int16_t xAutomatic, int16_t xCount,
                          int16_t yAutomatic, int16_t yCount, int16_t dataKind, int32_t* outX,
                          int32_t* outY, int16_t keep) {
  // Each call drops the earlier grid first, so after a failure, or a call without keep, no old
  // grid is left for the writing calls to use.
  g_kept = KeptGrid();
  if (!plot || dataKind == 1) return 0;
  const std::vector<double> x = ReadDimension(plot, xDimension);
  const std::vector<double> y = ReadDimension(plot, yDimension);
  const std::vector<double> z = ReadDimension(plot, zDimension);
  SurfaceGrid grid;
  if (!qvgr::FindRegularGrid(x, y, z, GridCount{xCount, xAutomatic != 0},
                             GridCount{yCount, yAutomatic != 0}, &grid))
    return 0;
  if (outX) *outX = static_cast<int32_t>(grid.Nx());
  if (outY) *outY = static_cast<int32_t>(grid.Ny());
  if (keep) {
    g_kept.plot = plot;
    g_kept.dims[0] = xDimension;
    g_kept.dims[1] = yDimension;
    g_kept.dims[2] = zDimension;
    // The counts are stored so that KeptFor can tell when the data has grown or shrunk since.
    g_kept.counts[0] = plot->GetDataCount(xDimension);
    g_kept.counts[1] = plot->GetDataCount(yDimension);
    g_kept.counts[2] = plot->GetDataCount(zDimension);
    // An axis the grid numbered itself has fewer data values than nodes.
    g_kept.axisFromData[0] = x.size() >= grid.Nx();
    g_kept.axisFromData[1] = y.size() >= grid.Ny();
    // The grid is moved last, because the sizes above are still read from it.
    g_kept.grid = std::move(grid);
  }
  return 1;
}

// Writes the node positions of one grid axis. The kept grid is used first when it was found from
// this source; otherwise the source's distinct values serve if there are exactly count of them;
// failing that, count positions are spread evenly between the axis bounds.
int16_t QvMakeGridColumn(CQvGraphDataObject* plot, int16_t source, int16_t target, int32_t count,
                         QvRangeRecord lo, QvRangeRecord hi, int16_t axis) {
  if (!plot || count < 1) return 0;
  if ((axis == 0 || axis == 1) && KeptFor(plot) && g_kept.dims[axis] == source) {
    const std::vector<double>& values = axis == 0 ? g_kept.grid.x : g_kept.grid.y;
    // A count that differs from the kept grid is refused rather than worked out again, as the
    // column would not fit the grid's Z values.
    if (static_cast<int32_t>(values.size()) != count) return 0;
    // Nodes the grid numbered itself carry no data positions, so a fixed range replaces them: 3
    // nodes from 0 to 10 become 0, 5, 10. With either end automatic, or the ends not rising, the
    // grid's own numbers are written.
    if (!g_kept.axisFromData[axis] && !lo.automatic && !hi.automatic && lo.value < hi.value) {
      const std::vector<double> spread = Spread(lo.value, hi.value, count);
      return WriteValues(plot, target, spread.data(), count);
    }
    return WriteValues(plot, target, values.data(), count);
  }
  const std::vector<double> data = ReadDimension(plot, source);
  std::set<double> distinct;
  for (double v : data)
    if (std::isfinite(v)) distinct.insert(v);
  // The set sorts and removes repeats: 2, 1, 2, 1 with count 2 gives the nodes 1 and 2.
  if (static_cast<int32_t>(distinct.size()) == count) {
    const std::vector<double> values(distinct.begin(), distinct.end());
    return WriteValues(plot, target, values.data(), count);
  }
  double a, b;
  // Two bounds need at least two nodes to span them.
  if (count < 2 || !qvgr::GridAxisBounds(data, Bound(lo), Bound(hi), &a, &b)) return 0;
  const std::vector<double> spread = Spread(a, b, count);
  return WriteValues(plot, target, spread.data(), count);
}

int16_t QvCopyWorkColumn(CQvGraphDataObject* plot, int16_t source, int16_t target, int32_t count,
                         int16_t axis, int16_t inGridOrder) {
  if (!plot || count < 0) return 0;
  // The Z values can be taken from the kept grid, arranged by its nodes; otherwise they are copied
  // in the order of the source. Either way count is an upper limit, and fewer values are written
  // when there are fewer.
  if (inGridOrder && axis == 2 && KeptFor(plot) && g_kept.dims[2] == source) {
    const std::vector<double>& z = g_kept.grid.z;
    const int32_t n = std::min(count, static_cast<int32_t>(z.size()));
    return WriteValues(plot, target, z.data(), n);
  }
  const std::vector<double> values = ReadDimension(plot, source, count);
  return WriteValues(plot, target, values.data(), static_cast<int32_t>(values.size()));
}

// ---------------------------------------------------------------- scattered data

int16_t QvGridScatteredPoints(QvCountRecord x, QvCountRecord y, int32_t nz, int32_t* nx,
                              int32_t* ny) {
  if (nz < 0) return 0;
  return qvgr::ScatteredGridSize(GridCount{x.count, x.flag != 0}, GridCount{y.count, y.flag != 0},
                                 static_cast<size_t>(nz), nx, ny)
             ? 1
             : 0;
}

int16_t QvMakeGridAxis(CQvGraphDataObject* plot, int16_t dimension, QvRangeRecord lo,
                       QvRangeRecord hi, float* start, float* end) {
  if (!plot) return 0;
  double a, b;
  // On failure start and end are left untouched.
  if (!qvgr::GridAxisBounds(ReadDimension(plot, dimension), Bound(lo), Bound(hi), &a, &b))
    return 0;
  if (start) *start = static_cast<float>(a);
  if (end) *end = static_cast<float>(b);
  return 1;
}

int16_t QvGridIrregularData(CQvGraphDataObject* plot, int32_t nz, float x0, float x1, int32_t nx,
                            float y0, float y1, int32_t ny, int16_t method, int16_t xSource,
                            int16_t ySource, int16_t zSource, int16_t xTarget, int16_t yTarget,
                            int16_t zTarget) {
  if (!plot || nz < 1) return 0;
  std::vector<double> x = ReadDimension(plot, xSource, nz);
  std::vector<double> y = ReadDimension(plot, ySource, nz);
  const std::vector<double> z = ReadDimension(plot, zSource, nz);
  // Each point needs its Z value, so a source shorter than nz fails before any gridding.
  if (static_cast<int32_t>(z.size()) < nz) return 0;
  // With 3 X, 2 Y and 6 Z values the sizes show a grid instead of a list of points. The second
  // test leaves out the case of a single Y value, where the product matches although X already has
  // one value per Z.
  if (x.size() * y.size() == z.size() && x.size() != z.size()) {
    // X and Y are the axes of a grid: every pair of them, row after row.
    std::vector<double> px, py;
    px.reserve(z.size());
    py.reserve(z.size());
    // X runs fastest, to match Z stored row after row: (x1,y1), (x2,y1), (x3,y1), (x1,y2) and so
    // on.
    for (double yv : y)
      for (double xv : x) {
        px.push_back(xv);
        py.push_back(yv);
      }
    x.swap(px);
    y.swap(py);
  }
  SurfaceGrid grid;
  if (!qvgr::GridScatteredPoints(x, y, z, x0, x1, nx, y0, y1, ny, method, &grid)) return 0;
  return WriteGrid(plot, grid, xTarget, yTarget, zTarget);
}

// ---------------------------------------------------------------- splines and truncation

int16_t QvSplineOutputSize(QvCountRecord x, QvCountRecord y, int32_t nx, int32_t ny,
                           int32_t* outX, int32_t* outY) {
  // Both input sizes must be positive; either output pointer may be null when that size is not
  // wanted.
  if (nx <= 0 || ny <= 0) return 0;
  if (outX) *outX = qvgr::OutputGridSize(qvgr::GridSpec{x.count, x.flag}, nx);
  if (outY) *outY = qvgr::OutputGridSize(qvgr::GridSpec{y.count, y.flag}, ny);
  return 1;
}

int16_t QvSplineSurface(CQvGraphDataObject* plot, int16_t xSource, int16_t ySource,
                        int16_t zSource, int32_t outX, int32_t outY, int16_t xTarget,
                        int16_t yTarget, int16_t zTarget) {
  SurfaceGrid in, out;
  if (!plot || !ReadGrid(plot, xSource, ySource, zSource, &in)) return 0;
  if (!qvgr::SplineSurface(in, outX, outY, &out)) return 0;
  // The sources were read into arrays before this, so a target dimension may also be one of the
  // sources.
  return WriteGrid(plot, out, xTarget, yTarget, zTarget);
}

int16_t QvTruncateGrid(CQvGraphDataObject* plot, int16_t xSource, int16_t ySource,
                       int16_t zSource, QvRangeRecord xLo, QvRangeRecord xHi, QvRangeRecord yLo,
                       QvRangeRecord yHi, int16_t xTarget, int16_t yTarget, int16_t zTarget) {
  // The input grid stays as read and the truncated one is built apart from it, so nothing is
  // written when the truncation fails.
  SurfaceGrid in, out;
  if (!plot || !ReadGrid(plot, xSource, ySource, zSource, &in)) return 0;
  if (!qvgr::TruncateGrid(in, Bound(xLo), Bound(xHi), Bound(yLo), Bound(yHi), &out)) return 0;
  return WriteGrid(plot, out, xTarget, yTarget, zTarget);
}

// ---------------------------------------------------------------- computed values

struct QvValueChain {
  // The chain owns its blocks: QvFreeValueChain frees them along with it.
  std::vector<QvFloatBlock*> blocks;
};

void QvAppendValueBlock(QvValueChain** chain, QvFloatBlock* block) {
  if (!chain || !block) return;
  // The first block creates the chain, so callers start from a null pointer. After the call the
  // block belongs to the chain.
  if (!*chain) *chain = new QvValueChain;
  (*chain)->blocks.push_back(block);
}

void QvFreeValueChain(QvValueChain** chain) {
  if (!chain || !*chain) return;
  for (QvFloatBlock* b : (*chain)->blocks) QvFreeFloatBlock(b);
  delete *chain;
  *chain = nullptr;
}

int16_t QvSetBlockChainData(CQvGraphDataObject* plot, int16_t dimension, QvValueChain* chain) {
  if (!chain) return 0;
  std::vector<float> values;
  for (QvFloatBlock* b : chain->blocks) values.insert(values.end(), b->Values(), b->Values() + b->count);
  // The values are copied by now, so the chain is freed before the write and is gone whether or
  // not that succeeds. The caller must not use or free it again.
  QvFreeValueChain(&chain);
  return WriteValues(plot, dimension, values.data(), static_cast<int32_t>(values.size()));
}

int16_t QvSetComputedValues(CQvGraphDataObject* plot, int16_t dimension, const float* values,
                            int32_t count) {
  return WriteValues(plot, dimension, values, count);
}

int16_t QvGetWorkColumnVector(DSVector** out, CQvGraphDataObject* plot, int16_t dimension) {
  if (!out) return 0;
  *out = nullptr;
  // Reading the count computes the dimension when it has to be.
  if (!plot || plot->GetDataCount(dimension) < 0) return 0;
  CQvDataSheet* sheet = WorkSheet(plot, dimension);
  const std::string name = plot->GetDimensionSpec(dimension);
  // The column is looked up but not created here, unlike in WorkColumn: a dimension with no column
  // yet gives 0.
  if (!sheet || name.empty() || !sheet->HasColumnNamed(name.c_str())) return 0;
  CQvRef<CQvDSColumn> column;
  try {
    sheet->GetColumnNamed(name.c_str(), column);
  } catch (CException&) {
    return 0;
  }
  // The caller receives the pointer the column holds, with no copy made here, so it is borrowed
  // and not to be freed.
  if (!column || !column->GetVector()) return 0;
  *out = column->GetVector();
  return 1;
}

// ---------------------------------------------------------------- colour levels

int16_t QvComputeColorLevels(float** levels, int16_t* count, CQvGraphDataObject* plot,
                             int16_t dimension, const char* levelText, const char* colorText,
                             int16_t wantLevels) {
  if (!levels || !count) return 0;
  *levels = nullptr;
  *count = 0;
  const std::string text = levelText ? levelText : "";
  // A text that is just a whole number, such as "5", asks for that many equal bands; other texts
  // are left to ComputeColorLevels to read.
  const bool equalBands = IsWholeCount(text);
  double lo = 0.0, hi = 1.0;
  // Equal bands of a real dimension run over its smallest to largest value. For a dimension of 0
  // or less the range stays 0 to 1, as fractions of the range drawn later.
  if (equalBands && dimension > 0) {
    float a = 0, b = 0;
    if (!plot || !plot->GetDimensionMinimum(dimension, a, 0) ||
        !plot->GetDimensionMaximum(dimension, b, 0))
      return 0;
    lo = a;
    hi = b;
  }
  std::vector<qvgr::ColorLevel> found =
      qvgr::ComputeColorLevels(text, colorText ? colorText : "", lo, hi);
  if (found.empty()) return 0;
  // n equal bands of the drawn range: the last level only closes the range.
  const bool drawnRange = equalBands && dimension <= 0;
  if (drawnRange && found.size() > 1) found.pop_back();
  // The cap also keeps the count within its 16-bit result.
  if (found.size() > 1024) return 0;
  // The array comes from malloc because QvFreeColorLevels releases it with free.
  auto* out = static_cast<float*>(std::malloc(found.size() * sizeof(float)));
  if (!out) return 0;
  std::vector<double> thresholds;
  for (size_t k = 0; k < found.size(); ++k) {
    // The one array holds either levels or colours, as wantLevels says; the thresholds are
    // collected in both cases.
    out[k] = wantLevels ? static_cast<float>(found[k].level) : found[k].color;
    thresholds.push_back(found[k].level);
  }
  // Only a request for colours changes the thresholds set for drawing. Bands of the drawn range
  // clear them, because their levels are fractions from 0 to 1 and not data values.
  if (!wantLevels) {
    if (drawnRange)
      QvSetLevelThresholds(nullptr, 0);
    else
      QvSetLevelThresholds(thresholds.data(), static_cast<int16_t>(thresholds.size()));
  }
  *levels = out;
  *count = static_cast<int16_t>(found.size());
  return 1;
}

void QvFreeColorLevels(float* levels) { std::free(levels); }

// ---------------------------------------------------------------- drawing

namespace {

// Presents a block-wise vector as runs of floats, so that the renderer reads it in place. Each
// call gives the run from the asked position to the end of its block, and the reader goes on from
// there; 0 means there is nothing to read.
class VectorSpans : public QvSpanSource {
 public:
  explicit VectorSpans(const DSVector* v) : m_v(v) {}
  int64_t Count() const override { return m_v ? m_v->count : 0; }
  int64_t Span(int64_t first, const float** data) const override {
    if (!m_v || first < 0 || first >= m_v->count) return 0;
    // Positions count from 0, the vector's rows from 1: position 0 is row 1.
    const int32_t row = static_cast<int32_t>(first + 1);
    const int32_t block = GetDSVectorBlockOfRow(m_v, row);
    const int32_t index = GetDSVectorIndexInBlock(m_v, row);
    const auto* values = static_cast<const float*>(GetDSVectorBlock(m_v, block));
    if (!values) return 0;
    *data = values + index;
    return GetDSVectorRowsLeftInBlock(m_v, row);
  }

 private:
  const DSVector* m_v;
};

}  // namespace

void QvDrawSurfaceVector(const DSVector* z, int16_t nx, int16_t ny, int16_t xSkip, int16_t ySkip,
                         float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
  // The spans hand out the blocks as float arrays, so a vector of another type must not get past
  // this test.
  if (!z || z->type != 'F') return;
  // The span source is a temporary that lives just for this call.
  QvDrawSurfaceSpans(VectorSpans(z), nx, ny, xSkip, ySkip, xMin, xMax, yMin, yMax, zMin, zMax);
}
