// Polar and Smith charts as objects: their mappings and ranges computed,
// their labels and setting texts, the extension loaded by name binding the
// palette's buttons, and the charts drawn from a fixture data sheet
// against reference pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <map>

#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "gsdoc.h"
#include "gstransform.h"
#include "graphfixture.h"
#include "imagecompare.h"
#include "modload.h"
#include "qvgrp.h"
#include "qvint.h"
#include "qvreport.h"
#include "qvstrmap.h"

namespace {

constexpr double kPi = 3.14159265358979;

// ---------------------------------------------------------------- mappings

TEST(PolarCoords, RadiusAndAngleMapToThePlaneAndBack) {
  CQvRef<CQvCoordSystemPolar> cs(new CQvCoordSystemPolar);
  struct Case {
    // The pairs hold radius then angle on one side and x then y on the other. For (2, pi/2) the
    // point is 2 cos(pi/2) = 0 and 2 sin(pi/2) = 2; at radius 0 the angle 1.3 has no effect.
    float r, t, x, y;
  } forward[] = {{2, static_cast<float>(kPi / 2), 0, 2}, {0, 1.3f, 0, 0}, {1, 0, 1, 0},
                 {3, static_cast<float>(kPi), -3, 0}};
  for (const Case& c : forward) {
    CQvCoord2D out;
    cs->MapForward(CQvCoord2D(c.r, c.t), out);
    EXPECT_NEAR(out.x, c.x, 1e-5) << c.r << "," << c.t;
    EXPECT_NEAR(out.y, c.y, 1e-5) << c.r << "," << c.t;
  }
  struct Back {
    float x, y, r, t;
  } inverse[] = {{-1, 0, 1, static_cast<float>(kPi)},
                 {0, -1, 1, static_cast<float>(3 * kPi / 2)},
                 {0, 0, 0, 0},
                 {1, 1, static_cast<float>(std::sqrt(2.0)), static_cast<float>(kPi / 4)}};
  // The angle comes back in the range from 0 up to but not including 2 pi, so (0, -1) gives 3 pi/2
  // and not -pi/2. The centre has no direction of its own and gives angle 0.
  for (const Back& b : inverse) {
    CQvCoord2D out;
    cs->MapInverse(CQvCoord2D(b.x, b.y), out);
    EXPECT_NEAR(out.x, b.r, 1e-5) << b.x << "," << b.y;
    EXPECT_NEAR(out.y, b.t, 1e-5) << b.x << "," << b.y;
    EXPECT_GE(out.y, 0);
    EXPECT_LT(out.y, 2 * kPi);
  }
  // A transform goes after the polar formula forward and before it back.
  CQvRef<CQvTransform3D> t(new CQvTransform3D);
  // Radius 2 at pi/2 is (0, 2) in the plane, and the shift by (10, 20) makes it (10, 22). Going
  // back, the shift has to come off first or the radius would be measured from the wrong centre.
  t->Translate(CQvCoord3D(10, 20, 0));
  cs->SetTransform(t.get());
  CQvCoord2D p, q;
  cs->MapForward(CQvCoord2D(2, static_cast<float>(kPi / 2)), p);
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.y, 22, 1e-4);
  cs->MapInverse(p, q);
  EXPECT_NEAR(q.x, 2, 1e-4);
  EXPECT_NEAR(q.y, kPi / 2, 1e-4);
}

TEST(PolarAxes, TicksOfBothAxes) {
  // Mode 1 takes the value as an interval, mode 0 as a number of ticks. Origin 0 counts the start
  // as a tick and origin 2 leaves it out: an interval of 3 over 0 to 10 gives ceil(10 / 3) = 4
  // ticks, or 5 with the start. Five ticks are 10 / 4 = 2.5 apart with the start and 10 / 5 = 2
  // without it.
  struct Radial {
    int16_t mode;
    float value;
    int16_t origin;
    float first, last;
    int16_t count;
    float step;
  } radial[] = {
      {1, 0, 0, 0, 10, 11, 1},    // an interval of 0 counts as 1
      {1, 3, 2, 0, 10, 4, 3},     // ceil(10 / 3), the start left out
      {1, 3, 0, 0, 10, 5, 3},
      {0, 5, 0, 0, 10, 5, 2.5f},  // five ticks over the range
      {0, 5, 2, 0, 10, 5, 2},
      {0, 1, 0, 2, 2, 1, 1},      // a step of 0 becomes 1
      {1, -2, 0, 0, 10, 6, 2},    // a negative interval is the same spacing
      {1, -2, 2, 0, 10, 5, 2},
      {0, -3, 0, 0, 10, 0, 10},   // a negative number of ticks is none
  };
  for (const Radial& c : radial) {
    // Both results start at -1, which no case expects, so an output that is not written shows up
    // as a failure.
    int16_t count = -1;
    float step = -1;
    // The end of the range is passed before its start, the reverse of the order in the table.
    CQvGcAxesPolar::ComputeRadialTicks(c.mode, c.value, c.origin, c.last, c.first, count, step);
    EXPECT_EQ(count, c.count) << c.mode << " " << c.value << " " << c.origin;
    EXPECT_FLOAT_EQ(step, c.step) << c.mode << " " << c.value << " " << c.origin;
  }
  // The range is the full 360 degrees: an interval of 30 gives 12 ticks, and 6 ticks lie 60 apart.
  // A number of 0 or less gives no ticks and a step of 360, while a negative interval also gives
  // no ticks but keeps its own step, unlike the radial axis.
  struct Angular {
    int16_t mode;
    float value;
    int16_t count;
    float step;
  } angular[] = {{1, 30, 12, 30}, {1, 45, 8, 45}, {0, 6, 6, 60}, {0, 0, 0, 360}, {0, -4, 0, 360}, {1, -30, 0, -30}};
  for (const Angular& c : angular) {
    int16_t count = -1;
    float step = -1;
    CQvGcAxesPolar::ComputeAngularTicks(c.mode, c.value, count, step);
    EXPECT_EQ(count, c.count) << c.mode << " " << c.value;
    EXPECT_FLOAT_EQ(step, c.step) << c.mode << " " << c.value;
  }
  CQvRef<CQvGcAxesPolar> axes(new CQvGcAxesPolar);
  EXPECT_EQ(axes->GetRangeFirst(2), 0.0f) << "only dimensions 0 and 1 have ranges";
  EXPECT_EQ(axes->GetTickCount(2), 0);
  std::string text;
  EXPECT_FALSE(axes->GetLabelText1(2, text));
  // NextTick has to leave the caller's value alone when it refuses, so the 3 is still there
  // afterwards.
  float v = 3;
  EXPECT_FALSE(axes->NextTick(2, v));
  EXPECT_EQ(v, 3);
}

TEST(PolarAxes, LabelFormatsAndRingLabels) {
  // The step between ticks decides the kind and the decimals, and MakeLabelFormat turns these into
  // a printf format. A step of 0.25 needs two decimals and 5 needs none, while the large steps
  // 2500 and 100000 go over to the g form.
  struct Auto {
    double step;
    const char* format;
  } autos[] = {{0.25, "%1.2f"}, {5, "%1.0f"}, {2500, "%1.1g"}, {100000, "%1.0g"}, {0.1, "%1.1f"}};
  for (const Auto& a : autos) {
    int16_t kind = 0, decimals = 0;
    qvgrp::MakeAutoLabelFormat(a.step, kind, decimals);
    EXPECT_EQ(qvgrp::MakeLabelFormat(kind, decimals), a.format) << a.step;
  }
  // Kind 4 is the exponent form; the setting text "Scientific" is stored as the same 4 further
  // down.
  EXPECT_EQ(qvgrp::MakeLabelFormat(4, 3), "%1.3E");

  CQvRef<CQvGcAxesPolar> axes(new CQvGcAxesPolar);
  CQvGcAxesPolar::Settings& p = axes->Polar();
  // The second element of each pair says where the end comes from: 0 uses the number in the first
  // element, 1 takes it from the data.
  p.radialMin[1] = p.radialMax[1] = 0;  // the values as given
  p.radialMin[0] = 0;
  p.radialMax[0] = 10;
  p.radialTickMode = 0;
  p.radialTickValue = 6;
  p.radialOrigin = 0;
  // Step and labels follow from the computed range, so ComputeRange has to run again after each
  // change of the settings. Here six ticks with the start included are 10 / 5 = 2 apart.
  axes->ComputeRange(0);
  EXPECT_FLOAT_EQ(axes->GetRangeStep(0), 2);
  // The tick on the rim gets no label: the six ticks 0 to 10 give five texts, ending at 8.
  const std::vector<std::string> plain = qvgrp::RadialLabels(*axes);
  EXPECT_EQ(plain, (std::vector<std::string>{"0", "2", "4", "6", "8"}));
  // Leaving out the start spreads the six ticks over the whole range, 10 / 6 = 1.667 apart. The
  // first label is then 1.667 and the last 8.333, as the tick at 10 is again unlabelled.
  p.radialOrigin = 2;
  p.labelFormat = 3;
  p.labelDecimals = 3;
  axes->ComputeRange(0);
  EXPECT_EQ(qvgrp::RadialLabels(*axes),
            (std::vector<std::string>{"1.667", "3.333", "5.000", "6.667", "8.333"}));
  // With the start left out, a single tick falls on the rim, so nothing remains to be labelled.
  p.radialTickValue = 1;
  axes->ComputeRange(0);
  EXPECT_TRUE(qvgrp::RadialLabels(*axes).empty()) << "one tick has no labels";
  // A graph without plots: 0 to 1 while both ends come from the data.
  p.radialMin[1] = p.radialMax[1] = 1;
  axes->ComputeRange(0);
  EXPECT_EQ(axes->GetRangeFirst(0), 0);
  EXPECT_EQ(axes->GetRangeLast(0), 1);
}

TEST(PolarGraph, OnlyTheTripleOfFirstAxesHasACoordinateSystem) {
  CQvRef<CQvGcGraphPolar> graph(new CQvGcGraphPolar);
  // The first three numbers name the axes and the fourth is the expected answer. A refusal must
  // also leave the reference empty, which the second check in the loop confirms.
  const int16_t triples[][4] = {{1, 1, 1, 1}, {-1, -1, 1, 0}, {1, -1, -1, 0}, {2, 1, 1, 0}, {0, 1, 1, 0}};
  for (const auto& t : triples) {
    CQvRef<CQvCoordSystem> system;
    EXPECT_EQ(graph->CreateAxisCoordSystem(t[0], t[1], t[2], system), t[3]) << t[0] << t[1] << t[2];
    EXPECT_EQ(static_cast<bool>(system), t[3] == 1);
  }
}

TEST(PolarGraph, ItsAxesAndPolarArea) {
  // The two libraries are started in this order and left in the reverse one at the end.
  QVINTINIT();
  QVGRINIT();
  {
    // The inner block releases the graph and its coordinate systems before the libraries are shut
    // down below.
    CQvRef<CQvGcGraphPolar> graph(new CQvGcGraphPolar);
    int16_t count = 0;
    ASSERT_TRUE(graph->GetChildCount("AxesPolar", count));
    EXPECT_EQ(count, 1);
    EXPECT_NE(graph->GetPolarAxes(), nullptr);
    EXPECT_NE(graph->GetContainerCoordSystem(), nullptr);
    CQvRef<CQvCoordSystem> cs;
    EXPECT_FALSE(graph->CreateAxisCoordSystem(1, 2, 1, cs));
    EXPECT_TRUE(graph->CreateAxisCoordSystem(1, 1, 1, cs));
    EXPECT_NE(dynamic_cast<CQvCoordSystemPolar*>(cs.get()), nullptr);
    // This is a reference to the graph's own layout, so what is written here takes effect in the
    // graph, and the resize further down can be read back through it.
    CQvGcGraph::Data& L = graph->Layout();
    L.origin[0] = L.origin[1] = 0;
    L.areaOrigin[0] = L.areaOrigin[1] = 1;
    L.areaSize[0] = 4;
    L.areaSize[1] = 2;
    // The square is the largest that fits the area, centred in it. An area 4 wide and 2 high at
    // (1, 1) gives side 2, left edge 1 + (4 - 2) / 2 = 2 and top edge 1.
    const QRectF sq = graph->PolarSquare();
    EXPECT_DOUBLE_EQ(sq.left(), 2);
    EXPECT_DOUBLE_EQ(sq.top(), 1);
    EXPECT_DOUBLE_EQ(sq.width(), 2);
    // The plots' system: the area's centre is the origin, the radial range
    // reaches the rim (0 to 1 without data).
    CQvCoordSystem* plots = graph->GetAxisCoordSystem(1, 1, 1);
    ASSERT_NE(plots, nullptr);
    // The layout was changed directly, so the system must be brought up to date before mapping.
    // The centre is then (3, 2), and radius 1 at pi/2 lies one unit higher at y = 1, because y
    // grows downwards on the page.
    graph->UpdateCoordSystem();
    CQvCoord3D o, rim;
    plots->MapForward(CQvCoord2D(0, 0), o);
    plots->MapForward(CQvCoord2D(1, static_cast<float>(kPi / 2)), rim);
    EXPECT_NEAR(o.x, 3, 1e-4) << "page units: the graph is on no sheet";
    EXPECT_NEAR(o.y, 2, 1e-4);
    EXPECT_NEAR(rim.x, 3, 1e-4);
    EXPECT_NEAR(rim.y, 1, 1e-4) << "up on the page is the angle pi/2";
    // Resizing: children scale by the factors, a zero-size graph only
    // takes the new size.
    graph->GetPolarAxes()->Polar().fontSize = 10;
    // The graph starts 7 high, so doubling gives the 14 checked next.
    graph->ResizeGraph(L.size[0], L.size[1] * 2);
    EXPECT_EQ(L.size[1], 14);
  }
  QVGREXIT();
  QVINTEXIT();
}

TEST(SmithGraph, ANewFrameSizeScalesItsPlots) {
  QVINTINIT();
  QVGRINIT();
  {
    CQvRef<CQvGcGraphSmith> graph(new CQvGcGraphSmith);
    CQvRef<CQvSmithPlot> plot(new CQvSmithPlot);
    ASSERT_TRUE(graph->AddChild(plot.get()));
    // The starting size is kept as the yardstick: the checks are on ratios to it, so they do not
    // depend on what the default symbol size is.
    const float size0 = plot->Settings().symbolSize;
    // The size is set through its attribute, since applying it is what scales the plots; writing
    // to Layout directly changes the number and nothing else. A height going from 7 to 14 doubles
    // the symbols, and 14 back to 7 halves them.
    auto resize = [&](double w, double h) {
      CQvAttrValue v(ATTR_GRAPH_SIZE);
      const double wh[2] = {w, h};
      v.SetNumbers(wh, 2);
      return v.ApplyTo(nullptr, graph.get());
    };
    ASSERT_TRUE(resize(9, 14));
    EXPECT_EQ(graph->Layout().size[1], 14);
    EXPECT_FLOAT_EQ(plot->Settings().symbolSize, size0 * 2) << "with the height";
    ASSERT_TRUE(resize(18, 14));
    EXPECT_FLOAT_EQ(plot->Settings().symbolSize, size0 * 2) << "not with the width";
    ASSERT_TRUE(resize(9, 7));
    EXPECT_FLOAT_EQ(plot->Settings().symbolSize, size0) << "the old size, the old symbols";
    // Zeroing the width directly leaves the symbols alone. The height then goes from 7 to 21,
    // which would triple them if the graph still had a size to scale from.
    graph->Layout().size[0] = 0;
    ASSERT_TRUE(resize(9, 21));
    EXPECT_FLOAT_EQ(plot->Settings().symbolSize, size0) << "a graph without a size scales nothing";
    EXPECT_EQ(graph->Layout().size[1], 21);
  }
  QVGREXIT();
  QVINTEXIT();
}

// ---------------------------------------------------------------- Smith

TEST(SmithPlot, ImpedancesMapToReflectionCoefficients) {
  // For a normalised impedance z the reflection coefficient is (z - 1) / (z + 1), given as
  // magnitude and angle. With z = 0.2 that is -0.8 / 1.2, so magnitude 0.667 at angle pi. Angles
  // here carry a sign: z = -j gives -pi/2, where the polar inverse would give 3 pi/2.
  struct Case {
    double r, x;
    float magnitude, angle;
  } cases[] = {
      {1, 0, 0, 0},
      {0, 1, 1, static_cast<float>(kPi / 2)},
      {0, -1, 1, static_cast<float>(-kPi / 2)},
      {0.2, 0, 0.6666667f, 3.14159f},
  };
  for (const Case& c : cases) {
    float m = -1, a = -1;
    ASSERT_TRUE(CQvSmithPlot::MapImpedance(c.r, c.x, m, a)) << c.r << "," << c.x;
    EXPECT_NEAR(m, c.magnitude, 1e-5) << c.r << "," << c.x;
    EXPECT_NEAR(a, c.angle, 1e-5) << c.r << "," << c.x;
  }
  float m = 0, a = 0;
  // At z = -1 the denominator z + 1 is zero, so the mapping has to answer false instead of
  // returning a point.
  EXPECT_FALSE(CQvSmithPlot::MapImpedance(-1, 0, m, a)) << "a pole has no point";
  CQvRef<CQvSmithPlot> plot(new CQvSmithPlot);
  plot->Settings().referenceImpedance = 50;
  // Dividing 50 and 50 by the reference of 50 gives z = 1 + j, and j / (2 + j) = 0.2 + 0.4j.
  ASSERT_TRUE(plot->MapNormalised(50, 50, m, a));
  // (1, 1): Re 0.2, Im 0.4.
  EXPECT_NEAR(m * std::cos(a), 0.2, 1e-5);
  EXPECT_NEAR(m * std::sin(a), 0.4, 1e-5);
  // Normalising divides by the reference impedance, so 0 has to be refused.
  plot->Settings().referenceImpedance = 0;
  EXPECT_FALSE(plot->MapNormalised(50, 50, m, a)) << "no reference, no point";

  float a0 = 0, a1 = 0;
  // The circle is clipped against the unit circle. Centred 0.9 out with radius 0.2 it reaches from
  // 0.7 to 1.1, so the rim cuts it, and the two angles returned lie one above and one below the
  // axis.
  EXPECT_EQ(CQvSmithPlot::ClipCircle(0.9, 0, 0.2, a0, a1), 2) << "cut by the rim";
  EXPECT_GT(a0, 0);
  EXPECT_LT(a0, kPi);
  EXPECT_LT(a1, 0);
  // The answer tells the cases apart: this circle reaches at most 0.3 + 0.2 = 0.5 and is drawn
  // whole, while the next starts at 2 - 0.5 = 1.5 and has nothing inside the rim.
  EXPECT_EQ(CQvSmithPlot::ClipCircle(0.3, 0, 0.2, a0, a1), 1) << "inside";
  EXPECT_EQ(CQvSmithPlot::ClipCircle(2, 0, 0.5, a0, a1), 0) << "outside";
}

// ---------------------------------------------------------------- setting texts

TEST(SettingTexts, ConvertedOrRefused) {
  // Each converter rewrites the text in place and answers 1, or answers 0 and leaves it as it was.
  // A radius becomes a size by doubling, 2.25 to 4.5. The horizontal offsets fit 4.5 less the
  // radius, stopped at 0: radius 2 gives 2.5 and radius 5 gives 0. The automatic word is matched
  // with its case, so "auto" passes QvPolarNumericUnlessAuto.
  struct Case {
    int16_t (*fn)(uint16_t, uint16_t, std::string&);
    uint16_t attribute;
    const char* in;
    int16_t answer;
    const char* out;
  } cases[] = {
      {QvPolarYesNoInverted, 1183, "1", 1, "No"},
      {QvPolarYesNoInverted, 1183, "0", 1, "Yes"},
      {QvPolarYesNoInverted, 1183, "maybe", 0, "maybe"},
      {QvPolarSizeFromRadius, 1014, "@Auto", 1, "6.0"},
      {QvPolarSizeFromRadius, 1014, "5", 1, "10"},
      {QvPolarSizeFromRadius, 1014, "2.25", 1, "4.5"},
      {QvPolarSizeFromRadius, 1014, "wide", 0, "wide"},
      {QvPolarHorizontalOffset, 1341, "@Auto", 1, "1.500000"},
      {QvPolarHorizontalOffset, 1341, "5", 1, "0.000000"},
      {QvPolarHorizontalOffset, 1341, "2", 1, "2.500000"},
      {QvPolarHorizontalOffset, 1341, "2x", 0, "2x"},
      {QvPolarVerticalOffset, 1341, "@Auto", 1, "0.1"},
      {QvPolarVerticalOffset, 1341, "3", 1, "0.000000"},
      {QvPolarVerticalOffset, 1341, "4", 1, "0.578000"},
      {QvPolarVerticalOffset, 1341, "", 0, ""},
      {QvPolarLabelSource, 1220, "1", 1, "Column"},
      {QvPolarLabelSource, 1220, "None", 1, "None"},
      {QvPolarLabelSource, 1220, "7", 0, "7"},
      {QvPolarNumberFormat, 1220, "2", 1, "Mixed"},
      {QvPolarNumberFormat, 1220, "3", 1, "Auto"},
      {QvPolarNumberFormat, 1220, "9", 0, "9"},
      {QvPolarNumericUnlessAuto, 1410, "Auto", 0, "Auto"},
      {QvPolarNumericUnlessAuto, 1410, "@Auto", 0, "@Auto"},
      {QvPolarNumericUnlessAuto, 1410, "auto", 1, "auto"},
      {QvPolarNumericUnlessAuto, 1410, "4", 1, "4"},
      {QvPolarIntervalOrNumbers, 1417, "Auto", 1, "Numbers"},
      {QvPolarIntervalOrNumbers, 1417, "@Auto", 1, "Numbers"},
      {QvPolarIntervalOrNumbers, 1417, "15", 1, "Interval"},
  };
  for (const Case& c : cases) {
    // The converter works on a copy, so the table's own text stays available for the failure
    // messages.
    std::string t = c.in;
    EXPECT_EQ(c.fn(c.attribute, 0, t), c.answer) << c.attribute << " '" << c.in << "'";
    EXPECT_EQ(t, c.out) << c.attribute << " '" << c.in << "'";
  }
}

TEST(SettingTexts, TheAttributesTakeTheConvertedTexts) {
  QVINTINIT();
  QVGRINIT();
  {
    // What the converters write, the attributes read; and back.
    CQvRef<CQvGcAxesPolar> axes(new CQvGcAxesPolar);
    // Each text makes a round trip: parsed into a value, applied to the axes, read back and turned
    // into text again. It has to come back letter for letter, so the entries are written in the
    // form ToText produces.
    struct Case {
      uint16_t id;
      const char* text;
    } cases[] = {{ATTR_LABEL_FORMAT, "Scientific"}, {ATTR_RADIAL_TICK_MODE, "Interval"},
                 {ATTR_RADIAL_TICK_VALUE, "2.5"},   {ATTR_RADIAL_MIN, "1, 0"},
                 {ATTR_FONT_NAME, "Times New Roman"},       {ATTR_ANGULAR_TICK_MODE, "Numbers"}};
    for (const Case& c : cases) {
      CQvAttrValue v(c.id);
      ASSERT_TRUE(v.FromText(c.text)) << c.id;
      ASSERT_TRUE(v.ApplyTo(nullptr, axes.get())) << c.id;
      // Reading into a second value makes sure that the text comes from the axes and not from the
      // value just parsed.
      CQvAttrValue r(c.id);
      ASSERT_TRUE(r.GetFrom(axes.get())) << c.id;
      std::string back;
      ASSERT_TRUE(r.ToText(back)) << c.id;
      EXPECT_EQ(back, c.text) << c.id;
    }
    // The round trip alone would also pass if words were stored wrongly in both directions, so the
    // stored numbers are checked as well.
    EXPECT_EQ(axes->Polar().labelFormat, 4);
    EXPECT_EQ(axes->Polar().radialTickMode, 1);
    EXPECT_EQ(axes->Polar().radialMin[0], 1);
    EXPECT_EQ(axes->Polar().radialMin[1], 0);
    CQvAttrValue bad(ATTR_LABEL_FORMAT);
    EXPECT_FALSE(bad.FromText("Roman")) << "a format the list does not have is refused";
  }
  QVGREXIT();
  QVINTEXIT();
}

// ---------------------------------------------------------------- the editing item

TEST(FrameItem, HandlesDragTheRectangle) {
  // The area runs from 1 to 3 both ways, with its centre at 2.
  const QRectF area(1, 1, 2, 2);
  // Handle 0 moves the bottom edge: at y = 4 the side becomes 3, the top stays at 1, and the
  // square stays centred on x = 2, so its left edge goes to 0.5.
  const QRectF r0 = CQvCircularFrameItem::DragRect(area, 0, {2, 4});
  EXPECT_EQ(r0, QRectF(0.5, 1, 3, 3));
  // Handle 6 keeps the top left corner at (1, 1). The pointer is 3 across and 2.5 down from it,
  // and the side becomes 2.5.
  const QRectF r6 = CQvCircularFrameItem::DragRect(area, 6, {4, 3.5});
  EXPECT_EQ(r6, QRectF(1, 1, 2.5, 2.5)) << "a corner keeps the square";
  // Handle 4 keeps the opposite corner at (3, 3). The pointer is 3 across and 2.5 up from it, and
  // here the side becomes 3, not 2.5.
  const QRectF r4 = CQvCircularFrameItem::DragRect(area, 4, {0, 0.5});
  EXPECT_EQ(r4, QRectF(0, 0, 3, 3));
}

// ---------------------------------------------------------------- the extension

TEST(Extension, LoadedByNameItBindsThePolarButtons) {
  // Both systems must be running before the extension is loaded, and they are shut down in the
  // reverse order after the block that holds it.
  QVINTINIT();
  ASSERT_EQ(QVDATASYSINIT(), 0);
  {
    qvtest::TLoadedExtension qvgrp("qvgrp");
    ASSERT_TRUE(qvgrp.Loaded());
    // Starts are counted: after two inits one exit must leave the extension working, as the object
    // made by name shows. The second exit, at the end of the block, balances the other init.
    qvgrp.init();
    qvgrp.init();
    qvgrp.exit();
    {
      CQvRef<CQvObject> g(QvCreateObjectByTypeName("GraphPolar", nullptr, nullptr));
      EXPECT_NE(dynamic_cast<CQvGcGraphPolar*>(g.get()), nullptr) << "still running after one exit";
    }
    // Binding answers with the map it was given, so no map in means no map out.
    EXPECT_EQ(qvgrp.bind(nullptr), nullptr);
    qvtest::TBindingRegistry registry;
    EXPECT_EQ(qvgrp.bind(registry.Map()), registry.Map());
    // The line style is compared only as on or off, so a button may choose another style above 0
    // without breaking the test. It is not looked at for the Smith button.
    struct Button {
      uint16_t id;
      bool polar;
      int16_t lineStyle;
    } buttons[] = {{28157, true, 1}, {28152, true, 0}, {28159, false, 0}};
    for (const Button& b : buttons) {
      CQvRef<CQvObject> made = registry.Make(b.id);
      auto* attr = dynamic_cast<CQvAttrObject*>(made.get());
      ASSERT_NE(attr, nullptr) << b.id;
      EXPECT_EQ(attr->GetCreationCommandId(), b.id);
      if (b.polar) {
        auto* plot = dynamic_cast<CQvPolarLinePlot*>(made.get());
        ASSERT_NE(plot, nullptr) << b.id;
        EXPECT_EQ(plot->Settings().lineStyle > 0, b.lineStyle > 0) << b.id;
        EXPECT_EQ(plot->GetDataLayout()[2], 5);
      } else {
        ASSERT_NE(dynamic_cast<CQvSmithPlot*>(made.get()), nullptr);
      }
    }
    EXPECT_EQ(QvPolarGalleryCallback(28050), nullptr) << "not a polar button";
    // The bindings are released while the extension is still running, before its last exit.
    registry.Free();
    qvgrp.exit();
  }
  QVDATASYSEXIT();
  QVINTEXIT();
}

// ---------------------------------------------------------------- pictures

class Charts : public qvtest::TGraphSheetFixture {
 protected:
  void SetUp() override {
    TGraphSheetFixture::SetUp();
    // A fatal failure in the base's SetUp only returns from that function, so it has to be asked
    // for here before a sheet is made on a fixture that is not ready.
    if (HasFatalFailure()) return;
    sheet = NewSheet("Fixture");
  }
  // Fills in the fixture's own sheet. The name hides the base's method, which is why that one is
  // called with its class in front.
  void Column(int16_t column, const std::vector<float>& values, const char* name) {
    TGraphSheetFixture::Column(sheet, column, values, name);
  }
  // A plot put on the sheet, bound to two columns by name.
  template <class P>
  P* Place(P* plot, const char* d0, const char* d1, const char* d2 = "") {
    // Holds the plot until the sheet has taken it. Afterwards the returned pointer is a plain one
    // and is good only while the plot stays on the sheet.
    CQvRef<P> keep(plot);
    plot->DataTexts().sheet = "Fixture";
    plot->DataTexts().dims[0] = d0;
    plot->DataTexts().dims[1] = d1;
    plot->DataTexts().dims[2] = d2;
    EXPECT_TRUE(doc->GetSheetContainer()->SetChildAt("Plot", 1, plot, ""));
    return plot;
  }
  QImage Render(double w, double h, double ppi) { return RenderGraphs(w, h, ppi); }

  // It stays -1 until SetUp has made the sheet.
  int32_t sheet = -1;
};

TEST_F(Charts, APolarLinePlotDrawsItsColumnsInAPolarGraph) {
  // The 37 points go round the full circle in steps of 10 degrees with radius 4 + 3 cos(3 angle),
  // a curve of three lobes. The cosine takes radians, so 3 * i * pi / 18 is three times i * 10
  // degrees. The radius runs from 1 to 7, the ends expected of the axis below.
  std::vector<float> r, t;
  for (int i = 0; i <= 36; ++i) {
    t.push_back(static_cast<float>(i * 10));
    r.push_back(static_cast<float>(4 + 3 * std::cos(3 * i * kPi / 18)));
  }
  Column(1, r, "Radius");
  Column(2, t, "Angle");
  auto* plot = Place(new CQvPolarLinePlot, "Radius", "Angle");
  auto* graph = dynamic_cast<CQvGcGraphPolar*>(Graph());
  ASSERT_NE(graph, nullptr) << "a polar plot put on the sheet gets a polar graph";
  EXPECT_EQ(plot->GetParent(), graph);
  CQvGcAxesPolar* axes = graph->GetPolarAxes();
  ASSERT_NE(axes, nullptr);
  // The ranges are worked out on request, so both dimensions are computed before their ends and
  // ticks are read. The 12 angular ticks are 30 degrees apart.
  axes->ComputeRange(0);
  axes->ComputeRange(1);
  EXPECT_FLOAT_EQ(axes->GetRangeFirst(0), 1) << "from the data";
  EXPECT_FLOAT_EQ(axes->GetRangeLast(0), 7);
  EXPECT_EQ(axes->GetTickCount(1), 12);
  // The plot lands where the system maps it: the largest radius at angle
  // 0 on the rim (the range's origin is 0 at the centre).
  const QImage img = Render(11, 8.5, 30);
  // The picture is 11 by 8.5 inches at 30 pixels each, so 330 by 255.
  ASSERT_EQ(img.size(), QSize(330, 255));
  const std::string failure =
      QvCheckAgainstReference(img, QVGRP_REFERENCE_DIR, QVGRP_ARTEFACT_DIR, "polar-line", 48, 0.01);
  EXPECT_TRUE(failure.empty()) << failure;

  // Without its line: symbols only, and the scatter button's id.
  plot->Settings().lineStyle = 0;
  EXPECT_EQ(plot->GetCreationCommandId(), 28152);
  const QImage scatter = Render(11, 8.5, 30);
  // The same plot is drawn with and without its line, so the pixels that differ show that the line
  // really was in the first picture.
  EXPECT_GT(QvCompareImages(img, scatter, 48).differing, 50);
}

TEST_F(Charts, ThePolarAnglesOfTheDataAreInTheDegreesTheAxisIsLabelledIn) {
  // Angles 1, 4, 9, 16 and 25 at radii 1 to 5: a short arc rising from the
  // zero direction, every point in the first 25 degrees (as radians they
  // would scatter round the whole disc).
  Column(1, {1, 2, 3, 4, 5}, "Radius");
  Column(2, {1, 4, 9, 16, 25}, "Angle");
  Place(new CQvPolarLinePlot, "Radius", "Angle");
  const QImage img = Render(11, 8.5, 30);
  const std::string failure =
      QvCheckAgainstReference(img, QVGRP_REFERENCE_DIR, QVGRP_ARTEFACT_DIR, "polar-degrees", 48, 0.01);
  EXPECT_TRUE(failure.empty()) << failure;
}

TEST_F(Charts, RingLabelsComeFromATextColumn) {
  Column(1, {1, 2, 3, 4, 5, 6, 7, 8}, "Radius");
  Column(2, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f}, "Angle");
  const char* names[] = {"near", "mid", "far"};
  // Rows count from 1, so the three names fill rows 1 to 3 and leave the later rows of the column
  // empty.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(DSSetStringCell(sheet, 3, i + 1, names[i]), 0);
  // Label sources are given by column name, so the column needs the name "Names" before the axes
  // can refer to it.
  dynamic_cast<CQvDataSheet*>(QvFindDataSheetById(sheet))->RenameColumn(3, "Names", 1);
  Place(new CQvPolarLinePlot, "Radius", "Angle");
  auto* graph = dynamic_cast<CQvGcGraphPolar*>(Graph());
  ASSERT_NE(graph, nullptr);
  CQvGcAxesPolar* axes = graph->GetPolarAxes();
  CQvGcAxesPolar::Settings& p = axes->Polar();
  // Five ticks with the start counted give four labels, as the rim has none. That is one more than
  // the column has texts.
  p.radialTickValue = 5;
  p.radialTickMode = 0;
  p.radialOrigin = 0;
  p.labelFormat = 1;
  p.labelSource1 = "Names";
  axes->ComputeRange(0);
  // Four rings, four labels: the three texts and an empty one past them.
  EXPECT_EQ(qvgrp::RadialLabels(*axes), (std::vector<std::string>{"near", "mid", "far", ""}));
  std::vector<std::string> texts;
  // The start row 1.5 is cut down to 1, counting from 0, so reading begins at "mid". Asking for
  // four rows runs past the end, and the missing ones come back as empty texts so that the count
  // still holds.
  ASSERT_TRUE(qvgrp::ReadLabelTexts(*axes, 1.5f, 4, false, texts));
  EXPECT_EQ(texts, (std::vector<std::string>{"mid", "far", "", ""})) << "rows 1 to 4";
  p.labelSource1 = "Nothing";
  EXPECT_TRUE(qvgrp::RadialLabels(*axes).empty()) << "a column that is not there gives none";
  // With no source named there is nothing to read, so ReadLabelTexts itself answers false.
  p.labelSource1.clear();
  EXPECT_FALSE(qvgrp::ReadLabelTexts(*axes, 0, 3, false, texts));
}

TEST_F(Charts, TheMultiObjectSettingCommandsRunFromScriptsAsOneStep) {
  // Undo has to be on, as the test counts steps and takes them back.
  QvEnableUndo(20);
  // Gives each command its closing newline and returns the script's result, where 0 means it ran.
  auto run = [](const std::string& script) { return QvExecuteScriptText((script + "\n").c_str()); };
  Place(new CQvPolarLinePlot, "1", "2");
  auto* graph = dynamic_cast<CQvGcGraphPolar*>(Graph());
  ASSERT_NE(graph, nullptr);
  CQvGcAxesPolar* axes = graph->GetPolarAxes();
  // The layout is held by reference and shows each change, while the size, offset and ticks below
  // are copied as the values to return to after the undo.
  const CQvGcGraph::Data& L = graph->Layout();
  const float size = L.areaSize[0], across = L.areaOrigin[0];
  const int16_t ticks = axes->Polar().radialTicks;
  const int before = QvGetUndoCount();
  // The radius sets the graph's area, the ticks the axes': one step.
  ASSERT_EQ(run("SetPolarAxesSpecs Target=\"G1\", Radius=2"), 0);
  ASSERT_EQ(run("SetPolarTicksSpecs RadialTicks=3, RadialTicksEvery=\"Auto\""), 0);
  // Radius 2 passes through the converters: size 2 * 2 = 4 both ways, and a horizontal offset of
  // 4.5 - 2 = 2.5.
  EXPECT_FLOAT_EQ(L.areaSize[0], 4);
  EXPECT_FLOAT_EQ(L.areaSize[1], 4);
  EXPECT_FLOAT_EQ(L.areaOrigin[0], 2.5f);
  EXPECT_EQ(axes->Polar().radialTicks, 3);
  EXPECT_EQ(axes->Polar().radialTickMode, 0) << "\"Auto\": numbers, the value not set";
  // Each command adds one step however many settings it touches; the first changed both the size
  // and the place of the area.
  EXPECT_EQ(QvGetUndoCount(), before + 2);
  // A radius that is no number is refused by its converters: nothing changes.
  run("SetPolarAxesSpecs Radius=wide");
  EXPECT_FLOAT_EQ(L.areaSize[0], 4);
  EXPECT_FLOAT_EQ(L.areaOrigin[0], 2.5f);
  EXPECT_EQ(QvGetUndoCount(), before + 2);
  // A radial origin that is no value of its attribute is reported.
  EXPECT_NE(run("SetPolarAxesSpecs RadialOrigin=middle"), 0);
  EXPECT_EQ(QvGetUndoCount(), before + 2);
  // Taking back the two steps has to restore the graph and its axes, which shows that the refused
  // commands in between left no step of their own.
  ASSERT_TRUE(QvUndoLastCommand(2));
  EXPECT_FLOAT_EQ(L.areaSize[0], size);
  EXPECT_FLOAT_EQ(L.areaOrigin[0], across);
  EXPECT_EQ(axes->Polar().radialTicks, ticks);
  // Without a Smith graph the Smith commands find nothing to set.
  EXPECT_NE(run("SetSmithResistanceOtherInfo PlotNumber=1, ReferenceImpedance=75"), 0);
}

TEST_F(Charts, LongColumnsAreDrawnInBlocks) {
  // The radii swing between 0.1 and 0.9, so the Smith plot that uses them as its first column
  // keeps within the unit circle.
  std::vector<float> r(40000), t(40000);
  for (size_t i = 0; i < r.size(); ++i) {
    r[i] = 0.5f + 0.4f * std::sin(static_cast<float>(i) * 0.001f);
    t[i] = static_cast<float>(i) * 0.0005f;
  }
  Column(1, r, "R");
  Column(2, t, "T");
  // A copy of half the length, so that the polar plot has columns of 20000 and 40000 rows.
  Column(3, std::vector<float>(r.begin(), r.begin() + 20000), "R2");
  auto* polar = Place(new CQvPolarLinePlot, "R2", "T");
  auto* smith = new CQvSmithPlot;
  Place(smith, "R", "T");
  smith->Settings().dataKind = 2;
  QImage img(200, 200, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  // Draw(1.0f) on a plot takes no painter, so this scope supplies the painter and the 20 pixels
  // per inch for the calls below and has to outlive them.
  CQvGcScope scope(&p, 20);
  for (int i = 1; Graph(i); ++i) Graph(i)->Draw(QTransform::fromScale(20, 20));
  // The shorter column counts: 20000 rows are 16000 and 4000.
  EXPECT_EQ(polar->Draw(1.0f), 2);
  // Draw answers with the number of blocks, at most 16000 rows in each, so 40000 rows need three.
  EXPECT_EQ(smith->Draw(1.0f), 3) << "16000, 16000 and 8000";
  polar->Settings().hidden = 1;
  EXPECT_EQ(polar->Draw(1.0f), 0) << "a hidden plot reads nothing";
}

TEST_F(Charts, ASmithPlotDrawsImpedancesAndCircles) {
  // With the reference of 50 set below, the first row normalises to 0.2 and the third to 1 + j,
  // two of the points worked out in the mapping test.
  Column(1, {10, 25, 50, 100, 200, 50, 50}, "R");
  Column(2, {0, 20, 50, 40, 0, -50, -100}, "X");
  // The three circles repeat the clipping cases: the first is cut by the rim, the second lies
  // inside it, and the third, centred at 2 with radius 0.5, is wholly outside.
  Column(3, {0.9f, 0.3f, 2.0f}, "CM");
  Column(4, {0, 90, 0}, "CA");
  Column(5, {0.2f, 0.2f, 0.5f}, "CR");
  auto* plot = Place(new CQvSmithPlot, "R", "X");
  auto* graph = dynamic_cast<CQvGcGraphSmith*>(Graph());
  ASSERT_NE(graph, nullptr) << "a Smith plot put on the sheet gets a Smith graph";
  plot->Settings().referenceImpedance = 50;
  auto* circles = new CQvSmithPlot;
  circles->Settings().dataKind = 0;
  circles->Settings().angleUnit = 1;
  circles->Settings().lineColor = 4;
  // Place is not used here, because the circles go into the graph already there and share its
  // chart. The reference keeps the plot alive until AddChild has taken it.
  CQvRef<CQvSmithPlot> keep(circles);
  circles->DataTexts().sheet = "Fixture";
  circles->DataTexts().dims[0] = "CM";
  circles->DataTexts().dims[1] = "CA";
  circles->DataTexts().dims[2] = "CR";
  ASSERT_TRUE(graph->AddChild(circles));
  const QImage img = Render(11, 8.5, 30);
  const std::string failure =
      QvCheckAgainstReference(img, QVGRP_REFERENCE_DIR, QVGRP_ARTEFACT_DIR, "smith", 48, 0.01);
  EXPECT_TRUE(failure.empty()) << failure;
  const QRectF sq = graph->ChartSquare();
  EXPECT_NEAR(sq.width(), 6, 1e-6);
}

// A circle centred below the axis (a negative angle: capacitive) is drawn
// below it, in degrees and in radians.
TEST_F(Charts, ASmithCircleWithANegativeAngleIsDrawnBelowTheAxis) {
  Column(1, {0.5f}, "CM");
  Column(2, {-90}, "CA");
  Column(3, {0.2f}, "CR");
  // The same direction as column 2 in radians, -pi/2 for -90 degrees, so both rounds must draw the
  // same circle.
  Column(4, {-1.5707963f}, "CT");
  for (const char* angles : {"CA", "CT"}) {
    auto* circles = new CQvSmithPlot;
    circles->Settings().dataKind = 0;
    // Unit 1 reads the angle column as degrees and 0 as radians.
    circles->Settings().angleUnit = std::string(angles) == "CA" ? 1 : 0;
    circles->Settings().lineColor = 4;
    circles->Settings().lineWidth = 3;
    Place(circles, "CM", angles, "CR");
    auto* graph = dynamic_cast<CQvGcGraphSmith*>(Graph());
    ASSERT_NE(graph, nullptr);
    const double ppi = 40;
    const QImage img = Render(11, 8.5, ppi);
    img.save(QString(QVGRP_ARTEFACT_DIR) + "/smith-circle-below-" + angles + ".png");
    const QRectF sq = graph->ChartSquare();
    // The chart's square is in page units, so multiplying by the resolution gives pixels in the
    // rendered picture.
    const QPointF centre = sq.center() * ppi;
    const double rim = sq.width() / 2 * ppi;
    const QRgb colour = QvColorFromIndex(4).rgb();
    // The offset dy is in chart radii, positive downwards. The box reaches 0.25 of a radius each
    // way, so at dy = 0.5 it covers 0.25 to 0.75 and holds the whole circle, centred at 0.5 with
    // radius 0.2.
    auto inkNear = [&](double dy) {
      // Pixels of the circle's colour in a box about (0, dy) of the chart.
      int n = 0;
      const int y0 = static_cast<int>(centre.y() + (dy - 0.25) * rim), y1 = static_cast<int>(centre.y() + (dy + 0.25) * rim);
      const int x0 = static_cast<int>(centre.x() - 0.25 * rim), x1 = static_cast<int>(centre.x() + 0.25 * rim);
      for (int y = std::max(0, y0); y <= y1 && y < img.height(); ++y)
        for (int x = std::max(0, x0); x <= x1 && x < img.width(); ++x)
          n += (img.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
      return n;
    };
    EXPECT_GT(inkNear(0.5), 20) << angles << ": below the axis as seen";
    // The count takes exact matches of the colour with alpha masked off, so the chart's own lines
    // in other colours do not count and zero can be demanded.
    EXPECT_EQ(inkNear(-0.5), 0) << angles << ": nothing above";
    // The graph is removed so that Graph() finds the next round's graph and not this one.
    ASSERT_TRUE(doc->GetSheetContainer()->RemoveChild(graph, 1));
  }
}

}  // namespace

TEST(PolarPlot, TakesALineSwitchedOnOrOffFromAnotherPolarPlotAsOneStep) {
  QVINTINIT();
  QVGRINIT();
  QvEnableUndo(20);
  {
    // The styles of this plot and of the source come first, then the style expected afterwards and
    // the undo steps it may cost. What is taken over is whether a line is drawn; the source's
    // style comes along only when this plot had none.
    struct Case {
      int16_t mine, theirs, after;
      int steps;
    };
    const Case cases[] = {
        {1, 0, 0, 1},  // the source's line is off: this one's goes off
        {0, 3, 3, 1},  // and on again, in the source's style
        {1, 3, 1, 0},  // both drawn: the style stays this plot's
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
      CQvRef<CQvPolarLinePlot> plot(new CQvPolarLinePlot), source(new CQvPolarLinePlot);
      plot->Settings().lineStyle = c.mine;
      source->Settings().lineStyle = c.theirs;
      // Steps from earlier cases may still be on the stack, so the difference is checked and not
      // the count itself.
      const int before = QvGetUndoCount();
      EXPECT_EQ(plot->TakeLineStateFrom(source.get()), plot.get());
      EXPECT_EQ(plot->Settings().lineStyle, c.after) << c.mine << " from " << c.theirs;
      EXPECT_EQ(QvGetUndoCount() - before, c.steps);
      if (c.steps) {
        // Undoing has to bring back the exact style, not merely on or off.
        ASSERT_TRUE(QvUndoLastCommand(1));
        EXPECT_EQ(plot->Settings().lineStyle, c.mine);
      }
    }
    // A plot of another kind is the base's: nothing is taken.
    CQvRef<CQvPolarLinePlot> plot(new CQvPolarLinePlot);
    CQvRef<CQvSmithPlot> smith(new CQvSmithPlot);
    EXPECT_EQ(plot->TakeLineStateFrom(smith.get()), plot.get());
    // The new plot starts with style 1 and must keep it, since a Smith plot is no source for a
    // polar line.
    EXPECT_EQ(plot->Settings().lineStyle, 1);
  }
  QVGREXIT();
  QVINTEXIT();
}

TEST(PolarSmithPictures, EachToolsPictureIsItsChartDrawnAndNoOtherToolsPicture) {
  // The tools at the palette's button size, on white as a button shows them.
  std::map<QByteArray, int> seen;
  // The map is keyed by the raw pixels, so two tools with the same picture meet at the same key.
  for (int id : {QV_GALLERY_POLAR_LINE, QV_GALLERY_POLAR_SCATTER, QV_GALLERY_SMITH}) {
    QImage img(24, 22, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
      // The painter lives in its own block because it has to finish before the image is saved and
      // its pixels are read.
      QPainter p(&img);
      ASSERT_TRUE(QvDrawPolarGalleryPicture(p, QRectF(0, 0, 24, 22), id)) << id;
    }
    img.save(QString(QVGRP_ARTEFACT_DIR "/palette-%1.png").arg(id));
    int inked = 0, coloured = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y);
        // White has a grey value of 255, so anything under 200 counts as ink, chart and plot
        // alike.
        inked += qGray(c) < 200;
        // Greys have equal red and blue, so the difference separates the coloured plot from a grey
        // or black chart. A pure green would not count.
        coloured += std::abs(qRed(c) - qBlue(c)) > 60;
      }
    EXPECT_GT(inked, 20) << id << " is nearly blank";
    EXPECT_GT(coloured, 5) << id << ": the plot is not drawn over the chart";
    // This copies the pixels, 24 * 22 * 4 = 2112 bytes, so the key stays valid after the image is
    // gone.
    const QByteArray bytes(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
    // emplace does not replace an entry that is already there, so on a clash the entry returned
    // still names the earlier tool for the message.
    auto [at, fresh] = seen.emplace(bytes, id);
    EXPECT_TRUE(fresh) << id << " looks like " << at->second;
  }
  QImage img(24, 22, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  EXPECT_FALSE(QvDrawPolarGalleryPicture(p, QRectF(0, 0, 24, 22), 28050)) << "a 2D id is not drawn here";
}

TEST(PolarSmithPictures, TheSmithChartsPictureMatchesItsReference) {
  // Twice the palette's 24 by 22 in both directions, so the picture keeps its shape and has more
  // pixels to compare.
  QImage img(48, 44, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    ASSERT_TRUE(QvDrawPolarGalleryPicture(p, QRectF(0, 0, 48, 44), QV_GALLERY_SMITH));
  }
  const std::string failure =
      QvCheckAgainstReference(img, QVGRP_REFERENCE_DIR, QVGRP_ARTEFACT_DIR, "palette-smith", 48, 0.02);
  EXPECT_TRUE(failure.empty()) << failure;
}
