// The 3D projection: where the box's corners land for known views.
#include <gtest/gtest.h>

#include <cmath>

#include "canvas.h"
#include "qvgc.h"

namespace {

// Sets up the unit box in a 4 x 4 inch plot area at the origin (96 units an
// inch) the way a 3D graph does before it draws.
void SetUp3D(float rotation, float tilt, float distance, float box[3] = nullptr) {
  QvEnable3D(0);
  QvSetPlotOrigin(0, 0);
  QvSetPlotExtent(4, 4);
  QvSet3DWorkBox(box ? box[0] : 1, box ? box[1] : 1, box ? box[2] : 1);
  QvSet3DView(rotation, tilt, distance);
  QvSet3DRanges(0, 1, 1, 0, 1, 1, 0, 1, 1);
  QvEnable3D(1);
}

QPointF P(double x, double y, double z) {
  double dx, dy;
  EXPECT_TRUE(QvProject3DPointF(x, y, z, &dx, &dy));
  return {dx, dy};
}

}  // namespace

TEST(Gc3D, FrontViewShowsXAcrossAndZUp) {
  TestCanvas c(10, 10);
  SetUp3D(0, 0, 0);
  // Parallel front view: the box is the XZ square, centred in the area.
  EXPECT_NEAR(P(0, 0, 0).x(), 0, 1e-6);
  EXPECT_NEAR(P(1, 0, 0).x(), 384, 1e-6);
  EXPECT_NEAR(P(0, 0, 0).y(), 384, 1e-6) << "z = 0 at the bottom";
  EXPECT_NEAR(P(0, 0, 1).y(), 0, 1e-6);
  EXPECT_NEAR(P(0.5, 0.5, 0.5).x(), 192, 1e-6);
  // Y runs into the page: it does not move the point.
  EXPECT_NEAR(P(0.3, 1, 0.7).x(), P(0.3, 0, 0.7).x(), 1e-6);
  EXPECT_NEAR(P(0.3, 1, 0.7).y(), P(0.3, 0, 0.7).y(), 1e-6);
}

TEST(Gc3D, RotationAndTiltTurnTheBox) {
  TestCanvas c(10, 10);
  SetUp3D(90, 0, 0);
  // A quarter turn about Z brings Y across the page (to the left, with X
  // going into it).
  EXPECT_LT(P(0.5, 1, 0.5).x(), P(0.5, 0, 0.5).x());
  EXPECT_NEAR(P(1, 0.5, 0.5).x(), P(0, 0.5, 0.5).x(), 1e-6);
  SetUp3D(0, 90, 0);
  // Seen from above, Y runs up the page and Z does not move the point.
  EXPECT_LT(P(0.5, 1, 0.5).y(), P(0.5, 0, 0.5).y());
  EXPECT_NEAR(P(0.5, 0.5, 1).y(), P(0.5, 0.5, 0).y(), 1e-6);
  SetUp3D(30, 20, 0);
  // Every corner stays inside the area, and the fit touches its edges.
  double lox = 1e9, hix = -1e9, loy = 1e9, hiy = -1e9;
  for (int k = 0; k < 8; ++k) {
    QPointF p = P(k & 4 ? 1 : 0, k & 2 ? 1 : 0, k & 1 ? 1 : 0);
    lox = std::min(lox, p.x());
    hix = std::max(hix, p.x());
    loy = std::min(loy, p.y());
    hiy = std::max(hiy, p.y());
  }
  EXPECT_GE(lox, -1e-6);
  EXPECT_LE(hix, 384 + 1e-6);
  EXPECT_GE(loy, -1e-6);
  EXPECT_LE(hiy, 384 + 1e-6);
  EXPECT_TRUE(std::fabs(hix - lox - 384) < 1e-6 || std::fabs(hiy - loy - 384) < 1e-6);
}

TEST(Gc3D, PerspectiveMakesTheNearFaceLarger) {
  TestCanvas c(10, 10);
  SetUp3D(0, 0, 40);
  // y = 0 is the face towards the eye.
  double nearWidth = P(1, 0, 0.5).x() - P(0, 0, 0.5).x();
  double farWidth = P(1, 1, 0.5).x() - P(0, 1, 0.5).x();
  EXPECT_GT(nearWidth, farWidth * 1.05);
  EXPECT_NEAR(P(0.5, 0.5, 0.5).x(), 192, 1e-6) << "the centre stays put";
}

TEST(Gc3D, RangesAndWorkBoxScaleTheData) {
  TestCanvas c(10, 10);
  float box[3] = {2, 1, 1};
  QvEnable3D(0);
  QvSetPlotOrigin(0, 0);
  QvSetPlotExtent(4, 4);
  QvSet3DWorkBox(box[0], box[1], box[2]);
  QvSet3DView(0, 0, 0);
  QvSet3DRanges(10, 5, 20, 0, 1, 1, 100, 10, 0);  // Z given high to low
  QvEnable3D(1);
  QvGcState& s = *QvGetDrawState();
  EXPECT_FLOAT_EQ(s.boxMin[2], 0);
  EXPECT_FLOAT_EQ(s.boxMax[2], 100);
  // Twice as wide as high: the width fills the 384 units.
  EXPECT_NEAR(P(20, 0, 0).x() - P(10, 0, 0).x(), 384, 1e-6);
  EXPECT_NEAR(P(10, 0, 0).y() - P(10, 0, 100).y(), 192, 1e-6);
  int16_t dx, dy;
  EXPECT_TRUE(QvProject3DPoint(15, 0, 50, &dx, &dy));
  EXPECT_EQ(dx, 192);
  EXPECT_EQ(dy, 192);
  QvEnable3D(0);
  EXPECT_FALSE(QvProject3DPoint(15, 0, 50, &dx, &dy));
}

TEST(Gc3D, PolylinesBreakAtMissingValues) {
  TestCanvas c(400, 400);
  SetUp3D(0, 0, 0);
  QvSetColor(0);
  QvSetLineWidth(2);
  const float nan = std::nanf("");
  float x[] = {0, 0.4f, nan, 0.6f, 1};
  float y[] = {0, 0, 0, 0, 0};
  float z[] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  QvDrawPolyline3D(x, y, z, 5);
  QImage& img = c.Done();
  EXPECT_GT(CountInk(img, QRect(10, 190, 130, 5)), 100);
  EXPECT_EQ(CountInk(img, QRect(160, 180, 60, 25)), 0) << "the gap of the missing point";
  EXPECT_GT(CountInk(img, QRect(240, 190, 130, 5)), 100);
}
