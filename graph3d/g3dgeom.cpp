/*
 * Maps coordinates through the scales and transform of a 3D system, and works out convex outlines
 * on projected device points. The outline work is a chain: QvBoxOutline projects the corners of
 * the box in the drawing state, QvConvexHull walks round them, and each step of the walk compares
 * the turning angles of the candidates. The hull comes out closed, which is the form
 * QvPointInConvexPolygon expects.
 */
#include "g3dgeom.h"

#include <cmath>

#include "qvgc.h"

IMPLEMENT_SERIAL(CQvCoordSystem3D, CQvCoordSystem, 0)

CQvCoordSystem3D::~CQvCoordSystem3D() {
  for (auto& d : m_dims) d = nullptr;
}

int16_t CQvCoordSystem3D::SetDimension(int16_t axis, CQvScalarTransform* scale) {
  if (axis < 0 || axis > 2) return 0;
  m_dims[axis] = scale;
  return 1;
}

CQvScalarTransform* CQvCoordSystem3D::GetDimension(int16_t axis) const {
  return axis >= 0 && axis <= 2 ? m_dims[axis].get() : nullptr;
}

void CQvCoordSystem3D::MapForward(const CQvCoord& in, CQvCoord& out) {
  CQvCoord3D t(in.Get(0), in.Get(1), in.Get(2));
  if (m_dims[0]) t.x = m_dims[0]->MapForward(t.x);
  if (m_dims[1]) t.y = m_dims[1]->MapForward(t.y);
  if (m_dims[2]) t.z = m_dims[2]->MapForward(t.z);
  if (m_transform) m_transform->MapForward(t, out);
  else out = t;
}

// The transform is undone first and the scales after it, the reverse of MapForward; in the other
// order the scales would be given transformed numbers.
void CQvCoordSystem3D::MapInverse(const CQvCoord& in, CQvCoord& out) {
  CQvCoord3D t(0, 0, 0);
  if (m_transform) m_transform->MapInverse(in, t);
  else t = CQvCoord3D(in.Get(0), in.Get(1), in.Get(2));
  if (m_dims[0]) t.x = m_dims[0]->MapInverse(t.x);
  if (m_dims[1]) t.y = m_dims[1]->MapInverse(t.y);
  if (m_dims[2]) t.z = m_dims[2]->MapInverse(t.z);
  out = t;
}

CQvCoord* CQvCoordSystem3D::CreateCoord() const { return new CQvCoord3D(0, 0, 0); }
CQvCoordArray* CQvCoordSystem3D::CreateCoordArray(uint16_t count) const {
  return new CQvCoord3DArray(count);
}

// ---------------------------------------------------------------- plane geometry

float QvPolarAngle(float x, float y) {
  const double r = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
  if (r <= 0) return 0.0f;
  constexpr double kTwoPi = 6.283185307179586;
  // Rounding may put x / r a hair outside -1 to 1, where acos gives NaN. acos covers only 0 to pi,
  // so a negative y is reflected: (0, -1) gives pi / 2 and then 3 pi / 2.
  double a = std::acos(std::fmax(-1.0, std::fmin(1.0, x / r)));
  if (y < 0) a = kTwoPi - a;
  if (a < 0) a += kTwoPi;
  // Rounding can bring a angle just below 2 pi to 2 pi itself.
  if (static_cast<float>(a) >= static_cast<float>(kTwoPi)) a = 0.0;
  return static_cast<float>(a);
}

int16_t QvPointInConvexPolygon(const Qv3DPoint* points, int count, Qv3DPoint p) {
  if (!points) return 0;
  int sign = 0;
  for (int i = 1; i < count; ++i) {
    const Qv3DPoint a = points[i - 1], b = points[i];
    const long cross = static_cast<long>(p.y - a.y) * (b.x - a.x) +
                       static_cast<long>(a.y - b.y) * (p.x - a.x);
    const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    // Zero means p is on the line of this edge, or the edge has no length; it counts for neither
    // side.
    if (s == 0) continue;
    if (sign != 0 && s != sign) return 0;
    sign = s;
  }
  return 1;
}

void QvRotateVector(float a, float b, float c, float d, float* re, float* im) {
  if (re) *re = a * c - b * d;
  if (im) *im = b * c + a * d;
}

float QvTurningAngle(Qv3DPoint prev, Qv3DPoint cur, Qv3DPoint cand) {
  float vx = static_cast<float>(cand.x - cur.x), vy = static_cast<float>(cand.y - cur.y);
  if (!(prev == cur)) {
    float re, im;
    // The direction's y is negated, so the product turns the direction onto the x axis: direction
    // (0, 1) and step (-1, 0) give (0, 1), a quarter turn.
    QvRotateVector(static_cast<float>(cur.x - prev.x), static_cast<float>(prev.y - cur.y), vx, vy,
                   &re, &im);
    vx = re;
    vy = im;
  }
  return QvPolarAngle(vx, vy);
}

int16_t QvConvexHull(const Qv3DPoint* points, int count, Qv3DPoint* out, int* outCount) {
  if (outCount) *outCount = 0;
  if (!points || !out) return 0;
  if (count > 1 && points[count - 1] == points[0]) --count;
  if (count < 3) return 0;
  int start = 0;
  for (int i = 1; i < count; ++i)
    if (points[i].y < points[start].y) start = i;
  int n = 0;
  out[n++] = points[start];
  // Previous equal to current makes the first angles plain polar ones. As the start has the
  // smallest y, they lie in 0 to pi.
  Qv3DPoint previous = points[start], current = points[start];
  for (;;) {
    int best = -1;
    float bestAngle = 0;
    for (int i = 0; i < count; ++i) {
      if (points[i] == current) continue;
      const float a = QvTurningAngle(previous, current, points[i]);
      if (best < 0 || a < bestAngle) {
        best = i;
        bestAngle = a;
      }
    }
    if (best < 0) {
      if (outCount) *outCount = n;
      return 0;
    }
    out[n++] = points[best];
    // The second test ends a walk that does not meet its start again, and keeps the writes within
    // count + 1 points.
    if (points[best] == points[start] || n >= count + 1) {
      if (outCount) *outCount = n;
      return 1;
    }
    previous = current;
    current = points[best];
  }
}

int16_t QvBoxOutline(Qv3DPoint corners[8], Qv3DPoint hull[9], int* hullCount) {
  QvGcState* s = QvGetDrawState();
  if (hullCount) *hullCount = 0;
  if (!s) return 0;
  const float lo[3] = {s->boxMin[0], s->boxMin[1], s->boxMin[2]};
  const float hi[3] = {s->boxMax[0], s->boxMax[1], s->boxMax[2]};
  // The bits of k choose the corner: k = 5 is high x, low y, high z.
  for (int k = 0; k < 8; ++k)
    QvProject3DPoint(k & 4 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 1 ? hi[2] : lo[2],
                     &corners[k].x, &corners[k].y);
  return QvConvexHull(corners, 8, hull, hullCount);
}
