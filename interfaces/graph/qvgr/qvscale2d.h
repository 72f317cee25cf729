// Axis scales of 2D graphs: the range and step an axis shows for the data it
// carries (autoscaled to round numbers, or as the user gave them), its tick
// positions, tick label texts, and the mapping of values to page positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvgc.h"

namespace qvgr {

// A round step for about n intervals over [lo, hi]: 1, 2 or 5 times a power
// of ten. 1.0 when the interval is empty or not finite.
double NiceStep(int n, double lo, double hi);

struct AxisScale {
  double from = 0.0, to = 1.0;  // the axis runs from `from` to `to` (may be reversed)
  double step = 0.2;            // major tick distance (linear); decades per major tick (log)
  bool log = false;
  int minor = 1;                // intervals between major ticks (1 = no minor ticks)
};

// The range of the data an axis carries, and how to widen it.
struct DataExtent {
  double lo = 0.0, hi = 0.0;
  double positiveLo = 0.0;   // the smallest value above 0 (0: none), for log axes
  bool any = false;          // some finite value was seen
  bool includeZero = false;  // bars and areas stand on 0
  void Add(double v);
  void Add(const DataExtent& other);
};

// An autoscaled axis: the extent rounded out to whole steps (log axes to
// whole decades over the positive values). Without data 0 to 1 (log: 1 to
// 10); a single value gets a unit around it.
AxisScale AutoScale(const DataExtent& extent, bool log, int intervals = 5);

// A scale from given ends; step 0 or less is chosen round. A log scale needs
// positive ends (false otherwise).
bool FixedScale(double from, double to, double step, bool log, AxisScale* out);

// Major tick values from one end to the other (log: the decades, or every
// step-th decade), at most 200.
std::vector<double> MajorTicks(const AxisScale& scale);
// Minor tick values strictly between the majors (log: 2..9 times each
// decade when the decades are single).
std::vector<double> MinorTicks(const AxisScale& scale);

// The text of a tick value: the shortest of "%g"-style forms that tell the
// ticks of this scale apart (no "-0", no 1e-17 for zero).
std::string TickLabel(double value, const AxisScale& scale);

// The map of values to device units along an axis from device position p0
// (at `from`) to p1 (at `to`).
QvAxisMap AxisMapping(const AxisScale& scale, double p0, double p1);

}  // namespace qvgr
