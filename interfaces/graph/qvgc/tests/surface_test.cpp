// Surfaces over a grid: where the level colours land, which side shows,
// what is left out, bars and the order of near and far faces.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "canvas.h"
#include "qvgc.h"

namespace {

// The unit box in a 4 x 4 inch plot area (384 pixels), seen as given.
void SetUp3D(float rotation, float tilt) {
  QvEnable3D(0);
  QvSetPlotOrigin(0, 0);
  QvSetPlotExtent(4, 4);
  QvSet3DWorkBox(1, 1, 1);
  QvSet3DView(rotation, tilt, 0);
  QvSet3DRanges(0, 1, 1, 0, 1, 1, 0, 1, 1);
  QvEnable3D(1);
}

// z = x on an n x n grid over the unit square.
std::vector<float> Ramp(int n) {
  std::vector<float> z(static_cast<size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) z[static_cast<size_t>(j) * n + i] = static_cast<float>(i) / (n - 1);
  return z;
}

QColor Palette(int16_t i) { return QvColorFromIndex(i); }

bool Near(QColor a, QColor b, int tolerance = 30) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The pixel where a point of the box lands, seen from above (x across, y up).
QColor TopViewPixel(const QImage& img, double x, double y) {
  return img.pixelColor(static_cast<int>(x * 384), static_cast<int>((1 - y) * 384));
}

}  // namespace

TEST(GcSurface, LevelCodesNameColours) {
  struct Case {
    int16_t code;
    QColor expected;
  } cases[] = {
      {0, Palette(0)},   {-9, Palette(9)},  {-12, Palette(12)},
      {-20, Palette(4)},  // past the palette: round again
      {50, QColor::fromHsvF(240.0f / 360.0f, 1.0f, 1.0f)},
      {174, QColor::fromHsvF(0.0f, 1.0f, 1.0f)},
      {20, Palette(0)},
  };
  for (const Case& c : cases) EXPECT_TRUE(Near(QvLevelCodeColor(c.code), c.expected, 2)) << c.code;
}

TEST(GcSurface, LevelTableIsInstalledRemovedOrRefused) {
  TestCanvas c(10, 10);
  std::vector<int16_t> many(2000, -1);
  EXPECT_EQ(QvSetLevelColors(many.data(), 2000, 0), 1);
  EXPECT_EQ(QvGetDrawState()->levelTableWord, 1);
  EXPECT_TRUE(QvGetDrawState()->levelCodes.empty()) << "a refused table installs nothing";
  const int16_t two[] = {-9, -12};
  EXPECT_EQ(QvSetLevelColors(two, 2, 2), 0);
  EXPECT_EQ(QvGetDrawState()->levelCodes.size(), 2u);
  EXPECT_EQ(QvGetDrawState()->levelMode, 2);
  EXPECT_EQ(QvSetLevelColors(nullptr, 0, 0), 0);
  EXPECT_TRUE(QvGetDrawState()->levelCodes.empty());
}

TEST(GcSurface, BandsFollowTheLevels) {
  struct Case {
    const char* name;
    std::vector<int16_t> codes;
    std::vector<double> thresholds;
    int16_t mode;
    std::vector<std::pair<double, int16_t>> expect;  // x seen from above -> palette colour
  } cases[] = {
      {"two equal bands", {-9, -12}, {}, 0, {{0.2, 9}, {0.45, 9}, {0.55, 12}, {0.9, 12}}},
      {"levels where they are given", {-9, -10, -12}, {0, 0.2, 0.9}, 0,
       {{0.1, 9}, {0.3, 10}, {0.85, 10}, {0.95, 12}}},
      {"one colour", {-14}, {}, 0, {{0.1, 14}, {0.9, 14}}},
      // Five grid columns: each cell takes the colour of its mean.
      {"a colour a cell", {-9, -12}, {}, 2, {{0.1, 9}, {0.4, 9}, {0.6, 12}, {0.9, 12}}},
  };
  for (const Case& k : cases) {
    TestCanvas c(384, 384);
    SetUp3D(0, 90);
    ASSERT_EQ(QvSetLevelColors(k.codes.data(), static_cast<int16_t>(k.codes.size()), k.mode), 0);
    QvSetLevelThresholds(k.thresholds.data(), static_cast<int16_t>(k.thresholds.size()));
    std::vector<float> z = Ramp(5);
    QvDrawSurfaceGrid(z.data(), 5, 5, 0, 0, 0, 1, 0, 1, 0, 1);
    QImage& img = c.Done();
    for (auto [x, color] : k.expect)
      EXPECT_TRUE(Near(TopViewPixel(img, x, 0.5), Palette(color)))
          << k.name << " at x = " << x << ": " << TopViewPixel(img, x, 0.5).name().toStdString();
  }
}

TEST(GcSurface, ContoursLieFlatInTheirBandsWithLinesBetween) {
  struct Case {
    const char* name;
    int16_t fill, lines;
    std::vector<std::pair<double, int16_t>> expect;  // x seen from above -> palette colour, -1 white
  } cases[] = {
      {"bands", 1, 0, {{0.2, 9}, {0.45, 9}, {0.55, 12}, {0.9, 12}}},
      {"lines", 0, 1, {{0.2, -1}, {0.5, 3}, {0.8, -1}}},
      {"both", 1, 1, {{0.2, 9}, {0.5, 3}, {0.8, 12}}},
      {"neither", 0, 0, {{0.2, -1}, {0.5, -1}, {0.8, -1}}},
  };
  for (const Case& k : cases) {
    TestCanvas c(384, 384);
    SetUp3D(0, 90);
    const int16_t two[] = {-9, -12};
    ASSERT_EQ(QvSetLevelColors(two, 2, 0), 0);
    QvSetTopColor(3);
    QvSetLineWidth(2);
    std::vector<float> z = Ramp(5);
    QvDrawContourGrid(z.data(), 5, 5, 0, 1, 0, 1, 0, 1, 0, k.fill, k.lines);
    QImage& img = c.Done();
    for (auto [x, color] : k.expect) {
      const QColor want = color < 0 ? QColor(Qt::white) : Palette(color);
      EXPECT_TRUE(Near(TopViewPixel(img, x, 0.5), want))
          << k.name << " at x = " << x << ": " << TopViewPixel(img, x, 0.5).name().toStdString();
    }
  }
}

TEST(GcSurface, ContoursGoOnTheFloorOrTheCeilingWhateverTheirHeight) {
  // Seen from the side and a little above, the floor lies lower on the page
  // than the ceiling; a flat z at the top of the box still draws on the floor.
  auto inkRows = [](int16_t plane, float height) {
    TestCanvas c(384, 384);
    SetUp3D(0, 20);
    const int16_t two[] = {-9, -12};
    QvSetLevelColors(two, 2, 0);
    std::vector<float> z = Ramp(5);
    for (float& v : z) v = v * 0.01f + height;
    QvDrawContourGrid(z.data(), 5, 5, 0, 1, 0, 1, height, height + 0.01f, plane, 1, 0);
    QImage& img = c.Done();
    int top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y)
      if (CountInk(img, QRect(0, y, img.width(), 1)) > 0) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    return std::make_pair(top, bottom);
  };
  const auto floorLow = inkRows(0, 0.0f), floorHigh = inkRows(0, 0.99f), ceiling = inkRows(1, 0.0f);
  ASSERT_GE(floorLow.second, 0) << "something is drawn";
  EXPECT_EQ(floorLow, floorHigh) << "the height of the data does not move the map";
  EXPECT_LT(ceiling.second, floorLow.first) << "the ceiling is above the floor";
}

TEST(GcSurface, NoContoursWithoutALevelTableOrOutside3D) {
  std::vector<float> z = Ramp(5);
  {
    TestCanvas c(384, 384);
    SetUp3D(0, 90);
    QvDrawContourGrid(z.data(), 5, 5, 0, 1, 0, 1, 0, 1, 0, 1, 1);
    EXPECT_EQ(CountInk(c.Done()), 0) << "no level table";
  }
  {
    TestCanvas c(384, 384);
    const int16_t two[] = {-9, -12};
    QvSetLevelColors(two, 2, 0);
    QvDrawContourGrid(z.data(), 5, 5, 0, 1, 0, 1, 0, 1, 0, 1, 1);
    EXPECT_EQ(CountInk(c.Done()), 0) << "3D is off";
  }
  {
    TestCanvas c(384, 384);
    SetUp3D(0, 90);
    const int16_t two[] = {-9, -12};
    QvSetLevelColors(two, 2, 0);
    std::vector<float> holes = z;
    for (int j = 0; j < 5; ++j) holes[static_cast<size_t>(j) * 5 + 4] = NAN;
    QvDrawContourGrid(holes.data(), 5, 5, 0, 1, 0, 1, 0, 1, 0, 1, 0);
    QImage& img = c.Done();
    EXPECT_TRUE(Near(TopViewPixel(img, 0.2, 0.5), Palette(9)));
    EXPECT_TRUE(Near(TopViewPixel(img, 0.9, 0.5), Qt::white)) << "the cells of missing values stay empty";
  }
}

TEST(GcSurface, OnlyTheSidesThatShowAreDrawn) {
  struct Case {
    const char* sides;
    int16_t sideSwitch;
    float tilt;
    bool drawn;
  } cases[] = {
      {"top", 1, 90, true},     {"bottom", 1, 90, false}, {"both", 1, 90, true},
      {"bottom", 0, 90, true},  // switched: the side towards +Z is the bottom
      {"top", 0, 90, false},    {"top", 1, -90, false},   {"bottom", 1, -90, true},
  };
  for (const Case& k : cases) {
    TestCanvas c(384, 384);
    SetUp3D(0, k.tilt);
    QvSetSides(k.sides);
    QvSetSideSwitch(k.sideSwitch);
    const int16_t one[] = {-9};
    QvSetLevelColors(one, 1, 0);
    std::vector<float> z = Ramp(4);
    QvDrawSurfaceGrid(z.data(), 4, 4, 0, 0, 0, 1, 0, 1, 0, 1);
    EXPECT_EQ(CountInk(c.Done()) > 1000, k.drawn)
        << k.sides << " switch " << k.sideSwitch << " tilt " << k.tilt;
  }
}

TEST(GcSurface, WithoutLevelsTheGridLinesTakeTheColourOfTheSideSeen) {
  TestCanvas c(384, 384);
  SetUp3D(0, 90);
  QvSetTopColor(12);
  QvSetBottomColor(10);
  QvSetLineWidth(2);
  std::vector<float> z = Ramp(5);
  QvDrawSurfaceGrid(z.data(), 5, 5, 0, 0, 0, 1, 0, 1, 0, 1);
  QImage& img = c.Done();
  EXPECT_GT(CountColor(img, Palette(12)), 1000);
  EXPECT_EQ(CountColor(img, Palette(10)), 0);
  // Lines, not faces: the middle of a cell stays white.
  EXPECT_EQ(TopViewPixel(img, 0.125, 0.125), QColor(Qt::white));
  // A grid line runs at x = 0.5.
  EXPECT_TRUE(Near(img.pixelColor(192, 100), Palette(12)));
}

TEST(GcSurface, SkippedGridLinesAreLeftOut) {
  for (int skip : {0, 1}) {
    TestCanvas c(384, 384);
    SetUp3D(0, 90);
    QvSetTopColor(12);
    QvSetLineWidth(3);
    std::vector<float> z = Ramp(5);
    QvDrawSurfaceGrid(z.data(), 5, 5, static_cast<int16_t>(skip), static_cast<int16_t>(skip), 0, 1,
                      0, 1, 0, 1);
    QImage& img = c.Done();
    // The grid line at x = 0.25 is drawn only when no line is skipped.
    EXPECT_EQ(Near(img.pixelColor(96, 200), Palette(12), 60), skip == 0) << skip;
    EXPECT_TRUE(Near(img.pixelColor(192, 200), Palette(12), 60)) << skip;
  }
}

TEST(GcSurface, MissingValuesLeaveTheirFacesOut) {
  TestCanvas c(384, 384);
  SetUp3D(0, 90);
  const int16_t one[] = {-9};
  QvSetLevelColors(one, 1, 0);
  std::vector<float> z = Ramp(5);
  z[0] = NAN;  // the corner (0, 0)
  QvDrawSurfaceGrid(z.data(), 5, 5, 0, 0, 0, 1, 0, 1, 0, 1);
  QImage& img = c.Done();
  EXPECT_EQ(TopViewPixel(img, 0.1, 0.1), QColor(Qt::white));
  EXPECT_TRUE(Near(TopViewPixel(img, 0.6, 0.6), Palette(9)));
}

TEST(GcSurface, BarsStandAtTheGridPoints) {
  TestCanvas c(384, 384);
  SetUp3D(0, 90);
  QvSetBars(1, 0.5f, 0.5f);
  const int16_t one[] = {-9};
  QvSetLevelColors(one, 1, 0);
  std::vector<float> z(9, 0.7f);
  QvDrawSurfaceGrid(z.data(), 3, 3, 0, 0, 0, 1, 0, 1, 0, 1);
  QImage& img = c.Done();
  // Bars half a cell wide at 0, 0.5 and 1; between them nothing.
  EXPECT_TRUE(Near(TopViewPixel(img, 0.5, 0.5), Palette(9)));
  EXPECT_TRUE(Near(TopViewPixel(img, 0.1, 0.5), Palette(9)));
  EXPECT_EQ(TopViewPixel(img, 0.25, 0.5), QColor(Qt::white));
  EXPECT_EQ(TopViewPixel(img, 0.5, 0.25), QColor(Qt::white));
}

TEST(GcSurface, NearFacesCoverFarOnes) {
  // Seen from the front, a tall bar at y = 0 stands before a shorter one at
  // y = 1 of the same width: the far one must not show.
  TestCanvas c(384, 384);
  SetUp3D(0, 0);
  QvSetBars(1, 0.8f, 0.4f);
  const int16_t codes[] = {-9, -12};  // low values blue, high values red
  QvSetLevelColors(codes, 2, 2);
  const float z[] = {1.0f, 0.3f};  // (x, y = 0), (x, y = 1): one column, two rows
  QvDrawSurfaceGrid(z, 1, 2, 0, 0, 0.5f, 0.5f, 0, 1, 0, 1);
  QImage& img = c.Done();
  // The sides seen are shaded; count by hue.
  long red = 0, blue = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (p.red() > 120 && p.green() < 60 && p.blue() < 60) ++red;
      if (p.blue() > 120 && p.red() < 60 && p.green() < 60) ++blue;
    }
  EXPECT_GT(red, 1000);
  EXPECT_EQ(blue, 0);
}

TEST(GcSurface, TheOutlineRunsRoundTheGrid) {
  TestCanvas c(384, 384);
  SetUp3D(0, 90);
  const int16_t one[] = {-9};
  QvSetLevelColors(one, 1, 0);
  QvSetOutline(1, 2, 1, 4);
  std::vector<float> z = Ramp(5);
  QvDrawSurfaceGrid(z.data(), 5, 5, 0, 0, 0, 1, 0, 1, 0, 1);
  QImage& img = c.Done();
  // The line is centred on the edge; the plot area clips its outer half.
  EXPECT_TRUE(Near(img.pixelColor(192, 1), Palette(2), 60)) << "the edge at y = 1";
  EXPECT_TRUE(Near(img.pixelColor(1, 192), Palette(2), 60)) << "the edge at x = 0";
  EXPECT_TRUE(Near(img.pixelColor(192, 192), Palette(9))) << "inside, the fill";
}

TEST(GcSurface, NothingIsDrawnWhile3DIsOff) {
  TestCanvas c(100, 100);
  const int16_t one[] = {-9};
  QvSetLevelColors(one, 1, 0);
  std::vector<float> z = Ramp(4);
  QvDrawSurfaceGrid(z.data(), 4, 4, 0, 0, 0, 1, 0, 1, 0, 1);
  EXPECT_EQ(CountInk(c.Done()), 0);
}

TEST(GcSurface, LinesOfHiddenFacesDoNotShowThroughNearOnes) {
  // Grid lines alone, from the front: the short far bar's top edge (z = 0.3)
  // lies behind the tall near bar's front face.
  TestCanvas c(384, 384);
  SetUp3D(0, 0);
  QvSetBars(1, 0.8f, 0.4f);
  QvSetTopColor(12);
  QvSetLineWidth(2);
  const float z[] = {1.0f, 0.3f};
  QvDrawSurfaceGrid(z, 1, 2, 0, 0, 0.5f, 0.5f, 0, 1, 0, 1);
  QImage& img = c.Done();
  const int edge = static_cast<int>(std::lround((1 - 0.3) * 384));
  EXPECT_EQ(img.pixelColor(192, edge), QColor(Qt::white));
  // The near bar's own edges are drawn: its left side at x = 0.1.
  EXPECT_TRUE(Near(img.pixelColor(static_cast<int>(0.1 * 384), 200), Palette(12), 80));
}
