// Coordinate transforms: the identity transform and interface, and the 3D
// transform that keeps a forward and an inverse 4x4 matrix built up from
// rotations, translations and scalings (how 3D views are oriented).
//
// Matrices are stored row by row and multiply column vectors; translations
// sit in the last column. A transform composed later is applied to a point
// first (Compose multiplies on the right).
#pragma once

#include <cstdint>

#include "gscoord.h"

class CQvMatrix4D : public CQvObject {
  DECLARE_SERIAL(CQvMatrix4D)
 public:
  // All elements 0, the diagonal d when d is not 0.
  explicit CQvMatrix4D(float d = 0.0f);
  CQvMatrix4D(const CQvMatrix4D& o);

  void Serialize(CArchive& ar) override;  // 64 raw bytes, row order

  virtual CQvMatrix4D* Clone() const;
  virtual void Assign(const CQvMatrix4D& a);
  virtual void Transpose();
  // out = this times in. A component not at or below 0.95 times the largest
  // float (a larger value, +infinity, a NaN) counts as 0 first; negative
  // values pass.
  virtual void TransformVector(const float in[4], float out[4]) const;
  // this = this times a.
  virtual void Multiply(const CQvMatrix4D& a);

  float m[4][4];
};

class CQvCoordTransform : public CQvObject {
  DECLARE_SERIAL(CQvCoordTransform)
 public:
  CQvCoordTransform() = default;
  CQvCoordTransform(const CQvCoordTransform&) : CQvObject() {}

  virtual void Invert() {}
  // Element by element over the destination's count.
  virtual void MapArrayForward(const CQvCoordArray& src, CQvCoordArray& dst);
  virtual void MapForward(const CQvCoord& in, CQvCoord& out);
  virtual void MapArrayInverse(const CQvCoordArray& src, CQvCoordArray& dst);
  virtual void MapInverse(const CQvCoord& in, CQvCoord& out);
  virtual void Rotate(int16_t axis, float angle) {}
  virtual void Translate(const CQvCoord& offset) {}
  virtual void Scale(const CQvCoord& factors) {}
  virtual void Reserved(const CQvCoord&) {}
};

class CQvTransform3D : public CQvCoordTransform {
  DECLARE_SERIAL(CQvTransform3D)
 public:
  CQvTransform3D();
  CQvTransform3D(const CQvTransform3D& o);
  ~CQvTransform3D() override;
  CQvTransform3D& operator=(const CQvTransform3D&) = delete;

  // The two matrices as object references; a loaded object must be a matrix.
  void Serialize(CArchive& ar) override;
  CQvObject* CreateCopy() override;
  // Exchanges the forward and the inverse matrix.
  void Invert() override;
  void MapForward(const CQvCoord& in, CQvCoord& out) override;
  void MapInverse(const CQvCoord& in, CQvCoord& out) override;
  // Axis 0, 1 or 2 and an angle in radians; another axis changes nothing.
  void Rotate(int16_t axis, float angle) override;
  void Translate(const CQvCoord& offset) override;
  void Scale(const CQvCoord& factors) override;
  // forward = forward times t.forward; inverse = t.inverse times inverse.
  virtual void Compose(const CQvTransform3D& t);

  const CQvMatrix4D& GetForward() const { return *m_forward; }
  const CQvMatrix4D& GetInverse() const { return *m_inverse; }

 protected:
  CQvRef<CQvMatrix4D> m_forward;
  CQvRef<CQvMatrix4D> m_inverse;
};

// Construction classes: they report the run-time class of CQvTransform3D, so
// an archive records and reloads them as plain 3D transforms that map alike.
class CQvRotation3D : public CQvTransform3D {
 public:
  CQvRotation3D(int16_t axis, float angle);
};
class CQvTranslation3D : public CQvTransform3D {
 public:
  CQvTranslation3D(float dx, float dy, float dz);
};
// A factor of 0 counts as 1.
class CQvScaling3D : public CQvTransform3D {
 public:
  CQvScaling3D(float sx, float sy, float sz);
};
