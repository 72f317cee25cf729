// Outlines and planar geometry: the hit tests and frames of drawing objects
// and graph items. An outline is made by a coordinate system from two points
// (a segment) or two opposite corners (a rectangle, five points closed), can
// be mapped through a system, converted to device points, bounded and
// hit-tested. The plain functions work on float and 16-bit points and
// rectangles given by any two opposite corners.
#pragma once

#include <cstdint>

#include "gscoord.h"

class CQvCoordSystem;

class CQvOutline : public CQvObject {
 public:
  ~CQvOutline() override;
  CQvOutline(const CQvOutline&) = delete;
  CQvOutline& operator=(const CQvOutline&) = delete;

  // The points through s forward into a new 3D array that replaces them.
  virtual void MapForward(CQvCoordSystem& s);
  // The points through s back into a new array of s's kind.
  virtual void MapInverse(CQvCoordSystem& s);
  // The points as device points: the array itself when it holds points,
  // else a rounded copy. 1 when out was set.
  virtual int16_t GetPointArray(CQvRef<CQvCoordPointArray>& out) const;
  // The device bounds grown by margin on every side into lo and hi.
  virtual void GetBounds(CQvCoord& lo, CQvCoord& hi, float margin) const = 0;
  // Whether an edge passes within width / 2 of the point.
  virtual int16_t HitEdge(const CQvCoord& point, float width) const;
  virtual int16_t HitTest(const CQvCoord& point, float width) const = 0;

  const CQvCoordArray* GetPoints() const { return m_points.get(); }

 protected:
  CQvOutline() = default;
  void Fill(const CQvCoordSystem& s, const CQvCoord* const* corners, unsigned n);
  // Point i of the outline in its own units.
  CQvCoord3D PointAt(unsigned i) const;
  unsigned EdgeCount() const { return m_points ? m_points->GetCount() - 1u : 0u; }

  CQvRef<CQvCoordArray> m_points;
};

class CQvSegmentOutline : public CQvOutline {
 public:
  CQvSegmentOutline(const CQvCoordSystem& s, const CQvCoord& p0, const CQvCoord& p1);
  void GetBounds(CQvCoord& lo, CQvCoord& hi, float margin) const override;
  int16_t HitTest(const CQvCoord& point, float width) const override;
};

// Points A, (A.x, B.y), B, (B.x, A.y), A.
class CQvRectOutline : public CQvOutline {
 public:
  CQvRectOutline(const CQvCoordSystem& s, const CQvCoord& a, const CQvCoord& b);
  void GetBounds(CQvCoord& lo, CQvCoord& hi, float margin) const override;
  // Inside the rectangle of points 0 and 2 grown by the whole margin.
  int16_t HitTest(const CQvCoord& point, float margin) const override;
};

// ---------------------------------------------------------------- plain functions

struct QvFloatRect {
  float x1, y1, x2, y2;
};
struct QvRect16 {
  int16_t x1, y1, x2, y2;
};

int16_t IsPointInFloatRect(float x, float y, const QvFloatRect& r);
int16_t IsPointInRect(int16_t x, int16_t y, const QvRect16& r);
// |a*c + b*d| / sqrt(c^2 + d^2); 0 for a zero direction.
float ProjectedLength(float a, float b, float c, float d);
// (a, b) projected on the direction (c, d); a zero direction leaves the
// outputs as they were.
void ProjectOnDirection(float a, float b, float c, float d, float* outX, float* outY);
// Distance of (px, py) from the line through the two points.
float PointLineDistance(float x1, float y1, float x2, float y2, float px, float py);
// Within width / 2 of the segment: the square around a point segment, else
// inside the grown bounding box and strictly nearer than width / 2.
int16_t HitTestSegment(float x1, float y1, float x2, float y2, float px, float py, float width);
// Results with the minimum corner first; an empty intersection has its
// first corner beyond the second.
void UnionFloatRect(QvFloatRect* out, const QvFloatRect& a, const QvFloatRect& b);
void UnionRect16(QvRect16* out, const QvRect16& a, const QvRect16& b);
int16_t IntersectFloatRect(QvFloatRect* out, const QvFloatRect& a, const QvFloatRect& b);
int16_t IntersectRect16(QvRect16* out, const QvRect16& a, const QvRect16& b);
// q inside r, edges allowed to coincide.
int16_t FloatRectContainsRect(const QvFloatRect& r, const QvFloatRect& q);
int16_t Rect16ContainsRect(const QvRect16& r, const QvRect16& q);
