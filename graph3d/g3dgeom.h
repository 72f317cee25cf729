// The 3D coordinate system (x, y and z each through an optional scale, then
// the attached transform) and the plane geometry the 3D shapes use on
// projected device points: polar angles, point in a convex polygon, the
// convex hull of the projected work box.
#pragma once

#include <cstdint>

#include "gscoordsys.h"

class CQvCoordSystem3D : public CQvCoordSystem {
  DECLARE_SERIAL(CQvCoordSystem3D)
 public:
  CQvCoordSystem3D() = default;
  ~CQvCoordSystem3D() override;
  // The transform only: the scales are set again by the axes.
  void Serialize(CArchive& ar) override { CQvCoordSystem::Serialize(ar); }
  // Index 0, 1, 2 (x, y, z); 0 for any other index. A null scale clears.
  int16_t SetDimension(int16_t axis, CQvScalarTransform* scale) override;
  CQvScalarTransform* GetDimension(int16_t axis) const override;
  void MapForward(const CQvCoord& in, CQvCoord& out) override;
  void MapInverse(const CQvCoord& in, CQvCoord& out) override;
  CQvCoord* CreateCoord() const override;
  CQvCoordArray* CreateCoordArray(uint16_t count) const override;

 private:
  CQvRef<CQvScalarTransform> m_dims[3];
};

struct Qv3DPoint {
  int16_t x = 0, y = 0;
  bool operator==(const Qv3DPoint& o) const { return x == o.x && y == o.y; }
};

// The angle of (x, y) in [0, 2 pi); 0 at the origin.
float QvPolarAngle(float x, float y);
// Whether p lies in the convex polygon (closed by repeating its first point
// at the end); a point on an edge is inside. False for a null list.
int16_t QvPointInConvexPolygon(const Qv3DPoint* points, int count, Qv3DPoint p);
// (a + ib)(c + id).
void QvRotateVector(float a, float b, float c, float d, float* re, float* im);
// The polar angle of cand - cur seen in the frame of the direction cur - prev.
float QvTurningAngle(Qv3DPoint prev, Qv3DPoint cur, Qv3DPoint cand);
// Gift wrapping: out gets the hull from the point of smallest y round to it
// again (at most count + 1 points). False for fewer than 3 points or when it
// cannot be closed.
int16_t QvConvexHull(const Qv3DPoint* points, int count, Qv3DPoint* out, int* outCount);
// The eight corners of the drawing state's 3D box projected (in the order x
// slowest, z fastest) and their hull (at most 9 points).
int16_t QvBoxOutline(Qv3DPoint corners[8], Qv3DPoint hull[9], int* hullCount);
