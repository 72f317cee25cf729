/*
 * Draws a 3D plot as a line, symbols, drop lines and an optional regression plane, and fits that
 * plane. Both painter paths walk the data in blocks through IterateGraphData, and DrawBlock gets
 * each block with a BlockState that lasts for the whole walk. The fit is kept as computed
 * dimension 20: CheckRegressionChange drops it when the setting changes, FitRegressionPlane stores
 * three coefficients, and GetCoefficients reads them back. A plot lying on a plane goes through
 * DrawOnPlane, which draws its X and Y flat and leaves out drop lines and fit.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "g3dclass.h"
#include "qvedit.h"
#include "qvexcept.h"
#include "qvgc.h"
#include "qvgrsurface.h"

using Line3D = CQvLine3DPlot::Settings;
QV3D_IMPLEMENT_CLASS(CQvLine3DPlot, CQvGcPlot, m_s,
                     QV3D_FIELD(Line3D, ATTR_HIDDEN, Short, hidden),
                     QV3D_FIELD(Line3D, ATTR_DRAW_OPTION, Short, drawOption),
                     QV3D_FIELD(Line3D, ATTR_LINE_STYLE, Short, lineStyle),
                     QV3D_FIELD(Line3D, ATTR_LINE_COLOR, Short, lineColor),
                     QV3D_FIELD(Line3D, ATTR_LINE_WIDTH, Short, lineWidth),
                     QV3D_FIELD(Line3D, ATTR_DATA_OPTION, Short, dataOption),
                     QV3D_FIELD(Line3D, ATTR_LINE_FIRST, Short, lineFirst),
                     QV3D_FIELD(Line3D, ATTR_SYMBOL_SHAPE, Short, symbolShape),
                     QV3D_FIELD(Line3D, ATTR_SYMBOL_COLOR, Short, symbolColor),
                     QV3D_FIELD(Line3D, ATTR_SYMBOL_SIZE, Float, symbolSize),
                     QV3D_FIELD(Line3D, ATTR_SYMBOL_LINE_WIDTH, Short, symbolLineWidth),
                     QV3D_FIELD(Line3D, ATTR_SHOW_SYMBOLS, Short, showSymbols),
                     QV3D_FIELD(Line3D, ATTR_DROP_LINES, Short, dropLines),
                     QV3D_FIELD(Line3D, ATTR_DROP_LINE_COLOR, Short, dropColor),
                     QV3D_FIELD(Line3D, ATTR_DROP_LINE_WIDTH, Short, dropWidth),
                     QV3D_FIELD(Line3D, ATTR_DROP_LINE_BASE, Float, dropBase),
                     QV3D_FIELD(Line3D, ATTR_SHOW_REGRESSION, Short, regression),
                     QV3D_FIELD(Line3D, ATTR_PLANE_X_MESH, CountFlag, xMesh),
                     QV3D_FIELD(Line3D, ATTR_PLANE_Y_MESH, CountFlag, yMesh),
                     QV3D_FIELD(Line3D, ATTR_PLANE_LINE_STYLE, Short, planeStyle),
                     QV3D_FIELD(Line3D, ATTR_PLANE_COLOR, Short, planeColor),
                     QV3D_FIELD(Line3D, ATTR_PLANE_LINE_WIDTH, Short, planeWidth))

namespace {
const int16_t kLayout[5] = {3, 3, 4, 2, 2};
}

int16_t CQvLine3DPlot::CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) {
  return Qv3DCopyAttributes<CQvGcPlot>(this, source, destination, &CQvLine3DPlot::m_d, &CQvLine3DPlot::m_s);
}

uint16_t CQvLine3DPlot::GetCreationCommandId() const {
  if (m_s.regression) return m_s.showSymbols ? 28112 : 28101;
  if (m_s.lineStyle) return m_s.showSymbols <= 0 ? 28100 : 28111;
  return m_s.dropLines ? 28110 : 28105;
}

const int16_t* CQvLine3DPlot::GetDataLayout() const { return kLayout; }

// Takes over the four settings that make the kind, not colours or sizes. Without a document
// nothing changes and the plot itself is returned.
CQvGcPlot* CQvLine3DPlot::TakeLineStateFrom(CQvGcPlot* source) {
  auto* other = dynamic_cast<CQvLine3DPlot*>(source);
  if (!other) return CQvGcPlot::TakeLineStateFrom(source);
  if (!GetDocument()) return this;
  const Settings& o = other->Get();
  const std::pair<uint16_t, int16_t Settings::*> kinds[] = {
      {ATTR_LINE_STYLE, &Settings::lineStyle},
      {ATTR_SHOW_SYMBOLS, &Settings::showSymbols},
      {ATTR_DROP_LINES, &Settings::dropLines},
      {ATTR_SHOW_REGRESSION, &Settings::regression}};
  // Only settings that differ become values. The pointers are collected after this vector is full,
  // since growing it could move what they point to.
  std::vector<CQvAttrValue> made;
  made.reserve(std::size(kinds));
  for (const auto& [id, field] : kinds)
    if (o.*field != m_s.*field) {
      made.emplace_back(id);
      made.back().SetLong(o.*field);
    }
  std::vector<CQvAttrValue*> values;
  for (CQvAttrValue& v : made) values.push_back(&v);
  return Qv3DApplyKind(this, values);
}

CQvAttrObject* CQvLine3DPlot::ApplySettingsFrom(CQvAttrObject* source) {
  auto* other = dynamic_cast<CQvLine3DPlot*>(source);
  return other ? TakeLineStateFrom(other) : CQvGcPlot::ApplySettingsFrom(source);
}

// A frame resize sends kind 1 for the width and kind 2 for the height. Symbols follow the height
// alone, and only with the option on, so a resize in both directions does not scale them twice.
int16_t CQvLine3DPlot::ScaleBy(double factor, int16_t kind) {
  if (kind == 0 || (kind == 2 && QvGetScaleSymbolsOption()))
    m_s.symbolSize = static_cast<float>(m_s.symbolSize * factor);
  return 1;
}

CQvEditShape* CQvLine3DPlot::CreatePainter(CQvEditShape* parent) {
  return new CQvLine3DPlotPainter(parent, this);
}

int16_t CQvLine3DPlot::GetDimensionKind(int16_t d) {
  if (d == 20) return QV_DIM_COMPUTED;
  return CQvGcPlot::GetDimensionKind(d);
}

// On entry count is the room in the list, on return the number filled in. The fit depends on X, Y
// and Z, so room for fewer than 3 is refused.
int16_t CQvLine3DPlot::GetSourceDimensions(int16_t d, int16_t* list, int16_t& count) {
  if (d != 20) return CQvGcPlot::GetSourceDimensions(d, list, count);
  if (!list || count < 3) return 0;
  list[0] = 0;
  list[1] = 1;
  list[2] = 2;
  count = 3;
  return 1;
}

std::string CQvLine3DPlot::GetDimensionSpec(int16_t d) {
  return d == 20 ? "_Regress" : CQvGcPlot::GetDimensionSpec(d);
}

int16_t CQvLine3DPlot::ComputeData(int16_t d, const std::string&, const std::string&) {
  return d == 20 ? FitRegressionPlane() : 0;
}

// Compares with the setting last seen, so a call without a change does nothing. On a change the
// equation and dimension 20 go together; otherwise a fit made under the earlier setting would stay
// in use.
int16_t CQvLine3DPlot::CheckRegressionChange() {
  if (m_s.regression == m_cachedRegression) return 0;
  m_cachedRegression = m_s.regression;
  m_equation.clear();
  return ResetDimensionData(20);
}

namespace {

// Running totals over all blocks. bx, by and bz point into buffers that FitRegressionPlane owns.
struct Sums {
  double x = 0, y = 0, z = 0, xx = 0, yy = 0, xy = 0, xz = 0, yz = 0;
  int32_t n = 0;
  const float *bx, *by, *bz;
};

int16_t SumBlock(int32_t rows, int16_t continuation, void* state, void*) {
  auto* s = static_cast<Sums*>(state);
  // A block after a full one repeats that block's last row.
  for (int32_t i = continuation ? 1 : 0; i < rows; ++i) {
    // Widened before multiplying, as float products would lose digits before they reach the sums.
    const long double x = s->bx[i], y = s->by[i], z = s->bz[i];
    s->x += static_cast<double>(x);
    s->y += static_cast<double>(y);
    s->z += static_cast<double>(z);
    s->xx += static_cast<double>(x * x);
    s->yy += static_cast<double>(y * y);
    s->xy += static_cast<double>(x * y);
    s->xz += static_cast<double>(x * z);
    s->yz += static_cast<double>(y * z);
    ++s->n;
  }
  return 1;
}

}  // namespace

// Least-squares fit of z = a + b*x + c*y. One pass collects the sums and the coefficients follow
// from them, so the buffers need at most 4096 rows however long the data is.
int16_t CQvLine3DPlot::FitRegressionPlane() {
  const int32_t nz = GetDataCount(2);
  const int32_t m = std::max<int32_t>(1, std::min<int32_t>(nz, 4096));
  std::vector<float> bx(static_cast<size_t>(m)), by(bx.size()), bz(bx.size());
  Sums s;
  s.bx = bx.data();
  s.by = by.data();
  s.bz = bz.data();
  const int16_t walked = IterateGraphData(
      this, SumBlock, this, &s, m, 1, 1, 0,
      std::vector<QvDimensionSlot>{{0, 'F', bx.data()}, {1, 'F', by.data()}, {2, 'F', bz.data()}});
  if (s.n == 0) return walked;
  const double n = s.n, mx = s.x / n, my = s.y / n, mz = s.z / n;
  // Sums about the means: for x = 0, 1, 2 the squares add up to 5 and n * mx * mx is 3, so sxx is
  // 2.
  const double sxx = s.xx - n * mx * mx, syy = s.yy - n * my * my, sxy = s.xy - n * mx * my;
  const double sxz = s.xz - n * mx * mz, syz = s.yz - n * my * mz;
  const double det = sxx * syy - sxy * sxy;
  // Singular as the data's own scale sees it: x or y without spread (next
  // to their magnitude), or x and y on one line (det is sxx syy (1 - r^2)),
  // so that points spanning a hundredth fit as well as points spanning a
  // thousand.
  const bool flatX = !(sxx > 1e-12 * s.xx), flatY = !(syy > 1e-12 * s.yy);
  // With x and y correlated at r = 0.5, det is 0.75 of sxx * syy and the fit goes on. The tests
  // are negated so that NaN counts as singular.
  if (flatX || flatY || !(det > 1e-7 * sxx * syy)) {
    QvReportErrorDefaults(10246, "Singular regression ", 0, 0);
    // No plane: the coefficients of an earlier fit must not stay in the
    // work column to be drawn.
    QvSetComputedValues(this, 20, nullptr, 0);
    return walked;
  }
  // Solves b*sxx + c*sxy = sxz and b*sxy + c*syy = syz by determinants; a then makes the plane
  // pass through the means.
  const double b = (sxz * syy - syz * sxy) / det;
  const double c = (syz * sxx - sxz * sxy) / det;
  const double a = mz - b * mx - c * my;
  // A negative coefficient prints its own minus sign, so its format has no plus: a = 1, b = -2, c
  // = 3 gives z = 1.000000  -2.000000*x + 3.000000*y.
  const char* format = b < 0 && c < 0   ? "z = %f  %f*x  %f*y"
                       : b < 0          ? "z = %f  %f*x + %f*y"
                       : c < 0          ? "z = %f + %f*x  %f*y"
                                        : "z = %f + %f*x + %f*y";
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  m_equation = text;
  const float abc[3] = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)};
  return QvSetComputedValues(this, 20, abc, 3);
}

// The text is a by-product of the fit, so when it is empty the coefficients are asked for first.
// If it is still empty after that, there is no text to give.
int16_t CQvLine3DPlot::GetInfoText(std::string& text) {
  float abc[3];
  if (m_s.regression && m_equation.empty()) GetCoefficients(abc);
  if (!m_s.regression || m_equation.empty()) return 0;
  text = m_equation;
  return 1;
}

// The check comes first so that a changed setting drops the old column before it is read. A
// singular fit stores an empty column, so the count is not 3 and the answer is false.
bool CQvLine3DPlot::GetCoefficients(float abc[3]) {
  CheckRegressionChange();
  if (!m_s.regression) return false;
  if (GetDataCount(20) != 3) return false;
  return ReadDimensionBlock(20, 'F', abc, 12, 0, 3, 0, 0) == 3;
}

int16_t CQvLine3DPlot::GetAxisDataMin(int16_t a, float& out) {
  if (a < 0 || a > 2 || GetDataCount(a) <= 0 || !GetDimensionMinimum(a, out, 1)) return 0;
  // Drop lines end at dropBase, so the axis must reach it: data from 5 upwards with a base of 0
  // gives 0.
  if (a == 2 && m_s.dropLines > 0) out = std::min(out, m_s.dropBase);
  return 1;
}

int16_t CQvLine3DPlot::GetAxisDataMax(int16_t a, float& out) {
  if (a < 0 || a > 2 || GetDataCount(a) <= 0) return 0;
  return GetDimensionMaximum(a, out, 1);
}

// ---------------------------------------------------------------- painter

namespace {

// The settings, view and x, y, z are borrowed and must outlive the walk. The count of blocks drawn
// lets DrawBlock draw the plane once.
struct BlockState {
  const CQvLine3DPlot::Settings* settings;
  CQvEditorContext* view;
  const float *x, *y, *z;
  bool planeValid = false;
  float abc[3] = {0, 0, 0};
  int blocks = 0;
  // A plot lying on a plane: the plane's orientation (1 XY, 2 XZ, 3 YZ) and
  // its place on the third axis; the block's points put on it.
  int16_t lyingOn = 0;
  float lyingAt = 0.0f;
  std::vector<float> onPlane[3];
};

// The block's X and Y as points of the plane: its two axes take them, the
// third axis the plane's place.
void PutOnPlane(BlockState* b, int32_t k) {
  // Which of the plot's values each axis takes: 0 its X, 1 its Y, 2 the place.
  static const int kTakes[3][3] = {{0, 1, 2}, {0, 2, 1}, {2, 0, 1}};
  // lyingOn must be 1 to 3 here. For 2 the row is {0, 2, 1}: the x axis takes the plot's X, the y
  // axis the plane's place and the z axis the plot's Y.
  const int* takes = kTakes[b->lyingOn - 1];
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<float>& v = b->onPlane[axis];
    if (takes[axis] == 2) v.assign(static_cast<size_t>(k), b->lyingAt);
    else {
      const float* from = takes[axis] == 0 ? b->x : b->y;
      v.assign(from, from + k);
    }
  }
}

// False means no line is to be drawn, and the state is left untouched. A width outside 0 to 99
// becomes 1.
bool SetupLine(int16_t style, int16_t color, int16_t width) {
  if (style <= 0) return false;
  QvSetLineStyle(style);
  QvSetColor(color);
  if (width < 0 || width >= 100) width = 1;
  QvSetPenWidth(width);
  QvSetLineWidth(width);
  return true;
}

void SetDrawSwitch(int16_t option) { QvSetDrawSwitch(option == 1 ? 0 : 1); }

}  // namespace

int QvBoundPlaneMesh(int count, double extentInches) {
  // A mesh line every fiftieth of an inch of the graph is as fine as a page
  // shows; counts from scripts and files may be anything.
  const double page = std::max(extentInches, 1.0);
  // An extent under an inch counts as one: 0.5 allows 50 lines, 6 allows 300, and from 20 inches
  // on the limit stays 1000. Small and negative counts pass through; DrawRegressionPlane gives up
  // below 2.
  const int most = static_cast<int>(std::min(page * 50.0, 1000.0));
  return std::min(count, most);
}

namespace {

void DrawRegressionPlane(const CQvLine3DPlot::Settings& s, const float abc[3]) {
  QvGcState* st = QvGetDrawState();
  if (!st) return;
  // A set flag means 15 lines whatever the count says. The bound of 1000 also keeps nx * ny and
  // the int16_t casts below from overflowing.
  const int nx = QvBoundPlaneMesh(s.xMesh.flag ? 15 : s.xMesh.count, st->plotExtent.width());
  const int ny = QvBoundPlaneMesh(s.yMesh.flag ? 15 : s.yMesh.count, st->plotExtent.height());
  if (nx < 2 || ny < 2) return;
  const float x0 = st->boxMin[0], x1 = st->boxMax[0], y0 = st->boxMin[1], y1 = st->boxMax[1];
  // 15 lines leave 14 gaps: a box from 0 to 14 gets a step of 1, and the last line falls on its
  // far edge.
  const float dx = (x1 - x0) / (nx - 1), dy = (y1 - y0) / (ny - 1);
  std::vector<float> z(static_cast<size_t>(nx * ny));
  float zmin = 3.4e38f, zmax = -3.4e38f;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const float v = abc[0] + abc[1] * (x0 + i * dx) + abc[2] * (y0 + j * dy);
      z[static_cast<size_t>(j * nx + i)] = v;
      zmin = std::min(zmin, v);
      zmax = std::max(zmax, v);
    }
  QvSetOutline(0, 0, 1, 1);
  QvSetBottomColor(static_cast<int16_t>(s.planeColor & 0xff));
  QvSetTopColor(static_cast<int16_t>(s.planeColor & 0xff));
  QvSetSides("both");
  QvSetLineWidth(s.planeWidth);
  QvSetLineStyle(s.planeStyle);
  QvDrawSurfaceGrid(z.data(), static_cast<int16_t>(nx), static_cast<int16_t>(ny), 0, 0, x0, x1, y0,
                    y1, zmin, zmax);
}

// Draws one block: line and symbols in the order lineFirst gives, then the regression plane, then
// the drop lines. What comes later lies over what came before.
int16_t DrawBlock(int32_t k, int16_t, void* state, void*) {
  auto* b = static_cast<BlockState*>(state);
  const CQvLine3DPlot::Settings& s = *b->settings;
  const float *x = b->x, *y = b->y, *z = b->z;
  if (b->lyingOn) {
    PutOnPlane(b, k);
    x = b->onPlane[0].data();
    y = b->onPlane[1].data();
    z = b->onPlane[2].data();
  }
  auto line = [&] {
    if (!SetupLine(s.lineStyle, s.lineColor, s.lineWidth)) return;
    SetDrawSwitch(s.drawOption);
    QvDrawPolyline3D(x, y, z, k);
  };
  if (s.lineFirst) line();
  if (s.showSymbols != 0 && s.symbolShape >= 0 && s.symbolSize >= 1e-6f) {
    QvGcState* st = QvGetDrawState();
    // The size is the plot's in page units; the state takes inches.
    const float device = b->view ? QvLogicalToDeviceSize(b->view, s.symbolSize)
                                 : s.symbolSize * QV_DRAWING_UNITS_PER_INCH;
    const float scale = st && st->scaleX > 0 ? st->scaleX : 1.0f;
    // Without a view the drawing units cancel out: a size of 0.1 at scale 1 is set as 0.1 inch.
    QvSetSymbolSize(device / QV_DRAWING_UNITS_PER_INCH / scale);
    QvSetSymbolShape(s.symbolShape);
    QvSetColor(s.symbolColor);
    QvSetPenWidth(s.symbolLineWidth);
    QvSetLineWidth(s.symbolLineWidth);
    SetDrawSwitch(s.drawOption);
    QvDrawSymbols3D(x, y, z, k, -std::abs(s.showSymbols), s.lineFirst);
  }
  if (!s.lineFirst) line();
  // Flat on a plane there is no height to drop from or fit.
  if (b->lyingOn) {
    ++b->blocks;
    return 1;
  }
  // The plane spans the whole box, not this block's points, so drawing it with the first block is
  // enough.
  if (b->blocks == 0 && b->planeValid) DrawRegressionPlane(s, b->abc);
  if (SetupLine(s.dropLines, s.dropColor, s.dropWidth)) {
    // The size of showSymbols is also a spacing: 3 or -3 puts drop lines at points 0, 3, 6 of the
    // block, while 0 gives every point one.
    const int step = s.showSymbols == 0 ? 1 : std::abs(s.showSymbols);
    for (int32_t i = 0; i < k; i += step) {
      // With a valid plane the drop lines end on it, not at dropBase: a = 1, b = 2, c = 0.5 at x =
      // 3, y = 4 gives 1 + 6 + 2 = 9.
      const float base = b->planeValid ? b->abc[0] + b->abc[1] * b->x[i] + b->abc[2] * b->y[i]
                                       : s.dropBase;
      const float xs[2] = {b->x[i], b->x[i]}, ys[2] = {b->y[i], b->y[i]}, zs[2] = {b->z[i], base};
      QvDrawPolyline3D(xs, ys, zs, 2);
    }
  }
  ++b->blocks;
  return 1;
}

}  // namespace

// Draws points from memory as a single block, by the same code as a plot's own data. The
// projection must be set up already, symbolSize is in inches as there is no view, and plane is
// either null or three coefficients.
void QvDrawLine3DPoints(const CQvLine3DPlot::Settings& settings, const float* x, const float* y,
                        const float* z, int32_t count, const float* plane) {
  BlockState state;
  state.settings = &settings;
  state.view = nullptr;
  state.x = x;
  state.y = y;
  state.z = z;
  if (plane) {
    state.planeValid = true;
    std::copy(plane, plane + 3, state.abc);
  }
  DrawBlock(count, 0, &state, nullptr);
  QvSetDrawSwitch(1);
  QvSetLineWidth(0);
}

// Z is required here: a plot with X or Y but no Z reports an error, one with no data at all stays
// silent. The regression check comes before the hidden test, so a hidden plot drops an outdated
// fit too.
void CQvLine3DPlotPainter::Draw(CQvDrawContext*) {
  auto* plot = dynamic_cast<CQvLine3DPlot*>(GetObject());
  if (!plot) return;
  if (plot->GetLyingPlane()) return DrawOnPlane(plot);
  const int32_t nz = plot->GetDataCount(2);
  if (nz <= 0) {
    if (plot->GetDataCount(0) > 0 || plot->GetDataCount(1) > 0)
      QvReportErrorDefaults(275, "Z column(s) must be specified for 3d line plots", 0, 0);
    return;
  }
  plot->CheckRegressionChange();
  if (plot->Get().hidden == 1) return;
  BlockState state;
  state.settings = &plot->Get();
  state.view = GetView();
  const int32_t m = std::min<int32_t>(nz, 16000);
  std::vector<float> x(static_cast<size_t>(m)), y(x.size()), z(x.size());
  // A CException ends the drawing quietly, and the switch and line width below are still set back.
  try {
    if (plot->Get().regression) state.planeValid = plot->GetCoefficients(state.abc);
    state.x = x.data();
    state.y = y.data();
    state.z = z.data();
    IterateGraphData(plot, DrawBlock, plot, &state, m, 1, 1, plot->Get().dataOption,
                     std::vector<QvDimensionSlot>{{0, 'F', x.data()}, {1, 'F', y.data()},
                                                  {2, 'F', z.data()}});
  } catch (CException&) {
  }
  QvSetDrawSwitch(1);
  QvSetLineWidth(0);
}

void CQvLine3DPlotPainter::DrawOnPlane(CQvLine3DPlot* plot) {
  // The graph puts the plane the plot says it uses into the drawing state.
  plot->NotifyAxesUse();
  QvGcState* st = QvGetDrawState();
  if (plot->Get().hidden == 1 || !st || st->planeOrientation < 1 || st->planeOrientation > 3) return;
  // Z is not needed on a plane; the shorter of X and Y sets the length.
  const int32_t n = std::min(plot->GetDataCount(0), plot->GetDataCount(1));
  if (n <= 0) return;
  BlockState state;
  state.settings = &plot->Get();
  state.view = GetView();
  state.lyingOn = st->planeOrientation;
  state.lyingAt = st->planeCoordinate;
  const int32_t m = std::min<int32_t>(n, 16000);
  std::vector<float> x(static_cast<size_t>(m)), y(x.size());
  try {
    state.x = x.data();
    state.y = y.data();
    // Two slots are enough, as PutOnPlane fills the third axis with the plane's place.
    IterateGraphData(plot, DrawBlock, plot, &state, m, 1, 1, plot->Get().dataOption,
                     std::vector<QvDimensionSlot>{{0, 'F', x.data()}, {1, 'F', y.data()}});
  } catch (CException&) {
  }
  // The plane sits in the shared drawing state and would still be there for the next drawing if it
  // were not cleared.
  QvSet3DPlane(0, 0.0f, 0);
  QvSetDrawSwitch(1);
  QvSetLineWidth(0);
}

// Null, and so drawing in open space, when the index is below 1, the lock is set, the parent is
// not a 3D graph or the plane does not exist. Create is false because merely asking must not add a
// plane.
CQv3DGrid* CQvLine3DPlot::GetLyingPlane() const {
  int16_t index = 0, lock = 0;
  GetAltAxisIndex(index);
  GetAltAxisLock(lock);
  auto* graph = dynamic_cast<CQvGcGraph3D*>(GetParent());
  if (index < 1 || lock != 0 || !graph) return nullptr;
  return graph->GetPlane(index, false);
}
