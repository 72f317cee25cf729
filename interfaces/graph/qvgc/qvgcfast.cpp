// Line and marker plots of many points, read in spans where the values are
// stored. A line whose x never goes back is drawn from four points a pixel
// column (its first, smallest, largest and last point, in the order they
// come), which paints the same pixels as every segment would; markers are
// drawn once into a small image and stamped into the target image.
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "qvgc.h"
#include "qvgcimpl.h"

double QvAxisMap::MapLog(double v) const { return v > 0 ? a + b * std::log10(v) : std::nan(""); }

int64_t QvArraySpans::Span(int64_t first, const float** data) const {
  if (first < 0 || first >= m_n) return 0;
  *data = m_data + first;
  return m_n - first;
}

namespace {

// Walks x and y together, span by span, handing each run of points that
// lie together to `visit(xd, yd, first, len)` (xd null: the row numbers
// first + 1, ...), which answers how many of them it took; fewer than len
// stops the walk there. Answers the count of points taken.
template <class Visit>
int64_t WalkSpans(const QvSpanSource* x, const QvSpanSource& y, Visit&& visit) {
  const int64_t n = x ? std::min(x->Count(), y.Count()) : y.Count();
  int64_t i = 0;
  while (i < n) {
    const float* yd = nullptr;
    int64_t len = y.Span(i, &yd);
    if (len <= 0 || !yd) break;
    const float* xd = nullptr;
    if (x) {
      int64_t lx = x->Span(i, &xd);
      if (lx <= 0 || !xd) break;
      len = std::min(len, lx);
    }
    len = std::min(len, n - i);
    const int64_t took = visit(xd, yd, i, len);
    i += took;
    if (took < len) break;
  }
  return i;
}

// The same point by point: `visit(x, y)` answers false to stop (that point
// counts as read). The visits are the plots' inner loops: their lambdas are
// inlined here.
template <class Visit>
int64_t WalkPoints(const QvSpanSource* x, const QvSpanSource& y, Visit&& visit) {
  return WalkSpans(x, y, [&](const float* xd, const float* yd, int64_t first, int64_t len) {
    if (xd) {
      for (int64_t k = 0; k < len; ++k)
        if (!visit(static_cast<double>(xd[k]), static_cast<double>(yd[k]))) return k + 1;
    } else {
      for (int64_t k = 0; k < len; ++k)
        if (!visit(static_cast<double>(first + k + 1), static_cast<double>(yd[k]))) return k + 1;
    }
    return len;
  });
}

// The painter's mapping of device units to the device's pixels, when it is a
// scale and an offset on each axis.
struct PixelMap {
  double sx = 1, dx = 0, sy = 1, dy = 0;
  bool ok = false;
};

PixelMap PixelMapOf(QPainter& p) {
  const QTransform t = p.combinedTransform();
  PixelMap m;
  if (t.type() > QTransform::TxScale) return m;
  m.sx = t.m11();
  m.dx = t.dx();
  m.sy = t.m22();
  m.dy = t.dy();
  m.ok = m.sx != 0 && m.sy != 0;
  return m;
}

// The pixels the drawing can touch: the device, cut to the plot area while
// the draw switch is on.
QRectF VisiblePixels(QvGcState& s, const PixelMap& pm) {
  QPaintDevice* device = s.painter->device();
  QRectF visible(0, 0, device ? device->width() : 0, device ? device->height() : 0);
  if (s.drawSwitch && !s.plotExtent.isEmpty()) {
    const QRectF area = s.PlotRect();
    QRectF mapped(QPointF(area.left() * pm.sx + pm.dx, area.top() * pm.sy + pm.dy),
                  QPointF(area.right() * pm.sx + pm.dx, area.bottom() * pm.sy + pm.dy));
    visible = visible.intersected(mapped.normalized());
  }
  return visible;
}

// The points a run of the line keeps: per pixel column the first, the
// extremes in the order they came and the last.
class ColumnAggregator {
 public:
  ColumnAggregator(double columnScale, int64_t left, int64_t right)
      : m_scale(columnScale), m_left(left), m_right(right) {}

  // False when x went back: the aggregation does not hold then.
  __attribute__((always_inline)) bool Add(double px, double py) {
    if (px < m_lastX) return false;
    m_lastX = px;
    const double at = px * m_scale;
    // Most points fall in the column already open, inside the visible ones.
    if (m_open && at >= m_openLo && at < m_openHi) {
      m_last = QPointF(px, py);
      if (py < m_min.y()) {
        m_min = m_last;
        m_minIndex = m_count;
      }
      if (py > m_max.y()) {
        m_max = m_last;
        m_maxIndex = m_count;
      }
      ++m_count;
      return true;
    }
    return AddSlow(px, py, at);
  }

  // The inner loop on linear axes: takes points of a span while they fall
  // in the open column, with its state in registers; answers how many it
  // took (the caller hands the next point to Add, or ends the run there).
  int64_t AddLinear(const float* xd, int64_t first, const float* yd, int64_t len,
                    const double (&k)[4]) {
    if (!m_open) return 0;
    const double ax = k[0], bx = k[1], ay = k[2], by = k[3], scale = m_scale;
    const double lo = m_openLo, hi = m_openHi;
    double lastX = m_lastX, lastY = m_last.y(), minY = m_min.y(), maxY = m_max.y();
    int64_t minIndex = m_minIndex, maxIndex = m_maxIndex, minAt = -1, maxAt = -1;
    int64_t count = m_count;
    int64_t i = 0;
    for (; i < len; ++i) {
      const double xv = xd ? static_cast<double>(xd[i]) : static_cast<double>(first + i + 1);
      const double yv = yd[i];
      if (!std::isfinite(xv) || !std::isfinite(yv)) break;
      const double px = ax + bx * xv, py = ay + by * yv;
      const double at = px * scale;
      if (!(px >= lastX && at >= lo && at < hi)) break;
      lastX = px;
      lastY = py;
      if (py < minY) {
        minY = py;
        minIndex = count;
        minAt = i;
      }
      if (py > maxY) {
        maxY = py;
        maxIndex = count;
        maxAt = i;
      }
      ++count;
    }
    if (i == 0) return 0;
    // The points themselves, from the values they were computed from.
    auto point = [&](int64_t j) {
      const double xv = xd ? static_cast<double>(xd[j]) : static_cast<double>(first + j + 1);
      return QPointF(ax + bx * xv, ay + by * static_cast<double>(yd[j]));
    };
    m_lastX = lastX;
    m_last = QPointF(lastX, lastY);
    if (minAt >= 0) m_min = point(minAt);
    if (maxAt >= 0) m_max = point(maxAt);
    m_minIndex = minIndex;
    m_maxIndex = maxIndex;
    m_count = count;
    return i;
  }

  // Ends the run (a missing value or the end of the data).
  void EndRun(std::vector<std::vector<QPointF>>& runs) {
    Flush();
    if (m_hasBefore && !m_points.empty()) Emit(m_before);
    m_hasBefore = false;
    if (m_points.size() >= 2) runs.push_back(std::move(m_points));
    m_points.clear();
    m_passedRight = false;
  }

 private:
  bool AddSlow(double px, double py, double at) {
    // Past the visible columns on either side the column number is not
    // needed, and may not fit an integer.
    const int64_t column = at < static_cast<double>(m_left)       ? m_left - 1
                           : at >= static_cast<double>(m_right) + 1 ? m_right + 1
                                                                   : static_cast<int64_t>(std::floor(at));
    if (column < m_left) {
      // Only the last point before the visible columns can reach them.
      m_before = QPointF(px, py);
      m_hasBefore = true;
      return true;
    }
    if (m_hasBefore) {
      Emit(m_before);
      m_hasBefore = false;
    }
    if (column > m_right) {
      // Only the first point after them can.
      if (!m_passedRight) {
        Flush();
        Emit(QPointF(px, py));
        m_passedRight = true;
      }
      return true;
    }
    // A new column (x never goes back, so the open one is done).
    Flush();
    m_open = true;
    m_openLo = static_cast<double>(column);
    m_openHi = static_cast<double>(column + 1);
    m_first = m_last = m_min = m_max = QPointF(px, py);
    m_minIndex = m_maxIndex = 0;
    m_count = 1;
    return true;
  }

  void Emit(QPointF p) {
    if (!m_points.empty() && m_points.back() == p) return;
    m_points.push_back(p);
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

  double m_scale;
  int64_t m_left, m_right;
  std::vector<QPointF> m_points;
  bool m_open = false, m_hasBefore = false, m_passedRight = false;
  int64_t m_minIndex = 0, m_maxIndex = 0, m_count = 0;
  double m_openLo = 0, m_openHi = 0;  // the open column's span of `at`
  double m_lastX = -INFINITY;
  QPointF m_first, m_last, m_min, m_max, m_before;
};

bool Missing(double v, bool log) { return !std::isfinite(v) || (log && v <= 0); }

void StrokeRuns(QPainter& p, const std::vector<std::vector<QPointF>>& runs, const QPen& pen) {
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  for (const auto& run : runs) p.drawPolyline(run.data(), static_cast<int>(run.size()));
}

}  // namespace

QvFastStats QvDrawLinePlot(const QvSpanSource* x, const QvSpanSource& y, const QvAxisMap& mx,
                           const QvAxisMap& my) {
  QvFastStats stats;
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter) return stats;
  qvgc::EndStroke(*s);
  QPen pen = qvgc::MakePen(*s, s->lineColor, s->lineWidth, s->lineStyle);
  if (pen.style() == Qt::NoPen) return stats;
  // Mitred turns of a dense line would spike past its extremes.
  pen.setJoinStyle(Qt::RoundJoin);
  QPainter& p = *s->painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, s->antialias);
  qvgc::ApplyClip(*s);
  const PixelMap pm = PixelMapOf(p);
  std::vector<std::vector<QPointF>> runs;

  if (pm.ok) {
    // In the device's pixels from here on: the clip stays where it was set.
    const double widthPixels = pen.widthF() * std::sqrt(std::fabs(pm.sx * pm.sy));
    pen.setWidthF(widthPixels);
    const QRectF visible = VisiblePixels(*s, pm);
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int64_t margin = static_cast<int64_t>(std::ceil(widthPixels * ratio)) + 2;
    ColumnAggregator columns(ratio,
                             static_cast<int64_t>(std::floor(visible.left() * ratio)) - margin,
                             static_cast<int64_t>(std::ceil(visible.right() * ratio)) + margin);
    bool monotonic = true;
    // A point the fast loop does not take: a missing value ends the run, any
    // other opens a column, or passes the visible ones, or went back.
    auto one = [&](double xv, double yv) {
      if (Missing(xv, mx.log) || Missing(yv, my.log)) {
        columns.EndRun(runs);
        return true;
      }
      if (!columns.Add(mx.Map(xv) * pm.sx + pm.dx, my.Map(yv) * pm.sy + pm.dy)) {
        monotonic = false;
        return false;
      }
      return true;
    };
    if (!mx.log && !my.log) {
      // On linear axes data to pixel is one scale and offset.
      const double k[4] = {mx.a * pm.sx + pm.dx, mx.b * pm.sx, my.a * pm.sy + pm.dy,
                           my.b * pm.sy};
      stats.pointsRead = WalkSpans(x, y, [&](const float* xd, const float* yd, int64_t first,
                                             int64_t len) {
        int64_t i = 0;
        while (i < len) {
          i += columns.AddLinear(xd ? xd + i : nullptr, first + i, yd + i, len - i, k);
          if (i == len) break;
          const double xv = xd ? static_cast<double>(xd[i]) : static_cast<double>(first + i + 1);
          if (!one(xv, yd[i])) return i + 1;
          ++i;
        }
        return len;
      });
    } else {
      stats.pointsRead = WalkPoints(x, y, one);
    }
    columns.EndRun(runs);
    if (monotonic) {
      stats.aggregated = true;
      p.resetTransform();
      StrokeRuns(p, runs, pen);
      for (const auto& run : runs) stats.pointsDrawn += static_cast<int64_t>(run.size());
      p.restore();
      return stats;
    }
    runs.clear();
  }

  // Every segment, in device units, in runs between missing values.
  std::vector<QPointF> run;
  stats.pointsRead = WalkPoints(x, y, [&](double xv, double yv) {
    if (Missing(xv, mx.log) || Missing(yv, my.log)) {
      if (run.size() >= 2) runs.push_back(std::move(run));
      run.clear();
      return true;
    }
    run.emplace_back(mx.Map(xv), my.Map(yv));
    return true;
  });
  if (run.size() >= 2) runs.push_back(std::move(run));
  StrokeRuns(p, runs, pen);
  for (const auto& r : runs) stats.pointsDrawn += static_cast<int64_t>(r.size());
  p.restore();
  return stats;
}

// ---------------------------------------------------------------- markers

namespace {

inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint32_t t = (x & 0xff00ff) * a;
  t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
  t &= 0xff00ff;
  x = ((x >> 8) & 0xff00ff) * a;
  x = x + ((x >> 8) & 0xff00ff) + 0x800080;
  x &= 0xff00ff00;
  return x | t;
}

// The colour a pixel tends to when a partly covering premultiplied pixel is
// blended over it again and again: the same colour at full coverage.
inline uint32_t Saturate(uint32_t argb) {
  const uint32_t a = qAlpha(argb);
  if (a == 0) return argb;
  auto up = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return qRgba(up(qRed(argb)), up(qGreen(argb)), up(qBlue(argb)), 255);
}

// The pixels of one symbol as offsets from the point's pixel, with their
// premultiplied colours; the opaque ones are copied, the others blended.
struct Stamp {
  struct Pixel {
    int dx, dy;
    uint32_t argb;
  };
  std::vector<Pixel> pixels;
  int left = 0, top = 0, right = 0, bottom = 0;  // extent of the offsets
  QImage image;
  QPointF centre;
};

Stamp MakeStamp(const QvGcState& s, const QPen& pen, int16_t shape, double sizePixels) {
  Stamp stamp;
  const double reach = sizePixels / 2 + pen.widthF() + 2;
  const int side = static_cast<int>(std::ceil(reach * 2)) + 1;
  stamp.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
  stamp.image.fill(Qt::transparent);
  stamp.centre = QPointF(side / 2 + 0.5, side / 2 + 0.5);
  {
    QPainter sp(&stamp.image);
    sp.setRenderHint(QPainter::Antialiasing, s.antialias);
    sp.translate(stamp.centre);
    sp.setPen(pen);
    sp.setBrush(QvSymbolIsFilled(shape) ? QBrush(QvColorFromIndex(s.color))
                                        : QBrush(Qt::NoBrush));
    sp.drawPath(QvSymbolPath(shape, sizePixels));
  }
  const int c = side / 2;
  for (int yy = 0; yy < side; ++yy) {
    const uint32_t* line = reinterpret_cast<const uint32_t*>(stamp.image.constScanLine(yy));
    for (int xx = 0; xx < side; ++xx) {
      if (qAlpha(line[xx]) == 0) continue;
      stamp.pixels.push_back({xx - c, yy - c, line[xx]});
      stamp.left = std::min(stamp.left, xx - c);
      stamp.right = std::max(stamp.right, xx - c);
      stamp.top = std::min(stamp.top, yy - c);
      stamp.bottom = std::max(stamp.bottom, yy - c);
    }
  }
  return stamp;
}

// The image a painter paints, when markers may be blended into its bits.
QImage* StampableImage(QPainter& p) {
  QPaintDevice* device = p.device();
  if (!device || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  if (image->devicePixelRatio() != 1.0) return nullptr;
  if (image->format() != QImage::Format_ARGB32_Premultiplied &&
      image->format() != QImage::Format_RGB32)
    return nullptr;
  if (p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0)
    return nullptr;
  return image;
}

}  // namespace

QvFastStats QvDrawMarkerPlot(const QvSpanSource* x, const QvSpanSource& y, const QvAxisMap& mx,
                             const QvAxisMap& my) {
  QvFastStats stats;
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter || s->color == QV_COLOR_NONE || s->symbolShape < 0) return stats;
  const double size = s->symbolSize * s->unitsPerInch;
  if (!(size > 0)) return stats;
  qvgc::EndStroke(*s);
  QPainter& p = *s->painter;
  p.save();
  qvgc::ApplyClip(*s);
  const PixelMap pm = PixelMapOf(p);
  QImage* image = pm.ok ? StampableImage(p) : nullptr;
  const bool rectClip = !p.hasClipping() || p.clipRegion().rectCount() <= 1;

  if (image && rectClip) {
    QPen pen = qvgc::MakePen(*s, s->color, s->lineWidth, 1);
    const double scale = std::sqrt(std::fabs(pm.sx * pm.sy));
    pen.setWidthF(pen.widthF() * scale);
    if (QvSymbolIsStroke(s->symbolShape)) pen.setCapStyle(Qt::SquareCap);
    const Stamp stamp = MakeStamp(*s, pen, s->symbolShape, size * scale);
    QRect bounds = image->rect();
    if (p.hasClipping()) {
      // The clip region is kept in device pixels whatever the transform.
      const QRegion clip = p.clipRegion() * p.combinedTransform();
      bounds = bounds.intersected(clip.boundingRect());
    }
    stats.stamped = true;
    if (bounds.isEmpty() || stamp.pixels.empty()) {
      p.restore();
      return stats;
    }
    // Stamps of one colour blend to the same pixels in any order, so the
    // points are first counted per pixel and the image is then stamped row
    // by row, which keeps the writes near each other in memory.
    const int gx0 = bounds.left() - stamp.right, gy0 = bounds.top() - stamp.bottom;
    const int gw = bounds.width() + stamp.right - stamp.left;
    const int gh = bounds.height() + stamp.bottom - stamp.top;
    std::vector<uint16_t> counts(static_cast<size_t>(gw) * static_cast<size_t>(gh), 0);
    uint16_t* grid = counts.data();
    int64_t drawn = 0;
    const double gwd = gw, ghd = gh;
    auto count = [grid, gw, gwd, ghd, &drawn](double fx, double fy) __attribute__((always_inline)) {
      if (!(fx >= 0 && fx < gwd && fy >= 0 && fy < ghd)) return;
      uint16_t& c = grid[static_cast<size_t>(static_cast<int>(fy)) * gw + static_cast<int>(fx)];
      if (c < 65535) ++c;
      ++drawn;
    };
    if (!mx.log && !my.log) {
      // On linear axes data to grid cell is one scale and offset.
      const double ax = mx.a * pm.sx + pm.dx - gx0, bx = mx.b * pm.sx;
      const double ay = my.a * pm.sy + pm.dy - gy0, by = my.b * pm.sy;
      stats.pointsRead = WalkPoints(x, y, [&](double xv, double yv) __attribute__((always_inline)) {
        if (std::isfinite(xv) && std::isfinite(yv)) count(ax + bx * xv, ay + by * yv);
        return true;
      });
    } else {
      stats.pointsRead = WalkPoints(x, y, [&](double xv, double yv) __attribute__((always_inline)) {
        if (Missing(xv, mx.log) || Missing(yv, my.log)) return true;
        count(mx.Map(xv) * pm.sx + pm.dx - gx0, my.Map(yv) * pm.sy + pm.dy - gy0);
        return true;
      });
    }
    stats.pointsDrawn = drawn;
    uchar* bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    const bool opaqueTarget = image->format() == QImage::Format_RGB32;
    // A pixel stamped k times: the blend k times over, with the pixel held
    // in a register; once opaque, further stamps change nothing, and a pixel
    // covered 65 times or more has reached the colour.
    auto stampPixel = [opaqueTarget](uint32_t* d, uint32_t argb, int k) {
      const uint32_t alpha = qAlpha(argb);
      if (alpha == 255) {
        *d = argb;
        return;
      }
      if (k >= 65) {
        *d = Saturate(argb);
        return;
      }
      uint32_t v = *d;
      const uint32_t keep = 255 - alpha, fill = opaqueTarget ? 0xff000000u : 0u;
      for (int j = 0; j < k; ++j) v = (argb + ByteMul(v, keep)) | fill;
      *d = v;
    };
    for (int gy = 0; gy < gh; ++gy) {
      const uint16_t* row = counts.data() + static_cast<size_t>(gy) * gw;
      const int cy = gy + gy0;
      for (int gx = 0; gx < gw; ++gx) {
        const int k = row[gx];
        if (!k) continue;
        const int cx = gx + gx0;
        const bool inside = cx + stamp.left >= bounds.left() &&
                            cx + stamp.right <= bounds.right() &&
                            cy + stamp.top >= bounds.top() && cy + stamp.bottom <= bounds.bottom();
        for (const Stamp::Pixel& px : stamp.pixels) {
          const int tx = cx + px.dx, ty = cy + px.dy;
          if (!inside && !bounds.contains(tx, ty)) continue;
          stampPixel(reinterpret_cast<uint32_t*>(bits + ty * stride) + tx, px.argb, k);
        }
      }
    }
    p.restore();
    return stats;
  }

  // Any other device draws each symbol itself.
  stats.pointsRead = WalkPoints(x, y, [&](double xv, double yv) {
    if (Missing(xv, mx.log) || Missing(yv, my.log)) return true;
    QvDrawSymbol(static_cast<float>(mx.Map(xv)), static_cast<float>(my.Map(yv)), s->symbolShape);
    ++stats.pointsDrawn;
    return true;
  });
  p.restore();
  return stats;
}
