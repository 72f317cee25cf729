// The surface numbers: grids found, gridded, splined, cut, coloured.
#include <gtest/gtest.h>

#include <cmath>

#include "qvsurface.h"

using namespace qvgr;

namespace {
const double kNaN = std::nan("");
// A default-made count leaves the size to be worked out; false as the second member marks a number
// that was given. The optional bounds in the tests below are written the same way.
GridCount Auto() { return {}; }
GridCount Given(int n) { return {n, false}; }
}  // namespace

TEST(SurfaceGrid, RegularLayoutsAreFound) {
  SurfaceGrid g;
  // Triplets in any order: each (x, y) pair of 3 x 2 values once.
  std::vector<double> x = {2, 1, 3, 1, 2, 3}, y = {10, 10, 20, 20, 20, 10},
                      z = {12, 11, 33, 21, 22, 13};
  ASSERT_TRUE(FindRegularGrid(x, y, z, Auto(), Auto(), &g));
  // The axes come out sorted with duplicates removed, and z is stored row by row with x running
  // fastest: node (i, j) is z[j * Nx + i]. The value 33 at (3, 20) thus ends up last.
  EXPECT_EQ(g.x, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(g.y, (std::vector<double>{10, 20}));
  EXPECT_EQ(g.z, (std::vector<double>{11, 12, 13, 21, 22, 33}));
  // Axes and a Z of nx * ny values.
  ASSERT_TRUE(FindRegularGrid({0, 1}, {5, 6, 7}, {1, 2, 3, 4, 5, 6}, Auto(), Auto(), &g));
  EXPECT_EQ(g.Nx(), 2u);
  EXPECT_EQ(g.Ny(), 3u);
  // One Z column with its X count given: the axes count from 1.
  ASSERT_TRUE(FindRegularGrid({}, {}, {1, 2, 3, 4, 5, 6, 7, 8}, Given(4), Auto(), &g));
  // The missing count follows by division, 8 / 4 = 2 rows.
  EXPECT_EQ(g.x, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(g.y, (std::vector<double>{1, 2}));
  ASSERT_TRUE(FindRegularGrid({}, {}, {1, 2, 3, 4, 5, 6}, Auto(), Given(3), &g));
  EXPECT_EQ(g.Nx(), 2u);
}

TEST(SurfaceGrid, WhatIsNoGridIsRefused) {
  SurfaceGrid g;
  struct Case {
    std::vector<double> x, y, z;
    GridCount cx, cy;
    const char* why;
  } cases[] = {
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, Auto(), Auto(), "scattered points"},
      {{1, 1, 2, 2}, {1, 1, 1, 2}, {1, 2, 3, 4}, Auto(), Auto(), "a pair twice"},
      {{}, {}, {1, 2, 3, 4, 5}, Given(2), Auto(), "a count that does not divide"},
      {{}, {}, {1, 2, 3, 4}, Auto(), Auto(), "one column without a shape"},
      {{1, kNaN, 1, 2}, {1, 1, 2, 2}, {1, 2, 3, 4}, Auto(), Auto(), "a missing coordinate"},
      {{}, {}, {}, Given(2), Given(2), "no values"},
  };
  for (const Case& c : cases) EXPECT_FALSE(FindRegularGrid(c.x, c.y, c.z, c.cx, c.cy, &g)) << c.why;
}

TEST(SurfaceGrid, ScatteredGridSizesAndBounds) {
  int32_t nx, ny;
  // Without given counts both sides are the square root of the number of points, 100 giving 10 x
  // 10. For 5 points the root is about 2, which is raised to 4.
  ASSERT_TRUE(ScatteredGridSize(Auto(), Auto(), 100, &nx, &ny));
  EXPECT_EQ(nx, 10);
  EXPECT_EQ(ny, 10);
  ASSERT_TRUE(ScatteredGridSize(Auto(), Auto(), 5, &nx, &ny));
  EXPECT_EQ(nx, 4) << "never fewer than 4";
  ASSERT_TRUE(ScatteredGridSize(Given(7), Auto(), 100, &nx, &ny));
  EXPECT_EQ(nx, 7);
  EXPECT_FALSE(ScatteredGridSize(Given(1), Auto(), 100, &nx, &ny));
  EXPECT_FALSE(ScatteredGridSize(Auto(), Auto(), 3, &nx, &ny));
  double s, e;
  // Missing values are skipped when the extent is taken from the data. A given bound replaces only
  // its own end, as the start of 0 does below.
  ASSERT_TRUE(GridAxisBounds({3, kNaN, -1, 7}, {}, {}, &s, &e));
  EXPECT_EQ(s, -1);
  EXPECT_EQ(e, 7);
  ASSERT_TRUE(GridAxisBounds({3, -1, 7}, {0, false}, {}, &s, &e));
  EXPECT_EQ(s, 0);
  EXPECT_FALSE(GridAxisBounds({3, 3}, {}, {}, &s, &e)) << "no extent";
  EXPECT_FALSE(GridAxisBounds({kNaN}, {}, {}, &s, &e));
  // A start above the end is refused here, whereas TruncateGrid takes its bounds in either order.
  EXPECT_FALSE(GridAxisBounds({1, 2}, {5, false}, {4, false}, &s, &e));
}

TEST(SurfaceGrid, ScatteredPointsReproduceAPlaneOnTheirNodes) {
  // Points on the nodes of a 3 x 3 grid of z = x + 2y: every node takes its
  // point's value whatever the method; between nodes, inverse distance stays
  // within the values around.
  std::vector<double> x, y, z;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      x.push_back(i);
      y.push_back(j);
      z.push_back(i + 2 * j);
    }
  // Both methods must return the point's own value where a node falls on a point, which an inverse
  // distance taken at distance 0 would not give by itself.
  for (int method : {0, 1}) {
    SurfaceGrid g;
    ASSERT_TRUE(GridScatteredPoints(x, y, z, 0, 2, 3, 0, 2, 3, method, &g));
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(g.z[j * 3 + i], i + 2 * j, 1e-9) << method;
  }
  SurfaceGrid fine;
  ASSERT_TRUE(GridScatteredPoints(x, y, z, 0, 2, 5, 0, 2, 5, 0, &fine));
  EXPECT_GT(fine.z[1], 0);      // (0.5, 0) lies between 0 and 1
  EXPECT_LT(fine.z[1], 1.6);
  // Five nodes over 0..2 lie 0.5 apart, so index 2 * 5 + 2 is the point (1, 1) with z = 1 + 2 = 3.
  EXPECT_NEAR(fine.z[2 * 5 + 2], 3, 1e-9) << "the middle node";
  SurfaceGrid g;
  EXPECT_FALSE(GridScatteredPoints({1, kNaN}, {1, 2}, {1, 2}, 0, 1, 2, 0, 1, 2, 0, &g));
}

TEST(SurfaceGrid, OutputGridSizes) {
  // Each spec is a count and a kind, applied to an axis of n values. Kind 1 lowers 10 to 4 but
  // does not raise it to 12, and kind 4 does raise it to 25. A count of 1 leaves the size alone,
  // results stop at 1000, and an empty axis stays at 0.
  struct Case {
    GridSpec spec;
    int32_t n, out;
  } cases[] = {
      {{0, 0}, 10, 10},  {{7, 3}, 10, 10},  {{4, 1}, 10, 4},   {{4, 2}, 10, 4},
      {{12, 1}, 10, 10}, {{1, 2}, 10, 10},  {{25, 4}, 10, 25}, {{5, 5}, 10, 19},
      {{5000, 9}, 10, 1000}, {{4, 1}, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OutputGridSize(c.spec, c.n), c.out) << c.spec.count << "/" << c.spec.kind << " over " << c.n;
}

TEST(SurfaceGrid, SplinesPassThroughTheDataAndFollowAQuadratic) {
  // z = x^2 + y on a 6 x 5 grid; the bicubic surface meets every node and
  // stays near the function between them.
  SurfaceGrid in;
  for (int i = 0; i < 6; ++i) in.x.push_back(i);
  for (int j = 0; j < 5; ++j) in.y.push_back(j * 0.5);
  for (double yy : in.y)
    for (double xx : in.x) in.z.push_back(xx * xx + yy);
  SurfaceGrid out;
  // Going from 6 x 5 to 11 x 9 halves each interval, so every second output node falls on an input
  // node. The wide tolerance below is for the nodes in between; the check of z[2] is the exact
  // one.
  ASSERT_TRUE(SplineSurface(in, 11, 9, &out));
  ASSERT_EQ(out.Nx(), 11u);
  ASSERT_EQ(out.Ny(), 9u);
  EXPECT_EQ(out.x.back(), 5.0);
  EXPECT_EQ(out.y.back(), 2.0);
  for (size_t j = 0; j < out.Ny(); ++j)
    for (size_t i = 0; i < out.Nx(); ++i) {
      const double want = out.x[i] * out.x[i] + out.y[j];
      EXPECT_NEAR(out.z[j * out.Nx() + i], want, 0.15) << out.x[i] << "," << out.y[j];
    }
  EXPECT_NEAR(out.z[2], 1.0, 1e-9) << "a node (1, 0)";
  // Each bad grid starts from a fresh copy of the good one, so it has a single defect: here a
  // missing value, then a repeated x.
  SurfaceGrid bad = in;
  bad.z[3] = kNaN;
  EXPECT_FALSE(SplineSurface(bad, 11, 9, &out));
  bad = in;
  bad.x[2] = 1;  // not increasing
  EXPECT_FALSE(SplineSurface(bad, 11, 9, &out));
  SurfaceGrid small;
  small.x = {0, 1};
  small.y = {0, 1};
  small.z = {0, 1, 2, 3};
  ASSERT_TRUE(SplineSurface(small, 3, 3, &out)) << "bilinear below four values";
  // Index 4 is the centre of the 3 x 3 output, the mean of the four corners: (0 + 1 + 2 + 3) / 4 =
  // 1.5.
  EXPECT_NEAR(out.z[4], 1.5, 1e-12);
}

TEST(SurfaceGrid, TruncationKeepsTheNodesInRange) {
  SurfaceGrid in;
  in.x = {0, 1, 2, 3};
  in.y = {0, 10, 20};
  // Each value spells out its own node, row * 100 + column, so the result shows which nodes were
  // kept.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) in.z.push_back(j * 100 + i);
  SurfaceGrid out;
  // The bounds are inclusive, and an unset one leaves its side open. The upper y bound of 15 falls
  // between nodes: the cut keeps 0 and 10 and adds no node at 15.
  ASSERT_TRUE(TruncateGrid(in, {1, false}, {2, false}, {}, {15, false}, &out));
  EXPECT_EQ(out.x, (std::vector<double>{1, 2}));
  EXPECT_EQ(out.y, (std::vector<double>{0, 10}));
  EXPECT_EQ(out.z, (std::vector<double>{1, 2, 101, 102}));
  ASSERT_TRUE(TruncateGrid(in, {2, false}, {1, false}, {}, {}, &out)) << "bounds given high to low";
  EXPECT_EQ(out.Nx(), 2u);
  EXPECT_FALSE(TruncateGrid(in, {5, false}, {}, {}, {}, &out)) << "nothing left";
}

TEST(SurfaceGrid, ColourLevelsFromTheirTexts) {
  // A single number is a count of equal bands, so 4 over 0..100 gives five levels. Three parts
  // with colons are start, end and step; a list is sorted. Neither of these two uses the range
  // passed in. Colours repeat when they run out (4, 9, 4), and without any they count up from 1.
  struct Case {
    const char* levels;
    const char* colors;
    std::vector<double> want;
    std::vector<int16_t> colorsWant;
  } cases[] = {
      {"4", "", {0, 25, 50, 75, 100}, {1, 2, 3, 4, 5}},
      {"10:30:10", "Red, lt blue", {10, 20, 30}, {4, 9, 4}},
      {"5 1, 3", "4", {1, 3, 5}, {4, 4, 4}},
      {"0:1:0.25", "0,15", {0, 0.25, 0.5, 0.75, 1}, {0, 15, 0, 15, 0}},
  };
  for (const Case& c : cases) {
    std::vector<ColorLevel> got = ComputeColorLevels(c.levels, c.colors, 0, 100);
    ASSERT_EQ(got.size(), c.want.size()) << c.levels;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k].level, c.want[k], 1e-9) << c.levels;
      EXPECT_EQ(got[k].color, c.colorsWant[k]) << c.levels;
    }
  }
  // One faulty part voids the whole text: a step missing or 0, an end below the start, or a single
  // entry that is no number, as in "1, x".
  for (const char* bad : {"", "abc", "1:2", "5:1:1", "1:2:0", "1, x"})
    EXPECT_TRUE(ComputeColorLevels(bad, "", 0, 100).empty()) << bad;
  EXPECT_TRUE(ComputeColorLevels("3", "Purple", 0, 100).empty()) << "an unknown colour";
  EXPECT_TRUE(ComputeColorLevels("3", "", 5, 5).empty()) << "bands of no range";
}
