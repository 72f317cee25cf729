// The baselines of the graph benchmarks: a plot written by hand straight on
// QPainter and the image's bits, doing the same work as the drawing module
// (the same reduction of a dense line, the same marks, the same picture), so
// the ratio shows what the module's generality costs.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vexo_bench {

// A line whose x never goes back, kept as the first, smallest, largest and
// last point of each pixel column (extremes in the order they came), in
// pixels.
class BareColumnLine {
 public:
  void Add(double px, double py) {
    int64_t column = static_cast<int64_t>(px);
    if (px < static_cast<double>(column)) --column;
    if (!m_open || column != m_column) {
      Flush();
      m_open = true;
      m_column = column;
      m_first = m_last = m_min = m_max = QPointF(px, py);
      m_minIndex = m_maxIndex = m_count = 0;
    } else {
      m_last = QPointF(px, py);
      if (py < m_min.y()) {
        m_min = m_last;
        m_minIndex = m_count;
      }
      if (py > m_max.y()) {
        m_max = m_last;
        m_maxIndex = m_count;
      }
    }
    ++m_count;
  }
  std::vector<QPointF> Finish() {
    Flush();
    return std::move(m_points);
  }
  void Reserve(size_t n) { m_points.reserve(n); }

 private:
  void Emit(QPointF p) {
    if (m_points.empty() || m_points.back() != p) m_points.push_back(p);
  }
  void Flush() {
    if (!m_open) return;
    Emit(m_first);
    if (m_minIndex <= m_maxIndex) {
      Emit(m_min);
      Emit(m_max);
    } else {
      Emit(m_max);
      Emit(m_min);
    }
    Emit(m_last);
    m_open = false;
  }

  std::vector<QPointF> m_points;
  bool m_open = false;
  int64_t m_column = 0, m_minIndex = 0, m_maxIndex = 0, m_count = 0;
  QPointF m_first, m_last, m_min, m_max;
};

// The pen the module strokes a hairline with: one pixel, round joins.
inline void StrokeBareLine(QPainter& p, const std::vector<QPointF>& pts, const QColor& color) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(color, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
}

// A symbol drawn once, anti-aliased, and blended over the image at the
// points' pixels: the points are counted per pixel first, then each pixel's
// symbol is blended as often as points fell there (once opaque, or after 64
// times, further blends change nothing), row after row.
class BareMarkers {
 public:
  BareMarkers(const QPainterPath& symbol, const QPen& pen, const QBrush& brush, double size,
              const QImage& image)
      : m_w(image.width()), m_h(image.height()),
        m_counts(static_cast<size_t>(m_w) * static_cast<size_t>(m_h), 0) {
    const double reach = size / 2 + pen.widthF() + 2;
    const int side = static_cast<int>(std::ceil(reach * 2)) + 1;
    QImage stamp(side, side, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::transparent);
    {
      QPainter sp(&stamp);
      sp.setRenderHint(QPainter::Antialiasing, true);
      sp.translate(side / 2 + 0.5, side / 2 + 0.5);
      sp.setPen(pen);
      sp.setBrush(brush);
      sp.drawPath(symbol);
    }
    const int c = side / 2;
    for (int y = 0; y < side; ++y) {
      const auto* line = reinterpret_cast<const uint32_t*>(stamp.constScanLine(y));
      for (int x = 0; x < side; ++x)
        if (qAlpha(line[x])) m_pixels.push_back({x - c, y - c, line[x]});
    }
  }

  void Add(double px, double py) {
    if (!(px >= 0 && px < m_w && py >= 0 && py < m_h)) return;
    uint16_t& n = m_counts[static_cast<size_t>(py) * m_w + static_cast<size_t>(px)];
    if (n < 65535) ++n;
  }

  void Stamp(QImage& image) const {
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x) {
        const int n = m_counts[static_cast<size_t>(y) * m_w + x];
        if (!n) continue;
        for (const Pixel& px : m_pixels) {
          const int tx = x + px.dx, ty = y + px.dy;
          if (tx < 0 || ty < 0 || tx >= m_w || ty >= m_h) continue;
          auto* d = reinterpret_cast<uint32_t*>(bits + ty * stride) + tx;
          const uint32_t a = qAlpha(px.argb);
          if (a == 255) {
            *d = px.argb;
            continue;
          }
          for (int k = 0; k < n && k <= 64; ++k) *d = px.argb + ByteMul(*d, 255 - a);
        }
      }
  }

 private:
  static uint32_t ByteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
  }
  struct Pixel {
    int dx, dy;
    uint32_t argb;
  };
  int m_w, m_h;
  std::vector<uint16_t> m_counts;
  std::vector<Pixel> m_pixels;
};

}  // namespace vexo_bench
