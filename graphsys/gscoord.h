// Coordinates and coordinate arrays: the small position objects every graph
// module passes around. Float coordinates in two and three dimensions (data
// or page units), 16-bit device points, float coordinates of any dimension,
// and arrays that keep their elements as raw contiguous values.
//
// Assignment between kinds runs over the destination's dimension and reads
// the source through Get, so a 3D source gives a 2D destination its x and y,
// a 2D source gives a 3D destination z = 0, and a point rounds.
#pragma once

#include <cstdint>

#include "qvobject.h"

// Device rounding: half up (2.5 gives 3, -2.5 gives -2, -1.7 gives -2),
// keeping the low 16 bits of the whole number (40000 becomes -25536).
int16_t QvRoundToDevice(double v);
// Truncation toward zero without the half, low 16 bits kept.
int16_t QvTruncToDevice(double v);

class CQvCoord : public CQvObject {
  DECLARE_SERIAL(CQvCoord)
 public:
  CQvCoord() = default;
  CQvCoord(const CQvCoord&) = default;
  void Serialize(CArchive& ar) override;
  CQvObject* CreateCopy() override;

  virtual uint16_t GetDimension() const;
  // Component i; 0.0 for an index the coordinate does not have.
  virtual float Get(unsigned i) const;
  // Sets component i; an index the coordinate does not have changes nothing.
  virtual void Set(unsigned i, float v);
  // Component by component over this object's own dimension.
  virtual CQvCoord& operator=(const CQvCoord& src);
  virtual CQvCoord& operator+=(const CQvCoord& src);
  virtual CQvCoord& operator-=(const CQvCoord& src);
};

class CQvCoord2D : public CQvCoord {
  DECLARE_SERIAL(CQvCoord2D)
 public:
  CQvCoord2D() = default;
  explicit CQvCoord2D(const float* xy) : x(xy[0]), y(xy[1]) {}
  CQvCoord2D(float x_, float y_) : x(x_), y(y_) {}
  explicit CQvCoord2D(const CQvCoord& c) : x(c.Get(0)), y(c.Get(1)) {}
  CQvCoord2D(const CQvCoord2D& o) : CQvCoord(), x(o.x), y(o.y) {}
  CQvCoord2D& operator=(const CQvCoord2D& o) { x = o.x, y = o.y; return *this; }
  CQvCoord2D& operator=(const CQvCoord& src) override;
  using CQvCoord::operator+=;
  using CQvCoord::operator-=;

  void Serialize(CArchive& ar) override;
  CQvObject* CreateCopy() override;
  uint16_t GetDimension() const override { return 2; }
  float Get(unsigned i) const override;
  void Set(unsigned i, float v) override;

  float x = 0.0f;
  float y = 0.0f;
};

class CQvCoord3D : public CQvCoord {
  DECLARE_SERIAL(CQvCoord3D)
 public:
  CQvCoord3D() = default;
  explicit CQvCoord3D(const float* xyz) : x(xyz[0]), y(xyz[1]), z(xyz[2]) {}
  CQvCoord3D(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  explicit CQvCoord3D(const CQvCoord& c) : x(c.Get(0)), y(c.Get(1)), z(c.Get(2)) {}
  CQvCoord3D(const CQvCoord3D& o) : CQvCoord(), x(o.x), y(o.y), z(o.z) {}
  CQvCoord3D& operator=(const CQvCoord3D& o) { x = o.x, y = o.y, z = o.z; return *this; }
  CQvCoord3D& operator=(const CQvCoord& src) override;
  using CQvCoord::operator+=;
  using CQvCoord::operator-=;

  void Serialize(CArchive& ar) override;
  CQvObject* CreateCopy() override;
  uint16_t GetDimension() const override { return 3; }
  float Get(unsigned i) const override;
  void Set(unsigned i, float v) override;

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// A device point. Set, assignment and the construction from any coordinate
// round (QvRoundToDevice); the construction from two floats truncates.
class CQvCoordPoint : public CQvCoord {
  DECLARE_SERIAL(CQvCoordPoint)
 public:
  CQvCoordPoint() = default;
  CQvCoordPoint(int16_t x_, int16_t y_) : x(x_), y(y_) {}
  CQvCoordPoint(float fx, float fy) : x(QvTruncToDevice(fx)), y(QvTruncToDevice(fy)) {}
  explicit CQvCoordPoint(const CQvCoord& c)
      : x(QvRoundToDevice(c.Get(0))), y(QvRoundToDevice(c.Get(1))) {}
  CQvCoordPoint(const CQvCoordPoint& o) : CQvCoord(), x(o.x), y(o.y) {}
  CQvCoordPoint& operator=(const CQvCoordPoint& o) { x = o.x, y = o.y; return *this; }
  CQvCoordPoint& operator=(const CQvCoord& src) override;
  using CQvCoord::operator+=;
  using CQvCoord::operator-=;

  void Serialize(CArchive& ar) override;
  CQvObject* CreateCopy() override;
  uint16_t GetDimension() const override { return 2; }
  float Get(unsigned i) const override;
  void Set(unsigned i, float v) override;

  int16_t x = 0;
  int16_t y = 0;
};

// A float coordinate of any number of components; no storage when empty.
class CQvCoordND : public CQvCoord {
  DECLARE_SERIAL(CQvCoordND)
 public:
  explicit CQvCoordND(uint16_t count = 0);
  explicit CQvCoordND(const CQvCoord& c);
  CQvCoordND(const CQvCoordND& o);
  ~CQvCoordND() override;
  CQvCoordND& operator=(const CQvCoordND& o) { return *this = static_cast<const CQvCoord&>(o); }
  // Takes the source's dimension and components; assigning a coordinate to
  // itself keeps it as it is.
  CQvCoordND& operator=(const CQvCoord& src) override;
  using CQvCoord::operator+=;
  using CQvCoord::operator-=;

  void Serialize(CArchive& ar) override;
  CQvObject* CreateCopy() override;
  uint16_t GetDimension() const override { return m_nCount; }
  float Get(unsigned i) const override;
  void Set(unsigned i, float v) override;

 private:
  void Resize(uint16_t count);
  uint16_t m_nCount = 0;
  float* m_pValues = nullptr;
};

// ---------------------------------------------------------------- arrays

// Element storage and count; the element kind is the derived class's.
class CQvCoordArray : public CQvObject {
 public:
  virtual uint16_t GetCount() const = 0;
  // Element i into out through out's assignment. An index at or past the
  // count gives the element kind's zero coordinate, so a shorter source
  // reads as zeros instead of past its storage.
  virtual void GetAt(unsigned i, CQvCoord& out) const = 0;
  // Element i from c, converted to the element kind; past the count nothing.
  virtual void SetAt(unsigned i, const CQvCoord& c) = 0;
  // A new zero coordinate of the element kind, count 0.
  virtual CQvCoord* CreateCoord() const = 0;
  // Each element of this array's own count from the same index of src.
  virtual void CopyFrom(const CQvCoordArray& src) = 0;
};

// Raw elements of type E (two or three floats, two 16-bit integers) and
// their coordinate class C.
template <class E, class C>
class CQvCoordArrayOf : public CQvCoordArray {
 public:
  explicit CQvCoordArrayOf(uint16_t count = 0);
  explicit CQvCoordArrayOf(const CQvCoord& c);
  CQvCoordArrayOf(const CQvCoordArrayOf& o);
  explicit CQvCoordArrayOf(const CQvCoordArray& src);
  ~CQvCoordArrayOf() override;
  CQvCoordArrayOf& operator=(const CQvCoordArrayOf&) = delete;

  void Serialize(CArchive& ar) override;

  uint16_t GetCount() const override { return m_nCount; }
  void GetAt(unsigned i, CQvCoord& out) const override;
  void SetAt(unsigned i, const CQvCoord& c) override;
  CQvCoord* CreateCoord() const override { return new C; }
  void CopyFrom(const CQvCoordArray& src) override;

  const E* GetData() const { return m_pElements; }
  E* GetData() { return m_pElements; }

 protected:
  E* m_pElements = nullptr;
  uint16_t m_nCount = 0;
};

struct QvFloat2 {
  float x, y;
};
struct QvFloat3 {
  float x, y, z;
};
struct QvPoint16 {
  int16_t x, y;
};

#define QV_DECLARE_COORD_ARRAY(cls, elem, coord)                                   \
  class cls : public CQvCoordArrayOf<elem, coord> {                                \
    DECLARE_SERIAL(cls)                                                            \
   public:                                                                         \
    using CQvCoordArrayOf::CQvCoordArrayOf;                                        \
    cls() : CQvCoordArrayOf(static_cast<uint16_t>(0)) {}                           \
    cls(const cls& o) : CQvCoordArrayOf(o) {}                                      \
    CQvObject* CreateCopy() override { return new cls(*this); }                    \
  };

QV_DECLARE_COORD_ARRAY(CQvCoord2DArray, QvFloat2, CQvCoord2D)
QV_DECLARE_COORD_ARRAY(CQvCoord3DArray, QvFloat3, CQvCoord3D)
QV_DECLARE_COORD_ARRAY(CQvCoordPointArray, QvPoint16, CQvCoordPoint)
#undef QV_DECLARE_COORD_ARRAY

// Maps src into dst element by element through temporaries of each array's
// kind, over the destination's count (a shorter source reads as zeros).
template <class Map>
void QvMapCoordArray(const CQvCoordArray& src, CQvCoordArray& dst, Map map) {
  CQvRef<CQvCoord> a(src.CreateCoord());
  CQvRef<CQvCoord> b(dst.CreateCoord());
  const unsigned n = dst.GetCount();
  for (unsigned i = 0; i < n; ++i) {
    src.GetAt(i, *a);
    map(*a, *b);
    dst.SetAt(i, *b);
  }
}
