// The polar area: a grid of rings and spokes over the disc of the plot
// area's centred square, and data radii and angles drawn into it.
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "qvgcimpl.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Disc {
  QPointF centre;
  double radius = 0;  // device units
};

// A plot area of 400 by 300 units gives a radius of 150 about its centre; an empty one gives
// radius 0.
Disc DiscOf(const QvGcState& s) {
  const QRectF r = s.PlotRect();
  const double side = std::min(r.width(), r.height());
  return {r.center(), side > 0 ? side / 2 : 0};
}

// Device units for one unit of data radius: a range of 10 to 60 on a disc of radius 150 gives 3.
// It is negative when the range runs backwards, and 0 for an empty or non-finite range, which
// callers must expect.
double RadiusScale(const QvGcState& s) {
  const double span = double{s.polarLast} - s.polarFirst;
  if (span == 0 || !std::isfinite(span)) return 0;
  return DiscOf(s).radius / span;
}

QPainterPath DiscPath(const QvGcState& s) {
  const Disc d = DiscOf(s);
  QPainterPath p;
  p.addEllipse(d.centre, d.radius, d.radius);
  return p;
}

// Narrows the clip already set, so call it between the painter's save and restore.
void ClipToDisc(QvGcState& s) {
  if (s.drawSwitch && !s.plotExtent.isEmpty())
    s.painter->setClipPath(DiscPath(s), Qt::IntersectClip);
}

// A tick across or beside a line at p along the direction n (unit normal).
void Tick(QPainter& p, QPointF at, QPointF n, int16_t kind, double len) {
  // Kind 1 draws only towards n, kind 2 only away from it, and any higher kind both ways.
  if (kind <= 0) return;
  const double out = kind == 2 ? 0 : len, in = kind == 1 ? 0 : len;
  p.drawLine(at - n * in, at + n * out);
}

}  // namespace

double QvPolarUnit() {
  QvGcState* s = QvGetDrawState();
  return s ? RadiusScale(*s) : 0;
}

// Angles are in radians, counterclockwise from the right; y is subtracted because device y grows
// downwards. With a range of 10 to 60 and a scale of 3, radius 35 lands 75 units from the centre.
// A radius below polarFirst gives a negative rho and lands on the opposite side.
QPointF QvPolarToDevice(double radius, double angle) {
  QvGcState* s = QvGetDrawState();
  if (!s) return {};
  const Disc d = DiscOf(*s);
  const double rho = (radius - s->polarFirst) * RadiusScale(*s);
  return {d.centre.x() + rho * std::cos(angle), d.centre.y() - rho * std::sin(angle)};
}

void QvDrawPolarGrid(float last, float first, int16_t zero, const QString* labels,
                     int16_t labelCount, int16_t angularCount, int16_t textColor,
                     int16_t radialTicks, int16_t radialAxis, int16_t radialGrid,
                     int16_t angularTicks, int16_t angularAxis, int16_t angularGrid,
                     int16_t lineColor, int16_t lineStyle, int16_t lineWidth) {
  QvGcState* s = QvGetDrawState();
  if (!s) return;
  // The range is stored before any early return, because the data calls map through it even when
  // no grid is drawn.
  s->polarFirst = zero ? 0.0f : first;
  s->polarLast = last;
  if (!s->painter || lineStyle < 1 || lineColor == QV_COLOR_NONE) return;
  const Disc d = DiscOf(*s);
  if (!(d.radius > 0)) return;
  qvgc::EndStroke(*s);
  QPainter& p = *s->painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, s->antialias);
  p.setBrush(Qt::NoBrush);
  const QPen axisPen = qvgc::MakePen(*s, lineColor, lineWidth, lineStyle);
  const QPen gridPen = qvgc::MakePen(*s, lineColor, 0, 2);
  const double tickLen = 0.06 * s->unitsPerInch;
  // Rings: one a division of the radial range.
  const int16_t divisions = static_cast<int16_t>(std::max(1, labelCount + (zero ? 1 : 0)));
  if (radialGrid) {
    p.setPen(gridPen);
    // Stops short of the outermost ring, which is drawn with the angular axis below.
    for (int k = 1; k < divisions; ++k) {
      const double r = d.radius * k / divisions;
      p.drawEllipse(d.centre, r, r);
    }
  }
  // Spokes.
  const int spokes = angularCount > 0 ? angularCount : 0;
  if (angularGrid && spokes > 0) {
    p.setPen(gridPen);
    for (int k = 0; k < spokes; ++k) {
      const double a = kTwoPi * k / spokes;
      p.drawLine(d.centre, d.centre + QPointF(d.radius * std::cos(a), -d.radius * std::sin(a)));
    }
  }
  // An axis value of 1 to 16 draws that axis in palette colour value - 1;
  // another nonzero value in the lines' colour.
  const auto axisPenOf = [&](int16_t axis) {
    // Value 1 picks colour 0 and value 16 colour 15; 17 or a negative value falls back to axisPen.
    return axis >= 1 && axis <= 16 ? qvgc::MakePen(*s, static_cast<int16_t>(axis - 1), lineWidth, lineStyle)
                                   : axisPen;
  };
  p.setPen(axisPenOf(angularAxis));
  if (angularAxis) {
    p.drawEllipse(d.centre, d.radius, d.radius);
    for (int k = 0; k < spokes; ++k) {
      const double a = kTwoPi * k / spokes;
      // The outward direction at the spoke, so a tick of kind 1 lies outside the circle.
      const QPointF n(std::cos(a), -std::sin(a));
      Tick(p, d.centre + n * d.radius, n, angularTicks, tickLen);
    }
  }
  if (radialAxis) {
    p.setPen(axisPenOf(radialAxis));
    p.drawLine(d.centre, d.centre + QPointF(d.radius, 0));
    // Starts at 1, leaving the centre without a tick. The normal points down the page, so kind 1
    // ticks hang below the axis, on the side of the labels.
    for (int k = 1; k <= divisions; ++k)
      Tick(p, d.centre + QPointF(d.radius * k / divisions, 0), QPointF(0, 1), radialTicks,
           tickLen);
  }
  p.restore();
  if (textColor < 0) return;
  QvSetTextColor(textColor);
  if (radialAxis && labels) {
    // Ticks that reach below the axis push the labels down by their length.
    const double below = (radialTicks == 1 || radialTicks == 3 ? tickLen : 0) + 0.03 * s->unitsPerInch;
    for (int i = 0; i < labelCount; ++i) {
      // With zero set, four labels make five divisions and stand at 1/5 to 4/5 of the radius;
      // without it they make four, and the first stands at the centre.
      const double r = d.radius * (i + (zero ? 1 : 0)) / divisions;
      QvDrawText(static_cast<float>(d.centre.x() + r), static_cast<float>(d.centre.y() + below),
                 labels[i], 0, -1);
    }
  }
  if (angularAxis && labels && spokes > 0) {
    const double gap = (angularTicks == 1 || angularTicks == 3 ? tickLen : 0) + 0.05 * s->unitsPerInch;
    for (int k = 0; k < spokes; ++k) {
      const double a = kTwoPi * k / spokes;
      const double c = std::cos(a), sn = std::sin(a);
      const QPointF at = d.centre + QPointF((d.radius + gap) * c, -(d.radius + gap) * sn);
      // The alignment follows the side of the disc the label is on. Within 0.2 of an axis, about
      // 11.5 degrees, it counts as centred: at 90 degrees h is 0 and v is 2.
      const int h = c > 0.2 ? -1 : (c < -0.2 ? 1 : 0);
      const int v = sn > 0.2 ? 2 : (sn < -0.2 ? -1 : 0);
      // Rounded to two decimals: the first of seven spokes after 0 reads 51.43.
      const double degrees = std::round(360.0 * k / spokes * 100) / 100;
      QvDrawText(static_cast<float>(at.x()), static_cast<float>(at.y()),
                 QString::number(degrees, 'g', 6), h, v);
    }
  }
}

// A negative step draws symbols only, at every -step-th point; zero or a positive step draws a
// line through all the points.
void QvDrawPolyline(const float* radii, const float* angles, int32_t n, int32_t step) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter || !radii || !angles || n <= 0) return;
  // The pending stroke is drawn first, before the disc clip can cut it.
  qvgc::EndStroke(*s);
  s->painter->save();
  ClipToDisc(*s);
  if (step < 0) {
    const int32_t every = -step;
    // Missing points count in the stepping: with step -5 and 12 points, indices 0, 5 and 10 are
    // tried, and a missing one is skipped, not replaced by its neighbour.
    for (int32_t i = 0; i < n; i += every) {
      if (!std::isfinite(radii[i]) || !std::isfinite(angles[i])) continue;
      const QPointF q = QvPolarToDevice(radii[i], angles[i]);
      QvDrawSymbol(static_cast<float>(q.x()), static_cast<float>(q.y()), s->symbolShape);
    }
    s->painter->restore();
    return;
  }
  const QPen pen = qvgc::MakePen(*s, s->lineColor, s->lineWidth, s->lineStyle);
  if (pen.style() != Qt::NoPen) {
    s->painter->setRenderHint(QPainter::Antialiasing, s->antialias);
    s->painter->setPen(pen);
    s->painter->setBrush(Qt::NoBrush);
    QPainterPath path;
    bool open = false;
    for (int32_t i = 0; i < n; ++i) {
      if (!std::isfinite(radii[i]) || !std::isfinite(angles[i])) {
        // The next good point then starts a new subpath, so the line has a gap here instead of
        // bridging the missing value.
        open = false;
        continue;
      }
      const QPointF q = QvPolarToDevice(radii[i], angles[i]);
      if (open) path.lineTo(q);
      else path.moveTo(q);
      open = true;
    }
    s->painter->drawPath(path);
  }
  s->painter->restore();
}

// The centre is an offset from the disc's centre in data units, and r is scaled without
// subtracting polarFirst, unlike the radii of QvPolarToDevice.
void QvDrawPolarArc(float cx, float cy, float r, float a0, float a1) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter || !(r > 0)) return;
  const double k = RadiusScale(*s);
  if (k == 0) return;
  const Disc d = DiscOf(*s);
  const QPointF c(d.centre.x() + cx * k, d.centre.y() - cy * k);
  // A sweep of a whole turn or more is the whole circle.
  double sweep = double{a1} - a0;
  // An end before the start runs on through angle 0: from 5.5 to 0.5 the difference of -5 becomes
  // a sweep of about 1.28. Equal angles give the whole circle.
  if (sweep <= 0) sweep += kTwoPi;
  sweep = std::min(sweep, kTwoPi);
  const double rho = r * k;
  const QRectF box(c.x() - rho, c.y() - rho, 2 * rho, 2 * rho);
  QPainterPath path;
  // Moving to the arc's start first keeps arcTo from joining it to the path's origin with a line.
  // Qt also counts degrees counterclockwise from the right, so the angles need no change of sign.
  path.arcMoveTo(box, a0 * 360.0 / kTwoPi);
  path.arcTo(box, a0 * 360.0 / kTwoPi, sweep * 360.0 / kTwoPi);
  qvgc::EndStroke(*s);
  const QPen pen = qvgc::MakePen(*s, s->lineColor, s->lineWidth, s->lineStyle);
  if (pen.style() == Qt::NoPen) return;
  // No disc clip is added here, so an arc may run past the outer ring.
  s->painter->save();
  s->painter->setRenderHint(QPainter::Antialiasing, s->antialias);
  s->painter->setPen(pen);
  s->painter->setBrush(Qt::NoBrush);
  s->painter->drawPath(path);
  s->painter->restore();
}
