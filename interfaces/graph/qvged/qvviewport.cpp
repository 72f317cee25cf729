/*
 * Converts between page units, inches and window pixels. Drawing and mouse positions share one
 * scale, made of screen resolution and zoom, and one offset, margin less scroll, so the page
 * rectangle, the forward map and its inverse agree. Zoom and resolution stay positive, which keeps
 * that map invertible.
 */
#include "qvviewport.h"

#include <algorithm>
#include <cmath>

const int CQvViewport::kZooms[] = {10, 25, 50, 75, 100, 150, 200, 300, 400, 600, 800};
const int CQvViewport::kZoomCount = sizeof kZooms / sizeof kZooms[0];

void CQvViewport::SetPage(QSizeF inches) {
  // An empty size leaves the old page in place, since FitZoom divides by both sides.
  if (inches.width() > 0 && inches.height() > 0) m_page = inches;
}

void CQvViewport::SetScreenResolution(double pixelsPerInch) {
  if (pixelsPerInch > 0) m_ppi = pixelsPerInch;
}

void CQvViewport::SetZoom(int percent) { m_zoom = std::clamp(percent, 10, 800); }

int CQvViewport::NextZoom(int direction) const {
  if (direction > 0) {
    for (int z : kZooms)
      if (z > m_zoom) return z;
    return kZooms[kZoomCount - 1];
  }
  for (int i = kZoomCount - 1; i >= 0; --i)
    if (kZooms[i] < m_zoom) return kZooms[i];
  return kZooms[0];
}

int CQvViewport::FitZoom(QSize window) const {
  const double w = window.width() - 2.0 * kMargin, h = window.height() - 2.0 * kMargin;
  if (w <= 0 || h <= 0) return 10;
  const double z = std::min(w / (m_page.width() * m_ppi), h / (m_page.height() * m_ppi)) * 100.0;
  // Rounding down keeps the page inside the window: a 532 by 800 window leaves 500 by 768 pixels,
  // and a 10 by 5 inch page at 100 pixels per inch gives min(0.5, 1.536), so 50.
  return std::clamp(static_cast<int>(std::floor(z)), 10, 800);
}

QTransform CQvViewport::DeviceToWindow() const {
  const double s = PixelsPerInch() / QV_DRAWING_UNITS_PER_INCH;
  return QTransform(s, 0, 0, s, kMargin - m_scroll.x(), kMargin - m_scroll.y());
}

QPointF CQvViewport::ToDevice(QPointF window) const {
  return DeviceToWindow().inverted().map(window);
}

QRectF CQvViewport::PageInWindow() const {
  return QRectF(kMargin - m_scroll.x(), kMargin - m_scroll.y(), m_page.width() * PixelsPerInch(),
                m_page.height() * PixelsPerInch());
}

QSize CQvViewport::Extent() const {
  return QSize(static_cast<int>(std::ceil(m_page.width() * PixelsPerInch())) + 2 * kMargin,
               static_cast<int>(std::ceil(m_page.height() * PixelsPerInch())) + 2 * kMargin);
}
