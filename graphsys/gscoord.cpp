/*
 * Implements the small coordinate objects and the raw-element arrays built on them. Values pass
 * between kinds through the virtual Get, Set and assignment, so no kind needs to know another's
 * layout, and a component the source lacks arrives as 0. Arrays hold plain structs and meet
 * coordinate objects only in ToElement and FromElement, which convert one element at a time.
 * Whatever enters a device point through Set, assignment or an array element goes through
 * QvRoundToDevice. Each Serialize reads exactly what it stores, in the same order.
 */
#include "gscoord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

IMPLEMENT_SERIAL(CQvCoord, CQvObject, 0)
IMPLEMENT_SERIAL(CQvCoord2D, CQvCoord, 0)
IMPLEMENT_SERIAL(CQvCoord3D, CQvCoord, 0)
IMPLEMENT_SERIAL(CQvCoordPoint, CQvCoord, 0)
IMPLEMENT_SERIAL(CQvCoordND, CQvCoord, 0)
// The arrays' records name the root object as their base: their abstract
// base has no record of its own.
IMPLEMENT_SERIAL(CQvCoord2DArray, CQvObject, 0)
IMPLEMENT_SERIAL(CQvCoord3DArray, CQvObject, 0)
IMPLEMENT_SERIAL(CQvCoordPointArray, CQvObject, 0)

namespace {
// The low 16 bits of a whole number; a value with no whole number (a NaN, an
// infinity) or beyond 64 bits gives 0 rather than an undefined conversion.
int16_t Low16(double t) {
  // The limit lies just under 2^63 (about 9.223e18), so the conversion to int64_t below is defined
  // for each value that passes.
  if (!std::isfinite(t) || std::fabs(t) >= 9.2e18) return 0;
  // Going through uint16_t drops the high bits modulo 65536 before the sign is applied: 70000
  // becomes 4464, and -1 stays -1.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(t)));
}
}  // namespace

// Half up: floor(v + 0.5). Truncating v + 0.5 toward zero would move every
// negative whole number one step toward zero (-2 to -1), so a device point
// would not survive its own conversion to float and back.
int16_t QvRoundToDevice(double v) { return Low16(std::floor(v + 0.5)); }
// Differs from rounding for fractions: 2.7 gives 2 here and 3 there, -1.7 gives -1 here and -2
// there.
int16_t QvTruncToDevice(double v) { return Low16(std::trunc(v)); }

// ---------------------------------------------------------------- CQvCoord

void CQvCoord::Serialize(CArchive&) {}
// A plain coordinate has dimension 0 and no state, so its copy is null; the kinds with components
// override this.
CQvObject* CQvCoord::CreateCopy() { return nullptr; }
uint16_t CQvCoord::GetDimension() const { return 0; }
float CQvCoord::Get(unsigned) const { return 0.0f; }
void CQvCoord::Set(unsigned, float) {}

// Works for any kind through its virtual Get and Set. With dimension 0 the loop does not run and
// the object is unchanged.
CQvCoord& CQvCoord::operator=(const CQvCoord& src) {
  for (unsigned i = 0; i < GetDimension(); ++i) Set(i, src.Get(i));
  return *this;
}

// Components missing in src count as 0, so adding a 2D coordinate to a 3D one leaves z alone. In a
// point the sum is formed in float and rounded by Set: 10 plus 0.5 is 10.5, stored as 11.
CQvCoord& CQvCoord::operator+=(const CQvCoord& src) {
  for (unsigned i = 0; i < GetDimension(); ++i) Set(i, Get(i) + src.Get(i));
  return *this;
}

// Halves still round up in a point: 10 minus 2.5 is 7.5, stored as 8. Subtracting an object from
// itself works, since each component is read before it is written.
CQvCoord& CQvCoord::operator-=(const CQvCoord& src) {
  for (unsigned i = 0; i < GetDimension(); ++i) Set(i, Get(i) - src.Get(i));
  return *this;
}

// ---------------------------------------------------------------- 2D, 3D, point

CQvCoord2D& CQvCoord2D::operator=(const CQvCoord& src) {
  float nx = src.Get(0), ny = src.Get(1);
  x = nx;
  y = ny;
  return *this;
}
void CQvCoord2D::Serialize(CArchive& ar) {
  if (ar.IsStoring()) ar << x << y;
  else ar >> x >> y;
}
CQvObject* CQvCoord2D::CreateCopy() { return new CQvCoord2D(*this); }
float CQvCoord2D::Get(unsigned i) const { return i == 0 ? x : i == 1 ? y : 0.0f; }
void CQvCoord2D::Set(unsigned i, float v) {
  if (i == 0) x = v;
  else if (i == 1) y = v;
}

CQvCoord3D& CQvCoord3D::operator=(const CQvCoord& src) {
  float nx = src.Get(0), ny = src.Get(1), nz = src.Get(2);
  x = nx;
  y = ny;
  z = nz;
  return *this;
}
void CQvCoord3D::Serialize(CArchive& ar) {
  if (ar.IsStoring()) ar << x << y << z;
  else ar >> x >> y >> z;
}
CQvObject* CQvCoord3D::CreateCopy() { return new CQvCoord3D(*this); }
float CQvCoord3D::Get(unsigned i) const {
  return i == 0 ? x : i == 1 ? y : i == 2 ? z : 0.0f;
}
void CQvCoord3D::Set(unsigned i, float v) {
  if (i == 0) x = v;
  else if (i == 1) y = v;
  else if (i == 2) z = v;
}

CQvCoordPoint& CQvCoordPoint::operator=(const CQvCoord& src) {
  // Rounded once here and then stored as integers; a point source comes back unchanged, because a
  // 16-bit value is exact in a float.
  int16_t nx = QvRoundToDevice(src.Get(0)), ny = QvRoundToDevice(src.Get(1));
  x = nx;
  y = ny;
  return *this;
}
void CQvCoordPoint::Serialize(CArchive& ar) {
  if (ar.IsStoring()) ar << x << y;
  else ar >> x >> y;
}
CQvObject* CQvCoordPoint::CreateCopy() { return new CQvCoordPoint(*this); }
float CQvCoordPoint::Get(unsigned i) const {
  return i == 0 ? static_cast<float>(x) : i == 1 ? static_cast<float>(y) : 0.0f;
}
void CQvCoordPoint::Set(unsigned i, float v) {
  if (i == 0) x = QvRoundToDevice(v);
  else if (i == 1) y = QvRoundToDevice(v);
}

// ---------------------------------------------------------------- CQvCoordND

CQvCoordND::CQvCoordND(uint16_t count) { Resize(count); }

// The members' initializers have already set a null pointer and count 0, so the assignment can
// delete the old storage without a special case.
CQvCoordND::CQvCoordND(const CQvCoord& c) : CQvCoord() { *this = c; }

CQvCoordND::CQvCoordND(const CQvCoordND& o) : CQvCoord() { *this = static_cast<const CQvCoord&>(o); }

CQvCoordND::~CQvCoordND() { delete[] m_pValues; }

// The new block is allocated, zero-filled, before the old one is deleted, so a failed allocation
// leaves the object as it was. Old components are not carried over.
void CQvCoordND::Resize(uint16_t count) {
  float* values = count ? new float[count]() : nullptr;
  delete[] m_pValues;
  m_pValues = values;
  m_nCount = count;
}

CQvCoordND& CQvCoordND::operator=(const CQvCoord& src) {
  if (&src == this) return *this;
  const uint16_t n = src.GetDimension();
  // The source is read completely before the old values go. If the allocation throws, pointer and
  // count still match each other.
  float* values = n ? new float[n] : nullptr;
  for (uint16_t i = 0; i < n; ++i) values[i] = src.Get(i);
  delete[] m_pValues;
  m_pValues = values;
  m_nCount = n;
  return *this;
}

float CQvCoordND::Get(unsigned i) const {
  return m_pValues && i < m_nCount ? m_pValues[i] : 0.0f;
}

void CQvCoordND::Set(unsigned i, float v) {
  if (m_pValues && i < m_nCount) m_pValues[i] = v;
}

// The record is the 16-bit count followed by the floats as one raw block; an empty coordinate
// writes the count alone.
void CQvCoordND::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_nCount;
    if (m_nCount) ar.Write(m_pValues, sizeof(float) * m_nCount);
    return;
  }
  uint16_t n;
  ar >> n;
  // The size the count calls for is put to the archive before any memory is allocated for it. The
  // product is formed in 64 bits.
  ar.RequireBytes(sizeof(float) * static_cast<uint64_t>(n));
  float* values = n ? new float[n] : nullptr;
  if (n) ar.Read(values, sizeof(float) * n);
  delete[] m_pValues;
  m_pValues = values;
  m_nCount = n;
}

CQvObject* CQvCoordND::CreateCopy() { return new CQvCoordND(*this); }

// ---------------------------------------------------------------- arrays

namespace {
// The overload is picked by the element struct. Components the coordinate lacks come from Get as
// 0, and extra ones are dropped.
void ToElement(const CQvCoord& c, QvFloat2& e) { e = {c.Get(0), c.Get(1)}; }
void ToElement(const CQvCoord& c, QvFloat3& e) { e = {c.Get(0), c.Get(1), c.Get(2)}; }
void ToElement(const CQvCoord& c, QvPoint16& e) {
  e = {QvRoundToDevice(c.Get(0)), QvRoundToDevice(c.Get(1))};
}
CQvCoord2D FromElement(const QvFloat2& e) { return CQvCoord2D(e.x, e.y); }
CQvCoord3D FromElement(const QvFloat3& e) { return CQvCoord3D(e.x, e.y, e.z); }
CQvCoordPoint FromElement(const QvPoint16& e) { return CQvCoordPoint(e.x, e.y); }
}  // namespace

template <class E, class C>
CQvCoordArrayOf<E, C>::CQvCoordArrayOf(uint16_t count)
    : m_pElements(count ? new E[count]() : nullptr), m_nCount(count) {}

// Makes an array of one element, converted to the element kind.
template <class E, class C>
CQvCoordArrayOf<E, C>::CQvCoordArrayOf(const CQvCoord& c) : CQvCoordArrayOf(1) {
  ToElement(c, m_pElements[0]);
}

template <class E, class C>
CQvCoordArrayOf<E, C>::CQvCoordArrayOf(const CQvCoordArrayOf& o) : CQvCoordArrayOf(o.m_nCount) {
  if (m_nCount) std::memcpy(m_pElements, o.m_pElements, sizeof(E) * m_nCount);
}

// Takes the length of src first, so CopyFrom fills each element and none is left over to be
// zeroed.
template <class E, class C>
CQvCoordArrayOf<E, C>::CQvCoordArrayOf(const CQvCoordArray& src)
    : CQvCoordArrayOf(src.GetCount()) {
  CopyFrom(src);
}

template <class E, class C>
CQvCoordArrayOf<E, C>::~CQvCoordArrayOf() {
  delete[] m_pElements;
}

// The assignment is virtual on out, so out keeps its own kind: a point rounds, while a CQvCoordND
// takes on the element's dimension.
template <class E, class C>
void CQvCoordArrayOf<E, C>::GetAt(unsigned i, CQvCoord& out) const {
  if (i < m_nCount) out = FromElement(m_pElements[i]);
  else out = C();
}

template <class E, class C>
void CQvCoordArrayOf<E, C>::SetAt(unsigned i, const CQvCoord& c) {
  if (i < m_nCount) ToElement(c, m_pElements[i]);
}

template <class E, class C>
void CQvCoordArrayOf<E, C>::CopyFrom(const CQvCoordArray& src) {
  // Arrays of the same element kind are copied as raw memory, without conversion. The rest of a
  // longer destination is cleared: copying 3 elements into 5 sets elements 3 and 4 to zero.
  if (auto* same = dynamic_cast<const CQvCoordArrayOf*>(&src)) {
    const uint16_t n = std::min(m_nCount, same->m_nCount);
    if (n && same != this) std::memcpy(m_pElements, same->m_pElements, sizeof(E) * n);
    for (unsigned i = n; i < m_nCount; ++i) m_pElements[i] = E{};
    return;
  }
  // Different kinds go through a coordinate of this array's kind. GetAt gives zeros past the end
  // of src, so a shorter source needs no separate step.
  C temp;
  for (unsigned i = 0; i < m_nCount; ++i) {
    src.GetAt(i, temp);
    ToElement(temp, m_pElements[i]);
  }
}

template <class E, class C>
void CQvCoordArrayOf<E, C>::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_nCount;
    // Field by field, so the bytes are the archive's little-endian form.
    for (unsigned i = 0; i < m_nCount; ++i) {
      ar << m_pElements[i].x << m_pElements[i].y;
      // Only QvFloat3 is 12 bytes (the others are 8 and 4). The test must be if constexpr, because
      // the other structs have no z and the line would not compile for them.
      if constexpr (sizeof(E) == 12) ar << m_pElements[i].z;
    }
    return;
  }
  uint16_t n;
  ar >> n;
  ar.RequireBytes(sizeof(E) * static_cast<uint64_t>(n));
  // Elements are read into a separate owned block. If reading throws, that block is freed and the
  // array keeps its old elements and count.
  std::unique_ptr<E[]> elements(n ? new E[n] : nullptr);
  for (unsigned i = 0; i < n; ++i) {
    ar >> elements[i].x >> elements[i].y;
    if constexpr (sizeof(E) == 12) ar >> elements[i].z;
  }
  delete[] m_pElements;
  m_pElements = elements.release();
  m_nCount = n;
}

// The member bodies are visible only in this source file, so a further element kind needs its own
// instantiation line here.
template class CQvCoordArrayOf<QvFloat2, CQvCoord2D>;
template class CQvCoordArrayOf<QvFloat3, CQvCoord3D>;
template class CQvCoordArrayOf<QvPoint16, CQvCoordPoint>;
