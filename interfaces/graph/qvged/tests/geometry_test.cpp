// The editor's page mapping and the rectangle handles.
#include <gtest/gtest.h>

#include "qvhandles.h"
#include "qvviewport.h"

TEST(Viewport, PageUnitsMapToPixelsAtTheZoom) {
  CQvViewport v;
  v.SetPage({11, 8.5});
  v.SetScreenResolution(96);
  v.SetZoom(100);
  EXPECT_EQ(v.ToWindow({0, 0}), QPointF(CQvViewport::kMargin, CQvViewport::kMargin));
  EXPECT_NEAR(v.ToWindow({455, 910}).x(), 96 + CQvViewport::kMargin, 1e-9) << "an inch is 96 pixels";
  EXPECT_NEAR(v.ToWindow({455, 910}).y(), 192 + CQvViewport::kMargin, 1e-9);
  v.SetZoom(200);
  v.SetScroll({50, 10});
  // Two inches' worth of pixels per inch now: x is 192 + 16 - 50 = 158 and y is 192 + 16 - 10 =
  // 198.
  const QPointF w = v.ToWindow({455, 455});
  EXPECT_NEAR(w.x(), 192 + CQvViewport::kMargin - 50, 1e-9);
  EXPECT_NEAR(v.ToDevice(w).x(), 455, 1e-9);
  EXPECT_NEAR(v.ToDevice(w).y(), 455, 1e-9);
  EXPECT_NEAR(v.PixelsToDevice(4), 455.0 * 4 / 192, 1e-9);
  // The scroll set above plays no part in the extent: 2112 + 32 by 1632 + 32 pixels.
  EXPECT_EQ(v.Extent(), QSize(11 * 192 + 2 * CQvViewport::kMargin, 8.5 * 192 + 2 * CQvViewport::kMargin));
}

TEST(Viewport, ZoomsStepAndFit) {
  CQvViewport v;
  v.SetZoom(100);
  EXPECT_EQ(v.NextZoom(1), 150);
  EXPECT_EQ(v.NextZoom(-1), 75);
  v.SetZoom(90);
  EXPECT_EQ(v.NextZoom(1), 100) << "from between two zooms to the next";
  EXPECT_EQ(v.NextZoom(-1), 75);
  v.SetZoom(5000);
  EXPECT_EQ(v.Zoom(), 800);
  EXPECT_EQ(v.NextZoom(1), 800);
  v.SetZoom(1);
  EXPECT_EQ(v.Zoom(), 10);
  v.SetPage({10, 5});
  v.SetScreenResolution(100);
  // The zoom set is 10 at this point, yet the answer is 50: the fit depends on page, resolution
  // and window alone.
  EXPECT_EQ(v.FitZoom(QSize(532, 800)), 50) << "500 pixels for 10 inches";
  // The margins take 32 pixels, more than this window has, so the lowest zoom comes back.
  EXPECT_EQ(v.FitZoom(QSize(10, 10)), 10);
}

TEST(Handles, HitsFindHandlesBeforeTheBody) {
  const QRectF r(100, 100, 200, 100);
  struct Case {
    QPointF p;
    int handle;
  } cases[] = {
      {{100, 100}, QV_HANDLE_TOP_LEFT}, {{203, 98}, QV_HANDLE_TOP},     {{300, 100}, QV_HANDLE_TOP_RIGHT},
      {{302, 150}, QV_HANDLE_RIGHT},    {{300, 200}, QV_HANDLE_BOTTOM_RIGHT}, {{200, 203}, QV_HANDLE_BOTTOM},
      {{100, 200}, QV_HANDLE_BOTTOM_LEFT}, {{97, 150}, QV_HANDLE_LEFT}, {{150, 120}, QV_HANDLE_BODY},
      {{310, 150}, QV_HANDLE_NONE},     {{150, 99}, QV_HANDLE_BODY},
  };
  // The handles sit on the corners and edge middles, with a reach of 4: (203, 98) is 3 and 2 off
  // the top middle (200, 100). The point (150, 99) is near no handle and just above the rectangle,
  // but still counts as body.
  for (const Case& c : cases) EXPECT_EQ(QvHandleHit(r, c.p, 4), c.handle) << c.p.x() << "," << c.p.y();
}

TEST(Handles, DraggingMovesTheEdgesTheHandleHolds) {
  const QRectF r(100, 100, 200, 100);
  struct Case {
    int handle;
    QPointF d;
    QRectF want;
  } cases[] = {
      {QV_HANDLE_BODY, {10, -5}, QRectF(110, 95, 200, 100)},
      {QV_HANDLE_TOP_LEFT, {-20, -10}, QRectF(80, 90, 220, 110)},
      {QV_HANDLE_RIGHT, {50, 999}, QRectF(100, 100, 250, 100)},
      {QV_HANDLE_BOTTOM, {0, 30}, QRectF(100, 100, 200, 130)},
      {QV_HANDLE_RIGHT, {-300, 0}, QRectF(0, 100, 100, 100)},  // past the left edge: they swap
      {QV_HANDLE_RIGHT, {-199, 0}, QRectF(100, 100, 10, 100)},  // never below the minimum
      {QV_HANDLE_TOP, {0, 99}, QRectF(100, 190, 200, 10)},
  };
  for (const Case& c : cases) {
    // The minimum side is 10. Moving the right edge by -300 takes it from 300 to 0, past the left
    // edge at 100, giving 0 to 100. Moving it by -199 leaves a width of 1, which grows to 10 with
    // the left edge fixed. An edge handle ignores movement along its edge, such as the 999.
    const QRectF got = QvDragHandle(r, c.handle, c.d, 10);
    EXPECT_EQ(got, c.want) << c.handle << " by " << c.d.x() << "," << c.d.y();
  }
}
