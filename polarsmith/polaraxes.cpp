// The polar axes: their settings, the radial and angular ranges worked out
// from the settings and the plots' data, and the labels of the rings.
#include <cmath>
#include <cstdio>
#include <limits>

#include "qvexcept.h"
#include "qvint_sheet.h"
#include "qvgraxis.h"
#include "qvgrpimpl.h"
#include "qvtask.h"

using PolarSettings = CQvGcAxesPolar::Settings;
// Each row ties an attribute id to the Settings member that holds it and to the kind of value
// stored there. The kind must match the member's type: radialMin and radialMax are Coord because
// they hold a value and a mode side by side.
const QvGcField CQvGcAxesPolar::kFields[] = {
    QVGRP_FIELD(PolarSettings, ATTR_HIDDEN, Short, hidden),
    QVGRP_FIELD(PolarSettings, ATTR_RADIAL_TICKS, Short, radialTicks),
    QVGRP_FIELD(PolarSettings, ATTR_RADIAL_AXIS, Short, radialAxis),
    QVGRP_FIELD(PolarSettings, ATTR_RADIAL_GRID, Short, radialGrid),
    QVGRP_FIELD(PolarSettings, ATTR_ANGULAR_TICKS, Short, angularTicks),
    QVGRP_FIELD(PolarSettings, ATTR_ANGULAR_AXIS, Short, angularAxis),
    QVGRP_FIELD(PolarSettings, ATTR_ANGULAR_GRID, Short, angularGrid),
    QVGRP_FIELD(PolarSettings, ATTR_RADIAL_TICK_VALUE, Float, radialTickValue),
    QVGRP_FIELD(PolarSettings, ATTR_RADIAL_TICK_MODE, Short, radialTickMode),
    QVGRP_FIELD(PolarSettings, ATTR_ANGULAR_TICK_VALUE, Float, angularTickValue),
    QVGRP_FIELD(PolarSettings, ATTR_ANGULAR_TICK_MODE, Short, angularTickMode),
    QVGRP_FIELD(PolarSettings, ATTR_RADIAL_MIN, Coord, radialMin),
    QVGRP_FIELD(PolarSettings, ATTR_RADIAL_MAX, Coord, radialMax),
    QVGRP_FIELD(PolarSettings, ATTR_RADIAL_ORIGIN, Short, radialOrigin),
    QVGRP_FIELD(PolarSettings, ATTR_LABEL_FORMAT, Short, labelFormat),
    QVGRP_FIELD(PolarSettings, ATTR_LABEL_DECIMALS, Short, labelDecimals),
    QVGRP_FIELD(PolarSettings, ATTR_LABEL_SOURCE_2, Text, labelSource2),
    QVGRP_FIELD(PolarSettings, ATTR_LABEL_SOURCE_1, Text, labelSource1),
    QVGRP_FIELD(PolarSettings, ATTR_FONT_NAME, Text, fontName),
    QVGRP_FIELD(PolarSettings, ATTR_FONT_SIZE, Short, fontSize),
    QVGRP_FIELD(PolarSettings, ATTR_TEXT_COLOR, Short, textColor),
    QVGRP_FIELD(PolarSettings, ATTR_FONT_BOLD, Short, bold),
    QVGRP_FIELD(PolarSettings, ATTR_FONT_ITALIC, Short, italic),
    QVGRP_FIELD(PolarSettings, ATTR_FONT_UNDERLINE, Short, underline),
};
// Counted from the table itself, so a new row needs no second edit here.
const size_t CQvGcAxesPolar::kFieldCount = std::size(CQvGcAxesPolar::kFields);

QVGRP_CLASS(CQvGcAxesPolar, CQvGcAxes, m_p)

CQvGcAxesPolar::CQvGcAxesPolar(const CQvGcAxesPolar& other)
    : CQvGcAxes(other), m_p(other.m_p) {
  // The numbers of both ranges are copied, but the label texts are dropped. They were read from
  // the plots of the other object's graph, and the copy may end up under a different parent. With
  // hasTexts false, GetLabelText1 and GetLabelText2 fail until ComputeRange finds texts again.
  for (int d = 0; d < 2; ++d) {
    m_range[d] = other.m_range[d];
    m_range[d].text1.clear();
    m_range[d].text2.clear();
    m_range[d].hasTexts = false;
  }
}

int16_t CQvGcAxesPolar::ScaleBy(double factor, int16_t direction) {
  // The font follows the height factor alone, and only while the text scaling option is on. Adding
  // 0.5 before the cut rounds to the nearest size: 10 scaled by 1.25 is 12.5, which becomes 13.
  if (direction == 2 && QvGetScaleTextOption())
    m_p.fontSize = static_cast<int16_t>(std::trunc(m_p.fontSize * factor + 0.5));
  return 1;
}

// These getters return what the last ComputeRange stored and compute nothing themselves. Index 0
// is the radial range, 1 the angular one; another index gives 0 rather than reading past m_range.
float CQvGcAxesPolar::GetRangeFirst(int16_t d) const { return d == 0 || d == 1 ? m_range[d].first : 0.0f; }
float CQvGcAxesPolar::GetRangeLast(int16_t d) const { return d == 0 || d == 1 ? m_range[d].last : 0.0f; }
float CQvGcAxesPolar::GetRangeStep(int16_t d) const { return d == 0 || d == 1 ? m_range[d].step : 0.0f; }
int16_t CQvGcAxesPolar::GetTickCount(int16_t d) const { return d == 0 || d == 1 ? m_range[d].count : 0; }

// On failure out is left as it was, so a caller must look at the result before using it.
bool CQvGcAxesPolar::GetLabelText1(int16_t d, std::string& out) const {
  if ((d != 0 && d != 1) || !m_range[d].hasTexts) return false;
  out = m_range[d].text1;
  return true;
}
bool CQvGcAxesPolar::GetLabelText2(int16_t d, std::string& out) const {
  if ((d != 0 && d != 1) || !m_range[d].hasTexts) return false;
  out = m_range[d].text2;
  return true;
}

// Moves value to the next tick above it and tells whether that tick is still within the range.
// With first 0 and step 2, a value of 3 gives k = 1 and becomes 4. A value below first counts as
// first, so the answer is then first + step. The value is changed even when the result is false.
bool CQvGcAxesPolar::NextTick(int16_t d, float& value) const {
  if (d != 0 && d != 1) return false;
  const Range& r = m_range[d];
  // A step of 0, as in a range not yet computed, would divide by zero below.
  if (r.step == 0) return false;
  double k = std::floor((double{value} - r.first) / r.step);
  if (k < 0) k = 0;
  value = static_cast<float>(r.first + r.step * (k + 1));
  return value <= r.last;
}

// In mode 1 value is the spacing of the rings, otherwise it is their count. For a range of 0 to
// 10, a spacing of 3 gives ceil(3.33) = 4, so count is 5, or 4 when origin is 2. A count of 5
// gives a step of 10 / 4 = 2.5, or 10 / 5 = 2 when origin is 2, since the centre then takes no
// tick of its own.
void CQvGcAxesPolar::ComputeRadialTicks(int16_t mode, float value, int16_t origin, float last,
                                        float first, int16_t& count, float& step) {
  const double r = double{last} - first;
  if (mode == 1) {
    // An interval is a spacing: its sign says nothing (a negative one once
    // gave a negative count and no rings).
    const double interval = value == 0 || !std::isfinite(value) ? 1.0 : std::fabs(double{value});
    const double n = std::max(0.0, std::ceil(std::fabs(r) / interval));
    // Clamped while still a double: a tiny spacing over a wide range would not fit in 16 bits.
    count = static_cast<int16_t>(std::clamp(origin == 2 ? n : n + 1, -32768.0, 32767.0));
    step = static_cast<float>(interval);
    return;
  }
  const int n = static_cast<int>(std::trunc(value));
  double s = r;
  if (origin == 2 && n > 0) s = r / n;
  else if (origin != 2 && n > 1) s = r / (n - 1);
  // An empty range (last equal to first) would leave a step of 0, which NextTick refuses. With too
  // few ticks to divide by, s is still the whole range.
  if (s == 0) s = 1;
  step = static_cast<float>(s);
  count = static_cast<int16_t>(std::max(n, 0));
}

void CQvGcAxesPolar::ComputeAngularTicks(int16_t mode, float value, int16_t& count, float& step) {
  if (mode == 1) {
    // An interval of 0 (or one that is no number) gives no divisions.
    const double n = value > 0 ? std::trunc(360.0 / value) : 0;
    // Whole divisions only: 30 degrees gives 12, and 50 gives 7, since 7.2 is cut. The step keeps
    // the interval as it was set.
    count = static_cast<int16_t>(std::min(n, 32767.0));
    step = value;
    return;
  }
  const int n = std::max(0, static_cast<int>(std::trunc(value)));
  count = static_cast<int16_t>(n);
  // A count of 8 gives 45 degrees. With no divisions the step is the full turn, which avoids
  // dividing by zero.
  step = n > 0 ? 360.0f / n : 360.0f;
}

namespace {

// The smallest and largest finite value of a plot's dimension 0.
bool RadiusExtent(CQvGcPlot* plot, float& lo, float& hi) {
  CQvRef<CQvDataReader> reader;
  if (!plot->GetTypedReader(0, 'F', reader) || !reader) return false;
  const int32_t n = reader->GetCount();
  std::vector<float> v(static_cast<size_t>(std::max(n, 0)));
  // The reader may deliver fewer values than asked for, so the loop runs to got and not to n.
  const int32_t got = n > 0 ? reader->ReadBlock(v.data(), n * 4, 0, n) : 0;
  bool any = false;
  for (int32_t i = 0; i < got; ++i)
    if (std::isfinite(v[i])) {
      // The first finite value sets both ends; lo and hi need no starting value and stay untouched
      // when there is none.
      lo = any ? std::min(lo, v[i]) : v[i];
      hi = any ? std::max(hi, v[i]) : v[i];
      any = true;
    }
  return any;
}

}  // namespace

// Works out one range and stores it in m_range for the getters. The radial one needs the parent
// graph's plots, the angular one needs settings alone. An index of 2 is accepted but changes
// nothing.
void CQvGcAxesPolar::ComputeRange(int16_t d) {
  if (d < 0 || d > 2) return;
  if (!QvCompareAndSet(&m_busy, 0, 1)) {
    // Asked again from inside its own computation (a message box's loop
    // repainting the chart): the range as it stands serves. Another task is
    // at it: its answer is the one.
    if (m_busyTask == QvGetCurrentTaskId()) return;
    // The other task holds the claim until it sets m_busy back to 0. This call then returns
    // without computing, and its caller reads the range that task stored.
    QvTaskWaitForValue(&m_busy, 0, 1);
    return;
  }
  // From here on each way out must set both m_busy and m_busyTask back to 0, or later calls would
  // return early or wait for a computation that has ended.
  m_busyTask = QvGetCurrentTaskId();
  try {
    if (d == 0) {
      // Element 0 of each setting is the typed value, element 1 its mode. The typed values stand
      // unless a mode below replaces them.
      float first = m_p.radialMin[0], last = m_p.radialMax[0];
      float lo = 0, hi = 0;
      bool haveData = false, gotTexts = false;
      if (auto* graph = dynamic_cast<CQvGcGraph*>(GetParent()))
        for (CQvGcPlot* plot : graph->GetPlots()) {
          if (!dynamic_cast<CQvPolarLinePlot*>(plot)) continue;
          float a = 0, b = 0;
          if (RadiusExtent(plot, a, b)) {
            lo = haveData ? std::min(lo, a) : a;
            hi = haveData ? std::max(hi, b) : b;
            haveData = true;
          }
          if (!gotTexts) {
            // The first plot with two label column texts names them.
            const std::string t1 = plot->DataTexts().dims[2], t2 = plot->DataTexts().dims[3];
            if (!t1.empty() && !t2.empty()) {
              m_range[0].text1 = t1.substr(0, 119);
              m_range[0].text2 = t2.substr(0, 119);
              m_range[0].hasTexts = true;
              gotTexts = true;
            }
          }
        }
      // Without finite data the automatic ends fall back on 0 to 1, so that the range is not
      // empty.
      if (!haveData) {
        lo = 0.0f;
        hi = 1.0f;
      }
      const int16_t minMode = static_cast<int16_t>(m_p.radialMin[1]);
      const int16_t maxMode = static_cast<int16_t>(m_p.radialMax[1]);
      // The modes can turn the axis round. For data from 2 to 9, mode 1 on both ends gives 2 to 9,
      // while 3 for the minimum and 2 for the maximum give 9 to 2.
      if (minMode == 1 || minMode == 2) first = lo;
      else if (minMode == 3) first = hi;
      if (maxMode == 1 || maxMode == 3) last = hi;
      else if (maxMode == 2) last = lo;
      m_range[0].first = first;
      m_range[0].last = last;
      ComputeRadialTicks(m_p.radialTickMode, m_p.radialTickValue, m_p.radialOrigin, last, first,
                         m_range[0].count, m_range[0].step);
      // Done after the range is stored, because the graph's SetupAxisCoordSystem reads it to get
      // its scale. The claim is still held, so a ComputeRange call from this same task returns at
      // once instead of recursing.
      if (auto* g = dynamic_cast<CQvGraphObject*>(GetParent())) g->RefreshAxisCoordSystems();
    } else if (d == 1) {
      m_range[1].first = 0.0f;
      m_range[1].last = 360.0f;
      ComputeAngularTicks(m_p.angularTickMode, m_p.angularTickValue, m_range[1].count,
                          m_range[1].step);
    }
  } catch (CException& e) {
    // Released before the report, which may show a message box whose loop asks for the range
    // again.
    m_busy = 0;
    m_busyTask = 0;
    QvReportException(&e, -1, -1);
    return;
  } catch (...) {
    m_busy = 0;
    m_busyTask = 0;
    throw;
  }
  m_busy = 0;
  m_busyTask = 0;
}

// ---------------------------------------------------------------- labels

namespace qvgrp {

// Kinds below QV_LABELS_DECIMAL have no number format of their own here and are raised to it.
std::string MakeLabelFormat(int16_t kind, int16_t decimals) {
  QvAxisLabelRecord record;
  QvFillAxisLabelRecord(record, kind >= QV_LABELS_DECIMAL ? kind : int16_t{QV_LABELS_DECIMAL}, decimals, 0, 1, 0);
  return record.format;
}

// Picks a number format that shows x, the ring step, without trailing zeros. For 2.5, c is 0 and n
// is 5; scaled gives 250000, and stripping four zeros leaves e = 25 and n = 1, so kind 3 with one
// decimal. For 12000, e ends as 12 and n below 0; with five integer digits the choice is kind 5
// with m - 1 = 1 decimal.
void MakeAutoLabelFormat(double x, int16_t& kind, int16_t& decimals) {
  if (!(x > 0) || !std::isfinite(x)) {
    kind = 3;
    decimals = 0;
    return;
  }
  const double L = std::log10(x);
  // The small nudge keeps a logarithm that falls just short of a whole number, as for a power of
  // ten, from being cut one too low.
  const int c = static_cast<int>(L >= 0 ? std::trunc(L + 0.0000001) : std::trunc(L - 0.0000001));
  const int integerDigits = c > 0 ? c + 1 : (std::trunc(x) >= 1 ? 1 : 0);
  int n = 5 - c;
  // The factor makes up for values stored slightly low. A float 0.7 is about 0.69999999, which
  // would scale to 69999 and ask for five decimals; with it e is 70000 and one decimal is enough.
  const double scaled = x * std::pow(10.0, n) * 1.000001;
  int32_t e = scaled < 2147483647.0 ? static_cast<int32_t>(std::trunc(scaled)) : 2147483647;
  // The test for 0 ends the loop, since 0 % 10 is 0 as well and would go on forever.
  while (e != 0 && e % 10 == 0) {
    e /= 10;
    --n;
  }
  const int m = e > 0 ? static_cast<int>(std::trunc(std::log10(e) + 1.000001)) : 1;
  if (n < 0) n = 0;
  if (n > 0) {
    decimals = static_cast<int16_t>(n);
    kind = 3;
  } else if (integerDigits < 4) {
    decimals = 0;
    kind = 3;
  } else {
    decimals = static_cast<int16_t>(std::clamp(m - 1, 0, 4));
    kind = 5;
  }
}

// Fills texts with one entry a row from floor(first) to ceil(last). The axes' own column,
// dimension 100, comes first unless skipOwn is set; failing that, the first plot whose dimension 2
// is a text column serves. False means no column or no finite range, and texts is then empty.
bool ReadLabelTexts(CQvGcAxesPolar& axes, float first, float last, bool skipOwn,
                    std::vector<std::string>& texts) {
  texts.clear();
  auto* graph = dynamic_cast<CQvGcGraph*>(axes.GetParent());
  if (!graph) return false;
  CQvRef<CQvDataReader> reader;
  if (!skipOwn && axes.GetDimensionKind(100) == QV_DIM_COLUMNS) {
    // The column is named anew each time: its texts may have been edited.
    axes.ResetData();
    CQvRef<CQvDataReader> raw;
    if (axes.GetDimensionReader(100, raw) && raw && raw->GetCount() > 0)
      axes.GetTypedReader(100, 'S', reader);
  }
  if (!reader)
    for (CQvGcPlot* plot : graph->GetPlots()) {
      CQvRef<CQvDataReader> raw;
      if (plot->GetDimensionKind(2) == QV_DIM_COLUMNS && plot->GetDimensionReader(2, raw) && raw &&
          raw->GetType() == 'S') {
        reader = raw;
        break;
      }
    }
  if (!reader) return false;
  const double a = std::floor(double{first}), b = std::ceil(double{last});
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  // Rows 0 to 3 give 4 texts. The limit of 100 is applied before the cast, so a huge range cannot
  // overflow the int.
  const int count = static_cast<int>(std::min(std::fabs(a - b) + 1, 100.0));
  const int32_t total = reader->GetCount();
  for (int i = 0; i < count; ++i) {
    const double row = a + i;
    std::string t;
    // A row outside the column or a missing cell still adds an empty text, which keeps later texts
    // in step with their rings.
    if (row >= 0 && row < total && !reader->IsMissing(static_cast<int32_t>(row))) {
      const char* e = static_cast<const char*>(reader->GetElement(static_cast<int32_t>(row)));
      // At most 32 bytes are read, so an element without a terminator in that length does no harm.
      if (e) t.assign(e, strnlen(e, 32));
    }
    texts.push_back(t);
  }
  return true;
}

// Makes the texts DrawPolarAxes hands to the grid, from the range ComputeRange stored before. An
// empty result means the rings go unlabelled.
std::vector<std::string> RadialLabels(CQvGcAxesPolar& axes) {
  const CQvGcAxesPolar::Settings& p = axes.Polar();
  float firstR = axes.GetRangeFirst(0);
  const float lastR = axes.GetRangeLast(0), stepR = axes.GetRangeStep(0);
  const int16_t nr = axes.GetTickCount(0);
  const bool zero = p.radialOrigin == 2;
  if (zero) firstR = 0.0f;
  int16_t kind = p.labelFormat, decimals = p.labelDecimals;
  if (kind == 0) MakeAutoLabelFormat(stepR, kind, decimals);
  std::string t1, t2;
  // When both label texts were found, the label column wins over the format chosen in the
  // settings.
  if (axes.GetLabelText1(0, t1) && axes.GetLabelText2(0, t2)) kind = 1;
  std::vector<std::string> labels;
  if (kind == 1) {
    // One text a ring, from the label column's first row on.
    if (nr > 1) ReadLabelTexts(axes, 0, static_cast<float>(nr - 2), false, labels);
    return labels;
  }
  if (kind < 3 || kind > 5 || nr <= 1) return labels;
  QvAxisLabelRecord record;
  QvFillAxisLabelRecord(record, kind, decimals, firstR, stepR, 0);
  // The range is shared out evenly and nr - 1 labels are made. For 0 to 10 with a count of 5, the
  // labels are 0, 2.5, 5 and 7.5. With origin 2 there are five parts and the centre is skipped: 2,
  // 4, 6 and 8. The outer end gets no label either way.
  int d = zero ? nr : nr - 1;
  if (d < 1) d = 1;
  const double vs = firstR, dv = (double{lastR} - vs) / d;
  double v = zero ? vs + dv : vs;
  for (int i = 0; i < nr - 1; ++i, v += dv) labels.push_back(QvAxisLabelText(record, v));
  return labels;
}

}  // namespace qvgrp

// ---------------------------------------------------------------- the label column

void CQvGcAxesPolar::ForEachDimension(QvDimensionCallback callback, void* data) {
  CQvGcAxes::ForEachDimension(callback, data);
  if (callback && GetDimensionKind(100) == QV_DIM_COLUMNS) callback(100, data);
}

int16_t CQvGcAxesPolar::GetDimensionKind(int16_t d) {
  if (d != 100) return CQvGcAxes::GetDimensionKind(d);
  // Dimension 100 is the label column and exists only while labelSource1 names one.
  return m_p.labelSource1.empty() ? QV_DIM_NONE : QV_DIM_COLUMNS;
}

std::string CQvGcAxesPolar::GetDimensionSpec(int16_t d) {
  return d == 100 ? m_p.labelSource1 : CQvGcAxes::GetDimensionSpec(d);
}

std::string CQvGcAxesPolar::GetDimensionSheetName(int16_t d) {
  if (d != 100) return CQvGcAxes::GetDimensionSheetName(d);
  // The axes' own sheet name comes first, then that of the first plot that has one, so a bare
  // column is looked up beside the plotted data.
  if (!m_p.labelSource2.empty()) return m_p.labelSource2;
  if (auto* graph = dynamic_cast<CQvGcGraph*>(GetParent()))
    for (CQvGcPlot* plot : graph->GetPlots())
      if (!plot->DataTexts().sheet.empty()) return plot->DataTexts().sheet;
  return std::string();
}

int16_t CQvGcAxesPolar::ResolveDimensionColumns(const std::string& sheetName,
                                                const std::string& spec, DSColumnList*& out,
                                                int16_t) {
  // The resolver reports success as 0; callers of this method expect 1 for it.
  return QvResolveColumnSpec(spec.c_str(), sheetName.c_str(), &out) == 0 ? 1 : 0;
}
