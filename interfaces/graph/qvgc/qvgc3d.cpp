// The 3D set-up and projection: the work box is seen from the view's rotation
// (about the vertical Z axis) and tilt (the eye raised above the XY plane),
// with a perspective whose angle of view is the view's distance value (0 =
// parallel), and the projected box is fitted into the plot area.
#include <QPainter>
#include <cmath>

#include "qvgc.h"
#include "qvgcimpl.h"

namespace {

// Maps data points of a 3D box onto the plot area and decides which faces turn towards the eye. A
// point is first scaled into a box centred on zero, then turned by a matrix, divided by depth if
// there is perspective, and last scaled and shifted to device units. Matrix, perspective and fit
// live in the draw state and are rebuilt when QvEnable3D is called with a nonzero value, so set
// work box and view before that call. The drawing functions at the end send projected points to
// the 2D primitives.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// The box coordinates of a data point: each axis from its minimum to its
// maximum becomes -w/2 .. w/2 of the work box proportion w.
void Normalise(const QvGcState& s, double x, double y, double z, double out[3]) {
  // With a range of 0 to 10 and w = 2, the value 7.5 gives (0.75 - 0.5) * 2 = 0.5. Values outside
  // the range are not clipped and land outside the box; an axis of zero length puts its points in
  // the middle.
  const double v[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    const double lo = s.boxMin[i], hi = s.boxMax[i];
    const double w = s.workBox[i];
    out[i] = hi != lo ? ((v[i] - lo) / (hi - lo) - 0.5) * w : 0.0;
  }
}

// Box coordinates to the unscaled screen plane (y up) and the depth.
void Rotate(const QvGcState& s, const double b[3], double* sx, double* sy) {
  double view[3];
  for (int r = 0; r < 3; ++r)
    view[r] = s.proj[r][0] * b[0] + s.proj[r][1] * b[1] + s.proj[r][2] * b[2];
  double f = 1.0;
  // Depth 0 keeps its size, nearer points (negative depth) grow and farther ones shrink: with
  // perspective 2, depth -1 gives a factor of 2 and depth 2 gives 0.5.
  if (s.perspective > 0) {
    const double denominator = s.perspective + view[2];
    // A point level with the eye or behind it has no finite image, so it gets a huge factor
    // instead of a division by zero or a mirrored position.
    f = denominator > 1e-9 ? s.perspective / denominator : 1e9;
  }
  *sx = view[0] * f;
  *sy = view[1] * f;
}

// Must run after a change of work box, view or plot area, because the stored matrix and fit depend
// on them. The data range does not enter the fit, which works on the box corners alone.
void Recompute(QvGcState& s) {
  for (int i = 0; i < 3; ++i) {
    float lo = s.range3D[3 * i], hi = s.range3D[3 * i + 2];
    if (lo > hi) std::swap(lo, hi);
    s.boxMin[i] = lo;
    s.boxMax[i] = hi;
  }
  // With both angles zero, X runs to the right, Z up and Y away from the eye. A tilt of 90 degrees
  // looks straight down, so Y runs up the screen.
  const double th = s.rotation * kDegree, ph = s.tilt * kDegree;
  const double ct = std::cos(th), st = std::sin(th), cp = std::cos(ph), sp = std::sin(ph);
  // Screen x, screen y (up) and depth (away from the eye) of box axes X, Y, Z.
  const double m[3][3] = {
      {ct, -st, 0.0},
      {st * sp, ct * sp, cp},
      {st * cp, ct * cp, -sp},
  };
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) s.proj[r][c] = m[r][c];
  const double diagonal =
      std::sqrt(s.workBox[0] * s.workBox[0] + s.workBox[1] * s.workBox[1] +
                s.workBox[2] * s.workBox[2]);
  const double angle = s.distance * kDegree;
  // The eye stands half a diagonal further back than the angle of view asks for, so every corner
  // stays in front of it. A cube of side 1 at 90 degrees gives 0.866 / 1 + 0.866 = 1.732.
  s.perspective = angle > 1e-6 && angle < 3.1 ? (diagonal / 2) / std::tan(angle / 2) + diagonal / 2
                                              : 0.0;
  // Fit the eight projected corners into the plot area.
  double lox = 1e300, hix = -1e300, loy = 1e300, hiy = -1e300;
  for (int k = 0; k < 8; ++k) {
    // Each bit of k picks one end of an axis: k = 5 is the corner with high X, low Y and high Z.
    const double b[3] = {(k & 4 ? 0.5 : -0.5) * s.workBox[0], (k & 2 ? 0.5 : -0.5) * s.workBox[1],
                         (k & 1 ? 0.5 : -0.5) * s.workBox[2]};
    double x, y;
    Rotate(s, b, &x, &y);
    lox = std::min(lox, x);
    hix = std::max(hix, x);
    loy = std::min(loy, y);
    hiy = std::max(hiy, y);
  }
  const QRectF area = s.PlotRect();
  const double w = hix - lox, h = hiy - loy;
  double scale = s.unitsPerInch;
  // The smaller ratio keeps proportions and fits both ways: an area of 400 by 300 with a box of
  // 1.6 by 1.5 gives min(250, 200) = 200.
  if (!area.isEmpty() && w > 0 && h > 0) scale = std::min(area.width() / w, area.height() / h);
  s.projScale = scale;
  s.projCentreX = area.center().x();
  s.projCentreY = area.center().y();
  // The middle of the projected corners, not the box centre, goes to the plot centre, since
  // perspective makes the two differ.
  s.projOffsetX = (lox + hix) / 2;
  s.projOffsetY = (loy + hiy) / 2;
}

}  // namespace

namespace qvgc {

// Gives the turned position before any perspective division, the form in which FacesEye takes its
// point.
void ViewCoords(const QvGcState& s, double x, double y, double z, double view[3]) {
  double b[3];
  Normalise(s, x, y, z, b);
  for (int r = 0; r < 3; ++r)
    view[r] = s.proj[r][0] * b[0] + s.proj[r][1] * b[1] + s.proj[r][2] * b[2];
}

// Takes a vector already in box proportions and only turns it, so directions are not shifted by
// the centring in Normalise.
void ViewDirection(const QvGcState& s, const double box[3], double view[3]) {
  for (int r = 0; r < 3; ++r)
    view[r] = s.proj[r][0] * box[0] + s.proj[r][1] * box[1] + s.proj[r][2] * box[2];
}

// The difference b - a in box proportions: 5 units of a span of 10 on a side of 2 give 1. An axis
// without span contributes 0.
void BoxDelta(const QvGcState& s, const double a[3], const double b[3], double out[3]) {
  for (int i = 0; i < 3; ++i) {
    const double span = s.boxMax[i] - s.boxMin[i];
    out[i] = span != 0 ? (b[i] - a[i]) / span * s.workBox[i] : 0.0;
  }
}

// Both p and n are in view coordinates. Only the sign of the result counts, so n need not have
// unit length.
bool FacesEye(const QvGcState& s, const double p[3], const double n[3]) {
  // Parallel view: the eye looks along +depth; with perspective it sits at
  // depth -perspective on the axis of view.
  if (s.perspective <= 0) return n[2] < 0;
  // The vector from the eye to the face; a normal running against it points back at the eye.
  const double toFace[3] = {p[0], p[1], p[2] + s.perspective};
  return n[0] * toFace[0] + n[1] * toFace[1] + n[2] * toFace[2] < 0;
}

}  // namespace qvgc

void QvEnable3D(int16_t on) {
  QvGcState* s = QvGetDrawState();
  if (!s) return;
  s->enabled3D = on != 0;
  if (s->enabled3D) Recompute(*s);
}

void QvSet3DWorkBox(float x, float y, float z) {
  QvGcState* s = QvGetDrawState();
  if (!s) return;
  // Sizes that are not positive become 1, so the diagonal and the fit never start from a flat box.
  s->workBox[0] = x > 0 ? x : 1.0f;
  s->workBox[1] = y > 0 ? y : 1.0f;
  s->workBox[2] = z > 0 ? z : 1.0f;
}

void QvSet3DView(float rotation, float tilt, float distance) {
  QvGcState* s = QvGetDrawState();
  if (!s) return;
  s->rotation = rotation;
  s->tilt = tilt;
  s->distance = distance;
}

void QvSet3DRanges(float xmin, float xstep, float xmax, float ymin, float ystep, float ymax,
                   float zmin, float zstep, float zmax) {
  QvGcState* s = QvGetDrawState();
  if (!s) return;
  // Three values per axis: minimum, step, maximum. The steps at index 1, 4 and 7 serve the plane
  // grid.
  const float v[9] = {xmin, xstep, xmax, ymin, ystep, ymax, zmin, zstep, zmax};
  for (int i = 0; i < 9; ++i) s->range3D[i] = v[i];
  for (int i = 0; i < 3; ++i) {
    // Normalise reads these bounds directly, so a new range takes effect without another
    // QvEnable3D.
    s->boxMin[i] = std::min(v[3 * i], v[3 * i + 2]);
    s->boxMax[i] = std::max(v[3 * i], v[3 * i + 2]);
  }
}

void QvSet3DPlane(int16_t orientation, float coordinate, int16_t) {
  QvGcState* s = QvGetDrawState();
  if (!s) return;
  // QvDrawPlaneGrid reads 1 as the XY plane, 2 as XZ and 3 as YZ, with the coordinate on the
  // remaining axis.
  s->planeOrientation = orientation;
  s->planeCoordinate = coordinate;
}

void QvSetXTitle(const QString& title) {
  if (QvGcState* s = QvGetDrawState()) s->titles[0] = title;
}
void QvSetYTitle(const QString& title) {
  if (QvGcState* s = QvGetDrawState()) s->titles[1] = title;
}
void QvSetZTitle(const QString& title) {
  if (QvGcState* s = QvGetDrawState()) s->titles[2] = title;
}

bool QvProject3DPointF(double x, double y, double z, double* dx, double* dy) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->enabled3D) {
    if (dx) *dx = 0;
    if (dy) *dy = 0;
    return false;
  }
  double b[3], sx, sy;
  Normalise(*s, x, y, z, b);
  Rotate(*s, b, &sx, &sy);
  // The fit offset is removed before scaling: centre 200, sx 0.5, offset 0 and scale 200 give 300.
  if (dx) *dx = s->projCentreX + (sx - s->projOffsetX) * s->projScale;
  // Device y grows downwards.
  if (dy) *dy = s->projCentreY - (sy - s->projOffsetY) * s->projScale;
  return true;
}

bool QvProject3DPoint(float x, float y, float z, int16_t* dx, int16_t* dy) {
  double fx = 0, fy = 0;
  bool ok = QvProject3DPointF(x, y, z, &fx, &fy);
  // Clamping comes before the narrowing cast, so 40000 becomes 32767 instead of wrapping to a
  // negative number.
  auto clamp16 = [](double v) {
    return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
  };
  if (dx) *dx = clamp16(fx);
  if (dy) *dy = clamp16(fy);
  return ok;
}

void QvDrawPolyline3D(const float* x, const float* y, const float* z, int32_t n) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter || !s->enabled3D || !x || !y || !z || n < 2) return;
  std::vector<QPointF> run;
  run.reserve(static_cast<size_t>(n));
  // Draws the points gathered so far as one line; a single point between two gaps has no segment
  // and is dropped.
  auto flush = [&] {
    if (run.size() >= 2) QvDrawPolylinePoints(run.data(), static_cast<int>(run.size()));
    run.clear();
  };
  for (int32_t i = 0; i < n; ++i) {
    // A value that is not finite breaks the line here, rather than joining its neighbours across
    // the gap.
    if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(z[i])) {
      flush();
      continue;
    }
    double dx, dy;
    QvProject3DPointF(x[i], y[i], z[i], &dx, &dy);
    run.emplace_back(dx, dy);
  }
  flush();
}

void QvDrawSymbols3D(const float* x, const float* y, const float* z, int32_t n, int32_t step,
                     int16_t) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter || !s->enabled3D || !x || !y || !z || n <= 0 || step == 0) return;
  // A negative step counts like its positive value: 3 and -3 both visit points 0, 3, 6. Skipped
  // bad points do not shift the sequence.
  const int32_t every = step < 0 ? -step : step;
  for (int32_t i = 0; i < n; i += every) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(z[i])) continue;
    double dx, dy;
    QvProject3DPointF(x[i], y[i], z[i], &dx, &dy);
    QvDrawSymbol(static_cast<float>(dx), static_cast<float>(dy), s->symbolShape);
  }
}
