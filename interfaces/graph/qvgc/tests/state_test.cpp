// The drawing state's numbers and its life cycle.
#include <gtest/gtest.h>

#include "canvas.h"
#include "qvgc.h"

TEST(GcPalette, IndexesFollowTheFrameworkColourList) {
  struct Row {
    int16_t index;
    QRgb rgb;
  } rows[] = {
      {0, qRgb(0, 0, 0)},       {1, qRgb(0, 0, 128)},    {4, qRgb(128, 0, 0)},
      {7, qRgb(192, 192, 192)}, {8, qRgb(128, 128, 128)}, {12, qRgb(255, 0, 0)},
      {14, qRgb(255, 255, 0)},  {15, qRgb(255, 255, 255)},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(QvColorFromIndex(r.index).rgb(), r.rgb) << r.index;
    // The lookup must also run backwards to the same number, so near colours such as the greys 7
    // (192) and 8 (128) may not be confused.
    EXPECT_EQ(QvNearestColorIndex(QColor(r.rgb)), r.index);
  }
  EXPECT_EQ(QvColorFromIndex(-1).alpha(), 0);
  EXPECT_EQ(QvNearestColorIndex(QColor(Qt::transparent)), -1);
  // Values outside the palette draw black rather than nothing.
  EXPECT_EQ(QvColorFromIndex(16).rgb(), qRgb(0, 0, 0));
  EXPECT_EQ(QvColorFromIndex(-7).rgb(), qRgb(0, 0, 0));
}

TEST(GcPalette, LineStylesAreSolidDashedOrNone) {
  EXPECT_TRUE(QvDashPattern(1).empty());
  EXPECT_TRUE(QvDashPattern(0).empty());
  for (int16_t style = 2; style <= 9; ++style) {
    auto d = QvDashPattern(style);
    EXPECT_FALSE(d.empty()) << style;
    // Dashes and gaps alternate in a Qt pen pattern, so the entries have to come in pairs.
    EXPECT_EQ(d.size() % 2, 0u) << style;
  }
  EXPECT_NE(QvDashPattern(2), QvDashPattern(9));
}

TEST(GcState, CallsWithoutAStateDoNothing) {
  // The rest is meaningful only with no state installed, so a scope still open from elsewhere ends
  // the test here.
  ASSERT_EQ(QvGetDrawState(), nullptr);
  QvSetColor(4);
  QvSetLineWidth(3);
  QvDrawSymbol(1, 1, 0);
  QvDrawLine({0, 0}, {5, 5}, 3);
  QvResetStroke(0);
  QvDrawArrowLine(0, 0, 10, 10, 1, 0.1f, "11", 4);
  // Starting from 99 shows that a refused projection still writes its outputs, setting both to 0.
  int16_t x = 99, y = 99;
  EXPECT_FALSE(QvProject3DPoint(0, 0, 0, &x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(QvCurrentPen().style(), Qt::NoPen);
}

TEST(GcState, ScopesNestAndRestoreTheStateBefore) {
  TestCanvas outer(10, 10);
  QvGcState* first = QvGetDrawState();
  ASSERT_NE(first, nullptr);
  QvSetColor(4);
  {
    // Locals go in reverse order: the scope ends first and brings back the outer state, then the
    // painter, then the image it paints on.
    QImage other(5, 5, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&other);
    CQvGcScope inner(&p, 455.0f);
    EXPECT_NE(QvGetDrawState(), first);
    EXPECT_EQ(QvGetDrawState()->color, 0) << "a scope starts from a fresh state";
    EXPECT_FLOAT_EQ(QvGetDrawState()->unitsPerInch, 455.0f);
    QvSetColor(9);
  }
  EXPECT_EQ(QvGetDrawState(), first);
  EXPECT_EQ(first->color, 4);
  outer.Done();
  EXPECT_EQ(QvGetDrawState(), nullptr);
}

TEST(GcState, SettersReachTheState) {
  TestCanvas c(10, 10);
  QvGcState& s = *QvGetDrawState();
  QvSetColor(12);
  EXPECT_EQ(s.color, 12);
  EXPECT_EQ(s.lineColor, 12) << "the colour is also the line colour";
  // The arrow marks a line without colour directly in the state.
  s.lineColor = -1;
  EXPECT_EQ(QvCurrentPen().style(), Qt::NoPen);
  // This gives the line a colour again, so the missing pen below can come from style 0 alone.
  QvSetColor(2);
  QvSetLineStyle(0);
  EXPECT_EQ(QvCurrentPen().style(), Qt::NoPen) << "style 0 is no line";
  QvSetLineStyle(1);
  QvSetLineWidth(6);
  // At the canvas's 96 units an inch, 6 points make 6 x 96 / 72 = 8 units.
  EXPECT_NEAR(QvCurrentPen().widthF(), 6 * 96.0 / 72.0, 1e-9) << "widths are points";
  QvSetLineWidth(0);
  EXPECT_NEAR(QvCurrentPen().widthF(), 1.0, 1e-9) << "width 0 is one device pixel";
  QvSetStateItem(98, 3);
  EXPECT_EQ(s.defaultColor, 3);
  QvSetPlotOrigin(1.0f, 0.5f);
  QvSetPlotExtent(2.0f, 1.0f);
  // Inches times 96: the origin (1, 0.5) becomes (96, 48) and the extent 2 x 1 becomes 192 x 96.
  EXPECT_EQ(s.PlotRect(), QRectF(96, 48, 192, 96));
  QvSetSymbolSize(0.25f);
  QvSetSymbolShape(7);
  EXPECT_FLOAT_EQ(s.symbolSize, 0.25f);
  EXPECT_EQ(s.symbolShape, 7);
}

TEST(GcState, PageTransformScalesUnitsToPixels) {
  QTransform t = QvPageTransform(96.0, 455.0, QPointF(10, 20));
  // 455 units are one inch, or 96 pixels, so x is 96 + 10 = 106 and y is 2 x 96 + 20 = 212.
  QPointF p = t.map(QPointF(455, 910));
  EXPECT_NEAR(p.x(), 106, 1e-9);
  EXPECT_NEAR(p.y(), 212, 1e-9);
}
