/*
 * Keeps the settings of a 3D graph's axes and turns them into ranges, ticks, titles and label
 * texts. UpdateAxisRange works out one axis from the plots' data, the planes and the settings, and
 * leaves the result in m_ranges. The tick, title and drawing methods read that shared state
 * without computing it anew, so it has to be updated before they are asked. Axes are numbered 0 to
 * 2, and their label columns appear as dimensions 100 to 102. DrawAxes3D gathers settings and
 * ranges into one record and passes it to QvSet3DAxes.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsexports.h"
#include "g3dclass.h"
#include "qvexcept.h"
#include "qvgc.h"
#include "qvgraxis.h"
#include "qvint_sheet.h"
#include "qvtask.h"

using Axes3D = CQvGcAxes3D::Settings;
// Ties the eight attribute ids of one axis title to its fields. The ids are matched by position
// alone: AXIS_TITLE(0, 1430, 1442, ...) makes 1430 the text and 1442 the font of title 0, so a
// swapped pair would compile and bind the wrong fields.
#define AXIS_TITLE(i, t, f, sz, c, h, b, it, u)             \
  QV3D_FIELD(Axes3D, t, Text, titles[i].text),              \
      QV3D_FIELD(Axes3D, f, Text, titles[i].font),          \
      QV3D_FIELD(Axes3D, sz, Short, titles[i].size),        \
      QV3D_FIELD(Axes3D, c, Short, titles[i].color),        \
      QV3D_FIELD(Axes3D, h, Short, titles[i].hidden),       \
      QV3D_FIELD(Axes3D, b, Short, titles[i].bold),         \
      QV3D_FIELD(Axes3D, it, Short, titles[i].italic),      \
      QV3D_FIELD(Axes3D, u, Short, titles[i].underline)
// The same for an axis's labels, in the order mode, option, column spec, sheet.
#define AXIS_LABELS(i, m, o, s, sh)                         \
  QV3D_FIELD(Axes3D, m, Short, labels[i].mode),             \
      QV3D_FIELD(Axes3D, o, Short, labels[i].option),       \
      QV3D_FIELD(Axes3D, s, Text, labels[i].spec),          \
      QV3D_FIELD(Axes3D, sh, Text, labels[i].sheet)

// Binds attribute ids to the members of Settings. The bounds are laid out in pairs, minimum then
// maximum, and UpdateAxisRange depends on it: axis a uses bounds[2a] and bounds[2a + 1].
QV3D_IMPLEMENT_CLASS(
    CQvGcAxes3D, CQvGcAxes, m_s, QV3D_FIELD(Axes3D, ATTR_FONT_NAME, Text, font),
    QV3D_FIELD(Axes3D, ATTR_FONT_SIZE, Short, fontSize),
    QV3D_FIELD(Axes3D, ATTR_TEXT_COLOR, Short, textColor),
    QV3D_FIELD(Axes3D, ATTR_HIDDEN, Short, hidden),
    QV3D_FIELD(Axes3D, ATTR_TEXT_STATE, Short, textState),
    QV3D_FIELD(Axes3D, ATTR_MARK_LENGTH, Float, markLength),
    QV3D_FIELD(Axes3D, ATTR_MARK_KIND, Short, markKind),
    QV3D_FIELD(Axes3D, ATTR_FONT_BOLD, Short, bold),
    QV3D_FIELD(Axes3D, ATTR_FONT_ITALIC, Short, italic),
    QV3D_FIELD(Axes3D, ATTR_FONT_UNDERLINE, Short, underline),
    QV3D_FIELD(Axes3D, ATTR_X_MIN, FloatMode, bounds[0]),
    QV3D_FIELD(Axes3D, ATTR_X_MAX, FloatMode, bounds[1]),
    QV3D_FIELD(Axes3D, ATTR_Y_MIN, FloatMode, bounds[2]),
    QV3D_FIELD(Axes3D, ATTR_Y_MAX, FloatMode, bounds[3]),
    QV3D_FIELD(Axes3D, ATTR_Z_MIN, FloatMode, bounds[4]),
    QV3D_FIELD(Axes3D, ATTR_Z_MAX, FloatMode, bounds[5]),
    QV3D_FIELD(Axes3D, ATTR_X_STEP, Float, step[0]),
    QV3D_FIELD(Axes3D, ATTR_X_STEP_MODE, Short, stepMode[0]),
    QV3D_FIELD(Axes3D, ATTR_Y_STEP, Float, step[1]),
    QV3D_FIELD(Axes3D, ATTR_Y_STEP_MODE, Short, stepMode[1]),
    QV3D_FIELD(Axes3D, ATTR_Z_STEP, Float, step[2]),
    QV3D_FIELD(Axes3D, ATTR_Z_STEP_MODE, Short, stepMode[2]),
    AXIS_LABELS(0, 1221, 1216, 1200, 1089), AXIS_LABELS(1, 1222, 1217, 1201, 1090),
    AXIS_LABELS(2, 1223, 1218, 1202, 1091),
    QV3D_FIELD(Axes3D, 1212, Short, gridKind[0]), QV3D_FIELD(Axes3D, 1293, Short, gridA[0]),
    QV3D_FIELD(Axes3D, 1296, Short, gridB[0]), QV3D_FIELD(Axes3D, 1213, Short, gridKind[1]),
    QV3D_FIELD(Axes3D, 1294, Short, gridA[1]), QV3D_FIELD(Axes3D, 1297, Short, gridB[1]),
    QV3D_FIELD(Axes3D, 1214, Short, gridKind[2]), QV3D_FIELD(Axes3D, 1295, Short, gridA[2]),
    QV3D_FIELD(Axes3D, 1298, Short, gridB[2]),
    AXIS_TITLE(0, 1430, 1442, 1446, 1438, 1186, 1434, 1450, 1454),
    AXIS_TITLE(1, 1431, 1443, 1447, 1439, 1187, 1435, 1451, 1455),
    AXIS_TITLE(2, 1432, 1444, 1448, 1440, 1188, 1436, 1452, 1456))

CQvGcAxes3D::CQvGcAxes3D(const CQvGcAxes3D& other) : CQvGcAxes(other), m_s(other.m_s) {
  // The ranges in use go with the copy; the data sources found for them do
  // not.
  for (int a = 0; a < 3; ++a) {
    // With these three numbers the copy can answer for ticks at once; its own UpdateAxisRange
    // finds the data source.
    m_ranges[a].minimum = other.m_ranges[a].minimum;
    m_ranges[a].maximum = other.m_ranges[a].maximum;
    m_ranges[a].step = other.m_ranges[a].step;
  }
}

int16_t CQvGcAxes3D::CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) {
  return Qv3DCopyAttributes<CQvGcAxes>(this, source, destination, &CQvGcAxes3D::m_d, &CQvGcAxes3D::m_s);
}

// Kinds 0 and 1 scale the tick marks. Kind 2 scales the font sizes, and only while the text
// scaling option is on. The answer is 1 even when nothing was changed.
int16_t CQvGcAxes3D::ScaleBy(double f, int16_t kind) {
  if (kind == 0 || kind == 1) m_s.markLength = static_cast<float>(m_s.markLength * f);
  if (kind == 2 && QvGetScaleTextOption()) {
    // Adding 0.5 before the cut rounds to the nearest size: 9 scaled by 1.5 is 13.5 and becomes
    // 14.
    auto scale = [f](int16_t& size) { size = static_cast<int16_t>(0.5 + f * size); };
    scale(m_s.fontSize);
    for (Title& t : m_s.titles) scale(t.size);
  }
  return 1;
}

// An axis number outside 0 to 2 gives 0 from all three getters, so a 0 alone does not tell a bad
// axis from a real value.
float CQvGcAxes3D::GetAxisMin(int16_t a) const { return a >= 0 && a < 3 ? m_ranges[a].minimum : 0.0f; }
float CQvGcAxes3D::GetAxisMax(int16_t a) const { return a >= 0 && a < 3 ? m_ranges[a].maximum : 0.0f; }
float CQvGcAxes3D::GetAxisStepOf(int16_t a) const { return a >= 0 && a < 3 ? m_ranges[a].step : 0.0f; }

// Moves v to the next tick and tells whether it is still within the axis. Ticks are counted from
// the minimum instead of adding the step to v, so rounding errors do not pile up over many calls.
int16_t CQvGcAxes3D::NextTick(float& v, int16_t a) const {
  if (a < 0 || a > 2) return 0;
  const double m = m_ranges[a].minimum, s = m_ranges[a].step;
  // A step of 0 or NaN fails both comparisons and ends here, before the division.
  if (!(s > 0) && !(s < 0)) return 0;
  // With minimum 0 and step 2, v = 3 is in interval 1 and moves to 4; v = 4, on a tick, moves on
  // to 6.
  double g = std::floor((v - m) / s);
  // A value below the minimum counts as being in the first interval, so the answer is the second
  // tick, never the minimum itself.
  if (g < 0) g = 0;
  v = static_cast<float>(m + s * (g + 1));
  // v has already been changed when the answer is 0, so a caller that needs the old value must
  // keep it.
  return v <= m_ranges[a].maximum ? 1 : 0;
}

// Axis a has bit 2a for gridA and bit 2a + 1 for gridB: both grids on axis 1 alone give 4 + 8 =
// 12.
int16_t CQvGcAxes3D::CombineGridFlags() const {
  int16_t mask = 0;
  if (m_s.gridA[0]) mask |= 1;
  if (m_s.gridB[0]) mask |= 2;
  if (m_s.gridA[1]) mask |= 4;
  if (m_s.gridB[1]) mask |= 8;
  if (m_s.gridA[2]) mask |= 16;
  if (m_s.gridB[2]) mask |= 32;
  return mask;
}

namespace {

// Which dimension of a plot stands for the axis: a plot lying on a plane
// maps the plane's two axes to its X and Y; -1 when the plot has none.
int16_t PlotDimensionFor(CQvGcGraph3D* graph, CQvGcPlot* plot, int16_t axis) {
  int16_t planeIndex = 0, lock = 0;
  plot->GetAltAxisIndex(planeIndex);
  plot->GetAltAxisLock(lock);
  // Without a plane, or with the lock set, the plot's dimensions are the graph's own axes.
  if (planeIndex == 0 || lock != 0) return axis;
  CQv3DGrid* plane = graph->GetPlane(planeIndex, false);
  if (!plane) return axis;
  // The axis that crosses the plane has no dimension in the plot, and the other two become 0 and 1
  // in order. For orientation 2, axis 0 stays 0, axis 1 gives -1 and axis 2 becomes 1.
  switch (plane->Get().orientation) {
    case 1: return axis == 2 ? -1 : axis;
    case 2: return axis == 1 ? -1 : axis == 0 ? 0 : 1;
    case 3: return axis == 0 ? -1 : axis == 1 ? 0 : 1;
    default: return axis;
  }
}

}  // namespace

// Computes minimum, maximum and step of one axis: first the extent of the data, then the planes,
// then the bound modes, and last the step, which needs the final ends. One busy flag serves all
// three axes.
void CQvGcAxes3D::UpdateAxisRange(int16_t a) {
  if (a < 0 || a > 2) return;
  if (!QvCompareAndSet(&m_busy, 0, 1)) {
    // Asked again from inside its own computation (a message box about the
    // data, whose loop repaints the graph): the ranges as they stand serve.
    // Another task computes them: its result stands.
    if (m_busyTask == QvGetCurrentTaskId()) return;
    QvTaskWaitForValue(&m_busy, 0, 1);
    return;
  }
  // Noted as soon as the flag is taken, so that a nested call from this same task is recognised
  // above and does not wait for itself.
  m_busyTask = QvGetCurrentTaskId();
  Range& r = m_ranges[a];
  try {
    const Qv3DFloatMode lo = m_s.bounds[2 * a], hi = m_s.bounds[2 * a + 1];
    // The typed values are set first and stay for a bound whose mode is none of 1, 2 or 3.
    r.minimum = lo.value;
    r.maximum = hi.value;
    // The largest float and its negative stand for "no data yet": the first finite value replaces
    // them, and if they are still there after the plots, the defaults take over.
    float low = 3.4028235e38f, high = -3.4028235e38f;
    auto* graph = dynamic_cast<CQvGcGraph3D*>(GetParent());
    if (graph) {
      bool labelsAsked = false, sourceTaken = false;
      for (CQvGcPlot* plot : graph->Get3DPlots()) {
        const int16_t c = PlotDimensionFor(graph, plot, a);
        // This plot has no extent along the axis and must not widen it.
        if (c < 0) continue;
        float mn = 0, mx = 0;
        bool have = false;
        // Plots that know their own 3D extent are asked for it. The others answer through their
        // dimensions, and count only when they have data.
        if (auto* p3 = dynamic_cast<Qv3DPlotRanges*>(plot)) {
          have = p3->GetAxisDataMin(c, mn) && p3->GetAxisDataMax(c, mx);
        } else {
          have = plot->GetDimensionMinimum(c, mn, 1) && plot->GetDimensionMaximum(c, mx, 1) &&
                 plot->GetDataCount(c) > 0;
        }
        // One end that is not finite drops the plot's whole extent, as it could otherwise spoil
        // the range for all plots.
        if (have && std::isfinite(mn) && std::isfinite(mx)) {
          low = std::min(low, mn);
          high = std::max(high, mx);
        }
        if (!labelsAsked) {
          // Plots of this module name no label source: the first plot ends
          // the questioning.
          labelsAsked = true;
        }
        // The first plot with both a sheet and a column spec becomes the source that the title
        // keywords read; later plots do not replace it.
        if (!sourceTaken) {
          const std::string sheet = plot->GetDimensionSheetName(c), spec = plot->GetDimensionSpec(c);
          if (!sheet.empty() && !spec.empty()) {
            r.sheetName = sheet;
            r.columnSpec = spec;
            r.hasDataSource = true;
            sourceTaken = true;
          }
        }
      }
    }
    // The defaults come before the planes, so a graph without data that has a plane at 15 ranges
    // from 1 to 15.
    if (low == 3.4028235e38f) low = 1.0f;
    if (high == -3.4028235e38f) high = 10.0f;
    if (graph) {
      // Planes at a given place widen the axis that crosses them.
      for (int16_t i = 1; i <= 8; ++i) {
        CQv3DGrid* plane = graph->GetPlane(i, false);
        if (!plane || plane->Get().position.mode != 0) continue;
        const int16_t o = plane->Get().orientation;
        // Each orientation from 1 to 3 crosses one axis; a plane with any other value widens all
        // three.
        const bool crosses = (o == 1 && a == 2) || (o == 2 && a == 1) || (o == 3 && a == 0) ||
                             (o < 1 || o > 3);
        if (!crosses) continue;
        low = std::min(low, plane->Get().position.value);
        high = std::max(high, plane->Get().position.value);
      }
    }
    // The modes choose which end of the data a bound takes. Minimum mode 3 with maximum mode 2
    // turns the axis round: data from 2 to 8 gives minimum 8 and maximum 2.
    if (lo.mode == 1 || lo.mode == 2) r.minimum = low;
    else if (lo.mode == 3) r.minimum = high;
    if (hi.mode == 1 || hi.mode == 3) r.maximum = high;
    else if (hi.mode == 2) r.maximum = low;
    if (m_s.stepMode[a] == 1) {
      r.step = m_s.step[a];
    } else {
      // Without a fixed step the same setting serves as a count: 5.7 is cut to 5, and 1 or less
      // gives 1.
      const int16_t n = m_s.step[a] > 1.0f ? static_cast<int16_t>(m_s.step[a]) : 1;
      // The ends are put in order first, because a turned axis has its minimum above its maximum.
      r.step = QvNiceStep(n, std::min(r.minimum, r.maximum), std::max(r.minimum, r.maximum));
    }
    // A step that is zero, negative, NaN or infinite becomes 1, so later tick counting has a
    // usable divisor.
    if (!(r.step > 0) || !std::isfinite(r.step)) r.step = 1.0f;
    // Axis 2 is the last, so a caller that updates 0, 1 and 2 in order has the coordinate systems
    // rebuilt once, with all three ranges ready.
    if (a == 2 && graph) {
      graph->RebuildAxisCoordSystems(0, 0);
      graph->RebuildAxisCoordSystems(0, 1);
    }
  } catch (CException& e) {
    // Reported here and not passed on, so the flag below is still released and waiting tasks can
    // go on.
    QvReportException(&e, 0, 0);
  }
  m_busy = 0;
  m_busyTask = 0;
}

// Turns a title into the text to show: ordinary text is passed through, and a keyword is replaced
// from the axis's data source. The answer is 1 when o was filled, and 0 when there is nothing to
// show.
int16_t CQvGcAxes3D::GetAxisTitleText(const std::string& t, std::string& o, int16_t a) const {
  if (t.empty()) return 0;
  const std::string work = t.substr(0, 119);
  struct Keyword {
    const char* text;
    int kind;
  };
  static const Keyword kKeywords[] = {{"@Auto", 1}, {"@Description", 2}, {"@Note", 2},
                                      {"@Name", 3}, {"@Spec", 5},        {"@Column", 4}};
  int kind = 0;
  // Only as many characters as the keyword has are compared, in any case, so "@auto range" is
  // taken as "@Auto" and the rest is dropped.
  for (const Keyword& k : kKeywords)
    if (strncasecmp(work.c_str(), k.text, std::strlen(k.text)) == 0) {
      kind = k.kind;
      break;
    }
  // Plain text is cut to 119 characters and needs no axis, so it works before the axis number is
  // checked.
  if (kind == 0) {
    o = work;
    return 1;
  }
  if (a < 0 || a > 2) return 0;
  const Range& r = m_ranges[a];
  if (!r.hasDataSource || r.columnSpec.empty()) return 0;
  // The spec is shown as written and needs no sheet, so it is answered before the sheet is looked
  // up.
  if (kind == 5) {
    o = r.columnSpec;
    return 1;
  }
  if (r.sheetName.empty()) return 0;
  DSColumnList* list = nullptr;
  if (QvResolveColumnSpec(r.columnSpec.c_str(), r.sheetName.c_str(), &list) != 0) return 0;
  // Only the first column of the spec counts, and its numbers are taken out before the list is
  // freed.
  const int32_t sheet = list->sheets[0];
  const int16_t column = static_cast<int16_t>(list->columns[0]);
  FreeDSColumnList(list);
  char text[128] = "";
  auto sheetColumn = [&]() {
    char name[64] = "";
    if (DSGetSheetName(sheet, name, sizeof name) != 0) return std::string();
    char out[128];
    std::snprintf(out, sizeof out, "%s\\\\%d", name, column);
    return std::string(out);
  };
  std::string result;
  if (kind == 1) {
    // "@Auto" tries the description, then the column name, then the sheet name with the column
    // number. An empty text counts as none and leads on to the next.
    if (DSGetColumnDescription(sheet, column, text, 75) == 0 && *text) result = text;
    else if (DSGetColumnName(sheet, column, text, 31) == 0 && *text) result = text;
    else result = sheetColumn();
  } else if (kind == 2) {
    if (DSGetColumnDescription(sheet, column, text, 75) == 0) result = text;
  } else if (kind == 3) {
    if (DSGetColumnName(sheet, column, text, 31) == 0) result = text;
  } else {
    result = sheetColumn();
  }
  if (result.empty()) {
    // Here o is emptied, while the earlier returns of 0 leave it untouched, so callers must go by
    // the answer and not by the text.
    o.clear();
    return 0;
  }
  o = result;
  return 1;
}

void CQvGcAxes3D::ForEachDimension(QvDimensionCallback callback, void* data) {
  CQvGcAxes::ForEachDimension(callback, data);
  if (!callback) return;
  // The label columns follow the base's dimensions, one number for each axis; an answer of 0 from
  // the callback ends the walk.
  for (int16_t d = 100; d <= 102; ++d)
    if (!callback(d, data)) return;
}

int16_t CQvGcAxes3D::GetDimensionKind(int16_t d) {
  // A label dimension has columns only when a spec is set. ReadAxisStringLabels uses this answer
  // to decide whether to read the axes' own column.
  if (d >= 100 && d <= 102) return m_s.labels[d - 100].spec.empty() ? QV_DIM_NONE : QV_DIM_COLUMNS;
  return CQvGcAxes::GetDimensionKind(d);
}

std::string CQvGcAxes3D::GetDimensionSpec(int16_t d) {
  if (d >= 100 && d <= 102) return m_s.labels[d - 100].spec;
  return CQvGcAxes::GetDimensionSpec(d);
}

std::string CQvGcAxes3D::GetDimensionSheetName(int16_t d) {
  if (d >= 100 && d <= 102) return m_s.labels[d - 100].sheet;
  return CQvGcAxes::GetDimensionSheetName(d);
}

bool CQvGcAxes3D::ReadLabelTexts(int16_t a, std::vector<QString>& out) {
  // Emptied first, so a false answer always comes with an empty list.
  out.clear();
  if (a < 0 || a > 2) return false;
  std::vector<std::string> texts;
  int16_t count = 1000;
  if (!QvReadAxisLabelTexts(texts, count, m_s.labels[a].sheet.c_str(), m_s.labels[a].spec.c_str(), 1))
    return false;
  for (const std::string& t : texts) out.push_back(QString::fromStdString(t));
  return true;
}

// Collects one label for each whole number between low and high, at most 100. The axes' own label
// column is tried first, then the first plot whose dimension of that number holds texts. Without
// either the answer is 0 and the list is empty.
int16_t CQvGcAxes3D::ReadAxisStringLabels(float low, float high, std::vector<std::string>& out,
                                          int16_t& count, int16_t a) {
  out.clear();
  count = 0;
  if (a < 0 || a > 2 || !std::isfinite(low) || !std::isfinite(high)) return 0;
  CQvRef<CQvDataReader> reader;
  if (GetDimensionKind(static_cast<int16_t>(100 + a)) == QV_DIM_COLUMNS) {
    // The column is named anew each time: its texts may have been edited.
    ResetData();
    GetTypedReader(static_cast<int16_t>(100 + a), 'S', reader);
  }
  if (!reader)
    if (auto* graph = dynamic_cast<CQvGcGraph3D*>(GetParent()))
      for (CQvGcPlot* plot : graph->Get3DPlots()) {
        CQvRef<CQvDataReader> raw;
        if (plot->GetDimensionReader(a, raw) && raw && raw->GetType() == 'S') {
          reader = raw;
          break;
        }
      }
  if (!reader) return 0;
  // Only whole positions are labelled: 0.5 to 4.2 is narrowed to 1 to 4, which makes four labels.
  const double lo = std::ceil(double{low}), hi = std::floor(double{high});
  const int n = static_cast<int>(std::min(std::fabs(hi - lo) + 1, 100.0));
  const int first = 1 - lo < n ? static_cast<int>(1 - lo) : n;
  const int32_t total = reader->GetCount();
  for (int i = 0; i < n; ++i) {
    const int32_t row = first + i;
    std::string t;
    // A missing or outlying row still adds an empty text, so the labels after it keep their
    // places. At most 32 characters are read, even when no terminator comes sooner.
    if (row >= 0 && row < total && !reader->IsMissing(row))
      if (const char* e = static_cast<const char*>(reader->GetElement(row))) t.assign(e, strnlen(e, 32));
    out.push_back(t);
  }
  count = static_cast<int16_t>(out.size());
  return 1;
}

// The same for callers outside the class; a null pointer for the axes or for either result gives
// 0.
extern "C" int16_t ReadAxisStringLabels(float low, float high, std::vector<std::string>* out,
                                        int16_t* count, int16_t axis, CQvGcAxes3D* axes) {
  if (!axes || !out || !count) return 0;
  return axes->ReadAxisStringLabels(low, high, *out, *count, axis);
}

int16_t CQvGcAxes3D::ResolveDimensionColumns(const std::string& sheetName,
                                             const std::string& spec, DSColumnList*& out,
                                             int16_t) {
  // The resolver answers 0 for success, which is turned into 1 here. The list then belongs to the
  // caller, who releases it with FreeDSColumnList as GetAxisTitleText does.
  return QvResolveColumnSpec(spec.c_str(), sheetName.c_str(), &out) == 0 ? 1 : 0;
}

// Settles the label source and format of each axis, adds the line, grid and mark settings, and
// hands over the finished record. It does not update the ranges itself.
void CQvGcAxes3D::DrawAxes3D() {
  Qv3DAxesLook look;
  for (int16_t a = 0; a < 3; ++a) {
    const Range& r = m_ranges[a];
    look.step[a] = r.step;
    int16_t mode = m_s.labels[a].mode;
    std::string sheet = m_s.labels[a].sheet, spec = m_s.labels[a].spec;
    // A label source a plot names wins over the axes' own.
    if (!r.labelSheet.empty() && !r.labelSpec.empty()) {
      mode = QV_LABELS_COLUMN;
      sheet = r.labelSheet;
      spec = r.labelSpec;
    }
    if (mode == QV_LABELS_COLUMN) {
      // Texts of the label column, one a tick; more ticks than a hundred
      // are labelled with their values instead.
      const double s = r.step;
      // From 0 to 10 with step 2 this gives 5 + 2 = 7, slightly more than the ticks there are. A
      // step that is not positive gives a huge count, which leads to plain values.
      const double count = s > 0 ? std::fabs(std::floor(r.maximum / s) - std::ceil(r.minimum / s)) + 2 : 1e9;
      std::vector<std::string> texts;
      if (count > 100) {
        mode = QV_LABELS_DECIMAL;
      } else {
        // The tick at value v shows row v: rows up to the axis end are read.
        const double upTo = std::max(count, std::ceil(double{std::max(r.minimum, r.maximum)}) + 1);
        // From 95 to 100 with step 1 the count is only 7, but 101 rows are read so that the last
        // tick finds its text. The limit of 1000 also keeps the number within int16_t.
        int16_t rows = static_cast<int16_t>(std::min(upTo, 1000.0));
        // A column that cannot be read is not an error here: the axis is labelled with its values.
        if (!QvReadAxisLabelTexts(texts, rows, sheet.c_str(), spec.c_str(), 1)) mode = QV_LABELS_DECIMAL;
      }
      for (const std::string& t : texts) look.texts[a].push_back(QString::fromStdString(t));
    }
    QvAxisLabelRecord record;
    // Given the mode as it stands after any fallback, so an axis that lost its column gets a
    // number format.
    QvFillAxisLabelRecord(record, mode, m_s.labels[a].option, r.minimum, r.step, 0);
    look.labelFormat[a] = record.format;
    // Numbers are shown unless labels are off or come from the column's texts.
    look.showNumbers[a] = record.mode != QV_LABELS_NONE && record.mode != QV_LABELS_COLUMN;
    look.labelSide[a] = mode == 0 ? 1 : mode == 2 ? -1 : 0;
    look.gridKind[a] = m_s.gridKind[a];
  }
  look.textColor = m_s.textColor;
  look.lineColor = m_d.lineColor;
  look.lineStyle = m_d.lineStyle;
  look.lineWidth = m_d.lineWidth;
  look.gridMask = CombineGridFlags();
  look.markKind = m_s.markKind;
  // The mark length is kept relative to the page and is multiplied by the page's size only here.
  look.markLength = m_s.markLength * Qv3DPageInches(this);
  QvSet3DAxes(look);
}
