// The axes of the 3D box: each axis runs along the box edge nearest the eye
// (X and Y along the floor, Z up the leftmost vertical edge), its ticks and
// labels pointing away from the box; grid lines lie on the floor and the two
// walls at the back, so that the data stays in front of them.
#include <QPainter>
#include <cmath>

#include <cstdio>

#include "qvgc.h"
#include "qvgcimpl.h"

namespace {

struct P3 {
  double v[3];
};

QPointF Project(double x, double y, double z) {
  double dx = 0, dy = 0;
  QvProject3DPointF(x, y, z, &dx, &dy);
  return {dx, dy};
}
QPointF Project(const P3& p) { return Project(p.v[0], p.v[1], p.v[2]); }

// The ends of the edge an axis is drawn on, and the back coordinates of the
// two other axes (where the walls stand).
struct Layout {
  P3 from[3], to[3];
  double back[3];
  QPointF centre;
};

Layout MakeLayout(const QvGcState& s) {
  Layout L;
  const double* lo = nullptr;
  double mn[3], mx[3];
  for (int i = 0; i < 3; ++i) {
    mn[i] = s.boxMin[i];
    mx[i] = s.boxMax[i];
  }
  (void)lo;
  L.centre = Project((mn[0] + mx[0]) / 2, (mn[1] + mx[1]) / 2, (mn[2] + mx[2]) / 2);
  // X along the floor edge at the y end lower on the screen; Y likewise.
  const double yFront = Project((mn[0] + mx[0]) / 2, mn[1], mn[2]).y() >=
                                Project((mn[0] + mx[0]) / 2, mx[1], mn[2]).y()
                            ? mn[1]
                            : mx[1];
  const double xFront = Project(mn[0], (mn[1] + mx[1]) / 2, mn[2]).y() >=
                                Project(mx[0], (mn[1] + mx[1]) / 2, mn[2]).y()
                            ? mn[0]
                            : mx[0];
  L.from[0] = {{mn[0], yFront, mn[2]}};
  L.to[0] = {{mx[0], yFront, mn[2]}};
  L.from[1] = {{xFront, mn[1], mn[2]}};
  L.to[1] = {{xFront, mx[1], mn[2]}};
  // Z up the vertical edge furthest left on the screen.
  double bestX = 1e300;
  P3 zEdge{{mn[0], mn[1], mn[2]}};
  for (int k = 0; k < 4; ++k) {
    const double x = k & 1 ? mx[0] : mn[0], y = k & 2 ? mx[1] : mn[1];
    const double px = Project(x, y, (mn[2] + mx[2]) / 2).x();
    if (px < bestX) {
      bestX = px;
      zEdge = {{x, y, mn[2]}};
    }
  }
  L.from[2] = zEdge;
  L.to[2] = {{zEdge.v[0], zEdge.v[1], mx[2]}};
  L.back[0] = xFront == mn[0] ? mx[0] : mn[0];
  L.back[1] = yFront == mn[1] ? mx[1] : mn[1];
  L.back[2] = mn[2];
  return L;
}

// Ticks from the minimum up to the maximum in steps.
std::vector<double> Ticks(double lo, double hi, double step) {
  std::vector<double> t;
  if (!(step > 0) || !std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return t;
  const double first = std::ceil(lo / step - 1e-9) * step;
  for (double v = first; v <= hi + std::fabs(step) * 1e-6 && t.size() < 1000; v += step)
    t.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  return t;
}

QPointF Outward(const Layout& L, QPointF at) {
  QPointF d = at - L.centre;
  const double len = std::hypot(d.x(), d.y());
  return len > 0 ? d / len : QPointF(0, 1);
}

QString Label(double v, const std::string& format) {
  if (format.empty()) return QString::number(v, 'g', 6);
  char text[80];
  std::snprintf(text, sizeof text, format.c_str(), v);
  return QString::fromLatin1(text);
}

}  // namespace

void QvSet3DAxes(const Qv3DAxesLook& look) {
  if (QvGcState* s = QvGetDrawState()) s->axes3D = look;
}

void QvDraw3DAxes() {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter || !s->enabled3D) return;
  const Qv3DAxesLook& a = s->axes3D;
  const Layout L = MakeLayout(*s);
  QPainter& p = *s->painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, s->antialias);
  // Grid lines first: the axes and the data lie over them.
  const QPen grid = qvgc::MakePen(*s, a.gridColor, 0, a.gridStyle);
  p.setPen(grid);
  const double* mn = nullptr;
  double lo[3], hi[3];
  for (int i = 0; i < 3; ++i) {
    lo[i] = s->boxMin[i];
    hi[i] = s->boxMax[i];
  }
  (void)mn;
  for (int axis = 0; axis < 3; ++axis) {
    const bool first = a.gridMask & (1 << (2 * axis)), second = a.gridMask & (2 << (2 * axis));
    if (!first && !second) continue;
    for (double t : Ticks(lo[axis], hi[axis], a.step[axis])) {
      if (axis == 0) {
        if (first) p.drawLine(Project(t, lo[1], lo[2]), Project(t, hi[1], lo[2]));
        if (second) p.drawLine(Project(t, L.back[1], lo[2]), Project(t, L.back[1], hi[2]));
      } else if (axis == 1) {
        if (first) p.drawLine(Project(lo[0], t, lo[2]), Project(hi[0], t, lo[2]));
        if (second) p.drawLine(Project(L.back[0], t, lo[2]), Project(L.back[0], t, hi[2]));
      } else {
        if (first) p.drawLine(Project(lo[0], L.back[1], t), Project(hi[0], L.back[1], t));
        if (second) p.drawLine(Project(L.back[0], lo[1], t), Project(L.back[0], hi[1], t));
      }
    }
  }
  const QPen line = qvgc::MakePen(*s, a.lineColor, a.lineWidth, a.lineStyle > 0 ? a.lineStyle : 1);
  const double mark = a.markLength * s->unitsPerInch;
  const QFont font = qvgc::MakeFont(*s, s->fontSize);
  p.setFont(font);
  // Measured on the device drawn on: a printer's resolution is not the
  // screen's, and the labels are placed by these sizes.
  const QFontMetricsF metrics(font, p.device());
  for (int axis = 0; axis < 3; ++axis) {
    p.setPen(line);
    if (a.lineStyle > 0) p.drawLine(Project(L.from[axis]), Project(L.to[axis]));
    for (double t : Ticks(lo[axis], hi[axis], a.step[axis])) {
      P3 at = L.from[axis];
      at.v[axis] = t;
      const QPointF q = Project(at);
      const QPointF out = Outward(L, q);
      p.setPen(line);
      if (a.markKind > 0 && mark > 0) {
        const QPointF inner = a.markKind == 2 || a.markKind == 3 ? q - out * mark : q;
        const QPointF outer = a.markKind == 2 ? q : q + out * mark;
        p.drawLine(inner, outer);
      }
      QString text;
      if (!a.texts[axis].empty()) {
        const long row = std::lround(t);
        if (row < 1 || row > static_cast<long>(a.texts[axis].size())) continue;
        text = a.texts[axis][static_cast<size_t>(row - 1)];
      } else {
        if (!a.showNumbers[axis]) continue;
        text = Label(t, a.labelFormat[axis]);
      }
      const QSizeF size = metrics.size(0, text);
      const double gap = (a.markKind == 1 || a.markKind == 3 ? mark : 0) + size.height() * 0.4;
      const QPointF c = q + out * (gap + std::max(size.width(), size.height()) / 2);
      p.setPen(QvColorFromIndex(a.textColor));
      p.drawText(QRectF(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(),
                        size.height()),
                 Qt::AlignCenter, text);
    }
  }
  p.restore();
}

void QvDrawAxisTitle(int16_t axis, const QString& text, int16_t) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter || !s->enabled3D || axis < 0 || axis > 2 || text.isEmpty()) return;
  const Layout L = MakeLayout(*s);
  P3 mid;
  for (int i = 0; i < 3; ++i) mid.v[i] = (L.from[axis].v[i] + L.to[axis].v[i]) / 2;
  const QPointF q = Project(mid);
  const QPointF out = Outward(L, q);
  QPainter& p = *s->painter;
  p.save();
  const QFont font = qvgc::MakeFont(*s, s->fontSize);
  p.setFont(font);
  // Measured on the device drawn on: a printer's resolution is not the
  // screen's, and the labels are placed by these sizes.
  const QFontMetricsF metrics(font, p.device());
  const QSizeF size = metrics.size(0, text);
  // Beyond the tick labels: about three label heights out.
  const double gap = s->axes3D.markLength * s->unitsPerInch + metrics.height() * 2.2 +
                     std::max(size.width(), size.height()) / 2;
  const QPointF c = q + out * gap;
  p.setPen(QvColorFromIndex(s->color));
  p.drawText(QRectF(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height()),
             Qt::AlignCenter, text);
  p.restore();
}

void QvDrawPlaneGrid(int16_t grid1, int16_t color1, int16_t style1, int16_t width1, int16_t grid2,
                     int16_t color2, int16_t style2, int16_t width2, int16_t) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter || !s->enabled3D) return;
  const int16_t o = s->planeOrientation;
  if (o < 1 || o > 3) return;
  // The plane's two axes and its normal.
  const int u = o == 3 ? 1 : 0, v = o == 1 ? 1 : 2, n = o == 1 ? 2 : o == 2 ? 1 : 0;
  const double c = s->planeCoordinate;
  QPainter& p = *s->painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, s->antialias);
  auto point = [&](double a, double b) {
    double xyz[3];
    xyz[u] = a;
    xyz[v] = b;
    xyz[n] = c;
    return Project(xyz[0], xyz[1], xyz[2]);
  };
  auto lines = [&](int along, int16_t color, int16_t style, int16_t width) {
    const int other = along == u ? v : u;
    p.setPen(qvgc::MakePen(*s, color, width, style));
    for (double t : Ticks(s->boxMin[along], s->boxMax[along], s->range3D[3 * along + 1])) {
      if (along == u) p.drawLine(point(t, s->boxMin[other]), point(t, s->boxMax[other]));
      else p.drawLine(point(s->boxMin[other], t), point(s->boxMax[other], t));
    }
  };
  if (grid1 > 0) lines(u, color1, style1, width1);
  if (grid2 > 0) lines(v, color2, style2, width2);
  p.restore();
}
