// The 2D primitives, checked on the pixels they paint.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "canvas.h"
#include "imagecompare.h"
#include "qvgc.h"

namespace {
const QColor kRed(255, 0, 0);    // palette 12
const QColor kBlue(0, 0, 255);   // palette 9
const QColor kBlack(0, 0, 0);
}  // namespace

TEST(GcSymbols, FilledShapesAreFilledAndEmptyOnesHollow) {
  for (int16_t shape = 0; shape < QV_SYM_COUNT; ++shape) {
    TestCanvas c(40, 40);
    QvSetColor(12);
    QvSetSymbolSize(0.25f);  // 24 pixels
    QvSetLineWidth(0);
    QvDrawSymbol(20, 20, shape);
    QImage& img = c.Done();
    long ink = CountInk(img);
    EXPECT_GT(ink, 10) << "shape " << shape;
    // Nothing outside the symbol's square (plus antialiasing).
    EXPECT_EQ(CountInk(img, QRect(0, 0, 40, 6)), 0) << "shape " << shape;
    EXPECT_EQ(CountInk(img, QRect(0, 34, 40, 6)), 0) << "shape " << shape;
    // Filled shapes are red through the middle, strokes cross it (a one
    // pixel stroke between pixel rows comes out half tone), hollow shapes
    // leave it clear.
    const QRect centre(19, 19, 2, 2);
    if (QvSymbolIsFilled(shape))
      EXPECT_EQ(CountColor(img, kRed, 60, centre), 4) << "shape " << shape;
    else if (QvSymbolIsStroke(shape))
      EXPECT_GT(CountInk(img, centre), 0) << "shape " << shape;
    else
      EXPECT_EQ(CountInk(img, centre), 0) << "shape " << shape;
  }
}

TEST(GcSymbols, SizeIsInInchesAndColourNoneDrawsNothing) {
  auto area = [](float inches) {
    TestCanvas c(100, 100);
    QvSetColor(0);
    QvSetSymbolSize(inches);
    QvDrawSymbol(50, 50, QV_SYM_BOX);
    return CountColor(c.Done(), kBlack, 10);
  };
  long small = area(0.2f), large = area(0.4f);
  EXPECT_NEAR(static_cast<double>(large) / small, 4.0, 0.4);
  TestCanvas c(40, 40);
  QvSetColor(-1);
  QvSetSymbolSize(0.2f);
  QvDrawSymbol(20, 20, QV_SYM_BOX);
  QvSetColor(1);
  QvDrawSymbol(20, 20, -1);
  EXPECT_EQ(CountInk(c.Done()), 0);
}

TEST(GcLines, StrokesRunOnUntilReset) {
  TestCanvas c(60, 60);
  QvSetColor(12);
  QvSetLineWidth(3);
  QvDrawLine({10, 10}, {50, 10}, 3);
  QvDrawLine({0, 0}, {50, 50}, 2);  // goes on from (50, 10)
  QvResetStroke(0);
  QImage& img = c.Done();
  EXPECT_GT(CountColor(img, kRed, 60, QRect(20, 9, 20, 3)), 30);
  EXPECT_GT(CountColor(img, kRed, 60, QRect(49, 20, 3, 20)), 30);
  EXPECT_EQ(CountInk(img, QRect(0, 20, 45, 40)), 0) << "mode 2 ignores its first point";
}

TEST(GcLines, DashedStylesLeaveGapsAndStyleZeroDrawsNothing) {
  auto inkOnLine = [](int16_t style) {
    TestCanvas c(400, 20);
    QvSetColor(0);
    QvSetLineStyle(style);
    QvSetLineWidth(1);
    QvDrawLine({0, 10}, {400, 10}, 3);
    QvResetStroke(0);
    return CountInk(c.Done(), QRect(0, 10, 400, 1));
  };
  long solid = inkOnLine(1);
  EXPECT_GT(solid, 390);
  for (int16_t style = 2; style <= 9; ++style) {
    long dashed = inkOnLine(style);
    EXPECT_LT(dashed, solid * 0.95) << style;
    EXPECT_GT(dashed, solid * 0.2) << style;
  }
  EXPECT_EQ(inkOnLine(0), 0);
}

TEST(GcLines, RadialLinesTurnCounterClockwise) {
  TestCanvas c(100, 100);
  QvSetColor(0);
  QvSetLineWidth(2);
  QvDrawRadialLine({50, 50}, 10, 40, static_cast<float>(M_PI / 2));
  QImage& img = c.Done();
  EXPECT_GT(CountInk(img, QRect(48, 10, 4, 30)), 40) << "a quarter turn points up the page";
  EXPECT_EQ(CountInk(img, QRect(0, 55, 100, 45)), 0);
  EXPECT_EQ(CountInk(img, QRect(48, 42, 4, 8)), 0) << "nothing inside d1";
}

TEST(GcArrows, HeadsSitWhereThePositionDigitSays) {
  struct Case {
    const char* pattern;
    bool atEnd, atStart;
  } cases[] = {{"11", true, false}, {"13", false, true}, {"12", true, true}, {"10", false, false}};
  for (const Case& k : cases) {
    TestCanvas c(200, 60);
    QvSetColor(0);
    QvSetLineWidth(1);
    // Head 0.25 in (24 px) long, ratio 2: half width 12 px.
    QvDrawArrowLine(20, 30, 180, 30, 2.0f, 0.25f, k.pattern, 12);
    QImage& img = c.Done();
    long endRed = CountColor(img, kRed, 60, QRect(160, 20, 20, 20));
    long startRed = CountColor(img, kRed, 60, QRect(20, 20, 20, 20));
    EXPECT_EQ(endRed > 40, k.atEnd) << k.pattern;
    EXPECT_EQ(startRed > 40, k.atStart) << k.pattern;
    EXPECT_GT(CountInk(img, QRect(80, 29, 40, 3)), 30) << "the shaft";
  }
}

TEST(GcArrows, NoLineColourDrawsHeadsOnly) {
  TestCanvas c(200, 60);
  QvSetColor(-1);
  QvGetDrawState()->lineColor = -1;
  QvDrawArrowLine(20, 30, 180, 30, 2.0f, 0.25f, "12", 9);
  QImage& img = c.Done();
  EXPECT_EQ(CountInk(img, QRect(60, 0, 80, 60)), 0);
  EXPECT_GT(CountColor(img, kBlue, 60, QRect(156, 18, 25, 25)), 40);
}

TEST(GcArrows, TheRatioSetsTheHeadWidth) {
  auto headHeight = [](float ratio) {
    TestCanvas c(200, 100);
    QvSetColor(0);
    QvDrawArrowLine(20, 50, 180, 50, ratio, 0.25f, "11", 12);
    QImage& img = c.Done();
    int top = 100, bottom = -1;
    for (int y = 0; y < 100; ++y)
      if (CountColor(img, kRed, 60, QRect(150, y, 30, 1)) > 0) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    return bottom - top + 1;
  };
  EXPECT_NEAR(headHeight(2.0f), 24, 3);  // full width = 2 x 24 / 2
  EXPECT_NEAR(headHeight(4.0f), 12, 3);
}

TEST(GcFills, PatternsFillWithTheirColours) {
  auto fill = [](int16_t fillColor, int16_t pattern, int16_t patternColor) {
    TestCanvas c(100, 100, 72.0f);  // one unit a point, so hatches are 3 px apart
    QvSetColor(-1);
    QvSetFill(fillColor, pattern, patternColor);
    QvFillRect(QRectF(10, 10, 80, 80));
    return c.Done().copy();
  };
  const QRect inside(20, 20, 60, 60);
  QImage empty = fill(9, 0, 0);
  EXPECT_EQ(CountColor(empty, kBlue, 10, inside), 3600) << "Empty: the fill colour alone";
  EXPECT_EQ(CountInk(empty, QRect(0, 0, 100, 8)), 0);
  QImage solid = fill(9, 1, 12);
  EXPECT_EQ(CountColor(solid, kRed, 10, inside), 3600) << "Solid: the pattern colour";
  // Horizontal rules over a clear ground: rows of ink and rows of white.
  QImage rules = fill(-1, 9, 0);
  int inkRows = 0, clearRows = 0;
  for (int y = 20; y < 80; ++y) {
    long n = CountInk(rules, QRect(20, y, 60, 1));
    if (n > 50) ++inkRows;
    if (n == 0) ++clearRows;
  }
  EXPECT_GT(inkRows, 10);
  EXPECT_GT(clearRows, 10);
  // Vertical rules: the same by columns.
  QImage columns = fill(14, 8, 0);
  const QColor yellow(255, 255, 0);
  int inkCols = 0;
  for (int x = 20; x < 80; ++x)
    if (60 - CountColor(columns, yellow, 10, QRect(x, 20, 1, 60)) > 50) ++inkCols;
  EXPECT_GT(inkCols, 10);
  EXPECT_GT(CountColor(columns, yellow, 10, inside), 1000) << "yellow ground";
}

TEST(GcText, DrawsInTheTextColourAndMeasuresInDeviceUnits) {
  TestCanvas c(300, 80);
  QvSetTextFont("Arial", 20.0f);
  QvSetTextColor(12);
  QSizeF e20 = QvTextExtent("Vexo graph");
  QvSetTextFont("Arial", 40.0f);
  QSizeF e40 = QvTextExtent("Vexo graph");
  EXPECT_NEAR(e40.width() / e20.width(), 2.0, 0.15);
  EXPECT_NEAR(e20.height(), 20 * 96.0 / 72.0 * 1.15, 8.0) << "points in device units";
  QvSetTextFont("Arial", 20.0f);
  QvDrawText(10, 10, "Vexo graph", -1, -1);
  QImage& img = c.Done();
  QRect box(10, 10, static_cast<int>(e20.width()) + 1, static_cast<int>(e20.height()) + 1);
  EXPECT_GT(CountColor(img, kRed, 80, box), 50);
  EXPECT_EQ(CountInk(img) - CountInk(img, box.adjusted(-2, -2, 2, 2)), 0);
}

TEST(GcText, MeasuresWithoutAStateAtDrawingUnits) {
  ASSERT_EQ(QvGetDrawState(), nullptr);
  QSizeF e = QvTextExtent("MMMM", 72.0f);
  // A 72-point text is an inch high: about 455 drawing units with leading.
  EXPECT_GT(e.height(), 455 * 0.9);
  EXPECT_LT(e.height(), 455 * 1.4);
}

TEST(GcPictures, PrimitivesMatchTheirReferencePicture) {
  // Every symbol, line style, head style and fill pattern at 455 units to
  // the inch on a 96 dpi image: one picture that shows a change in any of
  // them.
  QImage image(480, 320, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setTransform(QvPageTransform(96.0, 455.0));
    CQvGcScope scope(&p, 455.0f);
    const float u = 455.0f;
    QvSetSymbolSize(0.18f);
    // Filled shapes, their hollow twins, then the strokes.
    const int16_t row[] = {QV_SYM_CIRCLE,        QV_SYM_TRIANGLE_UP,  QV_SYM_BOX,
                           QV_SYM_DIAMOND,       QV_SYM_TRIANGLE_DOWN, QV_SYM_CIRCLE_EMPTY,
                           QV_SYM_TRIANGLE_UP_EMPTY, QV_SYM_BOX_EMPTY, QV_SYM_DIAMOND_EMPTY,
                           QV_SYM_TRIANGLE_DOWN_EMPTY, QV_SYM_PLUS,  QV_SYM_CROSS,
                           QV_SYM_STAR,          QV_SYM_DOT,           QV_SYM_DASH,
                           QV_SYM_BAR};
    for (int16_t k = 0; k < static_cast<int16_t>(std::size(row)); ++k) {
      QvSetColor(static_cast<int16_t>(k % 15));
      QvDrawSymbol(u * (0.3f + 0.28f * k), u * 0.3f, row[k]);
    }
    QvSetColor(0);
    for (int16_t style = 1; style <= 9; ++style) {
      QvSetLineStyle(style);
      QvSetLineWidth(style % 3);
      QvDrawLine({u * 0.2f, u * (0.6f + 0.12f * style)}, {u * 2.2f, u * (0.6f + 0.12f * style)}, 3);
      QvResetStroke(0);
    }
    QvSetLineStyle(1);
    QvSetLineWidth(1);
    for (int16_t head = 0; head <= 4; ++head) {
      char pattern[3] = {static_cast<char>('0' + head), '2', 0};
      QvSetColor(1);
      QvDrawArrowLine(u * 2.5f, u * (0.7f + 0.25f * head), u * 4.8f, u * (0.7f + 0.25f * head),
                      2.5f, 0.15f, pattern, 12);
    }
    for (int16_t pat = 0; pat <= 10; ++pat) {
      QvSetColor(0);
      QvSetFill(pat % 2 ? 14 : -1, pat, 4);
      QvFillRect(QRectF(u * (0.2f + 0.43f * pat), u * 2.2f, u * 0.38f, u * 0.9f));
    }
    QvSetTextFont("DejaVu Sans", 12.0f);
    QvSetTextColor(2);
    QvDrawText(u * 0.2f, u * 3.3f, "Text 0123", -1, 1);
  }
  std::string failure = QvCheckAgainstReference(image, QVGC_REFERENCE_DIR, QVGC_ARTEFACT_DIR,
                                                "primitives", 48, 0.01);
  EXPECT_TRUE(failure.empty()) << failure;
}
