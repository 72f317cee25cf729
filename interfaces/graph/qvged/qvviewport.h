// Page-to-pixel conversion of a graph sheet window: the page (its size in
// inches, in device units of 1/455 inch) shown at a zoom on a screen of some
// resolution, scrolled by a pixel offset, with a margin of grey around it.
// Every drawing and every mouse position of the editor goes through it.
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include "qvgc.h"

class CQvViewport {
 public:
  // The zooms the editor steps through, in percent.
  static const int kZooms[];
  static const int kZoomCount;

  void SetPage(QSizeF inches);
  QSizeF PageInches() const { return m_page; }
  void SetScreenResolution(double pixelsPerInch);
  // Zoom in percent, kept between 10 and 800.
  void SetZoom(int percent);
  int Zoom() const { return m_zoom; }
  // The next zoom of the list above or below the present one.
  int NextZoom(int direction) const;
  // The zoom at which the page fits a window of the given pixels.
  int FitZoom(QSize window) const;
  void SetScroll(QPoint offset) { m_scroll = offset; }
  QPoint Scroll() const { return m_scroll; }

  // Pixels of one inch at the present zoom.
  double PixelsPerInch() const { return m_ppi * m_zoom / 100.0; }
  // Device units (1/455 inch of the page) to window pixels and back.
  QTransform DeviceToWindow() const;
  QPointF ToWindow(QPointF device) const { return DeviceToWindow().map(device); }
  QPointF ToDevice(QPointF window) const;
  // A length of pixels as device units (for hit tolerances).
  double PixelsToDevice(double pixels) const { return pixels * QV_DRAWING_UNITS_PER_INCH / PixelsPerInch(); }
  // The page's rectangle in window pixels, and the whole scrollable extent
  // (the page with its margin).
  QRectF PageInWindow() const;
  QSize Extent() const;

  static constexpr int kMargin = 16;  // pixels of grey round the page

 private:
  QSizeF m_page{11.0, 8.5};
  double m_ppi = 96.0;
  int m_zoom = 100;
  QPoint m_scroll;
};
