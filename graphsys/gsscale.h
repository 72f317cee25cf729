// Scales map one number along an axis, forward (data value to position) and
// back; a coordinate dimension is a named axis that owns an optional scale.
// The 2D coordinate system runs each component through one of them.
#pragma once

#include <string>

#include "qvobject.h"

class CQvScalarTransform : public CQvObject {
  DECLARE_SERIAL(CQvScalarTransform)
 public:
  explicit CQvScalarTransform(std::string name = {}) : m_strName(std::move(name)) {}
  void Serialize(CArchive& ar) override;  // the name
  virtual std::string GetName() const { return m_strName; }
  virtual float MapForward(float x) const { return x; }
  virtual float MapInverse(float x) const { return x; }

 protected:
  std::string m_strName;
};

// forward x / factor (0 when the factor is 0), inverse factor * x.
class CQvLinearScale : public CQvScalarTransform {
  DECLARE_SERIAL(CQvLinearScale)
 public:
  CQvLinearScale() : m_fFactor(1.0f) {}
  CQvLinearScale(std::string name, float factor)
      : CQvScalarTransform(std::move(name)), m_fFactor(factor) {}
  void Serialize(CArchive& ar) override;  // the name, then the factor
  float MapForward(float x) const override;
  float MapInverse(float x) const override;
  float GetFactor() const { return m_fFactor; }

 private:
  float m_fFactor;
};

// forward ln x (0 for a negative x), inverse e^x.
class CQvLogScale : public CQvScalarTransform {
  DECLARE_SERIAL(CQvLogScale)
 public:
  CQvLogScale() = default;
  explicit CQvLogScale(std::string name) : CQvScalarTransform(std::move(name)) {}
  float MapForward(float x) const override;
  float MapInverse(float x) const override;
};

class CQvCoordDimension : public CQvObject {
  DECLARE_SERIAL(CQvCoordDimension)
 public:
  CQvCoordDimension() = default;
  explicit CQvCoordDimension(std::string name) : m_strName(std::move(name)) {}
  ~CQvCoordDimension() override;
  // The name, then the scale as an object reference (null allowed; another
  // class is a damaged file).
  void Serialize(CArchive& ar) override;
  std::string& GetName() { return m_strName; }
  CQvScalarTransform* GetScale() const { return m_scale.get(); }
  void SetScale(CQvScalarTransform* scale) { m_scale = scale; }
  float MapForward(float x) const { return m_scale ? m_scale->MapForward(x) : x; }
  float MapInverse(float x) const { return m_scale ? m_scale->MapInverse(x) : x; }

 private:
  std::string m_strName;
  CQvRef<CQvScalarTransform> m_scale;
};

// Logarithms whose undefined arguments (zero, negatives) go through the
// math-error reporting, as the run time's error hook would: a warning, and
// the missing value as the result.
double QvLogChecked(double x);
double QvLog10Checked(double x);
