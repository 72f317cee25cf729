// The surface computations of a plot: a plot with the work dimensions of a
// surface (grid, spline, truncated grid, cropped Z) bound to a data sheet;
// what the computations write into its work columns is read back through
// the plot's own data dimensions.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <random>

#include "canvas.h"
#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "dsvector.h"
#include "gsdoc.h"
#include "graphfixture.h"
#include "gsinit.h"
#include "qvgr.h"
#include "qvgrsurface.h"
#include "qvint.h"
#include "qvreport.h"

namespace {

// A plot with X, Y, Z columns and the work dimensions of a surface: grid
// 15-17, spline 18-20, truncated grid 21-23, cropped Z 24.
class TSurfacePlot : public CQvGcPlot {
 public:
  // Each count or range record holds a number and then a flag. {0, 1} leaves the choice to the
  // computation, while {3, 0} gives the number 3 itself. ComputeData reads these fields when a
  // work dimension is computed, so a test sets them before its first read.
  struct Settings {
    QvCountRecord xData{0, 1}, yData{0, 1};
    QvCountRecord xOut{0, 0}, yOut{0, 0};
    QvRangeRecord xLo{0, 1}, xHi{0, 1}, yLo{0, 1}, yHi{0, 1};
    float cropLo = 0, cropHi = 0;
    int16_t kind = 0;    // 0 automatic, 1 scattered
    int16_t method = 0;  // of the scattered gridding
  } settings;
  // Stays empty as long as the tests call the Qv functions directly and read the results through
  // Held, which AKeptGridServesOnlyItsOwnPlot checks.
  std::vector<int16_t> computed;  // the dimensions computed, in order

  int16_t GetDimensionKind(int16_t d) override {
    return d >= 15 && d <= 24 ? int16_t{QV_DIM_COMPUTED} : CQvGcPlot::GetDimensionKind(d);
  }
  // The index is d - 15, so the names must stay in the order of the dimension numbers. Held finds
  // a work column in its sheet by the same name.
  std::string GetDimensionSpec(int16_t d) override {
    static const char* names[] = {"_ShortX", "_ShortY", "_GriddedZ", "_SplineX", "_SplineY",
                                  "_SplineZ", "_TruncX", "_TruncY", "_TruncZ", "_CropZ"};
    return d >= 15 && d <= 24 ? names[d - 15] : CQvGcPlot::GetDimensionSpec(d);
  }
  // On entry count is the room in list, and less than 3 is refused. The spline, truncated and
  // cropped dimensions also name X, Y and Z as their sources, not the grid 15-17 they are computed
  // from.
  int16_t GetSourceDimensions(int16_t d, int16_t* list, int16_t& count) override {
    if (d < 15 || d > 24 || count < 3) return 0;
    list[0] = 0;
    list[1] = 1;
    list[2] = 2;
    count = 3;
    return 1;
  }
  // Computing any one dimension of a group writes the whole group, so a request for 16 also fills
  // 15 and 17. The answer is 1 on success and 0 when a step refuses.
  int16_t ComputeData(int16_t d, const std::string&, const std::string&) override {
    computed.push_back(d);
    const Settings& s = settings;
    if (d >= 15 && d <= 17) {
      int32_t nx = 0, ny = 0;
      // The search must come before the copies: when it finds shuffled triplets it keeps their
      // order for this plot, and QvCopyWorkColumn then writes Z in grid order. Only when no grid
      // is found does the scattered gridding below run.
      if (QvFindRegularGrid(this, 0, 1, 2, s.xData.flag, s.xData.count, s.yData.flag, s.yData.count,
                            s.kind, &nx, &ny, 1))
        return QvMakeGridColumn(this, 0, 15, nx, s.xLo, s.xHi, 0) &&
                       QvMakeGridColumn(this, 1, 16, ny, s.yLo, s.yHi, 1) &&
                       QvCopyWorkColumn(this, 2, 17, GetDataCount(2), 2, 1)
                   ? 1
                   : 0;
      const int32_t nz = GetDataCount(2);
      float x0, x1, y0, y1;
      // The node counts come first, then the extent of each axis. The first refusal ends the
      // computation before anything is gridded, so x0 to y1 are not used unset.
      if (!QvGridScatteredPoints(s.xData, s.yData, nz, &nx, &ny) ||
          !QvMakeGridAxis(this, 0, s.xLo, s.xHi, &x0, &x1) ||
          !QvMakeGridAxis(this, 1, s.yLo, s.yHi, &y0, &y1))
        return 0;
      return QvGridIrregularData(this, nz, x0, x1, nx, y0, y1, ny, s.method, 0, 1, 2, 15, 16, 17);
    }
    if (d >= 18 && d <= 20) {
      // The sizes come from the grid columns. A test may read 18 without having read 15, so asking
      // for these counts has to bring the grid about.
      int32_t ox = 0, oy = 0;
      if (!QvSplineOutputSize(s.xOut, s.yOut, GetDataCount(15), GetDataCount(16), &ox, &oy))
        return 0;
      return QvSplineSurface(this, 15, 16, 17, ox, oy, 18, 19, 20);
    }
    if (d >= 21 && d <= 23) return QvTruncateGrid(this, 15, 16, 17, s.xLo, s.xHi, s.yLo, s.yHi, 21, 22, 23);
    if (d == 24) {
      // Z of the grid clipped to the crop limits, four values a block.
      QvValueChain* chain = nullptr;
      const int32_t n = GetDataCount(17);
      // Nine values make blocks of 4, 4 and 1, starting at 0, 4 and 8. With no values the loop
      // does not run and the chain stays null, which QvSetBlockChainData answers with 0.
      for (int32_t first = 0; first < n; first += 4) {
        const int32_t k = std::min(4, n - first);
        QvFloatBlock* block = QvAllocFloatBlock(static_cast<size_t>(k), 1);
        // The buffer size is given in bytes, four for each float, while first and k count values,
        // with first starting from 0.
        ReadDimensionBlock(17, 'F', block->Values(), k * 4, first, k, 0, 0);
        // std::clamp requires cropLo not to be above cropHi. With both left at 0 every value
        // becomes 0.
        for (int32_t i = 0; i < k; ++i)
          block->Values()[i] = std::clamp(block->Values()[i], s.cropLo, s.cropHi);
        QvAppendValueBlock(&chain, block);
      }
      return QvSetBlockChainData(this, 24, chain);
    }
    return 0;
  }
};

class SurfacePlot : public qvtest::TGraphSheetFixture {
 protected:
  void SetUp() override {
    TGraphSheetFixture::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the check keeps
    // NewSheet from running on a session that was not set up.
    if (HasFatalFailure()) return;
    sheet = NewSheet("Data1");
  }
  void TearDown() override {
    // The plots must be released before the base takes the session down. Left to the destructor,
    // they would outlive it.
    plots.clear();
    TGraphSheetFixture::TearDown();
  }
  void Column(int16_t column, const std::vector<float>& values, const char* name) {
    // This overload hides the base's Column, so the call has to be qualified.
    TGraphSheetFixture::Column(sheet, column, values, name);
  }
  // A surface plot of columns X, Y, Z (the names given; empty: unbound).
  TSurfacePlot* Plot(const char* x = "X", const char* y = "Y", const char* z = "Z") {
    CQvRef<TSurfacePlot> plot(new TSurfacePlot);
    plot->DataTexts().sheet = "Data1";
    plot->DataTexts().dims[0] = x;
    plot->DataTexts().dims[1] = y;
    plot->DataTexts().dims[2] = z;
    // The vector holds a reference, which keeps the returned raw pointer valid until TearDown
    // clears it.
    plots.push_back(plot);
    return plot.get();
  }
  // The values a work column holds now, read from the computation sheet
  // without asking the plot (which would compute the dimension again).
  static std::vector<float> Held(TSurfacePlot* plot, int16_t d) {
    std::vector<float> v;
    auto* work = dynamic_cast<CQvDataSheet*>(QvFindDataSheet(plot->GetDimensionSheetName(d).c_str()));
    const std::string name = plot->GetDimensionSpec(d);
    // A missing sheet or column gives an empty result, so a comparison with expected values fails
    // on the size instead of crashing.
    if (!work || !work->HasColumnNamed(name.c_str())) return v;
    CQvRef<CQvDSColumn> column;
    work->GetColumnNamed(name.c_str(), column);
    DSVector* vector = column ? column->GetVector() : nullptr;
    // Elements of a data-sheet vector are numbered from 1 to count.
    for (int32_t i = 1; vector && i <= vector->count; ++i) {
      float f = 0;
      GetDSVectorFloat(vector, i, &f);
      v.push_back(f);
    }
    return v;
  }

  int32_t sheet = -1;
  std::vector<CQvRef<TSurfacePlot>> plots;
};

void ExpectValues(const std::vector<float>& got, const std::vector<float>& want, double tolerance,
                  const char* what) {
  // Equal sizes keep the loop within both vectors. The ASSERT leaves only this function, so the
  // calling test goes on. A tolerance of 0 asks for exact equality.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}

}  // namespace

TEST_F(SurfacePlot, ShuffledTripletsBecomeAGridInRowOrder) {
  // A 4 x 3 grid, z = 10 x + y, rows in a shuffled order.
  std::vector<float> x, y, z;
  // X runs fastest within each Y, which is the order the grid must come out in, so z as built here
  // is also the expected result.
  for (float yv : {0.f, 1.f, 2.f})
    for (float xv : {1.f, 2.f, 3.f, 4.f}) {
      x.push_back(xv);
      y.push_back(yv);
      z.push_back(10 * xv + yv);
    }
  std::vector<size_t> order(x.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The seed is fixed, but std::shuffle may use it differently in another standard library, so the
  // expectations do not depend on a particular order.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  std::vector<float> sx, sy, sz;
  for (size_t i : order) {
    sx.push_back(x[i]);
    sy.push_back(y[i]);
    sz.push_back(z[i]);
  }
  Column(1, sx, "X");
  Column(2, sy, "Y");
  Column(3, sz, "Z");
  TSurfacePlot* plot = Plot();
  ExpectValues(Read(plot, 15), {1, 2, 3, 4}, 0, "X grid");
  ExpectValues(Read(plot, 16), {0, 1, 2}, 0, "Y grid");
  ExpectValues(Read(plot, 17), z, 0, "Z in grid order");
}

TEST_F(SurfacePlot, AZColumnAloneTakesItsShapeFromTheGivenCount) {
  Column(3, {1, 2, 3, 4, 5, 6}, "Z");
  // Six Z values with 3 given for X leave 6 / 3 = 2 rows. With automatic bounds the nodes are
  // numbered 1, 2, 3; with bounds 0 and 10 the step is 10 / (3 - 1) = 5.
  struct Case {
    const char* name;
    QvRangeRecord lo, hi;
    std::vector<float> xGrid;
  } cases[] = {
      {"numbered", {0, 1}, {0, 1}, {1, 2, 3}},
      {"spread over the bounds", {0, 0}, {10, 0}, {0, 5, 10}},
  };
  for (const Case& c : cases) {
    TSurfacePlot* plot = Plot("", "", "Z");
    plot->settings.xData = {3, 0};
    plot->settings.xLo = c.lo;
    plot->settings.xHi = c.hi;
    ExpectValues(Read(plot, 15), c.xGrid, 1e-6, c.name);
    ExpectValues(Read(plot, 16), {1, 2}, 0, c.name);
    ExpectValues(Read(plot, 17), {1, 2, 3, 4, 5, 6}, 0, c.name);
  }
}

TEST_F(SurfacePlot, ScatteredPointsAreGriddedOverTheirExtent) {
  // Points of z = 2x + 3y; one at each corner of [0, 1] x [0, 2].
  std::vector<float> x = {0, 1, 0, 1}, y = {0, 0, 2, 2};
  std::mt19937 rng(3);
  // Staying inside 0.05 to 0.95 keeps the random points within the corners, so the extent is
  // exactly [0, 1] x [0, 2].
  std::uniform_real_distribution<float> u(0.05f, 0.95f);
  for (int k = 0; k < 21; ++k) {
    x.push_back(u(rng));
    y.push_back(2 * u(rng));
  }
  std::vector<float> z;
  for (size_t k = 0; k < x.size(); ++k) z.push_back(2 * x[k] + 3 * y[k]);
  Column(1, x, "X");
  Column(2, y, "Y");
  Column(3, z, "Z");
  for (int16_t method : {0, 1}) {
    TSurfacePlot* plot = Plot();
    // Kind 1 makes QvFindRegularGrid refuse, which sends ComputeData to the scattered gridding.
    plot->settings.kind = 1;
    plot->settings.method = method;
    const std::vector<float> gx = Read(plot, 15), gy = Read(plot, 16), gz = Read(plot, 17);
    // 25 points: a 5 x 5 grid from the data's extent.
    ASSERT_EQ(gx.size(), 5u) << method;
    ASSERT_EQ(gy.size(), 5u) << method;
    ASSERT_EQ(gz.size(), 25u) << method;
    EXPECT_FLOAT_EQ(gx.front(), 0);
    EXPECT_FLOAT_EQ(gx.back(), 1);
    EXPECT_FLOAT_EQ(gy.back(), 2);
    // Nodes on data points take their values; the rest stays within the data.
    EXPECT_NEAR(gz[0], 0, 1e-5) << method;
    // The last node lies on the corner (1, 2), where z = 2 * 1 + 3 * 2 = 8. This is also the
    // largest value in the data.
    EXPECT_NEAR(gz[24], 8, 1e-5) << method;
    for (float v : gz) {
      EXPECT_GE(v, -1e-5);
      EXPECT_LE(v, 8 + 1e-5);
    }
  }
  // A shape that is no grid is not taken for one.
  TSurfacePlot* plot = Plot();
  int32_t nx = 0, ny = 0;
  EXPECT_EQ(QvFindRegularGrid(plot, 0, 1, 2, 1, 0, 1, 0, 0, &nx, &ny, 1), 0);
}

TEST_F(SurfacePlot, SplineAndTruncationWorkOnTheGrid) {
  // A 5 x 5 axes grid over 0..4, z = x + 2y.
  std::vector<float> axis = {0, 1, 2, 3, 4}, z;
  // X and Y hold 5 axis values each and Z holds 25, so here the grid is given by its axes and not
  // by triplets.
  for (float yv : axis)
    for (float xv : axis) z.push_back(xv + 2 * yv);
  Column(1, axis, "X");
  Column(2, axis, "Y");
  Column(3, z, "Z");
  TSurfacePlot* plot = Plot();
  plot->settings.xOut = {9, 4};  // finer: 9 nodes each way
  plot->settings.yOut = {9, 4};
  const std::vector<float> sx = Read(plot, 18), sy = Read(plot, 19), sz = Read(plot, 20);
  ASSERT_EQ(sx.size(), 9u);
  ASSERT_EQ(sz.size(), 81u);
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 9; ++i)
      EXPECT_NEAR(sz[j * 9 + i], sx[i] + 2 * sy[j], 1e-4) << "a plane stays a plane";

  // The same fields are passed to the grid step, so they are set only after the spline has been
  // read with automatic bounds.
  plot->settings.xLo = {1, 0};
  plot->settings.xHi = {3, 0};
  ExpectValues(Read(plot, 21), {1, 2, 3}, 0, "truncated X");
  ExpectValues(Read(plot, 22), axis, 0, "Y left whole");
  // Three X nodes remain in each of the five rows: 15 values, from 1 + 0 = 1 to 3 + 8 = 11.
  std::vector<float> tz;
  for (float yv : axis)
    for (float xv : {1.f, 2.f, 3.f}) tz.push_back(xv + 2 * yv);
  ExpectValues(Read(plot, 23), tz, 0, "truncated Z");
}

TEST_F(SurfacePlot, ValuesComputedInBlocksBecomeOneWorkColumn) {
  std::vector<float> axis = {0, 1, 2}, z;
  for (float yv : axis)
    for (float xv : axis) z.push_back(xv * 10 + yv);  // 0 .. 22
  Column(1, axis, "X");
  Column(2, axis, "Y");
  Column(3, z, "Z");
  TSurfacePlot* plot = Plot();
  // With these limits the first row 0, 10, 20 becomes 5, 10, 15.
  plot->settings.cropLo = 5;
  plot->settings.cropHi = 15;
  std::vector<float> want;
  for (float v : z) want.push_back(std::clamp(v, 5.f, 15.f));
  ExpectValues(Read(plot, 24), want, 0, "cropped Z from three blocks");
  // The work column's vector holds the same values.
  DSVector* vector = nullptr;
  ASSERT_EQ(QvGetWorkColumnVector(&vector, plot, 24), 1);
  ASSERT_NE(vector, nullptr);
  ASSERT_EQ(vector->count, 9);
  for (int32_t i = 0; i < 9; ++i) {
    float v = 0;
    GetDSVectorFloat(vector, i + 1, &v);
    EXPECT_EQ(v, want[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(QvSetBlockChainData(plot, 24, nullptr), 0);
  EXPECT_EQ(QvGetWorkColumnVector(&vector, plot, 2), 0) << "a user's column is no work column";
}

TEST_F(SurfacePlot, RefusedComputationsAnswerZero) {
  Column(1, {1, 1, 1}, "X");
  Column(2, {1, 2, 3}, "Y");
  Column(3, {1, 2, 3}, "Z");
  TSurfacePlot* plot = Plot();
  int32_t nx = 0, ny = 0, ox = 0, oy = 0;
  float a, b;
  EXPECT_EQ(QvFindRegularGrid(plot, 0, 1, 2, 1, 0, 1, 0, 1, &nx, &ny, 1), 0) << "scattered kind";
  // Both bounds are automatic, so they come from the data, where every X is 1.
  EXPECT_EQ(QvMakeGridAxis(plot, 0, {0, 1}, {0, 1}, &a, &b), 0) << "X has no extent";
  EXPECT_EQ(QvMakeGridAxis(plot, 1, {5, 0}, {2, 0}, &a, &b), 0) << "start above end";
  EXPECT_EQ(QvSplineOutputSize({0, 0}, {0, 0}, 0, 3, &ox, &oy), 0);
  EXPECT_EQ(QvGridScatteredPoints({0, 1}, {0, 1}, 3, &nx, &ny), 0) << "fewer than 4 points";
  EXPECT_EQ(QvGridScatteredPoints({1, 0}, {0, 1}, 30, &nx, &ny), 0) << "a grid of 1";
  // The X range 10 to 20 lies wholly beyond the data, so no node is left to keep.
  EXPECT_EQ(QvTruncateGrid(plot, 0, 1, 2, {10, 0}, {20, 0}, {0, 1}, {0, 1}, 21, 22, 23), 0);
  EXPECT_EQ(plot->GetDataCount(21), 0) << "nothing was written";
}

TEST_F(SurfacePlot, AKeptGridServesOnlyItsOwnPlot) {
  // Plot a finds a grid of shuffled triplets; plot b, on the same columns
  // but without looking for a grid, writes the distinct values itself.
  Column(1, {2, 1, 2, 1}, "X");
  Column(2, {0, 0, 1, 1}, "Y");
  Column(3, {20, 10, 21, 11}, "Z");
  TSurfacePlot* a = Plot();
  TSurfacePlot* b = Plot();
  int32_t nx = 0, ny = 0;
  ASSERT_EQ(QvFindRegularGrid(a, 0, 1, 2, 1, 0, 1, 0, 0, &nx, &ny, 1), 1);
  // Plot b copies while the order found for a is still kept. If that order were shared, b would
  // get 10, 20, 11, 21.
  EXPECT_EQ(QvCopyWorkColumn(b, 2, 17, 4, 2, 1), 1);
  ExpectValues(Held(b, 17), {20, 10, 21, 11}, 0, "b's Z as it stands");
  EXPECT_EQ(QvCopyWorkColumn(a, 2, 17, 4, 2, 1), 1);
  ExpectValues(Held(a, 17), {10, 20, 11, 21}, 0, "a's Z in grid order");
  EXPECT_TRUE(b->computed.empty() && a->computed.empty()) << "the plots computed nothing themselves";
}

TEST_F(SurfacePlot, ColourLevelsGiveColoursAndTheirThresholds) {
  Column(1, {0, 1}, "X");
  Column(2, {0, 1}, "Y");
  Column(3, {2, 4, 6, 10}, "Z");
  TSurfacePlot* plot = Plot();
  TestCanvas canvas(10, 10);
  // "4" gives four levels numbered from 1, "0:10:5" runs from 0 to 10 in steps of 5, and "1 7 3"
  // is a list that gets sorted. "2" on dimension 2 divides the Z range 2 to 10 into two parts,
  // giving 2, 6, 10. Colours repeat when there are too few, so "12, 9" gives 12, 9, 12.
  struct Case {
    const char* levels;
    const char* colors;
    int16_t dimension;
    // With 1 the call returns the thresholds themselves and leaves those of the drawing state
    // alone.
    int16_t wantLevels;
    std::vector<float> values;
    std::vector<double> thresholds;  // in the drawing state afterwards
  } cases[] = {
      {"4", "", 0, 0, {1, 2, 3, 4}, {}},
      {"0:10:5", "12, 9", 0, 0, {12, 9, 12}, {0, 5, 10}},
      {"0:10:5", "12, 9", 0, 1, {0, 5, 10}, {}},
      {"2", "3", 2, 0, {3, 3, 3}, {2, 6, 10}},
      {"1 7 3", "", 0, 0, {1, 2, 3}, {1, 3, 7}},
  };
  for (const Case& c : cases) {
    // The thresholds stay in the drawing state between calls, so without this reset the cases that
    // expect none would see those of the case before.
    QvSetLevelThresholds(nullptr, 0);
    float* levels = nullptr;
    int16_t count = 0;
    ASSERT_EQ(QvComputeColorLevels(&levels, &count, plot, c.dimension, c.levels, c.colors,
                                   c.wantLevels),
              1)
        << c.levels;
    ExpectValues(std::vector<float>(levels, levels + count), c.values, 1e-6, c.levels);
    // The values were copied into a vector for the comparison above, so the array can be released
    // here.
    QvFreeColorLevels(levels);
    EXPECT_EQ(QvGetDrawState()->levelThresholds, c.thresholds) << c.levels;
  }
  float* levels = nullptr;
  int16_t count = 0;
  // Levels that are not numbers are refused with a null array and a count of 0, so there is
  // nothing to free.
  EXPECT_EQ(QvComputeColorLevels(&levels, &count, plot, 0, "a:b", "", 0), 0);
  EXPECT_EQ(levels, nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(SurfacePlot, AWorkColumnVectorDrawsAsItsValues) {
  std::vector<float> axis = {0, 0.5f, 1}, z;
  for (float yv : axis)
    for (float xv : axis) z.push_back(xv * yv);
  Column(1, axis, "X");
  Column(2, axis, "Y");
  Column(3, z, "Z");
  TSurfacePlot* plot = Plot();
  DSVector* vector = nullptr;
  ASSERT_EQ(QvGetWorkColumnVector(&vector, plot, 17), 1);
  // Each call sets up the whole 3D state on a new canvas, so the two pictures can differ only
  // through the source of the Z values.
  auto draw = [&](bool fromVector) {
    TestCanvas c(200, 200);
    QvEnable3D(0);
    QvSetPlotOrigin(0, 0);
    QvSetPlotExtent(2, 2);
    QvSet3DView(30, 30, 0);
    QvSet3DRanges(0, 1, 1, 0, 1, 1, 0, 1, 1);
    QvEnable3D(1);
    const int16_t codes[] = {-9, -10, -12};
    QvSetLevelColors(codes, 3, 0);
    if (fromVector)
      QvDrawSurfaceVector(vector, 3, 3, 0, 0, 0, 1, 0, 1, 0, 1);
    else
      QvDrawSurfaceGrid(z.data(), 3, 3, 0, 0, 0, 1, 0, 1, 0, 1);
    return c.Done();
  };
  const QImage a = draw(true), b = draw(false);
  // Two blank pictures would also be equal, so the ink count makes sure that a surface was drawn.
  EXPECT_GT(CountInk(a), 1000);
  EXPECT_EQ(a, b);
}
