#include "qvgr.h"

#include <cmath>

CQvEditShape* CQvGcGraph::CreateShape(CQvEditorContext* context) {
  if (context && context->QueryNoShapes()) return nullptr;
  return new CQvGcGraphShape(context, this);
}

QTransform CQvGcGraph::PageToDrawing() const {
  CQvCoordSystem* cs = GetCoordSystem();
  if (!cs) return QTransform::fromScale(QV_DRAWING_UNITS_PER_INCH, QV_DRAWING_UNITS_PER_INCH);
  // The parent's mapping is affine: three points give it.
  CQvCoord3D o, x, y;
  cs->MapForward(CQvCoord2D(0, 0), o);
  cs->MapForward(CQvCoord2D(1, 0), x);
  cs->MapForward(CQvCoord2D(0, 1), y);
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
    if (!graph || oldSize.x <= 0 || oldSize.y <= 0) return;
    const double kx = newSize.x / oldSize.x, ky = newSize.y / oldSize.y;
    if (std::fabs(kx - 1) < 1e-6 && std::fabs(ky - 1) < 1e-6) return;
    const CQvGcGraph::Data& L = graph->Layout();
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
  graph->SetEditTarget(0, 0);
  return item;
}

CQvGcPlotShape::CQvGcPlotShape(CQvEditShape* parent, CQvGcPlot* plot)
    : CQvEditShape(parent ? parent->GetView() : nullptr, plot), m_parent(parent) {}

CQvEditShape* CQvGcPlotShape::HitTest(QPointF device) {
  return m_parent && m_parent->HitTest(device) ? this : nullptr;
}

int16_t CQvGcPlotShape::GetBounds(QRect& bounds) const {
  return m_parent ? m_parent->GetBounds(bounds) : 0;
}
