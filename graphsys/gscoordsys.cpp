/*
 * Maps coordinates forward into drawing space and back, one at a time or by whole arrays. The base
 * system applies just its transform; the 2D system puts an optional logarithm and an optional
 * scale per axis in front of it, and the inverse undoes these steps in reverse order. Array
 * mapping calls the virtual single-coordinate mapping for each element, so a derived system that
 * overrides MapForward and MapInverse changes both. The 2Di system inherits the 2D mapping and
 * differs only in the coordinates and arrays it creates.
 */
#include "gscoordsys.h"

#include <cmath>

#include "gsoutline.h"

IMPLEMENT_SERIAL(CQvCoordSystem, CQvObject, 0)
IMPLEMENT_SERIAL(CQvCoordSystem2D, CQvCoordSystem, 0)
IMPLEMENT_SERIAL(CQvCoordSystem2Di, CQvCoordSystem2D, 0)

// ---------------------------------------------------------------- CQvCoordSystem

CQvCoordSystem::~CQvCoordSystem() = default;

void CQvCoordSystem::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_transform.get();
    return;
  }
  // The static_cast relies on the class passed to the read. The current transform is replaced only
  // after the read has returned.
  auto* t = static_cast<CQvCoordTransform*>(ar.ReadFinishedObject(RUNTIME_CLASS(CQvCoordTransform)));
  m_transform = t;
}

void CQvCoordSystem::MapArrayForward(const CQvCoordArray& src, CQvCoordArray& dst) {
  // The result temporary is of dst's kind, so results for a point array are rounded after mapping,
  // not before. Each element is read before it is written at the same index, so src and dst may be
  // the same array.
  QvMapCoordArray(src, dst, [this](const CQvCoord& a, CQvCoord& b) { MapForward(a, b); });
}

void CQvCoordSystem::MapArrayInverse(const CQvCoordArray& src, CQvCoordArray& dst) {
  QvMapCoordArray(src, dst, [this](const CQvCoord& a, CQvCoord& b) { MapInverse(a, b); });
}

// Without a transform the mapping is the identity, apart from the conversion to out's own kind.
void CQvCoordSystem::MapForward(const CQvCoord& in, CQvCoord& out) {
  if (m_transform) m_transform->MapForward(in, out);
  else out = in;
}

void CQvCoordSystem::MapInverse(const CQvCoord& in, CQvCoord& out) {
  if (m_transform) m_transform->MapInverse(in, out);
  else out = in;
}

CQvCoord* CQvCoordSystem::CreateCoord() const { return new CQvCoord3D; }
CQvCoordArray* CQvCoordSystem::CreateCoordArray(uint16_t count) const {
  return new CQvCoord3DArray(count);
}

int16_t CQvCoordSystem::CreateSegment(const CQvCoord& p0, const CQvCoord& p1,
                                      CQvRef<CQvOutline>& out) {
  // The outline receives this system along with the end points.
  out = new CQvSegmentOutline(*this, p0, p1);
  return 1;
}

int16_t CQvCoordSystem::CreateRectOutline(const CQvCoord& a, const CQvCoord& b,
                                          CQvRef<CQvOutline>& out) {
  out = new CQvRectOutline(*this, a, b);
  return 1;
}

// ---------------------------------------------------------------- CQvCoordSystem2D

CQvCoordSystem2D::~CQvCoordSystem2D() {
  // Releases scale 0, then scale 1, both before the base's transform; plain member destruction
  // would take scale 1 first.
  m_scale[0] = nullptr;
  m_scale[1] = nullptr;
}

// Null removes the scale, and the axis then skips that step. An axis other than 0 or 1 gives 0 and
// changes nothing.
int16_t CQvCoordSystem2D::SetDimension(int16_t axis, CQvScalarTransform* scale) {
  if (axis != 0 && axis != 1) return 0;
  m_scale[axis] = scale;
  return 1;
}

CQvScalarTransform* CQvCoordSystem2D::GetDimension(int16_t axis) const {
  return axis == 0 || axis == 1 ? m_scale[axis].get() : nullptr;
}

int16_t CQvCoordSystem2D::SetLogAxis(int16_t axis, int16_t flag) {
  if (axis != 0 && axis != 1) return 0;
  // Any nonzero flag turns the logarithm on; the mapping tests it only for zero.
  m_log[axis] = flag;
  return 1;
}

void CQvCoordSystem2D::MapForward(const CQvCoord& in, CQvCoord& out) {
  // Works on a local copy, so in and out may be the same object. Only components 0 and 1 are used.
  CQvCoord2D t(in.Get(0), in.Get(1));
  if (m_log[0]) t.x = static_cast<float>(QvLog10Checked(t.x));
  if (m_log[1]) t.y = static_cast<float>(QvLog10Checked(t.y));
  // The scale sees the logarithm, not the raw value: on a logarithmic axis 1000 reaches it as 3. A
  // scale for such an axis must therefore be set up in powers of ten.
  if (m_scale[0]) t.x = m_scale[0]->MapForward(t.x);
  if (m_scale[1]) t.y = m_scale[1]->MapForward(t.y);
  if (m_transform) m_transform->MapForward(t, out);
  else out = t;
}

void CQvCoordSystem2D::MapInverse(const CQvCoord& in, CQvCoord& out) {
  CQvCoord2D t;
  // The transform is undone first, then the scales, then the logarithms. A 3 coming out of the
  // scale of a logarithmic axis ends as 10^3 = 1000; another order would not return the forward
  // input.
  if (m_transform) m_transform->MapInverse(in, t);
  else t = in;
  if (m_scale[0]) t.x = m_scale[0]->MapInverse(t.x);
  if (m_scale[1]) t.y = m_scale[1]->MapInverse(t.y);
  if (m_log[0]) t.x = static_cast<float>(std::pow(10.0, double{t.x}));
  if (m_log[1]) t.y = static_cast<float>(std::pow(10.0, double{t.y}));
  out = t;
}

CQvCoord* CQvCoordSystem2D::CreateCoord() const { return new CQvCoord2D; }
CQvCoordArray* CQvCoordSystem2D::CreateCoordArray(uint16_t count) const {
  return new CQvCoord2DArray(count);
}

// A mapping result written into this coordinate is rounded to whole device units by its
// assignment.
CQvCoord* CQvCoordSystem2Di::CreateCoord() const { return new CQvCoordPoint; }
CQvCoordArray* CQvCoordSystem2Di::CreateCoordArray(uint16_t count) const {
  return new CQvCoordPointArray(count);
}
