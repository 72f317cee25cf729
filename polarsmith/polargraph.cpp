// The polar graph: its axes child, the polar area (the axes area's centred
// square) put into the drawing state before its plots draw, its drawing
// and its shape in the editor; and the polar line and scatter plot.
#include <QPainter>
#include <cmath>

#include "gstransform.h"
#include "gsvalues.h"
#include "qvedit.h"
#include "qvexcept.h"
#include "qvgrpimpl.h"

namespace qvgrp {

// The factor from page units to inches. It falls back on 1 when there is no object, document or
// readable unit, or when the factor is not a positive finite number, so callers can multiply
// without a check.
float PageUnitInches(const CQvGraphDocObject* object) {
  QvPageUnit unit;
  CQvGraphDocument* doc = object ? object->GetDocument() : nullptr;
  if (!doc || !QvReadPageUnit(doc, unit)) return 1.0f;
  const float inches = PageUnitToInches(&unit, 1.0f);
  return inches > 0 && std::isfinite(inches) ? inches : 1.0f;
}

// The shorter side sets the size and half the excess goes on either side: an area 8 wide and 6
// high gives a square of 6, moved right by 1. Area origins are relative to the graph's own, so
// both are added.
QRectF CentredSquare(const CQvGcGraph::Data& L) {
  const double x = L.origin[0] + L.areaOrigin[0], y = L.origin[1] + L.areaOrigin[1];
  const double w = L.areaSize[0], h = L.areaSize[1];
  const double s = std::min(w, h);
  return QRectF(x + (w > s ? 0.5 * (w - s) : 0), y + (h > s ? 0.5 * (h - s) : 0), s, s);
}

// The drawing state's plot area over a page rectangle.
void SetPlotArea(const QRectF& page, const QTransform& pageToDevice) {
  // The state wants the area in inches, so the device rectangle is divided by the device units per
  // inch. Without a drawing state nothing is set.
  QvGcState* st = QvGetDrawState();
  if (!st) return;
  const QRectF dev = pageToDevice.mapRect(page);
  QvSetPlotOrigin(static_cast<float>(dev.left() / st->unitsPerInch),
                  static_cast<float>(dev.top() / st->unitsPerInch));
  QvSetPlotExtent(static_cast<float>(dev.width() / st->unitsPerInch),
                  static_cast<float>(dev.height() / st->unitsPerInch));
}

// The frame of a graph and its fill, as the 2D graphs draw theirs.
void DrawFrame(const CQvGcGraph::Data& L, const QTransform& pageToDevice) {
  const QRectF frame = pageToDevice.mapRect(QRectF(L.origin[0], L.origin[1], L.size[0], L.size[1]));
  QvSetFill(L.fillColor, L.fillPattern, L.patternColor);
  QvSetColor(L.borderColor);
  // A border without a colour gets line style 0, so a fill alone is drawn with no outline.
  QvSetLineStyle(L.borderColor == QV_COLOR_NONE ? 0 : L.borderStyle);
  QvSetLineWidth(L.borderWidth);
  if (L.fillColor != QV_COLOR_NONE || L.borderColor != QV_COLOR_NONE) QvFillRect(frame);
}

// The colour the chart falls back on: the graph's first colour when it is
// a palette colour, else its second, else Bright White.
int16_t ChartColor(const CQvGcGraph& g) {
  const int16_t a = g.GetColorIndex(0), b = g.GetColorIndex(1);
  if (a >= 0 && a <= 15) return a;
  if (b >= 0 && b <= 15) return b;
  return 15;
}

// Fills the drawing state from the graph's frame. Draw, DrawPlot and PreparePolarGrid call it just
// before SetPlotArea, which then narrows the plot area to the polar square.
void SetStateLayout(const CQvGcGraph& g, const QTransform& pageToDevice) {
  QvGcState* st = QvGetDrawState();
  if (!st) return;
  const CQvGcGraph::Data& L = g.Layout();
  st->deviceRect =
      pageToDevice.mapRect(QRectF(L.origin[0], L.origin[1], L.size[0], L.size[1])).toRect();
  st->scaleX = st->scaleY = 1.0f;
  QvSetStateItem(98, ChartColor(g));
  // The frame's width in inches, from which the tick length follows: a frame 9 inches wide gives
  // 45.
  st->polarScale = st->deviceRect.width() / st->unitsPerInch;
  st->tickLength = static_cast<int16_t>(std::trunc(st->polarScale * 5.0f));
  st->lineSpacing = static_cast<int16_t>(std::trunc(st->unitsPerInch * 0.1f));
  st->flags = 1;
  QvSetDrawFlagA(0);
  QvSetDrawFlagB(0);
}

// Passes a resize on to the graph's children, with the width factor as direction 1 and the height
// factor as direction 2. A child decides for itself which of the two it answers to.
void ScaleChildren(CQvGcGraph& graph, double fx, double fy) {
  for (const std::string& list : graph.GetChildTypes()) {
    int16_t last = 0;
    if (!graph.GetLastChildIndex(list.c_str(), last)) continue;
    // Child lists count from 1, and last is itself a valid index. Empty places are skipped.
    for (int16_t i = 1; i <= last; ++i) {
      CQvObject* c = nullptr;
      if (!graph.GetChildAt(list.c_str(), i, c) || !c) continue;
      if (auto* o = dynamic_cast<CQvAttrObject*>(c)) {
        o->ScaleBy(fx, 1);
        o->ScaleBy(fy, 2);
      }
    }
  }
}

}  // namespace qvgrp

// ---------------------------------------------------------------- the graph

IMPLEMENT_SERIAL(CQvGcGraphPolar, CQvGcGraph, 0)
CQvTypeRecord CQvGcGraphPolar::typeInfo;
// Chains to the base graph's map and adds no entries of its own.
const QV_IDMAP CQvGcGraphPolar::attributeMap = {&CQvGcGraph::attributeMap, nullptr};

CQvObject* CQvGcGraphPolar::CreateCopy() {
  auto* copy = new CQvGcGraphPolar(*this);
  copy->CopyAttributes(this, copy);
  return copy;
}
// The version word comes before the base graph's data. Loading and storing share this one path, so
// changing the order would break files already written.
void CQvGcGraphPolar::Serialize(CArchive& ar) {
  SerializeVersionWord(ar);
  CQvGcGraph::Serialize(ar);
}

int16_t CQvGcGraphPolar::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough,
                                         int16_t read) {
  // The graph shows its axes or not: what it is told of its hiding goes to
  // its axes, which keep and file it.
  if (request && request->GetAttributeId() == ATTR_HIDDEN)
    if (CQvGcAxesPolar* axes = GetPolarAxes()) return axes->GetSetAttribute(request, passthrough, read);
  // Other requests, and the hiding too when there are no axes, go to the base graph.
  return qvgrp::WithResize(this, request, read, [&] {
    return CQvGcGraph::GetSetAttribute(request, passthrough, read);
  });
}
void CQvGcGraphPolar::SerializeAttribute(CArchive& ar, uint16_t id) {
  // Loading passes each id on; storing writes for id 0 alone.
  if (ar.IsLoading() || id == 0) CQvGcGraph::SerializeAttribute(ar, id);
}

CQvGcGraphPolar::CQvGcGraphPolar() {
  // A square polar area centred in a frame 9 wide.
  m_d.areaOrigin[0] = 1.5f;
  m_d.areaOrigin[1] = 0.5f;
  m_d.areaSize[0] = m_d.areaSize[1] = 6.0f;
  try {
    CQvRef<CQvCoordSystem2D> own(new CQvCoordSystem2D);
    // The local reference ends with this block, so the graph has to keep the system alive by
    // itself from here on.
    SetContainerCoordSystem(own.get());
    uint16_t cache[2] = {0, 0};
    CQvRef<CQvObject> made(QvCreateObjectByTypeName("AxesPolar", &cache[0], &cache[1]));
    // When creation by type name yields nothing, the axes are made directly. They go in at index
    // 1, where GetPolarAxes looks.
    if (!made) made = new CQvGcAxesPolar;
    SetChildAt("AxesPolar", 1, made.get(), "");
  } catch (CException& e) {
    // The failure is reported and the graph stays usable but without axes, which is one reason
    // callers of GetPolarAxes test for null.
    QvReportException(&e, -1, -1);
  }
}

CQvGcAxesPolar* CQvGcGraphPolar::GetPolarAxes() {
  CQvObject* a = nullptr;
  if (!GetChildAt("AxesPolar", 1, a)) return nullptr;
  // Null both when the child is absent and when it is of another type.
  return dynamic_cast<CQvGcAxesPolar*>(a);
}

int16_t CQvGcGraphPolar::CreateAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                                               CQvRef<CQvCoordSystem>& out) {
  // The one triple of axes (1, 1, 1), not any whose product is 1.
  if (x != 1 || y != 1 || z != 1) return 0;
  out = new CQvCoordSystemPolar;
  return out ? 1 : 0;
}

QRectF CQvGcGraphPolar::PolarSquare() const { return qvgrp::CentredSquare(m_d); }

// Sets the scale and centre that take the polar system's flat x and y to the page. It relies on
// ComputeRange(0) having run, since the span comes from the stored range.
void CQvGcGraphPolar::SetupAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                                           CQvCoordTransform* transform) {
  auto* system = GetAxisCoordSystem(x, y, z);
  if (!system) return;
  // The polar plane's origin at the centre of the axes area; a data radius
  // of the axes' range reaches the rim, y up.
  CQvGcAxesPolar* axes = GetPolarAxes();
  float span = 1.0f;
  if (axes) {
    // With origin 2 the centre stands for radius 0, whatever the range's first value is.
    const float first = axes->Polar().radialOrigin == 2 ? 0.0f : axes->GetRangeFirst(0);
    span = axes->GetRangeLast(0) - first;
  }
  const QRectF sq = PolarSquare();
  // Page units for one unit of radius: a square of 6 and a span of 10 give 0.3. An empty or
  // non-finite span gives 0, which draws everything at the centre instead of dividing by zero.
  const double k = span != 0 && std::isfinite(span) ? 0.5 * sq.width() / span : 0.0;
  CQvRef<CQvTransform3D> data(new CQvTransform3D);
  data->Translate(CQvCoord3D(static_cast<float>(m_d.origin[0] + m_d.areaOrigin[0] + 0.5 * m_d.areaSize[0]),
                             static_cast<float>(m_d.origin[1] + m_d.areaOrigin[1] + 0.5 * m_d.areaSize[1]),
                             0.0f));
  // The y scale is negative because page y runs downwards while the polar plane's y runs up.
  data->Scale(CQvCoord3D(static_cast<float>(k), static_cast<float>(-k), 1.0f));
  // A 3D transform handed in by the caller is composed with this one; otherwise the system takes
  // it as its own.
  if (auto* t3 = dynamic_cast<CQvTransform3D*>(transform)) t3->Compose(*data);
  else system->SetTransform(data.get());
}

void CQvGcGraphPolar::UpdateCoordSystem() {
  if (CQvGcAxesPolar* axes = GetPolarAxes()) {
    // The ranges come first, because SetupAxisCoordSystem turns the radial span into its scale.
    axes->ComputeRange(0);
    axes->ComputeRange(1);
  }
  CQvGraph::UpdateCoordSystem();
}

// Sets up the polar grid in the drawing state without labels. It uses the page transform and the
// ranges left by earlier calls and computes neither again.
void CQvGcGraphPolar::PreparePolarGrid() {
  QvGcState* st = QvGetDrawState();
  if (!st) return;
  CQvGcAxesPolar* axes = GetPolarAxes();
  if (!axes) {
    CQvRef<CQvGcAxesPolar> made(new CQvGcAxesPolar);
    SetChildAt("AxesPolar", 1, made.get(), "");
    // The raw pointer is used after made has let go, so it depends on the graph holding the new
    // child.
    axes = made.get();
  }
  qvgrp::SetStateLayout(*this, m_pageToDevice);
  qvgrp::SetPlotArea(PolarSquare(), m_pageToDevice);
  const bool zero = axes->Polar().radialOrigin == 2;
  const float first = zero ? 0.0f : axes->GetRangeFirst(0);
  // The same arguments DrawPolarAxes passes for hidden axes.
  QvDrawPolarGrid(axes->GetRangeLast(0), first, zero ? 1 : 0, nullptr,
                  static_cast<int16_t>(axes->GetTickCount(0) - 1), axes->GetTickCount(1), 0, 0, -1,
                  1, 0, -1, 1, 0, -1, 1);
}

void CQvGcGraphPolar::ResizeGraph(float width, float height) {
  // The factors need the old size, so the children are scaled before it is overwritten: from 9 to
  // 18 wide gives 2. A graph that had no size yet skips this, as the division would fail. The axes
  // area is not changed here.
  if (m_d.size[0] > 0 && m_d.size[1] > 0)
    qvgrp::ScaleChildren(*this, width / m_d.size[0], height / m_d.size[1]);
  m_d.size[0] = width;
  m_d.size[1] = height;
}

namespace {

// The axes' grid with its labels, in the axes' font.
void DrawPolarAxes(CQvGcAxesPolar& axes, const CQvGcGraph& graph) {
  const CQvGcAxesPolar::Settings& p = axes.Polar();
  QvGcState* st = QvGetDrawState();
  if (!st) return;
  const bool zero = p.radialOrigin == 2;
  const float first = zero ? 0.0f : axes.GetRangeFirst(0);
  const int16_t nr = axes.GetTickCount(0), na = axes.GetTickCount(1);
  // Hidden axes still go through QvDrawPolarGrid, without labels. That call carries the radial
  // range and origin, which neither SetStateLayout nor SetPlotArea passes on, so simply returning
  // would leave them out.
  if (p.hidden) {
    QvDrawPolarGrid(axes.GetRangeLast(0), first, zero, nullptr, static_cast<int16_t>(nr - 1), na,
                    0, 0, -1, 1, 0, -1, 1, 0, -1, 1);
    return;
  }
  std::vector<QString> labels;
  // The vector has to live until the grid is drawn, as the call below gets a pointer to its
  // elements.
  for (const std::string& t : qvgrp::RadialLabels(axes)) labels.push_back(QString::fromStdString(t));
  QvSetTextFont(QString::fromStdString(p.fontName.empty() ? std::string("Arial") : p.fontName),
                p.fontSize, p.bold != 0, p.italic != 0, p.underline != 0);
  const CQvGcAxes::Data& base = axes.AxesBase();
  QvSetLineStyle(base.lineStyle);
  QvSetLineWidth(base.lineWidth);
  QvSetColor(base.lineColor);
  // With labels, their number is passed as the ring count. For numbers that equals nr - 1; texts
  // from a column stop at 100. Without labels the count is held at 0 or more, since nr may be 0.
  QvDrawPolarGrid(axes.GetRangeLast(0), first, zero, labels.empty() ? nullptr : labels.data(),
                  static_cast<int16_t>(labels.empty() ? std::max(0, nr - 1) : labels.size()), na,
                  static_cast<int16_t>(p.textColor & 0xFF), p.radialTicks, p.radialAxis,
                  p.radialGrid, p.angularTicks, p.angularAxis, p.angularGrid, base.lineColor,
                  base.lineStyle, base.lineWidth);
  (void)graph;
}

}  // namespace

// Draws from back to front: frame, fill of the polar area, grid with labels, then the plots. The
// ranges are computed before the grid, which reads them.
void CQvGcGraphPolar::Draw(const QTransform& pageToDevice) {
  QvGcState* st = QvGetDrawState();
  if (!st || !st->painter) return;
  // Kept for PreparePolarGrid, which gets no transform of its own.
  m_pageToDevice = pageToDevice;
  qvgrp::DrawFrame(m_d, pageToDevice);
  CQvGcAxesPolar* axes = GetPolarAxes();
  if (axes) {
    axes->ComputeRange(0);
    axes->ComputeRange(1);
  }
  qvgrp::SetStateLayout(*this, pageToDevice);
  qvgrp::SetPlotArea(PolarSquare(), pageToDevice);
  // The polar area's own fill under the grid.
  if (m_d.axesFillColor != QV_COLOR_NONE) {
    // Filled before the grid so as not to cover it, and with line style 0 so that no outline is
    // added.
    QvSetFill(m_d.axesFillColor, 0, 0);
    QvSetLineStyle(0);
    QvFillEllipse(pageToDevice.mapRect(PolarSquare()));
  }
  if (axes) DrawPolarAxes(*axes, *this);
  qvgrp::DrawPlotsOf<CQvPolarLinePlot>(*this);
}

// Draws one plot alone, without frame, fill or axes. The ranges and state are set up as in Draw,
// because this may be called with no Draw before it.
void CQvGcGraphPolar::DrawPlot(CQvGcPlot* plot, const QTransform& pageToDevice) {
  auto* p = dynamic_cast<CQvPolarLinePlot*>(plot);
  if (!p || !QvGetDrawState()) return;
  // The caller's transform replaces the stored one for the length of this call only; the graph's
  // own is put back at the end.
  const QTransform drawn = m_pageToDevice;
  m_pageToDevice = pageToDevice;
  if (CQvGcAxesPolar* axes = GetPolarAxes()) {
    axes->ComputeRange(0);
    axes->ComputeRange(1);
  }
  qvgrp::SetStateLayout(*this, pageToDevice);
  qvgrp::SetPlotArea(PolarSquare(), pageToDevice);
  // The plot's sizes are in page units, so it gets the factor to inches along.
  p->Draw(qvgrp::PageUnitInches(this));
  // The plot area set above is cleared again, so it does not stay in the state for whatever is
  // drawn next.
  QvSetPlotExtent(0, 0);
  m_pageToDevice = drawn;
}

// ---------------------------------------------------------------- plots

using PolarLook = CQvPolarLinePlot::Look;
const QvGcField CQvPolarLinePlot::kFields[] = {
    QVGRP_LINE_LOOK_FIELDS(PolarLook),
};
const size_t CQvPolarLinePlot::kFieldCount = std::size(CQvPolarLinePlot::kFields);

QVGRP_CLASS(CQvPolarLinePlot, CQvGcPlot, m_s)

const int16_t* CQvPolarLinePlot::GetDataLayout() const {
  // Static, because the caller gets a pointer to it that must stay valid after the return.
  static const int16_t layout[5] = {2, 4, 5, 6, 6};
  return layout;
}

int16_t CQvPolarLinePlot::ScaleBy(double factor, int16_t direction) {
  // Direction 0 scales the symbols regardless of the option. Direction 1 is ignored: ScaleChildren
  // sends 1 and then 2, and answering both would scale the symbols twice.
  if (direction == 0 || (direction == 2 && QvGetScaleSymbolsOption()))
    m_s.symbolSize = static_cast<float>(m_s.symbolSize * factor);
  return 1;
}

// Takes from another polar plot whether the line is shown. From style 2 here and 0 there the line
// goes off; from 1 here and 3 there nothing changes. Other kinds of plot are left to the base
// class.
CQvGcPlot* CQvPolarLinePlot::TakeLineStateFrom(CQvGcPlot* source) {
  auto* other = dynamic_cast<CQvPolarLinePlot*>(source);
  if (!other) return CQvGcPlot::TakeLineStateFrom(source);
  const int16_t theirs = other->m_s.lineStyle, mine = m_s.lineStyle;
  // Only a line switched on or off is taken: a different style of a line
  // that stays is this plot's own.
  if (theirs != mine && (theirs == 0) != (mine == 0)) {
    CQvAttrValue style(ATTR_LINE_STYLE);
    style.SetLong(theirs);
    CQvAttrValue* values[] = {&style};
    // Set through the attribute path instead of writing m_s directly, as a change of
    // ATTR_LINE_STYLE from elsewhere would be.
    QvApplyValues(this, values, 1);
  }
  return this;
}

int16_t CQvPolarLinePlot::GetLegendSymbol(int16_t flag, int16_t& kind, int16_t& color,
                                          int16_t& width, float& size) const {
  // A nonzero flag gives 0 and leaves the outputs unset.
  if (flag) return 0;
  // A kind of -1 tells the legend that there is no symbol to show.
  kind = m_s.showSymbols <= 0 ? -1 : m_s.symbolShape;
  color = m_s.symbolColor;
  width = m_s.symbolLineWidth;
  size = m_s.symbolSize;
  return 1;
}

int16_t CQvPolarLinePlot::GetLegendLine(int16_t flag, int16_t& style, int16_t& color,
                                        int16_t& width, int16_t& order) const {
  if (flag) return 0;
  style = m_s.lineStyle;
  color = m_s.lineColor;
  width = m_s.lineWidth;
  order = m_s.lineFirst;
  return 1;
}

namespace qvgrp {

bool SetPlotLine(const PolarDrawing& d) {
  // A style of 0 or less means no line. The state is then left alone and DrawBlockLine draws
  // nothing.
  if (d.lineStyle <= 0) return false;
  // A width outside 0 to 99 falls back on 1.
  const int16_t width = d.lineWidth < 0 || d.lineWidth > 99 ? 1 : d.lineWidth;
  QvSetLineStyle(d.lineStyle);
  QvSetColor(d.lineColor);
  QvSetPenWidth(width);
  QvSetLineWidth(width);
  if (QvGcState* st = QvGetDrawState()) st->plotDrawing = true;
  QvSetDrawSwitch(d.drawOption == 1 ? 0 : 1);
  return true;
}

void DrawBlockLine(const PolarDrawing& d, const float* r, const float* a, int32_t n) {
  if (SetPlotLine(d)) QvDrawPolyline(r, a, n, 0);
}

void DrawBlockSymbols(const PolarDrawing& d, const float* r, const float* a, int32_t n) {
  // Written as a negated test so that a size that is not a number is refused as well as a negative
  // one.
  if (d.showSymbols == 0 || d.symbolShape < 0 || !(d.symbolInches >= 0)) return;
  QvSetSymbolSize(d.symbolInches);
  QvSetSymbolShape(d.symbolShape);
  QvSetColor(d.symbolColor);
  QvSetLineWidth(d.symbolLineWidth);
  if (QvGcState* st = QvGetDrawState()) st->plotDrawing = true;
  QvSetDrawSwitch(d.drawOption == 1 ? 0 : 1);
  // The same call draws lines with 0 as its last argument and symbols with a negative one. Taking
  // the absolute value first makes the sign right whichever way showSymbols is stored: 3 and -3
  // both give -3.
  QvDrawPolyline(r, a, n, -std::abs(int32_t{d.showSymbols}));
}

// lineFirst decides what lies on top: set, the symbols cover the line; not set, the line runs over
// them.
void DrawBlock(const PolarDrawing& d, const float* r, const float* a, int32_t n) {
  if (d.lineFirst) DrawBlockLine(d, r, a, n);
  DrawBlockSymbols(d, r, a, n);
  if (!d.lineFirst) DrawBlockLine(d, r, a, n);
}

}  // namespace qvgrp

namespace {

// The angular axis runs over the full turn of 360 and is labelled in
// degrees: the angles of the data are read in the same unit.
constexpr float kRadiansPerDegree = static_cast<float>(M_PI / 180.0);

// The drawing and the block's own angle array, which the reader fills anew
// for every block.
struct PolarBlockState {
  // A copy of the plot's drawing, so the block count kept in it has to be read from here.
  qvgrp::PolarDrawing drawing;
  float* angles;
};

// Called for each block once its values are in the two arrays.
int16_t PolarBlock(int32_t rows, int16_t, void* state, void*) {
  auto* b = static_cast<PolarBlockState*>(state);
  qvgrp::PolarDrawing* d = &b->drawing;
  ++d->blocks;
  // Converted in place from degrees, so 180 becomes about 3.14159. This holds only because the
  // array is refilled before the next call; otherwise angles would be converted twice.
  for (int32_t i = 0; i < rows; ++i) b->angles[i] *= kRadiansPerDegree;
  qvgrp::DrawBlock(*d, d->radii, d->angles, rows);
  return 1;
}

}  // namespace

// Draws the data block by block and returns the number of blocks drawn, or 0 when the plot is
// hidden or has no data. The graph must have set the drawing state and plot area before.
int32_t CQvPolarLinePlot::Draw(float pageUnitsToInches) {
  const int32_t n0 = GetDataCount(0), n1 = GetDataCount(1);
  if ((n0 <= 0 && n1 <= 0) || m_s.hidden == 1) return 0;
  NotifyAxesUse();
  qvgrp::PolarDrawing d{m_s.drawOption, m_s.lineStyle, m_s.lineColor, m_s.lineWidth,
                        m_s.lineFirst, m_s.symbolShape, m_s.symbolColor, m_s.symbolLineWidth,
                        m_s.showSymbols, m_s.symbolSize * pageUnitsToInches, nullptr, nullptr};
  // With both columns filled the shorter one decides, so 100 radii and 80 angles give 80 points.
  // With one column alone its own length is used.
  const int32_t rows = n0 > 0 && n1 > 0 ? std::min(n0, n1) : std::max(n0, n1);
  // Both arrays hold at most 16000 values, however long the data is; longer data comes in several
  // blocks.
  const int32_t block = std::min<int32_t>(rows, 16000);
  std::vector<float> r(static_cast<size_t>(block)), a(static_cast<size_t>(block));
  d.radii = r.data();
  d.angles = a.data();
  // The state holds a copy of d, so d's pointers must be set before this line. Both angle pointers
  // lead to the same array, which must outlive the iteration.
  PolarBlockState state{d, a.data()};
  try {
    IterateGraphData(this, PolarBlock, this, &state, block, 1, 1, m_s.dataOption,
                     {{0, 'F', r.data()}, {1, 'F', a.data()}});
  } catch (CException&) {
    // A class-library failure ends the drawing quietly.
  }
  // Read from the state's copy, where PolarBlock counts; d itself was not updated. After a failure
  // this is the number of blocks begun up to then.
  return state.drawing.blocks;
}
