#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "uidc.h"

using namespace vexo::ui;

namespace {

// A white image of 100 pixels per inch, so one logical unit of the English
// modes is one pixel.
QImage Canvas(int w = 200, int h = 200) {
  QImage img(w, h, QImage::Format_RGB32);
  img.setDotsPerMeterX(3937);
  img.setDotsPerMeterY(3937);
  img.fill(Qt::white);
  return img;
}

bool IsColor(const QImage& img, int x, int y, COLORREF c) {
  return UiColorRef(img.pixelColor(x, y)) == c;
}

// The box around every pixel that is not white; empty when there is none.
QRect Ink(const QImage& img) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
  return box;
}

const COLORREF kRed = UiRGB(255, 0, 0);
const COLORREF kBlue = UiRGB(0, 0, 255);

}  // namespace

TEST(DeviceContext, MappingModesPutLogicalUnitsWhereTheyBelong) {
  struct Case {
    int mode;
    QRect logical;     // one inch square in the mode's units
    QRect device;      // where it must land
  };
  const Case cases[] = {
      {MM_TEXT, QRect(10, 20, 100, 100), QRect(10, 20, 100, 100)},
      // y grows upwards: a rectangle from 0 to -100 lies below the origin.
      {MM_LOENGLISH, QRect(0, -100, 100, 100), QRect(0, 0, 100, 100)},
      {MM_HIENGLISH, QRect(0, -1000, 1000, 1000), QRect(0, 0, 100, 100)},
      {MM_TWIPS, QRect(0, -1440, 1440, 1440), QRect(0, 0, 100, 100)},
      {MM_LOMETRIC, QRect(0, -254, 254, 254), QRect(0, 0, 100, 100)},
  };
  for (const Case& c : cases) {
    QImage img = Canvas();
    {
      QPainter p(&img);
      CUiDC dc(&p, &img);
      dc.SetMapMode(c.mode);
      dc.FillRect(c.logical, kRed);
    }
    EXPECT_EQ(Ink(img), c.device) << c.mode;
  }
}

TEST(DeviceContext, AnisotropicWindowAndViewportScale) {
  QImage img = Canvas();
  {
    QPainter p(&img);
    CUiDC dc(&p, &img);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(10, 10);
    dc.SetViewportExt(100, 50);
    dc.SetViewportOrg(20, 30);
    dc.FillRect(QRect(0, 0, 10, 10), kBlue);
    EXPECT_EQ(dc.LPtoDP(QPointF(1, 2)), QPointF(30, 40));
    EXPECT_EQ(dc.DPtoLP(QPointF(30, 40)), QPointF(1, 2));
  }
  EXPECT_EQ(Ink(img), QRect(20, 30, 100, 50));
}

TEST(DeviceContext, TextStaysUprightWhenTheYAxisPointsUp) {
  QImage img = Canvas(300, 200);
  QSize extent;
  {
    QPainter p(&img);
    CUiDC dc(&p, &img);
    dc.SetMapMode(MM_LOENGLISH);
    UiLogFont lf;
    lf.height = -30;  // 0.3 inch
    dc.SetFont(lf);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_TOP | TA_LEFT);
    extent = dc.GetTextExtent("Vexo");
    dc.TextOut(20, -50, "Vexo");
  }
  QRect ink = Ink(img);
  ASSERT_FALSE(ink.isEmpty());
  // Top-aligned at device y 50: the glyphs lie below it, about 30 pixels
  // tall, and start at x 20.
  EXPECT_GE(ink.top(), 50);
  EXPECT_LE(ink.bottom(), 50 + extent.height() + 2);
  EXPECT_GE(ink.left(), 20);
  EXPECT_GT(extent.width(), 30);
  EXPECT_GE(extent.height(), 28);
}

TEST(DeviceContext, ClippingAndSavedStates) {
  QImage img = Canvas();
  {
    QPainter p(&img);
    CUiDC dc(&p, &img);
    int level = dc.SaveDC();
    dc.SetMapMode(MM_LOENGLISH);
    dc.IntersectClipRect(0, 0, 50, -50);
    EXPECT_EQ(dc.GetClipBox(), QRect(0, -50, 50, 50));
    dc.FillRect(QRect(0, -200, 200, 200), kRed);
    EXPECT_TRUE(dc.RestoreDC(level));
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    // The clip is gone with the state: this lands at device (150, 150).
    dc.FillRect(QRect(150, 150, 10, 10), kBlue);
    EXPECT_FALSE(dc.RestoreDC(-1));
  }
  EXPECT_TRUE(IsColor(img, 10, 10, kRed));
  EXPECT_TRUE(IsColor(img, 60, 10, UiRGB(255, 255, 255)));
  EXPECT_TRUE(IsColor(img, 155, 155, kBlue));
}

TEST(DeviceContext, PensBrushesAndTheOpaqueTextBackground) {
  QImage img = Canvas();
  {
    QPainter p(&img);
    CUiDC dc(&p, &img);
    dc.SetPen(PS_SOLID, 0, kBlue);
    dc.SetBrush(kRed);
    dc.Rectangle(10, 10, 60, 60);
    dc.SetPen(PS_NULL, 0, 0);
    dc.SetNullBrush();
    dc.Ellipse(100, 100, 150, 150);  // draws nothing
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(UiRGB(0, 255, 0));
    dc.TextOut(100, 20, " ");
  }
  EXPECT_TRUE(IsColor(img, 10, 30, kBlue));   // the frame
  EXPECT_TRUE(IsColor(img, 30, 30, kRed));    // the fill
  EXPECT_TRUE(IsColor(img, 125, 125, UiRGB(255, 255, 255)));
  EXPECT_TRUE(IsColor(img, 101, 22, UiRGB(0, 255, 0)));
}
