// The numbers behind surface plots: a regular grid found in X, Y, Z data,
// scattered points gridded, spline surfaces, grids cut to a range, colour
// levels. Plain arrays in and out; the plot-level calls of qvgr.h read and
// write the plot's work columns around them. Missing values are NaN.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvgr {

// A grid of z over x (nx values) and y (ny values), z[j * nx + i] at
// (x[i], y[j]): row after row of constant y.
struct SurfaceGrid {
  std::vector<double> x, y, z;
  size_t Nx() const { return x.size(); }
  size_t Ny() const { return y.size(); }
};

// A count that may be left to the data: {count, automatic}.
struct GridCount {
  int32_t count = 0;
  bool automatic = true;
};
// A bound that may be left to the data: {value, automatic}.
struct GridBound {
  double value = 0.0;
  bool automatic = true;
};

// Lays X, Y, Z out as a grid, trying in turn:
// 1. triplets: x, y and z of one length n whose (x, y) pairs are exactly
//    every pair of their distinct values, each once (in any order);
// 2. axes: nz = nx * ny, x and y the two axes (z row after row);
// 3. one Z column of a given shape: z alone (x and y may be empty or
//    shorter) with an X or a Y count given that divides nz; the axes are
//    the given x or y values when there are enough, else 1, 2, 3 ...
// Answers false when none fits.
bool FindRegularGrid(const std::vector<double>& x, const std::vector<double>& y,
                     const std::vector<double>& z, GridCount xCount, GridCount yCount,
                     SurfaceGrid* out);

// The grid size for scattered data: the counts given, else about the
// square root of the number of points each way (at least 4, at most 200).
// False when a given count is below 2 or above 10000, or nz < 4.
bool ScatteredGridSize(GridCount xCount, GridCount yCount, size_t nz, int32_t* nx, int32_t* ny);

// The bounds of a grid axis: the given ones, else the data's extent.
// False without finite data or when the start is not below the end.
bool GridAxisBounds(const std::vector<double>& values, GridBound lo, GridBound hi, double* start,
                    double* end);

// Scattered (x, y, z) onto an nx x ny grid spanning [x0, x1] x [y0, y1].
// Method 1: the value of the nearest point; any other: inverse distance
// weighting with power 2 (a point on a grid node gives its own value).
// Points with a missing coordinate or value are left out; false when fewer
// than 3 remain.
bool GridScatteredPoints(const std::vector<double>& x, const std::vector<double>& y,
                         const std::vector<double>& z, double x0, double x1, int32_t nx, double y0,
                         double y1, int32_t ny, int method, SurfaceGrid* out);

// The output grid of one axis for {count, kind} over n data values: kind 0
// or 3 the data's own n; 1 or 2 a coarser grid of `count` values (when
// 2 <= count < n, else n); above 3 a finer grid of `count` values (when
// count > n, else 2n - 1). Capped at 1000; 0 for no data.
struct GridSpec {
  int32_t count = 0;
  int32_t kind = 0;
};
int32_t OutputGridSize(GridSpec spec, int32_t n);

// A bicubic spline surface through the grid (bilinear when an axis has
// fewer than 4 values), evaluated on an outX x outY grid over the same
// extent. False when the grid has a missing value, fewer than 2 values on
// an axis, or axes that do not increase.
bool SplineSurface(const SurfaceGrid& in, int32_t outX, int32_t outY, SurfaceGrid* out);

// The part of the grid inside [x0, x1] x [y0, y1] (automatic bounds do not
// cut). False when nothing is left.
bool TruncateGrid(const SurfaceGrid& in, GridBound x0, GridBound x1, GridBound y0, GridBound y1,
                  SurfaceGrid* out);

// Colour levels from a level text over the data range [zmin, zmax]:
// "n" = n + 1 levels splitting the range into n equal bands; "a:b:s" = a,
// a + s, ... up to b; else a list of numbers separated by commas or blanks.
// Each level's value is its palette colour index, taken in turn from the
// colour text (colour names of the palette or numbers), cycling through the
// palette from Blue when the colour text is empty. Answers the levels as
// pairs {level, colour}; empty when the text is unusable.
struct ColorLevel {
  double level;
  int16_t color;
};
std::vector<ColorLevel> ComputeColorLevels(const std::string& levels, const std::string& colors,
                                           double zmin, double zmax);

}  // namespace qvgr
