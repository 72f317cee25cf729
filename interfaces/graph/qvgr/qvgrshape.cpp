/*
 * Ties a graph to the editor: its drawing, its outline, the item that edits its rectangles, and
 * the shapes that stand for its axes and plots. PageToDrawing gives the one mapping from page to
 * drawing units that drawing, the axes area and hence the axis bands rest on. HitTest decides
 * which part lies under a point and answers with a shape from m_parts, made on first use, or falls
 * back to the graph's own hit test.
 */
#include "qvgr.h"

#include <algorithm>
#include <cmath>

CQvEditShape* CQvGcGraph::CreateShape(CQvEditorContext* context) {
  if (context && context->QueryNoShapes()) return nullptr;
  return new CQvGcGraphShape(context, this);
}

QTransform CQvGcGraph::PageToDrawing() const {
  CQvCoordSystem* cs = GetCoordSystem();
  // Without a coordinate system, page units are taken as inches.
  if (!cs) return QTransform::fromScale(QV_DRAWING_UNITS_PER_INCH, QV_DRAWING_UNITS_PER_INCH);
  // The parent's mapping is affine: three points give it.
  CQvCoord3D o, x, y;
  cs->MapForward(CQvCoord2D(0, 0), o);
  cs->MapForward(CQvCoord2D(1, 0), x);
  cs->MapForward(CQvCoord2D(0, 1), y);
  // The mapped origin is the translation, and the mapped unit points less that origin are the
  // matrix rows. If (0,0) maps to (10,20) and (1,0) to (110,20), the first row is (100, 0) and the
  // shift is (10, 20).
  return QTransform(x.x - o.x, x.y - o.y, y.x - o.x, y.y - o.y, o.x, o.y);
}

namespace {

// The graph frame's item: resizing the frame scales the axes area in it.
class GraphItem : public CQvRectItem {
 public:
  using CQvRectItem::CQvRectItem;

 protected:
  void AddValuesFor(const CQvCoord2D&, const CQvCoord2D& oldSize, const CQvCoord2D&,
                    const CQvCoord2D& newSize, std::vector<CQvRef<CQvAttrValue>>& extra) override {
    auto* graph = dynamic_cast<CQvGcGraph*>(GetShape()->GetObject());
    // An old size of zero or less gives no usable ratio, so the axes area is left alone.
    if (!graph || oldSize.x <= 0 || oldSize.y <= 0) return;
    const double kx = newSize.x / oldSize.x, ky = newSize.y / oldSize.y;
    // A pure move keeps the size and needs no new area values, since the area's origin is relative
    // to the frame.
    if (std::fabs(kx - 1) < 1e-6 && std::fabs(ky - 1) < 1e-6) return;
    const CQvGcGraph::Data& L = graph->Layout();
    // A frame widened from 4 to 6 has kx 1.5, so an area at 1 with width 2 goes to 1.5 with width
    // 3. The layout must still hold the area from before the resize.
    const double origin[2] = {L.areaOrigin[0] * kx, L.areaOrigin[1] * ky};
    const double size[2] = {L.areaSize[0] * kx, L.areaSize[1] * ky};
    CQvRef<CQvAttrValue> o(new CQvAttrValue(ATTR_AXES_AREA_ORIGIN));
    CQvRef<CQvAttrValue> s(new CQvAttrValue(ATTR_AXES_AREA_SIZE));
    o->SetNumbers(origin, 2);
    s->SetNumbers(size, 2);
    extra.push_back(o);
    extra.push_back(s);
  }
};

}  // namespace

CQvGcGraphShape::CQvGcGraphShape(CQvEditorContext* context, CQvGcGraph* graph)
    : CQvEditShape(context, graph) {}

void CQvGcGraphShape::Recompute() {
  auto* graph = dynamic_cast<CQvGcGraph*>(GetObject());
  CQvCoordSystem* cs = graph ? graph->GetCoordSystem() : nullptr;
  if (!cs) {
    // With no coordinate system there is nowhere to place the frame, so the old outline is
    // dropped.
    m_outline = nullptr;
    return;
  }
  const CQvGcGraph::Data& L = graph->Layout();
  CQvRef<CQvOutline> outline;
  if (cs->CreateRectOutline(CQvCoord2D(L.origin[0], L.origin[1]),
                            CQvCoord2D(L.origin[0] + L.size[0], L.origin[1] + L.size[1]), outline))
    TakeOutline(outline.get());
}

void CQvGcGraphShape::Draw(CQvDrawContext*) {
  auto* graph = dynamic_cast<CQvGcGraph*>(GetObject());
  if (graph) graph->Draw(graph->PageToDrawing());
}

CQvEditItem* CQvGcGraphShape::CreateItem() {
  auto* graph = dynamic_cast<CQvGcGraph*>(GetObject());
  if (!graph) return nullptr;
  // Told which rectangle comes first around the item's creation.
  graph->SetEditTarget(m_alternate ? 0 : 1, m_alternate ? 1 : 0);
  auto* item = new GraphItem(this, 1, ATTR_GRAPH_ORIGIN, ATTR_GRAPH_SIZE, ATTR_AXES_AREA_ORIGIN,
                             ATTR_AXES_AREA_SIZE, 1);
  item->SetEditMode(m_alternate ? 0 : 1, m_alternate ? 1 : 0);
  // The target is set just for the item's construction; the item has been given the same pair
  // through SetEditMode.
  graph->SetEditTarget(0, 0);
  return item;
}

namespace {

// An axis or a plot selected alone: the graph draws it, so the shape only
// answers its bounds and opens its properties.
class PartShape : public CQvEditShape {
 public:
  // The graph shape is held as a bare pointer. It owns its part shapes through m_parts, so it
  // outlives them.
  PartShape(CQvGcGraphShape* graph, CQvGraphDocObject* part)
      : CQvEditShape(graph->GetView(), part), m_graph(graph) {}
  // Parts are picked by the graph shape's HitTest, which knows their order, so a part answers none
  // itself.
  CQvEditShape* HitTest(QPointF) override { return nullptr; }
  std::vector<QPointF> GetSelectionMarks() const override {
    auto* plot = dynamic_cast<CQvGcPlot*>(GetObject());
    auto* graph = dynamic_cast<CQvGcGraph*>(m_graph->GetObject());
    return plot && graph ? graph->PlotPoints(plot, 60) : std::vector<QPointF>();
  }
  int16_t GetBounds(QRect& bounds) const override {
    auto* axis = dynamic_cast<CQvGcAxis2D*>(GetObject());
    // A plot takes the whole axes area as its bounds. A hidden axis has an empty band and so
    // reports no bounds.
    const QRectF r = axis ? m_graph->AxisBand(axis) : m_graph->AxesAreaRect();
    if (r.isEmpty()) return 0;
    bounds = r.toAlignedRect();
    return 1;
  }

 private:
  CQvGcGraphShape* m_graph;
};

}  // namespace

QRectF CQvGcGraphShape::AxesAreaRect() const {
  auto* graph = dynamic_cast<CQvGcGraph*>(GetObject());
  if (!graph) return {};
  const CQvGcGraph::Data& L = graph->Layout();
  const QTransform t = graph->PageToDrawing();
  // The area's origin is an offset from the frame's: a frame at 1 with an area offset of 0.5 puts
  // the area at 1.5 on the page.
  const QPointF a(L.origin[0] + L.areaOrigin[0], L.origin[1] + L.areaOrigin[1]);
  const QPointF b(a.x() + L.areaSize[0], a.y() + L.areaSize[1]);
  // The mapping may flip an axis; normalizing keeps left below right and top below bottom for the
  // tests built on this rectangle.
  return QRectF(t.map(a), t.map(b)).normalized();
}

QRectF CQvGcGraphShape::AxisBand(const CQvGcAxis2D* axis) const {
  if (!axis || axis->Settings().hidden) return {};
  const QRectF area = AxesAreaRect();
  if (area.isEmpty()) return {};
  // The ticks and the labels lie outside the area: about half an inch; the
  // area's own edge belongs to the graph.
  const double out = 0.45 * QV_DRAWING_UNITS_PER_INCH, gap = 0.02 * QV_DRAWING_UNITS_PER_INCH;
  // The band begins 0.02 inch outside the area and ends 0.45 inch out, so it is 0.43 inch deep.
  if (axis->Kind() == 0) return QRectF(area.left(), area.bottom() + gap, area.width(), out - gap);
  return QRectF(area.left() - out, area.top(), out - gap, area.height());
}

std::vector<CQvGraphDocObject*> CQvGcGraphShape::Parts() const {
  std::vector<CQvGraphDocObject*> parts;
  auto* graph = dynamic_cast<CQvGcGraph*>(GetObject());
  if (!graph) return parts;
  for (int16_t kind : {int16_t{0}, int16_t{1}})
    for (int16_t index = 1; index < 8; ++index) {
      CQvGcAxis2D* axis = graph->GetAxis2D(kind, index);
      // Axis indices start at 1 and are taken as unbroken: the first missing one ends the search
      // for that kind.
      if (!axis) break;
      parts.push_back(axis);
    }
  for (CQvGcPlot* plot : graph->GetPlots()) parts.push_back(plot);
  return parts;
}

CQvEditShape* CQvGcGraphShape::PartShape(CQvGraphDocObject* part) {
  if (!part) return nullptr;
  // One shape is kept for each object, so repeated hits on a part return the same pointer.
  for (auto& s : m_parts)
    if (s->GetObject() == part) return s.get();
  // A new shape is made only for an object the graph holds at present, so a foreign pointer gives
  // null.
  const std::vector<CQvGraphDocObject*> parts = Parts();
  if (std::find(parts.begin(), parts.end(), part) == parts.end()) return nullptr;
  // The member function of the same name hides the class here, hence the leading colons.
  m_parts.emplace_back(new ::PartShape(this, part));
  return m_parts.back().get();
}

CQvEditShape* CQvGcGraphShape::HitTest(QPointF device) {
  auto* graph = dynamic_cast<CQvGcGraph*>(GetObject());
  // In alternate mode the parts cannot be picked, and the graph answers as a whole.
  if (!graph || m_alternate) return CQvEditShape::HitTest(device);
  // A few pixels of the screen round the point.
  const double pixel = m_context ? m_context->DevicePixel() : 1.0;
  const double near = 3.0 * pixel;
  // What is drawn last is on top: a plot's lines and marks inside the
  // axes area, then an axis's line, ticks and labels, then the graph.
  const QRectF area = AxesAreaRect();
  // Shrinking the area by the reach leaves a strip along its edge where the axes are asked before
  // the plots.
  const QRectF inside = area.adjusted(near, near, -near, -near);
  if (inside.contains(device))
    if (CQvGcPlot* plot = graph->PlotAt(device, near, pixel)) return PartShape(plot);
  for (CQvGraphDocObject* part : Parts()) {
    auto* axis = dynamic_cast<CQvGcAxis2D*>(part);
    if (!axis || axis->Settings().hidden) continue;
    // The axis's line on the edge of the area, within reach either side.
    const QRectF line = axis->Kind() == 0 ? QRectF(area.left() - near, area.bottom() - near, area.width() + 2 * near, 2 * near)
                                          : QRectF(area.left() - near, area.top() - near, 2 * near, area.height() + 2 * near);
    // The band starts a little way outside the area, so the line test covers the gap and a few
    // pixels inside the edge.
    if (AxisBand(axis).contains(device) || line.contains(device)) return PartShape(axis);
  }
  // On the edge strip or outside the area a plot gets its turn only now, after the axes have had
  // theirs.
  if (!inside.contains(device))
    if (CQvGcPlot* plot = graph->PlotAt(device, near, pixel)) return PartShape(plot);
  return CQvEditShape::HitTest(device);
}

// What lies below shows only when both the frame and the axes area are unfilled.
bool CQvGcGraphShape::ShowsWhatIsBelow() const {
  auto* graph = dynamic_cast<CQvGcGraph*>(GetObject());
  return graph && graph->Layout().fillColor == QV_COLOR_NONE && graph->Layout().axesFillColor == QV_COLOR_NONE;
}

CQvGcPlotShape::CQvGcPlotShape(CQvEditShape* parent, CQvGcPlot* plot)
    : CQvEditShape(parent ? parent->GetView() : nullptr, plot), m_parent(parent) {}

// The plot has no hit area of its own here: any hit on the parent counts as a hit on the plot.
CQvEditShape* CQvGcPlotShape::HitTest(QPointF device) {
  return m_parent && m_parent->HitTest(device) ? this : nullptr;
}

int16_t CQvGcPlotShape::GetBounds(QRect& bounds) const {
  return m_parent ? m_parent->GetBounds(bounds) : 0;
}
