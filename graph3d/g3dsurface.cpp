/*
 * Turns X, Y and Z data into a gridded surface, contour or bar plot and draws it. Raw columns 0 to
 * 2 feed computed columns: 15 to 17 hold the grid, 21 to 23 that grid cut to the user's range, 18
 * to 20 a spline-refined grid and 24 the cropped Z. DetectChanges compares the settings with a
 * cached copy and resets computed columns that depend on a changed one, so it has to run before
 * those columns are read. The painter picks the columns to use, copies them into a grid record and
 * hands that to QvDrawSurfaceRecord, which sets pen and colour state and draws.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "dsvector.h"
#include "g3dclass.h"
#include "qvedit.h"
#include "qvexcept.h"
#include "qvgc.h"
#include "qvgrsurface.h"
#include "qvint.h"

using Surface = CQvSurfacePlot::Settings;
// Ties attribute ids to members of Settings. The kind given for an entry has to suit the member:
// CountFlag goes with a count and its flag, FloatMode with a value and its mode.
QV3D_IMPLEMENT_CLASS(CQvSurfacePlot, CQvGcPlot, m_s,
                     QV3D_FIELD(Surface, ATTR_HIDDEN, Short, hidden),
                     QV3D_FIELD(Surface, ATTR_DRAW_OPTION, Short, drawOption),
                     QV3D_FIELD(Surface, ATTR_MESH_LINES, Short, meshLines),
                     QV3D_FIELD(Surface, ATTR_SURFACE_FILLED, Short, filled),
                     QV3D_FIELD(Surface, ATTR_LINE_STYLE, Short, lineStyle),
                     QV3D_FIELD(Surface, ATTR_TOP_COLOR, Short, topColor),
                     QV3D_FIELD(Surface, ATTR_BOTTOM_COLOR, Short, bottomColor),
                     QV3D_FIELD(Surface, ATTR_LINE_WIDTH, Short, lineWidth),
                     QV3D_FIELD(Surface, ATTR_SHOW_TOP, Short, showTop),
                     QV3D_FIELD(Surface, ATTR_SHOW_BOTTOM, Short, showBottom),
                     QV3D_FIELD(Surface, ATTR_SIDE_SWITCH, Short, sideSwitch),
                     QV3D_FIELD(Surface, ATTR_FILL_COLOR, Short, fillColor),
                     QV3D_FIELD(Surface, ATTR_USE_COLOR_LEVELS, Short, useLevels),
                     QV3D_FIELD(Surface, ATTR_LEVELS_TEXT, Text, levels),
                     QV3D_FIELD(Surface, ATTR_LEVEL_COLORS_TEXT, Text, levelColors),
                     QV3D_FIELD(Surface, ATTR_COLOR_BANDS, Short, bands),
                     QV3D_FIELD(Surface, ATTR_OUTLINE_STYLE, Short, outlineStyle),
                     QV3D_FIELD(Surface, ATTR_ALT_COLOR, Short, altColor),
                     QV3D_FIELD(Surface, ATTR_OUTLINE_OPTION, Short, outlineOption),
                     QV3D_FIELD(Surface, ATTR_X_DATA_GRID, CountFlag, xData),
                     QV3D_FIELD(Surface, ATTR_X_OUTPUT_GRID, CountFlag, xOut),
                     QV3D_FIELD(Surface, ATTR_X_GRID_MIN, FloatMode, xMin),
                     QV3D_FIELD(Surface, ATTR_X_GRID_MAX, FloatMode, xMax),
                     QV3D_FIELD(Surface, ATTR_Y_DATA_GRID, CountFlag, yData),
                     QV3D_FIELD(Surface, ATTR_Y_OUTPUT_GRID, CountFlag, yOut),
                     QV3D_FIELD(Surface, ATTR_Y_GRID_MIN, FloatMode, yMin),
                     QV3D_FIELD(Surface, ATTR_Y_GRID_MAX, FloatMode, yMax),
                     QV3D_FIELD(Surface, ATTR_Z_CROP_MIN, FloatMode, zCropMin),
                     QV3D_FIELD(Surface, ATTR_Z_CROP_MAX, FloatMode, zCropMax),
                     QV3D_FIELD(Surface, ATTR_SURFACE_DATA_KIND, Short, dataKind),
                     QV3D_FIELD(Surface, ATTR_IRREGULAR_METHOD, Short, method),
                     QV3D_FIELD(Surface, ATTR_BAR_CHART, Short, bars),
                     QV3D_FIELD(Surface, ATTR_BAR_X_SIZE, Float, barX),
                     QV3D_FIELD(Surface, ATTR_BAR_Y_SIZE, Float, barY))

namespace {

const int16_t kLayout[5] = {3, 3, 4, 2, 2};
// Indexed by dimension minus 15, so the order has to follow the column numbers: 15 gives _ShortX,
// 18 gives _SplineX and 24 gives _CropZ.
const char* const kWorkNames[] = {"_ShortX", "_ShortY",  "_GriddedZ", "_SplineX", "_SplineY",
                                  "_SplineZ", "_TruncX", "_TruncY",   "_TruncZ",   "_CropZ"};

QvRangeRecord Bound(const Qv3DFloatMode& b) { return {b.value, b.mode}; }
QvCountRecord Count(const Qv3DCountFlag& c) { return {c.count, c.flag}; }

void Report275(const char* text) { QvReportErrorDefaults(275, text, 0, 0); }

}  // namespace

using Contour = CQvContourPlot::Contour;
// The contour settings have their own table beside the surface's, which is why the methods below
// try kTable first and then pass on to CQvSurfacePlot.
QV3D_IMPLEMENT_FIELDS(CQvContourPlot, CQvSurfacePlot, m_c,
                      QV3D_FIELD(Contour, ATTR_CONTOUR_PLANE, Short, plane),
                      QV3D_FIELD(Contour, ATTR_CONTOUR_LINES, Short, lines),
                      QV3D_FIELD(Contour, ATTR_CONTOUR_FILLED, Short, filled))

CQvObject* CQvContourPlot::CreateCopy() {
  auto* copy = new CQvContourPlot;
  copy->CopyAttributes(this, copy);
  return copy;
}

void CQvContourPlot::Serialize(CArchive& ar) {
  SerializeVersionWord(ar);
  CQvSurfacePlot::Serialize(ar);
}

int16_t CQvContourPlot::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) {
  // An id the contour table does not know, or a null request, falls through to the surface plot's
  // handling.
  if (request && kTable.Access(&m_c, request->GetAttributeId(), request->GetValue(), read != 0))
    return 1;
  return CQvSurfacePlot::GetSetAttribute(request, passthrough, read);
}

// The contour plot's records follow the whole surface plot's (its base's
// chain and its own table), so the surface's part of the stream stays as a
// surface plot writes it.
void CQvContourPlot::SerializeAttribute(CArchive& ar, uint16_t id) {
  // Storing happens in the call with id 0 and writes the whole set at once; a nonzero id then has
  // no work to do. On loading, the id picks the record, and one the contour table does not take
  // goes to the base.
  if (ar.IsStoring()) {
    if (id != 0) return;
    CQvSurfacePlot::SerializeAttribute(ar, 0);
    kTable.Store(ar, &m_c);
    return;
  }
  if (!kTable.Load(ar, &m_c, id)) CQvSurfacePlot::SerializeAttribute(ar, id);
}

int16_t CQvContourPlot::CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) {
  return Qv3DCopyAttributes<CQvSurfacePlot>(this, source, destination, &CQvContourPlot::m_c);
}

uint16_t CQvContourPlot::GetCreationCommandId() const { return m_c.filled ? 28109 : 28104; }

int16_t CQvSurfacePlot::CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) {
  return Qv3DCopyAttributes<CQvGcPlot>(this, source, destination, &CQvSurfacePlot::m_d, &CQvSurfacePlot::m_s);
}

uint16_t CQvSurfacePlot::GetCreationCommandId() const {
  // Bars decide the command before the grid flags are looked at. Otherwise a flag above 3 on
  // either axis selects 28108 or 28103, and a flag of 1 or 2 on either axis selects 28114 or
  // 28113. For example xOut 0 and yOut 2, unfilled, gives 28113, while 0 and 3 gives 28102.
  if (m_s.bars) return 28106;
  const int16_t kx = m_s.xOut.flag, ky = m_s.yOut.flag;
  if (kx <= 3 && ky <= 3) {
    if (kx == 1 || kx == 2 || ky == 1 || ky == 2) return m_s.filled ? 28114 : 28113;
    return m_s.filled ? 28107 : 28102;
  }
  return m_s.filled ? 28108 : 28103;
}

const int16_t* CQvSurfacePlot::GetDataLayout() const { return kLayout; }

// Applies a prepared list of attribute values in one call. An empty list returns the plot
// untouched; a CException is turned into a null result, so callers have to test for it.
CQvGcPlot* Qv3DApplyKind(CQvGcPlot* plot, const std::vector<CQvAttrValue*>& values) {
  if (values.empty()) return plot;
  try {
    QvApplyValues(plot, values.data(), static_cast<int>(values.size()));
  } catch (CException&) {
    return nullptr;
  }
  return plot;
}

// Carries over the bar, fill and output grid kinds by collecting the ones that differ and applying
// them together. A source that is no surface plot goes to the base method, and a plot without a
// document returns itself unchanged.
CQvGcPlot* CQvSurfacePlot::TakeLineStateFrom(CQvGcPlot* source) {
  auto* other = dynamic_cast<CQvSurfacePlot*>(source);
  if (!other) return CQvGcPlot::TakeLineStateFrom(source);
  if (!GetDocument()) return this;
  const Settings& o = other->Get();
  // The list below holds pointers to these locals, so they must stay in scope until Qv3DApplyKind
  // returns.
  CQvAttrValue bars(ATTR_BAR_CHART), filled(ATTR_SURFACE_FILLED), xOut(ATTR_X_OUTPUT_GRID),
      yOut(ATTR_Y_OUTPUT_GRID);
  std::vector<CQvAttrValue*> values;
  if (o.bars != m_s.bars) {
    bars.SetLong(o.bars);
    values.push_back(&bars);
  }
  if (o.filled != m_s.filled) {
    filled.SetLong(o.filled);
    values.push_back(&filled);
  }
  // An output grid's kind is its second word; the count goes with it.
  if (o.xOut.flag != m_s.xOut.flag) {
    // The flag alone decides whether a grid is taken over: with flag 0 on both sides, a source
    // count of 20 leaves this plot's count of 30 as it is.
    const double v[2] = {static_cast<double>(o.xOut.count), static_cast<double>(o.xOut.flag)};
    xOut.SetNumbers(v, 2);
    values.push_back(&xOut);
  }
  if (o.yOut.flag != m_s.yOut.flag) {
    const double v[2] = {static_cast<double>(o.yOut.count), static_cast<double>(o.yOut.flag)};
    yOut.SetNumbers(v, 2);
    values.push_back(&yOut);
  }
  return Qv3DApplyKind(this, values);
}

CQvAttrObject* CQvSurfacePlot::ApplySettingsFrom(CQvAttrObject* source) {
  auto* other = dynamic_cast<CQvSurfacePlot*>(source);
  // A contour plot is also a CQvSurfacePlot by inheritance, so it has to be excluded by name to
  // reach the base handling.
  if (!other || dynamic_cast<CQvContourPlot*>(other)) return CQvGcPlot::ApplySettingsFrom(source);
  return TakeLineStateFrom(other);
}

CQvEditShape* CQvSurfacePlot::CreatePainter(CQvEditShape* parent) {
  return new CQvSurfacePlotPainter(parent, this);
}

int16_t CQvSurfacePlot::GetDimensionKind(int16_t d) {
  if (d >= 15 && d <= 24) return QV_DIM_COMPUTED;
  return CQvGcPlot::GetDimensionKind(d);
}

int16_t CQvSurfacePlot::GetSourceDimensions(int16_t d, int16_t* list, int16_t& count) {
  if (d < 15 || d > 24) return CQvGcPlot::GetSourceDimensions(d, list, count);
  // On entry count is the room in the list, on return the number of entries written. Less room
  // than three, or a null list, gives 0 and leaves both untouched.
  if (!list || count < 3) return 0;
  list[0] = 0;
  list[1] = 1;
  list[2] = 2;
  count = 3;
  return 1;
}

std::string CQvSurfacePlot::GetDimensionSpec(int16_t d) {
  return d >= 15 && d <= 24 ? kWorkNames[d - 15] : CQvGcPlot::GetDimensionSpec(d);
}

// Mode 0 marks a bound the user gave, and one such bound is enough. Irregular data answers false
// because GridIrregular already works the bounds into its axes, so no separate cut is needed.
bool CQvSurfacePlot::UsesUserRange() const {
  if (m_irregular) return false;
  return m_s.xMin.mode == 0 || m_s.xMax.mode == 0 || m_s.yMin.mode == 0 || m_s.yMax.mode == 0;
}

// Updates the cache as it compares, so a given difference is seen by one call. The result tells
// whether a setting tracked as a change was altered; a new gridding method or output grid resets
// columns without raising it.
int16_t CQvSurfacePlot::DetectChanges(int16_t report) {
  bool change = false, grid = false, crop = false;
  Cache& c = m_cache;
  if (m_s.bars != c.bars) {
    c.bars = m_s.bars;
    change = true;
  }
  if (m_s.dataKind != c.dataKind) {
    c.dataKind = m_s.dataKind;
    change = grid = true;
  }
  if (m_s.method != c.method) {
    c.method = m_s.method;
    grid = true;
  }
  // A count matters only under flag 0. Going from {10, 0} to {20, 0} is a change, while {10, 1} to
  // {20, 1} is not, and the cache then keeps the old count.
  auto countChanged = [](Qv3DCountFlag& cached, const Qv3DCountFlag& now) {
    if (now.flag != cached.flag || (now.flag == 0 && now.count != cached.count)) {
      cached = now;
      return true;
    }
    return false;
  };
  if (countChanged(c.xData, m_s.xData)) change = grid = true;
  if (countChanged(c.yData, m_s.yData)) change = grid = true;
  if (countChanged(c.xOut, m_s.xOut)) grid = true;
  if (countChanged(c.yOut, m_s.yOut)) grid = true;
  auto boundChanged = [](Qv3DFloatMode& cached, const Qv3DFloatMode& now) {
    if (now.mode != cached.mode || (now.mode == 0 && now.value != cached.value)) {
      cached = now;
      return true;
    }
    return false;
  };
  // The single | is deliberate in effect: all four comparisons run and refresh their cached
  // bounds. With || a second altered bound would stay stale and be reported as a new change on the
  // next call.
  if (boundChanged(c.xMin, m_s.xMin) | boundChanged(c.xMax, m_s.xMax) |
      boundChanged(c.yMin, m_s.yMin) | boundChanged(c.yMax, m_s.yMax))
    change = grid = true;
  if (boundChanged(c.zMax, m_s.zCropMax) | boundChanged(c.zMin, m_s.zCropMin)) change = crop = true;
  if (OnDataChanged()) return 0;
  if (grid)
    for (int16_t d = 15; d <= 24; ++d) ResetDimensionData(d);
  (void)report;  // the redraw follows from the attribute change itself
  // The crop limits touch column 24 alone, so the grid and spline columns can be kept. When the
  // grid changed too, the loop above has already reset it.
  if (crop && !grid) ResetDimensionData(24);
  return change ? 1 : 0;
}

int16_t CQvSurfacePlot::GetDrawDimension(int16_t axis) {
  // Must come before the column is used, so that an axis range is not taken from values computed
  // under older settings. Axes outside 0 to 2 give 0, which the range methods treat as no
  // dimension.
  DetectChanges(0);
  return axis >= 0 && axis <= 2 ? static_cast<int16_t>(15 + axis) : 0;
}

namespace {

// The data range of an axis before bars widen it: a bound the user gave,
// else the draw dimension's extent.
bool RawRange(CQvSurfacePlot* plot, int16_t a, int16_t d, float& lo, float& hi) {
  const CQvSurfacePlot::Settings& s = plot->Get();
  // Z has no user bound here: for axis 2 both pointers are null and the range comes from the
  // column. A given bound is taken as it stands, even where the data reach further, but an empty
  // column still fails.
  const Qv3DFloatMode* givenLo = a == 0 ? &s.xMin : a == 1 ? &s.yMin : nullptr;
  const Qv3DFloatMode* givenHi = a == 0 ? &s.xMax : a == 1 ? &s.yMax : nullptr;
  if (plot->GetDataCount(d) <= 0) return false;
  if (givenLo && givenLo->mode == 0) lo = givenLo->value;
  else if (!plot->GetDimensionMinimum(d, lo, 0)) return false;
  if (givenHi && givenHi->mode == 0) hi = givenHi->value;
  else if (!plot->GetDimensionMaximum(d, hi, 0)) return false;
  return true;
}

}  // namespace

int16_t CQvSurfacePlot::GetAxisDataMin(int16_t a, float& out) {
  const int16_t d = GetDrawDimension(a);
  float lo = 0, hi = 0;
  if (!d || !RawRange(this, a, d, lo, hi)) return 0;
  if (m_s.bars && a < 2 && lo < hi) {
    // Bars stand on their grid points: half a cell more at each end.
    const int32_t n = GetDataCount(d);
    // Points in a row have n - 1 cells between them; a single point has none, so 9 stands in and
    // avoids dividing by zero. With a range of 0 to 10 and 11 points the cell is 1 and the minimum
    // becomes -0.5.
    const double k = n < 2 ? 9 : n - 1;
    lo = static_cast<float>(lo - (hi - lo) / k * 0.5);
  }
  out = lo;
  return 1;
}

int16_t CQvSurfacePlot::GetAxisDataMax(int16_t a, float& out) {
  const int16_t d = GetDrawDimension(a);
  float lo = 0, hi = 0;
  if (!d || !RawRange(this, a, d, lo, hi)) return 0;
  // Mirrors GetAxisDataMin and starts from the same unwidened range, so both ends grow by the same
  // amount: 0 to 10 with 11 points gives 10.5 here. A range of zero width is left alone.
  if (m_s.bars && a < 2 && hi > lo) {
    const int32_t n = GetDataCount(d);
    const double k = n < 2 ? 9 : n - 1;
    hi = static_cast<float>(hi + (hi - lo) / k * 0.5);
  }
  out = hi;
  return 1;
}

// Builds columns 15 to 17 from scattered data: check the lengths, settle the grid size, settle the
// axis limits, then grid. A failed check reports its own message and returns 0, leaving
// m_irregular clear.
int16_t CQvSurfacePlot::GridIrregular() {
  const int32_t nz = GetDataCount(2), nx = GetDataCount(0), ny = GetDataCount(1);
  if (nx < 4 || ny < 4 || nz < 4) {
    Report275("not enough data for irregular Surfaces");
    return 0;
  }
  // Two shapes are accepted: X, Y and Z of equal length, one point per row, or Z as a full matrix
  // over the axes, such as 5 X values, 4 Y values and 20 Z values.
  if (!(nz == nx && nx == ny) && nz != nx * ny) {
    Report275("Length of X, Y, and Z columns must be the same.");
    return 0;
  }
  // Go in as the column lengths and are then used as the grid size, so they must pass through
  // QvGridScatteredPoints before the gridding call.
  int32_t gx = nx, gy = ny;
  if (!QvGridScatteredPoints(Count(m_s.xData), Count(m_s.yData), nz, &gx, &gy)) {
    Report275("invalid grid for irregular Surfaces");
    return 0;
  }
  float x0, x1, y0, y1;
  if (!QvMakeGridAxis(this, 0, Bound(m_s.xMin), Bound(m_s.xMax), &x0, &x1)) {
    Report275("invalid x data for irregular Surfaces");
    return 0;
  }
  if (!QvMakeGridAxis(this, 1, Bound(m_s.yMin), Bound(m_s.yMax), &y0, &y1)) {
    Report275("invalid y data for irregular Surfaces");
    return 0;
  }
  if (QvGridIrregularData(this, nz, x0, x1, gx, y0, y1, gy, m_s.method, 0, 1, 2, 15, 16, 17) != 1)
    return 0;
  // Set only after the gridding succeeded, since UsesUserRange relies on it to skip the cut to the
  // user's range.
  m_irregular = 1;
  return 1;
}

// Fills columns 15 to 17. Data kind 0 tries a regular grid and falls back to irregular gridding,
// kind 2 accepts a regular grid or fails, and other kinds go straight to the irregular path.
int16_t CQvSurfacePlot::GridDimensions(bool) {
  // Cleared first so that the outcome of an earlier run does not survive a switch to regular data
  // or a failure.
  m_irregular = 0;
  const int16_t kind = m_s.dataKind;
  if (kind == 0 || kind == 2) {
    int32_t nx = 0, ny = 0;
    if (QvFindRegularGrid(this, 0, 1, 2, m_s.xData.flag, m_s.xData.count, m_s.yData.flag,
                          m_s.yData.count, kind, &nx, &ny, 1)) {
      // Once a regular grid has been found, a failure in building its columns ends the
      // computation; it does not fall back to irregular gridding.
      if (!QvMakeGridColumn(this, 0, 15, nx, Bound(m_s.xMin), Bound(m_s.xMax), 0)) return 0;
      if (!QvMakeGridColumn(this, 1, 16, ny, Bound(m_s.yMin), Bound(m_s.yMax), 1)) return 0;
      return QvCopyWorkColumn(this, 2, 17, GetDataCount(2), 2, 1);
    }
    if (kind == 2) return 0;
  }
  // The irregular grid fills all three columns at once: the dimension asked
  // for is marked computed by its reader, the other two here.
  if (!GridIrregular()) return 0;
  for (int16_t d = 15; d <= 17; ++d) MarkDimensionComputed(d);
  return 1;
}

namespace {

// Carried from block to block while Z is cropped: chain gathers the finished blocks, and buffer is
// the same storage the iteration reads its values into.
struct CropState {
  QvValueChain* chain = nullptr;
  float upper, lower;
  bool hasUpper, hasLower;
  float* buffer;
};

int16_t CropBlock(int32_t rows, int16_t, void* state, void*) {
  auto* s = static_cast<CropState*>(state);
  if (rows <= 0 || !s || !s->buffer) return 0;
  float lo = s->lower, hi = s->upper;
  // Limits given the wrong way round are put in order, so a lower limit of 8 and an upper of 2
  // still crop to 2 through 8. With one limit given there is no order to check.
  if (s->hasLower && s->hasUpper && lo > hi) std::swap(lo, hi);
  QvFloatBlock* block = QvAllocFloatBlock(static_cast<size_t>(rows), 1);
  if (!block) return 1;
  for (int32_t i = 0; i < rows; ++i) {
    float v = s->buffer[i];
    // Values are moved to the limit, not dropped, so the row count still matches the grid: with
    // limits 2 and 8, a 9 becomes 8 and a 1 becomes 2. Having v as the first argument of min and
    // max also lets a NaN pass through unchanged.
    if (s->hasUpper) v = std::min(v, hi);
    if (s->hasLower) v = std::max(v, lo);
    block->Values()[i] = v;
  }
  QvAppendValueBlock(&s->chain, block);
  return 1;
}

}  // namespace

// Fills column 24 from m_cropSource, which has to name the Z column in use beforehand; the painter
// sets it while choosing its columns.
int16_t CQvSurfacePlot::CropZ() {
  const int32_t n = GetDataCount(m_cropSource);
  // Caps the working buffer at 16000 values, so 40000 rows do not need a buffer of that length.
  // The lower bound of 1 keeps the buffer non-empty even when the source has no rows.
  const int32_t block = std::max<int32_t>(1, std::min<int32_t>(n, 16000));
  std::vector<float> buffer(static_cast<size_t>(block));
  CropState state;
  state.upper = m_s.zCropMax.value;
  state.lower = m_s.zCropMin.value;
  state.hasUpper = m_s.zCropMax.mode == 0;
  state.hasLower = m_s.zCropMin.mode == 0;
  state.buffer = buffer.data();
  // The slot and the state point to the same buffer: the iteration fills it and CropBlock reads
  // it. The vector must therefore not be resized until this call returns.
  IterateGraphData(this, CropBlock, this, &state, block, 0, 0, 0,
                   std::vector<QvDimensionSlot>{{m_cropSource, 'F', buffer.data()}});
  return QvSetBlockChainData(this, 24, state.chain);
}

// Computes the whole group a dimension belongs to, since the three columns of a grid are produced
// together. first and last span that group, so a failure clears its three columns and no mixed set
// remains.
int16_t CQvSurfacePlot::ComputeData(int16_t d, const std::string&, const std::string&) {
  int16_t first = d, last = d, done = 0;
  if (d >= 15 && d <= 17) {
    first = 15;
    last = 17;
    done = GridDimensions(false);
  } else if (d >= 18 && d <= 20) {
    first = 18;
    last = 20;
    const bool user = UsesUserRange();
    // The spline refines the cut grid when the user gave a range, else the plain one. An empty
    // source or a refused output size leaves done at 0.
    const int16_t sx = user ? 21 : 15, sy = user ? 22 : 16, sz = user ? 23 : 17;
    const int32_t nx = GetDataCount(sx), ny = GetDataCount(sy);
    int32_t ox = 0, oy = 0;
    if (nx > 0 && ny > 0 && QvSplineOutputSize(Count(m_s.xOut), Count(m_s.yOut), nx, ny, &ox, &oy))
      done = QvSplineSurface(this, sx, sy, sz, ox, oy, 18, 19, 20);
  } else if (d >= 21 && d <= 23) {
    first = 21;
    last = 23;
    done = QvTruncateGrid(this, 15, 16, 17, Bound(m_s.xMin), Bound(m_s.xMax), Bound(m_s.yMin),
                          Bound(m_s.yMax), 21, 22, 23);
  } else if (d == 24) {
    done = CropZ();
  } else {
    return 0;
  }
  // A computation that failed leaves no values of an earlier one behind.
  if (!done)
    for (int16_t k = first; k <= last; ++k) QvSetComputedValues(this, k, nullptr, 0);
  return done;
}

// ---------------------------------------------------------------- painter

int16_t QvLevelColorCode(float level) {
  // Fractions are cut toward zero before the ranges are tested, so 31.9 counts as 31 and becomes
  // -31. Further examples: -10 gives 59, 40 gives 89 and 1255 gives -255. Values in none of the
  // ranges, such as 0 or 500, give 0.
  const int g = static_cast<int16_t>(std::trunc(level));
  if (g >= 1 && g <= 31) return static_cast<int16_t>(-g);
  if (g >= -125 && g <= -1) return static_cast<int16_t>(49 - g);
  if (g >= 32 && g <= 125) return static_cast<int16_t>(g + 49);
  if (g >= 1000) return static_cast<int16_t>(1000 - g);
  return 0;
}

namespace {

// A side colour of 16 or more is replaced by the alternative colour. The top colour also becomes
// the current drawing colour, so the order of the arguments matters to the lines as well.
void SetSideColors(int16_t bottom, int16_t top, int16_t alt) {
  QvSetBottomColor(bottom < 16 ? bottom : static_cast<int16_t>(alt & 0xff));
  if (top < 16) {
    QvSetTopColor(static_cast<int16_t>(top & 0xff));
    QvSetColor(top);
  } else {
    QvSetTopColor(alt);
    QvSetColor(alt);
  }
}

void SetSidesAndPen(int16_t style, int16_t width, int16_t top, int16_t bottom, int16_t sideSwitch) {
  // With neither side wanted, QvSetSides is not called and the earlier choice stays in force; the
  // mesh pass checks the two flags itself before drawing.
  if (top && bottom) QvSetSides("both");
  else if (top) QvSetSides("top");
  else if (bottom) QvSetSides("bottom");
  QvSetLineWidth(width);
  QvSetLineStyle(style);
  // The setting is inverted on the way: 0 switches it on, and other values switch it off.
  QvSetSideSwitch(sideSwitch == 0 ? 1 : 0);
}

using GridRecord = Qv3DGridRecord;

void DrawSurface(const GridRecord& r) {
  // An empty Z array is how the painter passes on a failed read, so drawing is skipped here.
  if (r.z.empty()) return;
  QvDrawSurfaceGrid(r.z.data(), r.nx, r.ny, r.xSkip, r.ySkip, r.xMin, r.xMax, r.yMin, r.yMax,
                    r.zMin, r.zMax);
}

// The bands in the colours of the spectrum, blue at the lowest Z and red at
// the highest.
void DrawContours(const CQvContourPlot::Contour& c, const GridRecord& r) {
  if (r.z.empty() || (!c.lines && !c.filled)) return;
  std::vector<int16_t> codes;
  // Spreads the codes evenly from 50 to 174, rounding to the nearest by adding half the divisor.
  // Five bands would give 50, 81, 112, 143 and 174. kBands must be above 1, as kBands - 1 is the
  // divisor.
  for (int k = 0; k < CQvContourPlot::kBands; ++k)
    codes.push_back(static_cast<int16_t>(50 + (124 * k + (CQvContourPlot::kBands - 1) / 2) /
                                                  (CQvContourPlot::kBands - 1)));
  if (QvSetLevelColors(codes.data(), static_cast<int16_t>(codes.size()), 0) == 0)
    QvDrawContourGrid(r.z.data(), r.nx, r.ny, r.xMin, r.xMax, r.yMin, r.yMax, r.zMin, r.zMax, c.plane,
                      c.filled, c.lines);
  // The level colours are library state shared with later drawing, so they are cleared whether or
  // not they were accepted.
  QvSetLevelColors(nullptr, 0, 0);
}

}  // namespace

// Draws one record in a fixed order: line state, bars and outline first, then either the contours
// or a fill pass followed by a mesh pass. levelValues may be empty, which selects the single fill
// colour; a non-null contour replaces both surface passes.
void QvDrawSurfaceRecord(const CQvSurfacePlot::Settings& s, const Qv3DGridRecord& record,
                         const std::vector<float>& levelValues, const CQvContourPlot::Contour* contour) {
  int16_t showTop = s.showTop, showBottom = s.showBottom;
  // Kept as a lambda because the mesh pass needs the same state again after a fill. A side whose
  // colour is QV_COLOR_NONE is turned off in the local copies, leaving the settings untouched.
  auto setupLines = [&] {
    QvSetDrawSwitch(s.drawOption == 1 ? 0 : 1);
    SetSideColors(s.bottomColor, s.topColor, s.altColor);
    if (s.bottomColor == QV_COLOR_NONE) showBottom = 0;
    if (s.topColor == QV_COLOR_NONE) showTop = 0;
    SetSidesAndPen(s.lineStyle, s.lineWidth, showTop, showBottom, s.sideSwitch);
  };
  setupLines();
  QvSetBars(s.bars, s.barX, s.barY);
  if (s.outlineStyle != 0 && s.altColor != QV_COLOR_NONE)
    QvSetOutline(1, s.altColor, s.outlineStyle, s.outlineOption);
  else
    QvSetOutline(0, s.altColor, 1, s.outlineOption);
  if (contour) {
    DrawContours(*contour, record);
    // The contour branch leaves early, so it has to put back the draw switch and line width that
    // the end of the function restores for surfaces.
    QvSetDrawSwitch(1);
    QvSetLineWidth(0);
    return;
  }
  // The fill pass: the colour levels, or the one fill colour.
  const bool fill = s.filled != 0 && !(s.useLevels == 0 && s.fillColor == QV_COLOR_NONE);
  bool filled = false;
  // Bars skip the fill pass and are drawn once, in the pass below.
  if (fill && s.bars == 0) {
    std::vector<float> levels = levelValues;
    // The single fill colour is treated as a list of one level and goes through the same code
    // mapping: fill colour 4 becomes code -4.
    if (levels.empty()) levels.push_back(s.fillColor);
    std::vector<int16_t> codes;
    for (float l : levels) codes.push_back(QvLevelColorCode(l));
    const int16_t mode = s.bands == 0 ? 2 : 0;
    if (QvSetLevelColors(codes.data(), static_cast<int16_t>(codes.size()), mode) == 0) {
      DrawSurface(record);
      filled = true;
    }
    QvSetLevelColors(nullptr, 0, 0);
  }
  // Bars are drawn here even when mesh lines are off, but at least one side must be visible.
  if ((s.meshLines || s.bars) && (showTop || showBottom)) {
    if (filled) {
      setupLines();
      // The fill pass ran with the outline settings made above; switching the outline off keeps
      // the mesh pass from drawing it a second time.
      if (s.outlineStyle != 0) QvSetOutline(0, s.altColor, 1, s.outlineOption);
    }
    DrawSurface(record);
  }
  QvSetDrawSwitch(1);
  QvSetLineWidth(0);
}

// Prepares the grid record and levels, then leaves the drawing to QvDrawSurfaceRecord. The columns
// are chosen in steps: the plain grid, the cut grid if the user gave a range, the spline grid if a
// finer output is wanted, and the cropped Z last.
void CQvSurfacePlotPainter::Draw(CQvDrawContext*) {
  auto* plot = dynamic_cast<CQvSurfacePlot*>(GetObject());
  if (!plot) return;
  const int32_t nz0 = plot->GetDataCount(2);
  // A plot with no data at all is passed over silently; the message appears when X or Y was given
  // without Z.
  if (nz0 <= 0) {
    if (plot->GetDataCount(0) > 0 || plot->GetDataCount(1) > 0)
      Report275("Z column(s) must be specified for surface plots");
    return;
  }
  // Has to precede the reads of columns 15 to 24 below, so that those outdated by a settings
  // change are recomputed.
  plot->DetectChanges(1);
  const CQvSurfacePlot::Settings& s = plot->Get();
  if (s.hidden == 1) return;
  // One Z column without X, Y or a given count on either axis offers no way to tell the rows of
  // the grid apart, so the user is asked for its dimensions.
  if (plot->GetColumnCount(2) <= 1 && plot->GetDataCount(0) <= 0 && plot->GetDataCount(1) <= 0 &&
      s.xData.flag != 0 && s.yData.flag != 0) {
    QvReportErrorDefaults(10246, "The dimensions of the data grid need to be specified", 0, 0);
    return;
  }
  GridRecord record;
  const char* problem = nullptr;
  try {
    int16_t dx = 15, dy = 16, dz = 17;
    // The crop source follows dz through the choices below, because cropping has to work on the
    // same Z grid that would otherwise be drawn.
    plot->SetCropSource(17);
    if (plot->UsesUserRange()) {
      dx = 21;
      dy = 22;
      dz = 23;
      plot->SetCropSource(23);
    }
    int32_t nx = plot->GetDataCount(dx), ny = plot->GetDataCount(dy);
    int32_t ox = 0, oy = 0;
    if (nx == 0 || ny == 0) {
      problem = "invalid x or y data for a surface plot";
    } else if (!QvSplineOutputSize({s.xOut.count, s.xOut.flag}, {s.yOut.count, s.yOut.flag}, nx,
                                   ny, &ox, &oy) ||
               ox < 2 || oy < 2) {
      problem = "invalid output grids for a surface plot";
    } else {
      // A finer output on either axis calls for the spline; otherwise the existing grid is dense
      // enough and is thinned by the skip counts.
      if (nx < ox || ny < oy) {
        dx = 18;
        dy = 19;
        dz = 20;
        plot->SetCropSource(20);
      }
      // Read again because the spline columns have other lengths than the grid they came from. Z
      // must then hold exactly one value for each X and Y pair.
      nx = plot->GetDataCount(dx);
      ny = plot->GetDataCount(dy);
      const int32_t nz = plot->GetDataCount(dz);
      if (nx == 0 || ny == 0 || nx * ny != nz) {
        problem = "invalid x or y data for a surface plot";
      } else {
        record.nx = static_cast<int16_t>(nx);
        record.ny = static_cast<int16_t>(ny);
        // The number of grid lines to pass over between drawn ones: 31 points with an output of 11
        // give 30 / 10 - 1 = 2, and equal counts give 0. The earlier test for at least 2 output
        // lines keeps the divisor above zero.
        record.xSkip = static_cast<int16_t>(static_cast<unsigned>(nx - 1) / static_cast<unsigned>(ox - 1) - 1);
        record.ySkip = static_cast<int16_t>(static_cast<unsigned>(ny - 1) / static_cast<unsigned>(oy - 1) - 1);
        // Cropping replaces Z alone; the X and Y ranges still come from the columns chosen above.
        if (s.zCropMin.mode == 0 || s.zCropMax.mode == 0) dz = 24;
        plot->GetDimensionMinimum(dx, record.xMin, 0);
        plot->GetDimensionMaximum(dx, record.xMax, 0);
        plot->GetDimensionMinimum(dy, record.yMin, 0);
        plot->GetDimensionMaximum(dy, record.yMax, 0);
        plot->GetDimensionMinimum(dz, record.zMin, 0);
        plot->GetDimensionMaximum(dz, record.zMax, 0);
        const int32_t n = plot->GetDataCount(dz);
        record.z.resize(static_cast<size_t>(n));
        int32_t cursor = 0, last = 0;
        const int32_t got = ReadGraphDataArrays(plot, &cursor, &last, n, 0, 0,
                                                std::vector<QvDimensionSlot>{{dz, 'F', record.z.data()}});
        // A short read would leave part of the grid at zero, so the record is emptied and no
        // surface is drawn.
        if (got != n) record.z.clear();
      }
    }
  } catch (CException&) {
    // An exception sets no problem text: the emptied record goes on to the drawing code, which
    // then draws no grid.
    record.z.clear();
  }
  if (problem) {
    Report275(problem);
    QvSetDrawSwitch(1);
    QvSetLineWidth(0);
    return;
  }
  std::vector<float> levels;
  // When the level list stays empty, whether by these conditions or because the computation
  // failed, the fill falls back to the single fill colour. Contour plots are left out since
  // DrawContours makes its own colours.
  if (s.filled != 0 && s.bars == 0 && s.useLevels && !s.levels.empty() && !dynamic_cast<CQvContourPlot*>(plot)) {
    float* values = nullptr;
    int16_t count = 0;
    if (QvComputeColorLevels(&values, &count, plot, 0, s.levels.c_str(), s.levelColors.c_str(), 0) &&
        values && count >= 1)
      levels.assign(values, values + count);
    // Runs after success and failure alike. The values were copied into the vector first, so the
    // array is not needed afterwards.
    QvFreeColorLevels(values);
  }
  auto* contour = dynamic_cast<CQvContourPlot*>(plot);
  QvDrawSurfaceRecord(s, record, levels, contour ? &contour->GetContour() : nullptr);
}
