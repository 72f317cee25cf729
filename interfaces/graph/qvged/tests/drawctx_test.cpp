// The draw context the shapes draw with, checked on its pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "qvdrawctx.h"
#include "qvgc.h"

namespace {

// A white 200 x 200 image, one device unit a pixel.
struct Canvas {
  // Declared before the painter so that it is destroyed after it: a painter must not outlive the
  // image it paints on.
  QImage image{200, 200, QImage::Format_ARGB32_Premultiplied};
  QPainter painter;
  Canvas() {
    image.fill(Qt::white);
    // 3780 dots per metre is 96 per inch (3780 x 0.0254), the resolution the tests also give their
    // draw contexts.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    painter.begin(&image);
  }
  QImage& Done() {
    // Painting has to end before the pixels are read; the check lets Done be called again.
    if (painter.isActive()) painter.end();
    return image;
  }
};

QColor At(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }
const QColor kWhite(255, 255, 255), kRed(255, 0, 0), kBlue(0, 0, 255), kBlack(0, 0, 0);

void Style(CQvDrawContext& dc, int16_t style, int16_t color, int16_t width, int16_t fill,
           int16_t pattern, int16_t patternColor) {
  // The setters get the addresses of this function's own copies, so a value written back, as
  // SetPatternColor does, never reaches the caller.
  dc.SetLineStyle(&style);
  dc.SetLineColor(&color);
  dc.SetLineWidth(&width);
  dc.SetFillColor(&fill);
  dc.SetFillPattern(&pattern);
  dc.SetPatternColor(&patternColor);
}

}  // namespace

TEST(DrawContext, RectanglesFillAndFrameAsTheStateSays) {
  Canvas c;
  CQvDrawContext dc(&c.painter, 96.0f, 0);
  // A black frame of width 3 round fill 12. The expectations below pin the palette numbers used
  // here: 12 is pure red, 9 pure blue, 4 dark red and 0 black, while a fill of -1 leaves the
  // inside untouched.
  Style(dc, 1, 0, 3, 12, 0, 0);
  // A QRect made from two points includes both, so this one covers columns and rows 20 to 80.
  dc.FillRect(QRect(QPoint(20, 20), QPoint(80, 80)));
  Style(dc, 0, 0, 3, 9, 0, 0);  // border style 0: no frame
  dc.DrawRectangle(QRect(QPoint(120, 20), QPoint(180, 80)));
  Style(dc, 1, 4, 2, -1, 0, 0);  // frame only
  dc.FillRect(QRect(QPoint(20, 120), QPoint(80, 180)));
  QImage& img = c.Done();
  EXPECT_EQ(At(img, 50, 50), kRed);
  EXPECT_EQ(At(img, 21, 50), kBlack) << "the frame";
  EXPECT_EQ(At(img, 150, 50), kBlue);
  EXPECT_EQ(At(img, 121, 50), kBlue) << "no frame";
  EXPECT_EQ(At(img, 50, 150), kWhite) << "no fill";
  EXPECT_EQ(At(img, 20, 150), QColor(128, 0, 0));
  EXPECT_EQ(At(img, 100, 100), kWhite);
}

TEST(DrawContext, RoundRectsEllipsesAndPolygonsLeaveTheirCornersClear) {
  Canvas c;
  CQvDrawContext dc(&c.painter, 96.0f, 0);
  Style(dc, 0, -1, 0, 12, 0, 0);
  dc.DrawRoundRect(QRect(QPoint(10, 10), QPoint(90, 90)), QSize(40, 40));
  dc.DrawEllipse(QRect(QPoint(110, 10), QPoint(190, 90)));
  const QPoint tri[] = {{10, 190}, {90, 190}, {50, 110}};
  dc.DrawPolygon(tri, 3);
  QImage& img = c.Done();
  EXPECT_EQ(At(img, 50, 50), kRed);
  EXPECT_EQ(At(img, 12, 12), kWhite) << "rounded corner";
  EXPECT_EQ(At(img, 11, 50), kRed) << "straight edge";
  EXPECT_EQ(At(img, 150, 50), kRed);
  // The centre is (150, 50) and the radius 40; this point is 35 off on both axes, about 49 away,
  // though still inside the bounding box.
  EXPECT_EQ(At(img, 115, 15), kWhite) << "outside the ellipse";
  EXPECT_EQ(At(img, 50, 170), kRed);
  // Ten rows below the tip the triangle is only about 10 pixels wide, columns 45 to 55.
  EXPECT_EQ(At(img, 15, 120), kWhite) << "outside the triangle";
}

TEST(DrawContext, ArcsRunCounterClockwiseFromStartToEnd) {
  Canvas c;
  CQvDrawContext dc(&c.painter, 96.0f, 0);
  Style(dc, 1, 0, 3, -1, 0, 0);
  // From the ray to the east to the ray to the north: the upper right
  // quarter only.
  dc.DrawArc(QRect(QPoint(20, 20), QPoint(179, 179)), QPoint(200, 100), QPoint(100, 0));
  QImage& img = c.Done();
  // Counts every pixel that is not pure white, so faint smoothed edges are ink too.
  auto inkIn = [&](QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (img.pixel(x, y) != qRgb(255, 255, 255)) ++n;
    return n;
  };
  // A quarter of a circle of radius about 80 is some 125 pixels long, so 50 is an easy lower
  // bound. An arc run the other way would cross the other three quarters and fail the two zero
  // checks.
  EXPECT_GT(inkIn(QRect(100, 0, 100, 100)), 50);
  // The areas stop at column 97 and start at row 103, leaving a gap for the width of the pen at
  // the arc's two ends.
  EXPECT_EQ(inkIn(QRect(0, 0, 98, 98)), 0);
  EXPECT_EQ(inkIn(QRect(0, 103, 200, 97)), 0);
}

TEST(DrawContext, TextUsesTheLineColourAndTheSelectedFontHeight) {
  Canvas c;
  CQvDrawContext dc(&c.painter, 96.0f, 0);
  CQvRef<CQvFontObject> small(QvCreateFontObject(QvMakeFontDescription(16, false, false, false, 0, "")));
  CQvRef<CQvFontObject> large(QvCreateFontObject(QvMakeFontDescription(32, true, false, false, 0, "")));
  ASSERT_TRUE(dc.SelectFont(small.get()));
  QSize s = dc.GetTextExtent("Sample");
  ASSERT_TRUE(dc.SelectFont(large.get()));
  QSize l = dc.GetTextExtent("Sample");
  // Extents are whole numbers, so twice the font height gives a ratio only near 2.
  EXPECT_NEAR(l.height() / static_cast<double>(s.height()), 2.0, 0.2);
  EXPECT_GT(l.width(), s.width() * 1.7);
  CQvFontObject* held = dc.GetFont();
  EXPECT_EQ(held, large.get());
  // GetFont hands out a reference of its own, which has to be given back here.
  held->Release();
  int16_t red = 12;
  dc.SetLineColor(&red);
  dc.DrawText(QPoint(10, 10), "Sample");
  QImage& img = c.Done();
  int reds = 0;
  // Glyph edges blend red with white, which raises green: a green below 80 takes roughly two
  // thirds cover or more. The test on red keeps black text from counting.
  for (int y = 10; y < 10 + l.height(); ++y)
    for (int x = 10; x < 10 + l.width(); ++x)
      if (QColor(img.pixel(x, y)).red() > 200 && QColor(img.pixel(x, y)).green() < 80) ++reds;
  EXPECT_GT(reds, 40);
  // A font of height 0 is refused with null rather than replaced by a default.
  EXPECT_EQ(QvCreateFontObject(QvMakeFontDescription(0, false, false, false, 0, "")), nullptr);
}

TEST(DrawContext, PatternColoursOutsideThePaletteComeBackAsTheOneUsed) {
  Canvas c;
  CQvDrawContext dc(&c.painter, 96.0f, 1);
  // Each pair is the colour given and the colour expected back: -1 and the palette's 0 to 15 stay,
  // while 16 and -9, just outside and far below, become 0.
  int16_t colors[][2] = {{5, 5}, {-1, -1}, {16, 0}, {-9, 0}, {15, 15}};
  for (auto& k : colors) {
    // A copy, because the call overwrites it and the failure message still needs the number given.
    int16_t v = k[0];
    dc.SetPatternColor(&v);
    EXPECT_EQ(v, k[1]) << k[0];
  }
  EXPECT_EQ(dc.QueryOutputFlag(), 1);
}

TEST(DrawContext, TheCurrentContextSlotIsSetAndGivenBack) {
  Canvas c;
  // Holds only if no earlier test in the process left a context current.
  EXPECT_EQ(QvGetCurrentDrawContext(), nullptr);
  {
    CQvDrawContext dc(&c.painter, 96.0f, 0);
    // Setting answers the context that was current before, here none.
    EXPECT_EQ(QvSetCurrentDrawContext(&dc), nullptr);
    EXPECT_EQ(QvGetCurrentDrawContext(), &dc);
  }
  EXPECT_EQ(QvGetCurrentDrawContext(), nullptr) << "a context that goes empties the slot";
}
