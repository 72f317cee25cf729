/*
 * Turns the extent of plotted data into an axis range with round numbers, then into tick
 * positions, tick labels and a linear mapping to device positions. An extent gathers values first;
 * the scale is then either derived from it or built from fixed ends, and ticks, labels and mapping
 * read only that scale. On a log scale the ends stay plain values while the step counts decades.
 * Small tolerances such as 1e-9 keep rounding error from adding or losing a tick at an exact
 * multiple.
 */
#include "qvscale2d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qvgr {

// Rounds the raw interval to 1, 2, 5 or 10 times a power of ten, so n is only a target: 0 to 23 in
// 5 gives 4.6, which becomes 5. An empty or non-finite span yields 1, keeping the result positive
// for callers that divide by it.
double NiceStep(int n, double lo, double hi) {
  if (n < 1) n = 1;
  const double span = std::fabs(hi - lo);
  if (!std::isfinite(span) || span <= 0) return 1.0;
  const double raw = span / n;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / power;
  double nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
  return nice * power;
}

void DataExtent::Add(double v) {
  if (!std::isfinite(v)) return;
  // Zero in positiveLo means no positive value yet; log scales start from it, since lo may be zero
  // or negative.
  if (v > 0 && (positiveLo == 0 || v < positiveLo)) positiveLo = v;
  if (!any) {
    lo = hi = v;
    any = true;
  } else {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

void DataExtent::Add(const DataExtent& other) {
  if (other.any) {
    Add(other.lo);
    Add(other.hi);
    // Needed when lo is negative: merging -5, 0.1 and 100 by its ends alone would leave 100 as the
    // smallest positive value.
    if (other.positiveLo > 0) Add(other.positiveLo);
  }
  includeZero = includeZero || other.includeZero;
}

namespace {

int MinorFor(double step) {
  // 1, 2 and 5 times a power of ten split into 5, 4 and 5 minor intervals.
  const double f = step / std::pow(10.0, std::floor(std::log10(step)));
  return std::fabs(f - 2) < 1e-9 ? 4 : 5;
}

}  // namespace

AxisScale AutoScale(const DataExtent& extent, bool log, int intervals) {
  AxisScale s;
  s.log = log;
  if (log) {
    double lo = extent.positiveLo > 0 ? extent.positiveLo : 1, hi = extent.any ? extent.hi : 10;
    if (!(hi > 0)) hi = 10;
    double d0 = std::floor(std::log10(lo) + 1e-9), d1 = std::ceil(std::log10(hi) - 1e-9);
    if (d1 <= d0) d1 = d0 + 1;
    s.from = std::pow(10.0, d0);
    s.to = std::pow(10.0, d1);
    const double decades = d1 - d0;
    // Beyond 8 decades the labels are thinned: 20 decades give a step of 3, and minor ticks are
    // turned off.
    s.step = decades > 8 ? std::ceil(decades / 8) : 1;
    s.minor = s.step == 1 ? 9 : 1;
    return s;
  }
  double lo = extent.any ? extent.lo : 0, hi = extent.any ? extent.hi : 1;
  if (extent.includeZero) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  }
  // A single distinct value would give a zero span, so it is widened by its own power of ten: 250
  // becomes 150 to 350.
  if (hi == lo) {
    const double unit = lo == 0 ? 1 : std::pow(10.0, std::floor(std::log10(std::fabs(lo))));
    lo -= unit;
    hi += unit;
  }
  const double step = NiceStep(intervals, lo, hi);
  s.from = std::floor(lo / step + 1e-9) * step;
  s.to = std::ceil(hi / step - 1e-9) * step;
  if (s.to <= s.from) s.to = s.from + step;
  s.step = step;
  s.minor = MinorFor(step);
  return s;
}

// On false, out is left untouched. from may be greater than to, which gives a reversed axis.
bool FixedScale(double from, double to, double step, bool log, AxisScale* out) {
  if (!out || !std::isfinite(from) || !std::isfinite(to) || from == to) return false;
  if (log && (from <= 0 || to <= 0)) return false;
  AxisScale s;
  s.from = from;
  s.to = to;
  s.log = log;
  if (log) {
    s.step = step >= 1 ? std::floor(step) : 1;
    s.minor = s.step == 1 ? 9 : 1;
  } else {
    // A step that is not positive, or that cuts the range into more than 200 intervals, is
    // replaced by a computed one.
    s.step = step > 0 && std::fabs(to - from) / step <= 200 ? step : NiceStep(5, from, to);
    s.minor = MinorFor(s.step);
  }
  *out = s;
  return true;
}

std::vector<double> MajorTicks(const AxisScale& s) {
  std::vector<double> ticks;
  const double lo = std::min(s.from, s.to), hi = std::max(s.from, s.to);
  if (s.log) {
    if (!(lo > 0)) return ticks;
    const double d0 = std::ceil(std::log10(lo) - 1e-9), d1 = std::floor(std::log10(hi) + 1e-9);
    for (double d = d0; d <= d1 + 1e-9 && ticks.size() < 200; d += s.step)
      ticks.push_back(std::pow(10.0, d));
    return ticks;
  }
  if (!(s.step > 0)) return ticks;
  const double first = std::ceil(lo / s.step - 1e-9) * s.step;
  for (int k = 0; ticks.size() < 200; ++k) {
    // Multiplying from the first tick avoids the error that repeated adding would build up.
    double v = first + k * s.step;
    if (v > hi + s.step * 1e-9) break;
    if (std::fabs(v) < s.step * 1e-9) v = 0;  // no 1e-17 for zero
    ticks.push_back(v);
  }
  return ticks;
}

std::vector<double> MinorTicks(const AxisScale& s) {
  std::vector<double> ticks;
  if (s.minor <= 1) return ticks;
  const double lo = std::min(s.from, s.to), hi = std::max(s.from, s.to);
  if (s.log) {
    if (!(lo > 0) || s.step != 1) return ticks;
    for (double d = std::floor(std::log10(lo)); d <= std::ceil(std::log10(hi)); ++d)
      for (int m = 2; m <= 9; ++m) {
        const double v = m * std::pow(10.0, d);
        if (v > lo && v < hi) ticks.push_back(v);
      }
    return ticks;
  }
  const double minor = s.step / s.minor;
  const double first = std::ceil(lo / minor - 1e-9) * minor;
  for (int k = 0; ticks.size() < 2000; ++k) {
    const double v = first + k * minor;
    if (v > hi + minor * 1e-9) break;
    const double inMajor = v / s.step;
    // Skips positions that coincide with a major tick, which lie on whole multiples of the step.
    if (std::fabs(inMajor - std::round(inMajor)) < 1e-6) continue;
    ticks.push_back(v);
  }
  return ticks;
}

std::string TickLabel(double value, const AxisScale& scale) {
  if (value == 0) return "0";
  char buffer[64];
  if (scale.log) {
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
  }
  // Enough digits to tell two neighbouring ticks apart, and no more.
  const double step = std::fabs(scale.step) > 0 ? std::fabs(scale.step) : 1;
  const double magnitude = std::max(std::fabs(scale.from), std::fabs(scale.to));
  int digits = static_cast<int>(std::ceil(std::log10(magnitude / step) + 1e-9)) + 1;
  // Never fewer than the whole part has, so that 100 is not 1e+02.
  if (magnitude >= 1) digits = std::max(digits, static_cast<int>(std::floor(std::log10(magnitude))) + 1);
  digits = std::clamp(digits, 1, 15);
  // Adds digits until the text reads back within a millionth of a step: with step 0.25 up to 2,
  // two digits miss 1.25 by 0.05, so three are used.
  for (int p = digits; p <= 15; ++p) {
    std::snprintf(buffer, sizeof buffer, "%.*g", p, value);
    if (std::fabs(std::strtod(buffer, nullptr) - value) <= step * 1e-6) break;
  }
  return buffer;
}

QvAxisMap AxisMapping(const AxisScale& s, double p0, double p1) {
  QvAxisMap m;
  m.log = s.log;
  const double a = s.log ? std::log10(s.from) : s.from, b = s.log ? std::log10(s.to) : s.to;
  // Solves position = a + b * value, on log10 of the value for log scales: 0 to 10 over 300 to 100
  // gives b = -20, a = 300. Equal ends give slope 0, placing everything at p0.
  m.b = b != a ? (p1 - p0) / (b - a) : 0;
  m.a = p0 - m.b * a;
  return m;
}

}  // namespace qvgr
