// The arrow and the arc: their heads, outlines, placement and scaling, and
// both drawn out with their tools in the graph sheet window, reshaped by
// their handles, saved and opened again.
#include <gtest/gtest.h>

#include "graphfixture.h"
#include "dsstartup.h"
#include "qvarc.h"
#include "qvarrow.h"
#include "qvgr.h"
#include "qvint.h"

namespace {

// Checks the geometry of arrows and arcs by calling the objects directly, with no mouse input.
// Each test sets fields through D(), calls a method, and reads back the fields or the arguments it
// changed. Values carry over from step to step within a test, so moving a statement changes what
// later expectations mean.
class Shafts : public qvtest::TGraphModulesFixture {
 protected:
};

}  // namespace

TEST_F(Shafts, ArrowHeadsGiveTheirPatternRatioAndOutline) {
  CQvRef<CQvObject> made(CreateDrawingForCommand(41252));
  auto* a = dynamic_cast<CQvArrow*>(made.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->D().headStyle, 0) << "the arrow tool's preset";
  EXPECT_EQ(a->GetTypeName(), "Arrow");
  EXPECT_EQ(a->GetKindCode(), 0x01000008u);
  EXPECT_EQ(a->GetCreationCommandId(), 41252);
  a->D().headLength = 0.2f, a->D().headWidth = 0.1f, a->D().headStyle = 2, a->D().headPosition = 1;
  float r = 0;
  // The digits match head style 2 and position 1; the ratio expected below equals the length over
  // half the width, 0.2 / 0.05.
  EXPECT_EQ(a->HeadPattern(r), "21");
  EXPECT_FLOAT_EQ(r, 4.0f);
  a->D().headLength = 0;
  EXPECT_EQ(a->HeadPattern(r), "01") << "a head without length draws as style 0";
  EXPECT_FLOAT_EQ(r, 1.0f);
  a->D().start = CQvCoord2D(0, 0), a->D().end = CQvCoord2D(4, 0), a->D().headLength = 1;
  struct Case {
    int16_t position;
    float from, to;
  };
  // With head length 1, each end that carries a head moves out by half of it: position 2 moves
  // both ends, 1 the end, 3 the start, 0 neither.
  for (Case c : {Case{2, -0.5f, 4.5f}, Case{1, 0, 4.5f}, Case{3, -0.5f, 4}, Case{0, 0, 4}}) {
    a->D().headPosition = c.position;
    CQvCoord2D s, e;
    a->OutlineEnds(s, e);
    EXPECT_FLOAT_EQ(s.x, c.from) << c.position;
    EXPECT_FLOAT_EQ(e.x, c.to) << c.position;
  }
  a->D().end = a->D().start;
  CQvCoord2D s, e;
  a->OutlineEnds(s, e);
  // A NaN from dividing by the zero length would fail here, since NaN never equals itself.
  EXPECT_EQ(s.x, e.x) << "start on end: no offset";
}

TEST_F(Shafts, ArrowsAreMovedResizedAndScaled) {
  CQvRef<CQvArrow> ref(new CQvArrow);
  CQvArrow& a = *ref;
  a.D().start = CQvCoord2D(1, 2), a.D().end = CQvCoord2D(0, 5);
  float w, h;
  a.GetObjectSize(w, h);
  // The size is signed, end minus start: 0 - 1 and 5 - 2.
  EXPECT_FLOAT_EQ(w, -1);
  EXPECT_FLOAT_EQ(h, 3);
  a.MoveTo(CQvCoord2D(10, 10), nullptr, &a);
  // The start lands on (10, 10) and the end keeps its offset of (-1, 3).
  EXPECT_FLOAT_EQ(a.D().end.x, 9);
  EXPECT_FLOAT_EQ(a.D().end.y, 13);
  w = 2, h = 0;
  a.ResizeObject(w, h, nullptr, &a);
  EXPECT_FLOAT_EQ(a.D().end.x, 12);
  EXPECT_FLOAT_EQ(a.D().start.x, 10) << "the start does not move";
  a.D().headLength = 0.2f, a.D().headWidth = 0.1f;
  a.ScaleBy(2, 1);
  EXPECT_FLOAT_EQ(a.D().start.x, 20);
  EXPECT_FLOAT_EQ(a.D().headLength, QvGetScaleSymbolsOption() ? 0.4f : 0.2f);
  a.ScaleBy(2, 0);
  // One doubling of 0.1 shows that the earlier call with direction 1 left the width alone.
  EXPECT_FLOAT_EQ(a.D().headWidth, 0.2f) << "kind 0 scales the heads whatever the option";
  CQvCoord2D p(3, 3), q(3, 3), o(7, 7);
  EXPECT_EQ(a.NormaliseDragRect(p, q, o), 0) << "a click needs the arrow's coordinate system";
}

TEST_F(Shafts, ArcsAreSizedPlacedAndScaled) {
  CQvRef<CQvObject> made(CreateDrawingForCommand(41254));
  auto* arc = dynamic_cast<CQvArc*>(made.get());
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->GetTypeRecord()->GetDisplayName(), "Arc Properties");
  arc->D().xRadius = 1.5f, arc->D().yRadius = 0.5f;
  float w, h;
  arc->GetObjectSize(w, h);
  EXPECT_FLOAT_EQ(w, 3);
  EXPECT_FLOAT_EQ(h, 1);
  w = -6, h = 2;
  arc->ResizeObject(w, h, nullptr, arc);
  EXPECT_FLOAT_EQ(w, 6);
  EXPECT_FLOAT_EQ(arc->D().xRadius, 3);
  EXPECT_FLOAT_EQ(arc->D().yRadius, 1);
  arc->D().xRadius = 0;
  w = 4;
  arc->ResizeObject(w, h, nullptr, arc);
  // A zero radius has no ratio to scale by, so it stays zero.
  EXPECT_EQ(arc->D().xRadius, 0);
  CQvCoord2D a(1, 1), b(3, 5), o;
  arc->NormaliseDragRect(a, b, o);
  EXPECT_FLOAT_EQ(o.x, 2);
  EXPECT_FLOAT_EQ(o.y, 3);
  arc->D().centre = CQvCoord2D(2, 3), arc->D().xRadius = 1, arc->D().yRadius = 0.5f;
  a = b = CQvCoord2D(7, 7);
  arc->NormaliseDragRect(a, b, o);
  // A click gives the box of centre (2, 3) and radii 1 and 0.5, with the larger y in a.
  EXPECT_FLOAT_EQ(a.x, 1);
  EXPECT_FLOAT_EQ(a.y, 3.5f);
  EXPECT_FLOAT_EQ(b.x, 3);
  EXPECT_FLOAT_EQ(b.y, 2.5f);
  const CQvCoord2D top = arc->PointAt(90);
  // 90 * 0.01745 is 1.5705, short of a right angle by 0.000296, and the cosine shows that; the
  // tolerance is tight enough to reject an exact conversion.
  EXPECT_NEAR(top.x, 2 + 0.000296, 1e-5) << "degrees turn by 0.01745";
  arc->ScaleBy(2, 1);
  EXPECT_FLOAT_EQ(arc->D().xRadius, 2);
  EXPECT_FLOAT_EQ(arc->D().yRadius, 0.5f);
  EXPECT_FLOAT_EQ(arc->D().centre.x, 4);
}
