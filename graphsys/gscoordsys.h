// Coordinate systems turn coordinates of one space (a graph's data values, a
// sheet's page units) into drawing coordinates and back, and make the
// coordinates, arrays and hit-testing outlines of their own kind. Graph
// object containers own one each; graphs keep one per axis combination; the
// 3D and polar plug-ins derive their own.
#pragma once

#include <cstdint>

#include "gscoord.h"
#include "gsscale.h"
#include "gstransform.h"

class CQvOutline;

class CQvCoordSystem : public CQvObject {
  DECLARE_SERIAL(CQvCoordSystem)
 public:
  CQvCoordSystem() = default;
  ~CQvCoordSystem() override;
  CQvCoordSystem(const CQvCoordSystem&) = delete;
  CQvCoordSystem& operator=(const CQvCoordSystem&) = delete;

  // The transform as an object reference (null allowed; another class is a
  // damaged file). Axis scales and logarithmic flags are not stored.
  void Serialize(CArchive& ar) override;

  virtual void SetTransform(CQvCoordTransform* transform) { m_transform = transform; }
  virtual CQvCoordTransform* GetTransform() const { return m_transform.get(); }
  virtual int16_t SetDimension(int16_t axis, CQvScalarTransform* scale) { return 0; }
  virtual CQvScalarTransform* GetDimension(int16_t axis) const { return nullptr; }
  // Element by element over the destination's count through this system's
  // own (virtual) mapping.
  virtual void MapArrayForward(const CQvCoordArray& src, CQvCoordArray& dst);
  virtual void MapForward(const CQvCoord& in, CQvCoord& out);
  virtual void MapArrayInverse(const CQvCoordArray& src, CQvCoordArray& dst);
  virtual void MapInverse(const CQvCoord& in, CQvCoord& out);
  // New objects of the system's coordinate kind, count 0.
  virtual CQvCoord* CreateCoord() const;
  virtual CQvCoordArray* CreateCoordArray(uint16_t count) const;
  // Outlines of the system's kind into a counted holder; 1 when made.
  virtual int16_t CreateSegment(const CQvCoord& p0, const CQvCoord& p1, CQvRef<CQvOutline>& out);
  virtual int16_t CreateRectOutline(const CQvCoord& a, const CQvCoord& b,
                                    CQvRef<CQvOutline>& out);

 protected:
  CQvRef<CQvCoordTransform> m_transform;
};

// x and y through an optional base-10 logarithm, then an optional scale,
// then the transform.
class CQvCoordSystem2D : public CQvCoordSystem {
  DECLARE_SERIAL(CQvCoordSystem2D)
 public:
  CQvCoordSystem2D() = default;
  ~CQvCoordSystem2D() override;

  int16_t SetDimension(int16_t axis, CQvScalarTransform* scale) override;
  CQvScalarTransform* GetDimension(int16_t axis) const override;
  void MapForward(const CQvCoord& in, CQvCoord& out) override;
  void MapInverse(const CQvCoord& in, CQvCoord& out) override;
  CQvCoord* CreateCoord() const override;
  CQvCoordArray* CreateCoordArray(uint16_t count) const override;
  virtual int16_t SetLogAxis(int16_t axis, int16_t flag);
  int16_t IsLogAxis(int16_t axis) const { return axis == 0 || axis == 1 ? m_log[axis] : 0; }

 protected:
  CQvRef<CQvScalarTransform> m_scale[2];
  int16_t m_log[2] = {0, 0};
};

// The same mapping whose coordinates are device points.
class CQvCoordSystem2Di : public CQvCoordSystem2D {
  DECLARE_SERIAL(CQvCoordSystem2Di)
 public:
  CQvCoord* CreateCoord() const override;
  CQvCoordArray* CreateCoordArray(uint16_t count) const override;
};
