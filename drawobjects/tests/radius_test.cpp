// The radius and the error bar: sizes, re-aiming, placement and scaling.
#include <gtest/gtest.h>

#include "graphfixture.h"
#include "dsstartup.h"
#include "qvgr.h"
#include "qvint.h"
#include "qvradius.h"

namespace {

class Bars : public qvtest::TGraphModulesFixture {
 protected:
};

}  // namespace

TEST_F(Bars, ARadiusIsAimedAndSizedByItsFarEnd) {
  CQvRef<CQvObject> made(CreateDrawingForCommand(41255));
  auto* r = dynamic_cast<CQvRadius*>(made.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetTypeName(), "Radius");
  EXPECT_EQ(r->GetKindCode(), 0x01000009u);
  // A radius of length 1 from the origin, pointing straight up; each later step changes this same
  // object.
  r->D().centre = CQvCoord2D(0, 0), r->D().inner = 0, r->D().outer = 1, r->D().angle = 90;
  float w, h;
  r->GetObjectSize(w, h);
  // 90 x 0.01745 is 1.5705, a little short of a quarter turn, so the width is its small cosine and
  // not 0.
  EXPECT_NEAR(w, 0.00029633, 1e-8) << "degrees turn by 0.01745";
  EXPECT_FLOAT_EQ(h, 0.99999994f);
  w = -1, h = 0;
  r->ResizeObject(w, h, nullptr, r);
  // Half a turn is 3.14159, and divided by 0.01745 it gives 180.034.
  EXPECT_FLOAT_EQ(r->D().angle, 180.03397f);
  EXPECT_FLOAT_EQ(r->D().outer, 1);
  w = 1, h = -1;
  r->ResizeObject(w, h, nullptr, r);
  // The direction (1, -1) gives -45.0085 degrees, and 360 more is 314.9915.
  EXPECT_FLOAT_EQ(r->D().angle, 314.99152f) << "a negative angle has 360 added";
  EXPECT_NEAR(r->D().outer, 1.41421, 1e-4);
  r->D().inner = 2, r->D().outer = 1;
  w = 4, h = 0;
  r->ResizeObject(w, h, nullptr, r);
  // The far end moves from 2 to 4, a factor of 2, and the shorter radius follows it from 1 to 2.
  EXPECT_FLOAT_EQ(r->D().inner, 4) << "the longer radius is the one that is sized";
  EXPECT_FLOAT_EQ(r->D().outer, 2);
  r->D().inGraphUnits = 1;
  r->ScaleBy(2, 0);
  EXPECT_FLOAT_EQ(r->D().inner, 4) << "in graph units nothing changes";
  r->D().inGraphUnits = 0;
  r->ScaleBy(2, 1);
  EXPECT_FLOAT_EQ(r->D().inner, 8);
  r->MoveTo(CQvCoord2D(3, 4), nullptr, r);
  EXPECT_FLOAT_EQ(r->D().centre.y, 4);
}

TEST_F(Bars, AnErrorBarIsSizedPlacedAndScaled) {
  CQvRef<CQvObject> made(CreateDrawingForCommand(41261));
  auto* e = dynamic_cast<CQvErrBar*>(made.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetTypeName(), "ErrorBar");
  e->D().minus = CQvCoord2D(0, 1), e->D().plus = CQvCoord2D(0, 1);
  float w = 5, h = -4;
  e->ResizeObject(w, h, nullptr, e);
  EXPECT_FLOAT_EQ(e->D().minus.x, 0) << "horizontal extents that sum to 0 stay";
  // The extents 1 + 1 make a height of 2; the new height of 4, its sign dropped, doubles each.
  EXPECT_FLOAT_EQ(e->D().minus.y, 2);
  EXPECT_FLOAT_EQ(e->D().plus.y, 2);
  EXPECT_FLOAT_EQ(h, 4);
  e->D().minus = CQvCoord2D(1, 1), e->D().plus = CQvCoord2D(3, 1);
  CQvCoord2D a(2, 2), b(10, 6), o;
  e->NormaliseDragRect(a, b, o);
  // The point divides the rectangle as the extents do: 2 + 8 x 1/4 is 4 across, and 2 + 4 x 1/2 is
  // 4 down.
  EXPECT_FLOAT_EQ(o.x, 4) << "the point a box dragged to that rectangle carries";
  EXPECT_FLOAT_EQ(o.y, 4);
  e->D().inGraphUnits = 1;
  e->ScaleBy(2, 0);
  EXPECT_FLOAT_EQ(e->D().capSize, 0.2f);
  EXPECT_FLOAT_EQ(e->D().plus.x, 3) << "in graph units only the cap";
  // Kind 2 doubles the extents but leaves the cap at 0.2.
  e->D().inGraphUnits = 0;
  e->ScaleBy(2, 2);
  EXPECT_FLOAT_EQ(e->D().plus.y, 2);
  EXPECT_FLOAT_EQ(e->D().capSize, 0.2f);
}
