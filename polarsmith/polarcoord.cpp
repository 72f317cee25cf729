/*
 * Converts between a polar point, a radius and an angle in radians, and flat x and y: the forward
 * way applies the system's transform last, if there is one, and the inverse way undoes it first.
 */
#include <cmath>

#include "qvgrp.h"

IMPLEMENT_SERIAL(CQvCoordSystemPolar, CQvCoordSystem, 0)

void CQvCoordSystemPolar::MapForward(const CQvCoord& in, CQvCoord& out) {
  const double r = in.Get(0), t = in.Get(1);
  const CQvCoord2D xy(static_cast<float>(r * std::cos(t)), static_cast<float>(r * std::sin(t)));
  if (m_transform) m_transform->MapForward(xy, out);
  else out = xy;
}

void CQvCoordSystemPolar::MapInverse(const CQvCoord& in, CQvCoord& out) {
  CQvCoord2D xy;
  if (m_transform) m_transform->MapInverse(in, xy);
  else xy = in;
  const double x = xy.x, y = xy.y;
  const double r = std::sqrt(x * x + y * y);
  double t = 0;
  if (r > 0) {
    // The clamp keeps a ratio rounded past 1 from giving NaN. acos covers the upper half turn, so
    // a negative y is mirrored: (0, -1) gives a quarter turn, then three quarters.
    t = std::acos(std::clamp(x / r, -1.0, 1.0));
    if (y < 0) t = 6.283185f - t;
    t = std::fmod(t + 2 * M_PI, 2 * M_PI);
  }
  out = CQvCoord2D(static_cast<float>(r), static_cast<float>(t));
}

CQvCoord* CQvCoordSystemPolar::CreateCoord() const { return new CQvCoord2D; }

CQvCoordArray* CQvCoordSystemPolar::CreateCoordArray(uint16_t count) const {
  return new CQvCoord2DArray(count);
}
