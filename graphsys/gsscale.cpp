/*
 * Runs numbers through linear and logarithmic scales, reports undefined logarithms, and stores the
 * scales and the dimensions that refer to them. A dimension hands a value to its scale, and the
 * log scale hands it on to QvLogChecked. Each Serialize both writes and reads, so its two branches
 * must keep one field order.
 */
#include "gsscale.h"

#include <cmath>

#include "qvexcept.h"

IMPLEMENT_SERIAL(CQvScalarTransform, CQvObject, 0)
IMPLEMENT_SERIAL(CQvLinearScale, CQvScalarTransform, 0)
IMPLEMENT_SERIAL(CQvLogScale, CQvScalarTransform, 0)
IMPLEMENT_SERIAL(CQvCoordDimension, CQvObject, 0)

namespace {
// Zero presets -HUGE_VAL and a negative presets NaN; the reporter gets the record by pointer, so
// it can replace retval. NaN input goes straight to fn.
double CheckedLog(double x, const char* name, double (*fn)(double)) {
  if (x > 0.0 || std::isnan(x)) return fn(x);
  QV_EXCEPTION_RECORD record{x < 0.0 ? QV_MATH_DOMAIN : QV_MATH_SING, name, x, 0.0,
                             x < 0.0 ? std::nan("") : -HUGE_VAL};
  QvReportMathError(&record);
  return record.retval;
}
}  // namespace

double QvLogChecked(double x) { return CheckedLog(x, "log", [](double v) { return std::log(v); }); }
double QvLog10Checked(double x) {
  return CheckedLog(x, "log10", [](double v) { return std::log10(v); });
}

void CQvScalarTransform::Serialize(CArchive& ar) {
  if (ar.IsStoring()) ar << m_strName;
  else ar >> m_strName;
}

void CQvLinearScale::Serialize(CArchive& ar) {
  CQvScalarTransform::Serialize(ar);
  if (ar.IsStoring()) ar << m_fFactor;
  else ar >> m_fFactor;
}

float CQvLinearScale::MapForward(float x) const {
  return m_fFactor != 0.0f ? x / m_fFactor : 0.0f;
}

float CQvLinearScale::MapInverse(float x) const { return m_fFactor * x; }

float CQvLogScale::MapForward(float x) const {
  // Zero passes this test and is reported by QvLogChecked.
  if (x < 0.0f) return 0.0f;
  return static_cast<float>(QvLogChecked(x));
}

float CQvLogScale::MapInverse(float x) const { return static_cast<float>(std::exp(double{x})); }

CQvCoordDimension::~CQvCoordDimension() { m_scale = nullptr; }

void CQvCoordDimension::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strName << m_scale.get();
    return;
  }
  // Both parts are read before either member changes, so a throw leaves the dimension as it was.
  std::string name;
  ar >> name;
  auto* scale = static_cast<CQvScalarTransform*>(ar.ReadFinishedObject(RUNTIME_CLASS(CQvScalarTransform)));
  m_strName = std::move(name);
  m_scale = scale;
}
