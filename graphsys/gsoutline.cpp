/*
 * Plane geometry for picking and framing shapes, in two layers. Small templates do the rectangle
 * work once for float and 16-bit rectangles, and the exported functions just choose the type.
 * Outlines keep one array of points, filled through a coordinate system on construction and
 * replaced whole by each mapping. Bounds are taken from device points, while hit tests read the
 * stored points as they are, so the tested point must be in the units of the latest mapping.
 */
#include "gsoutline.h"

#include <algorithm>
#include <cmath>

#include "gscoordsys.h"

// ---------------------------------------------------------------- plain functions

namespace {
// The rectangle helpers below read corners through these four, so x1 > x2 or y1 > y2 is accepted.
template <class R>
auto MinX(const R& r) { return std::min(r.x1, r.x2); }
template <class R>
auto MaxX(const R& r) { return std::max(r.x1, r.x2); }
template <class R>
auto MinY(const R& r) { return std::min(r.y1, r.y2); }
template <class R>
auto MaxY(const R& r) { return std::max(r.y1, r.y2); }

template <class R, class T>
int16_t PointIn(T x, T y, const R& r) {
  return MinX(r) <= x && x <= MaxX(r) && MinY(r) <= y && y <= MaxY(r) ? 1 : 0;
}
// The braced value is complete before it is assigned, so out may be the same rectangle as a or b.
template <class R>
void Union(R* out, const R& a, const R& b) {
  *out = {std::min(MinX(a), MinX(b)), std::min(MinY(a), MinY(b)), std::max(MaxX(a), MaxX(b)),
          std::max(MaxY(a), MaxY(b))};
}
template <class R>
int16_t Intersect(R* out, const R& a, const R& b) {
  *out = {std::max(MinX(a), MinX(b)), std::max(MinY(a), MinY(b)), std::min(MaxX(a), MaxX(b)),
          std::min(MaxY(a), MaxY(b))};
  // Rectangles that only touch still intersect, with zero width or height. On 0 the crossed
  // corners stay in out and must not be used as a rectangle: x spans 0..2 and 5..8 give x1 = 5, x2
  // = 2, which MinX and MaxX would read as 2..5.
  return out->x2 >= out->x1 && out->y2 >= out->y1 ? 1 : 0;
}
template <class R>
int16_t Contains(const R& r, const R& q) {
  return MinX(r) <= MinX(q) && MaxX(q) <= MaxX(r) && MinY(r) <= MinY(q) && MaxY(q) <= MaxY(r)
             ? 1
             : 0;
}
}  // namespace

int16_t IsPointInFloatRect(float x, float y, const QvFloatRect& r) { return PointIn(x, y, r); }
int16_t IsPointInRect(int16_t x, int16_t y, const QvRect16& r) { return PointIn(x, y, r); }

float ProjectedLength(float a, float b, float c, float d) {
  // In double the square of a nonzero float cannot underflow to zero, so len is 0 only for a true
  // zero direction.
  const double len = std::sqrt(double{c} * c + double{d} * d);
  if (len == 0.0) return 0.0f;
  return static_cast<float>(std::fabs(double{a} * c + double{b} * d) / len);
}

void ProjectOnDirection(float a, float b, float c, float d, float* outX, float* outY) {
  if (c == 0.0f && d == 0.0f) return;
  // g is the signed multiple of (c, d): (3, 4) on (2, 0) gives g = 6 / 4 = 1.5 and the result (3,
  // 0). Either output may be null.
  const double g = (double{a} * c + double{b} * d) / (double{c} * c + double{d} * d);
  if (outX) *outX = static_cast<float>(c * g);
  if (outY) *outY = static_cast<float>(d * g);
}

float PointLineDistance(float x1, float y1, float x2, float y2, float px, float py) {
  // Projects the offset from the first point on the line's normal. For the line (0, 0)-(10, 0) and
  // the point (3, 4) that is |3*0 + 4*10| / 10 = 4. Two equal points have no normal and give 0.
  return ProjectedLength(px - x1, py - y1, -(y2 - y1), x2 - x1);
}

int16_t HitTestSegment(float x1, float y1, float x2, float y2, float px, float py, float width) {
  const float tol = width * 0.5f;
  // Must come before the distance test, which would give 0 for a point segment wherever the point
  // lies.
  if (x1 == x2 && y1 == y2)
    return x1 - tol <= px && px <= x1 + tol && y1 - tol <= py && py <= y1 + tol ? 1 : 0;
  // The distance below is to the endless line; this box cuts it off near the ends. With (0,
  // 0)-(10, 0) and width 4, (11, 1) hits, (13, 0) is outside the box, and (5, 2) passes the box
  // but fails the strict comparison.
  if (px < std::min(x1, x2) - tol || px > std::max(x1, x2) + tol ||
      py < std::min(y1, y2) - tol || py > std::max(y1, y2) + tol)
    return 0;
  return PointLineDistance(x1, y1, x2, y2, px, py) < tol ? 1 : 0;
}

void UnionFloatRect(QvFloatRect* out, const QvFloatRect& a, const QvFloatRect& b) {
  Union(out, a, b);
}
void UnionRect16(QvRect16* out, const QvRect16& a, const QvRect16& b) { Union(out, a, b); }
int16_t IntersectFloatRect(QvFloatRect* out, const QvFloatRect& a, const QvFloatRect& b) {
  return Intersect(out, a, b);
}
int16_t IntersectRect16(QvRect16* out, const QvRect16& a, const QvRect16& b) {
  return Intersect(out, a, b);
}
int16_t FloatRectContainsRect(const QvFloatRect& r, const QvFloatRect& q) { return Contains(r, q); }
int16_t Rect16ContainsRect(const QvRect16& r, const QvRect16& q) { return Contains(r, q); }

// ---------------------------------------------------------------- outlines

CQvOutline::~CQvOutline() = default;

void CQvOutline::Fill(const CQvCoordSystem& s, const CQvCoord* const* corners, unsigned n) {
  CQvRef<CQvCoordArray> points(s.CreateCoordArray(static_cast<uint16_t>(n)));
  for (unsigned i = 0; i < n; ++i) points->SetAt(i, *corners[i]);
  m_points = std::move(points);
}

CQvCoord3D CQvOutline::PointAt(unsigned i) const {
  CQvCoord3D p;
  if (m_points) m_points->GetAt(i, p);
  return p;
}

void CQvOutline::MapForward(CQvCoordSystem& s) {
  if (!m_points) return;
  CQvRef<CQvCoordArray> mapped(new CQvCoord3DArray(m_points->GetCount()));
  s.MapArrayForward(*m_points, *mapped);
  m_points = std::move(mapped);
}

void CQvOutline::MapInverse(CQvCoordSystem& s) {
  if (!m_points) return;
  CQvRef<CQvCoordArray> mapped(s.CreateCoordArray(m_points->GetCount()));
  s.MapArrayInverse(*m_points, *mapped);
  m_points = std::move(mapped);
}

int16_t CQvOutline::GetPointArray(CQvRef<CQvCoordPointArray>& out) const {
  if (!m_points) return 0;
  // Here out refers to the outline's own array, so a change made through it changes the outline.
  if (auto* points = dynamic_cast<CQvCoordPointArray*>(m_points.get())) out = points;
  else out = new CQvCoordPointArray(*m_points);
  return 1;
}

int16_t CQvOutline::HitEdge(const CQvCoord& point, float width) const {
  const float px = point.Get(0), py = point.Get(1);
  // n points make n - 1 edges; a rectangle closes because its fifth point repeats the first.
  for (unsigned i = 0; i < EdgeCount(); ++i) {
    const CQvCoord3D a = PointAt(i), b = PointAt(i + 1);
    if (HitTestSegment(a.x, a.y, b.x, b.y, px, py, width)) return 1;
  }
  return 0;
}

namespace {
void SetBounds(const CQvCoordPointArray& points, unsigned n, float margin, CQvCoord& lo,
               CQvCoord& hi) {
  const QvPoint16* p = points.GetData();
  // Leaves lo and hi as they were, so callers should set them beforehand.
  if (!p || n == 0) return;
  float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (unsigned i = 1; i < n && i < points.GetCount(); ++i) {
    minX = std::min<float>(minX, p[i].x);
    maxX = std::max<float>(maxX, p[i].x);
    minY = std::min<float>(minY, p[i].y);
    maxY = std::max<float>(maxY, p[i].y);
  }
  lo = CQvCoordPoint(minX - margin, minY - margin);
  hi = CQvCoordPoint(maxX + margin, maxY + margin);
}
}  // namespace

CQvSegmentOutline::CQvSegmentOutline(const CQvCoordSystem& s, const CQvCoord& p0,
                                     const CQvCoord& p1) {
  const CQvCoord* corners[] = {&p0, &p1};
  Fill(s, corners, 2);
}

void CQvSegmentOutline::GetBounds(CQvCoord& lo, CQvCoord& hi, float margin) const {
  CQvRef<CQvCoordPointArray> points;
  if (GetPointArray(points)) SetBounds(*points, 2, margin, lo, hi);
}

int16_t CQvSegmentOutline::HitTest(const CQvCoord& point, float width) const {
  return HitEdge(point, width);
}

CQvRectOutline::CQvRectOutline(const CQvCoordSystem& s, const CQvCoord& a, const CQvCoord& b) {
  const CQvCoord2D ab(a.Get(0), b.Get(1)), ba(b.Get(0), a.Get(1));
  // Neighbours in this order share one coordinate, so the edges follow the sides and never a
  // diagonal.
  const CQvCoord* corners[] = {&a, &ab, &b, &ba, &a};
  Fill(s, corners, 5);
}

void CQvRectOutline::GetBounds(CQvCoord& lo, CQvCoord& hi, float margin) const {
  CQvRef<CQvCoordPointArray> points;
  // Four points are enough, as the fifth repeats the first.
  if (GetPointArray(points)) SetBounds(*points, 4, margin, lo, hi);
}

int16_t CQvRectOutline::HitTest(const CQvCoord& point, float margin) const {
  // Points 0 and 2 are opposite corners. Unlike HitEdge, this accepts the interior, and the margin
  // is not halved: 4 reaches 4 units outward here but 2 from a segment.
  const CQvCoord3D a = PointAt(0), b = PointAt(2);
  const float px = point.Get(0), py = point.Get(1);
  return std::min(a.x, b.x) - margin <= px && px <= std::max(a.x, b.x) + margin &&
                 std::min(a.y, b.y) - margin <= py && py <= std::max(a.y, b.y) + margin
             ? 1
             : 0;
}
