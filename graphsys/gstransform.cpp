/*
 * Moves points between coordinate systems with a pair of 4x4 matrices kept as inverses of each
 * other. Rotate, Translate and Scale each build a small transform that already holds both
 * matrices, and Compose folds it into the pair, so no matrix has to be inverted numerically.
 * MapForward and MapInverse then send a point through one matrix of the pair. The base transform
 * copies points unchanged, and its array mapping goes through the virtual single-point methods.
 */
#include "gstransform.h"

#include <cmath>
#include <cstring>

IMPLEMENT_SERIAL(CQvMatrix4D, CQvObject, 0)
IMPLEMENT_SERIAL(CQvCoordTransform, CQvObject, 0)
IMPLEMENT_SERIAL(CQvTransform3D, CQvCoordTransform, 0)

// ---------------------------------------------------------------- CQvMatrix4D

CQvMatrix4D::CQvMatrix4D(float d) {
  std::memset(m, 0, sizeof m);
  if (d != 0.0f)
    for (int i = 0; i < 4; ++i) m[i][i] = d;
}

CQvMatrix4D::CQvMatrix4D(const CQvMatrix4D& o) : CQvObject() { std::memcpy(m, o.m, sizeof m); }

void CQvMatrix4D::Serialize(CArchive& ar) {
  for (auto& row : m)
    for (float& v : row) {
      if (ar.IsStoring()) ar << v;
      else ar >> v;
    }
}

CQvMatrix4D* CQvMatrix4D::Clone() const { return new CQvMatrix4D(*this); }

void CQvMatrix4D::Assign(const CQvMatrix4D& a) {
  // memcpy must not be given overlapping memory, so assigning a matrix to itself is skipped.
  if (&a != this) std::memcpy(m, a.m, sizeof m);
}

void CQvMatrix4D::Transpose() {
  // Only pairs above the diagonal are visited; a full run of j would swap each pair twice and
  // change nothing.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) std::swap(m[i][j], m[j][i]);
}

void CQvMatrix4D::TransformVector(const float in[4], float out[4]) const {
  // 0.95 of the largest float, rounded to single precision.
  constexpr float kLimit = 3.2326822e38f;
  double v[4];
  // A NaN fails every comparison, so the test written as <= sends it to the 0 branch too.
  for (int j = 0; j < 4; ++j) v[j] = in[j] <= kLimit ? in[j] : 0.0;
  for (int i = 0; i < 4; ++i) {
    double sum = 0.0;
    for (int j = 0; j < 4; ++j) sum += static_cast<double>(m[i][j]) * v[j];
    out[i] = static_cast<float>(sum);
  }
}

void CQvMatrix4D::Multiply(const CQvMatrix4D& a) {
  // The product is collected apart from m because each row of m is needed for four results; this
  // also lets a be the matrix itself.
  float r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(m[i][k]) * a.m[k][j];
      r[i][j] = static_cast<float>(sum);
    }
  std::memcpy(m, r, sizeof m);
}

// ---------------------------------------------------------------- CQvCoordTransform


void CQvCoordTransform::MapArrayForward(const CQvCoordArray& src, CQvCoordArray& dst) {
  // The call is virtual, so a class that overrides only MapForward, as CQvTransform3D does, gets
  // the array mapping with it.
  QvMapCoordArray(src, dst, [this](const CQvCoord& a, CQvCoord& b) { MapForward(a, b); });
}

void CQvCoordTransform::MapArrayInverse(const CQvCoordArray& src, CQvCoordArray& dst) {
  QvMapCoordArray(src, dst, [this](const CQvCoord& a, CQvCoord& b) { MapInverse(a, b); });
}

void CQvCoordTransform::MapForward(const CQvCoord& in, CQvCoord& out) { out = in; }
void CQvCoordTransform::MapInverse(const CQvCoord& in, CQvCoord& out) { out = in; }

// ---------------------------------------------------------------- CQvTransform3D

CQvTransform3D::CQvTransform3D()
    : m_forward(new CQvMatrix4D(1.0f)), m_inverse(new CQvMatrix4D(1.0f)) {}

CQvTransform3D::CQvTransform3D(const CQvTransform3D& o)
    : CQvCoordTransform(o), m_forward(o.m_forward->Clone()), m_inverse(o.m_inverse->Clone()) {}

CQvTransform3D::~CQvTransform3D() {
  m_inverse = nullptr;
  m_forward = nullptr;
}

void CQvTransform3D::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_forward.get() << m_inverse.get();
    return;
  }
  // A matrix of another class (or none) is a damaged file, not a matrix.
  auto read = [&ar]() {
    auto* mx = static_cast<CQvMatrix4D*>(ar.ReadFinishedObject(RUNTIME_CLASS(CQvMatrix4D)));
    if (!mx) AfxThrowArchiveException(CArchiveException::badClass);
    return CQvRef<CQvMatrix4D>(mx);
  };
  // Both matrices are read before either member changes, so an exception from the second read
  // leaves the old pair in place. The order must match the storing branch.
  CQvRef<CQvMatrix4D> forward = read();
  CQvRef<CQvMatrix4D> inverse = read();
  m_forward = std::move(forward);
  m_inverse = std::move(inverse);
}

CQvObject* CQvTransform3D::CreateCopy() { return new CQvTransform3D(*this); }

void CQvTransform3D::Invert() { std::swap(m_forward, m_inverse); }

namespace {
// The fourth component 1 is what lets the last column add its translation. The fourth result is
// dropped without a division by it.
void MapThrough(const CQvMatrix4D& mx, const CQvCoord& in, CQvCoord& out) {
  const float v[4] = {in.Get(0), in.Get(1), in.Get(2), 1.0f};
  float r[4];
  mx.TransformVector(v, r);
  out.Set(0, r[0]);
  out.Set(1, r[1]);
  out.Set(2, r[2]);
}
}  // namespace

void CQvTransform3D::MapForward(const CQvCoord& in, CQvCoord& out) {
  MapThrough(*m_forward, in, out);
}

void CQvTransform3D::MapInverse(const CQvCoord& in, CQvCoord& out) {
  MapThrough(*m_inverse, in, out);
}

void CQvTransform3D::Rotate(int16_t axis, float angle) {
  if (axis < 0 || axis > 2) return;
  Compose(CQvRotation3D(axis, angle));
}

void CQvTransform3D::Translate(const CQvCoord& offset) {
  Compose(CQvTranslation3D(offset.Get(0), offset.Get(1), offset.Get(2)));
}

void CQvTransform3D::Scale(const CQvCoord& factors) {
  Compose(CQvScaling3D(factors.Get(0), factors.Get(1), factors.Get(2)));
}

void CQvTransform3D::Compose(const CQvTransform3D& t) {
  m_forward->Multiply(*t.m_forward);
  // The inverse of a product is the product of the inverses in reverse order. Translating by 1 and
  // then scaling by 2 maps x = 3 to 6 and on to 7; the inverse takes 7 to 6 and back to 3.
  CQvRef<CQvMatrix4D> inverse(t.m_inverse->Clone());
  inverse->Multiply(*m_inverse);
  m_inverse->Assign(*inverse);
}

// ---------------------------------------------------------------- construction classes

CQvRotation3D::CQvRotation3D(int16_t axis, float angle) {
  const double a = angle;
  const float c = static_cast<float>(std::cos(a));
  const float s = static_cast<float>(std::sin(a));
  int i, j;  // the plane the rotation turns
  switch (axis) {
    case 0: i = 1, j = 2; break;
    case 1: i = 2, j = 0; break;
    case 2: i = 0, j = 1; break;
    // The base constructor has made both matrices the identity, so an unknown axis leaves a
    // transform that changes nothing.
    default: return;
  }
  float(&f)[4][4] = m_forward->m;
  float(&b)[4][4] = m_inverse->m;
  f[i][i] = f[j][j] = b[i][i] = b[j][j] = c;
  // The inverse of a rotation is its transpose, hence the opposite signs in b. For axis 2 and a
  // quarter turn, (1, 0, 0) goes to (0, 1, 0).
  f[i][j] = -s;
  f[j][i] = s;
  b[i][j] = s;
  b[j][i] = -s;
}

CQvTranslation3D::CQvTranslation3D(float dx, float dy, float dz) {
  m_forward->m[0][3] = dx;
  m_forward->m[1][3] = dy;
  m_forward->m[2][3] = dz;
  m_inverse->m[0][3] = -dx;
  m_inverse->m[1][3] = -dy;
  m_inverse->m[2][3] = -dz;
}

CQvScaling3D::CQvScaling3D(float sx, float sy, float sz) {
  // Replacing 0 by 1 keeps the reciprocal below finite for that axis: factors 2, 0, 4 give 2, 1, 4
  // forward and 0.5, 1, 0.25 back.
  const float f[3] = {sx != 0.0f ? sx : 1.0f, sy != 0.0f ? sy : 1.0f, sz != 0.0f ? sz : 1.0f};
  for (int i = 0; i < 3; ++i) {
    m_forward->m[i][i] = f[i];
    m_inverse->m[i][i] = 1.0f / f[i];
  }
}
