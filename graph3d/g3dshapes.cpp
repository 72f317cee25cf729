/*
 * Lets the editor measure, hit, draw, drop on and rotate a 3D graph. Recompute stores the
 * outlines, HitTest notes which region was hit, and CreateItem turns that into an item that moves
 * rectangles or rotates the view. Draw projects the box and passes the same context to short-lived
 * shapes for the children. Projection goes through one shared draw state, so code that needs
 * corners outside a drawing opens a CQvGcScope and prepares the projection first. A rotation drag
 * works on the item's own copy of the view, and the graph changes only when the drag ends.
 */
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "g3dobjects.h"
#include "gsview.h"
#include "gstransfer.h"
#include "gsattr.h"
#include "gsgraphdoc.h"
#include "qvgc.h"

namespace {

// The inner area's origin is relative to the graph's: with a graph at (1, 2) and an area origin of
// (0.5, 0.5), the inner rectangle starts at (1.5, 2.5) before the transform to drawing units.
QRectF GraphRect(CQvGcGraph3D* graph, bool inner) {
  const CQvGcGraph::Data& L = graph->Layout();
  const QTransform t = graph->PageToDrawing();
  if (!inner) return t.mapRect(QRectF(L.origin[0], L.origin[1], L.size[0], L.size[1]));
  return t.mapRect(QRectF(L.origin[0] + L.areaOrigin[0], L.origin[1] + L.areaOrigin[1],
                          L.areaSize[0], L.areaSize[1]));
}

// The children's shapes, in the graph's drawing order.
std::vector<CQvRef<CQvEditShape>> ChildShapes(CQvEditShape* parent, CQvGcGraph3D* graph) {
  // Built anew on each call. A child of none of the four kinds below gets no shape and so is not
  // drawn.
  std::vector<CQvRef<CQvEditShape>> shapes;
  const CQvObList& children = graph->GetOrderedChildren();
  for (POSITION pos = children.GetHeadPosition(); pos;) {
    CQvObject* child = children.GetNext(pos);
    if (auto* axes = dynamic_cast<CQvGcAxes3D*>(child))
      shapes.emplace_back(new CQvAxes3DShape(parent->GetView(), axes));
    else if (auto* plane = dynamic_cast<CQv3DGrid*>(child))
      shapes.emplace_back(new CQvPlaneShape(parent->GetView(), plane));
    else if (auto* surface = dynamic_cast<CQvSurfacePlot*>(child))
      shapes.emplace_back(surface->CreatePainter(parent));
    else if (auto* line = dynamic_cast<CQvLine3DPlot*>(child))
      shapes.emplace_back(line->CreatePainter(parent));
  }
  return shapes;
}

// Both callers run this before PrepareProjection, so that the projection is prepared with
// up-to-date axis ranges.
void UpdateRanges(CQvGcGraph3D* graph) {
  if (CQvGcAxes3D* axes = graph->GetAxes3D(true))
    for (int16_t a = 0; a < 3; ++a) axes->UpdateAxisRange(a);
}

}  // namespace

// ---------------------------------------------------------------- the graph's shape

CQvGraph3DShape::CQvGraph3DShape(CQvEditorContext* context, CQvGcGraph3D* graph)
    : CQvEditShape(context, graph) {}

CQvGraph3DShape::~CQvGraph3DShape() = default;

CQvGcGraph3D* CQvGraph3DShape::Graph() const { return dynamic_cast<CQvGcGraph3D*>(GetObject()); }

// The flags are cleared first, so a failure leaves no outlines from an earlier layout in use. The
// rectangles and the hull are valid separately: if the projection fails, the graph can still be
// hit, but not as a box to rotate.
void CQvGraph3DShape::Recompute() {
  CQvGcGraph3D* graph = Graph();
  m_haveOutlines = false;
  m_hullValid = false;
  if (!graph) return;
  m_outer = GraphRect(graph, false);
  m_inner = GraphRect(graph, true);
  m_haveOutlines = true;
  UpdateRanges(graph);
  // The projected box in the editor's own units, whatever is drawn now.
  CQvGcScope scope(nullptr, QV_DRAWING_UNITS_PER_INCH);
  if (graph->PrepareProjection())
    m_hullValid = QvBoxOutline(m_corners, m_hull, &m_hullCount) != 0;
}

// Leaves the region in m_hitMode for CreateItem: 0 for the frame, 1 for the inner area, 2 for the
// projected box within it. A part of the box that reaches outside the inner area counts as frame
// or as a miss, because the hull is tested only after the inner rectangle.
CQvEditShape* CQvGraph3DShape::HitTest(QPointF device) {
  m_hitMode = 0;
  if (!m_haveOutlines) return nullptr;
  const Qv3DPoint p{static_cast<int16_t>(std::lround(device.x())),
                    static_cast<int16_t>(std::lround(device.y()))};
  if (m_inner.contains(device)) {
    m_hitMode = 1;
    if (m_hullValid && QvPointInConvexPolygon(m_hull, m_hullCount, p)) m_hitMode = 2;
    return this;
  }
  return m_outer.contains(device) ? this : nullptr;
}

// The rectangle is rounded outwards to whole units, so the bounds cover the full outline.
int16_t CQvGraph3DShape::GetBounds(QRect& bounds) const {
  if (!m_haveOutlines) return 0;
  bounds = m_outer.toAlignedRect();
  return 1;
}

// Depends on the last HitTest: only mode 2 gives an item that rotates, while modes 1 and 2 both
// select the inner rectangle for editing.
CQvEditItem* CQvGraph3DShape::CreateItem() {
  CQvGcGraph3D* graph = Graph();
  if (!graph) return nullptr;
  auto* item = new CQvGraph3DItem(this, ATTR_GRAPH_ORIGIN, ATTR_GRAPH_SIZE, ATTR_AXES_AREA_ORIGIN,
                                  ATTR_AXES_AREA_SIZE, 1, m_hitMode == 2);
  // A click on the inner area edits it; on the frame, the frame.
  item->SetEditMode(m_hitMode == 0 ? 1 : 0, m_hitMode == 0 ? 0 : 1);
  return item;
}

namespace {

// Objects that may lie on a plane: plots and planes.
bool OnPlaneKind(CQvAttrObject* o) {
  return dynamic_cast<CQvPlot*>(o) != nullptr || dynamic_cast<CQv3DGrid*>(o) != nullptr;
}

}  // namespace

// Offers each plane that can be projected and then the graph's own rectangle. Planes are offered
// only if the data holds something that may lie on one.
int16_t CQvGraph3DShape::DropFeedback(CQvTransferData* data,
                                      std::vector<CQvRef<CQvDropTarget>>& targets) {
  ++m_drops;
  CQvGcGraph3D* graph = Graph();
  const std::string* bytes = data ? data->GetData(QV_TYPE_GRAPH_OBJECTS) : nullptr;
  if (!graph || !bytes) return 0;
  const size_t before = targets.size();
  bool onPlane = false;
  // One fitting object is enough, so reading stops at the first.
  for (int32_t n = 0, count = QvReadTransferObjectCount(*bytes); n < count && !onPlane; ++n)
    onPlane = OnPlaneKind(QvReadTransferObject(*bytes, n).get());
  if (onPlane) {
    CQvGcScope scope(nullptr, QV_DRAWING_UNITS_PER_INCH);
    if (graph->PrepareProjection())
      for (int16_t i = 1; i <= 8; ++i) {
        // The slot number, 1 to 8, travels with the target, and DropOnTarget uses it to find the
        // plane again.
        CQv3DGrid* plane = graph->GetPlane(i, false);
        if (!plane) continue;
        float at = 0.0f;
        CQv3DGrid::ResolvePlanePosition(plane->Get().position.mode, plane->Get().position.value,
                                        plane->Get().orientation, at);
        // Corners cached by a drawing may belong to another projection, so they are computed again
        // in the editor's units.
        plane->SetCornersValid(0);
        Qv3DPoint c[4];
              if (!plane->GetPlaneCorners(c, plane->Get().orientation, at)) continue;
              int l = c[0].x, r = c[0].x, t = c[0].y, b = c[0].y;
        for (const Qv3DPoint& p : c) {
          l = std::min<int>(l, p.x);
          r = std::max<int>(r, p.x);
          t = std::min<int>(t, p.y);
          b = std::max<int>(b, p.y);
        }
        // The corners on the outside pushed outwards, so that the plane's
        // edge is easy to hit.
        QPolygonF outline;
        // With l = 100 and r = 300, a corner at x = 100 moves to 80, one at 300 moves to 320, and
        // one at 200 stays where it is; y works the same way.
        for (const Qv3DPoint& p : c)
          outline << QPointF(p.x + (p.x == l ? -20 : p.x == r ? 20 : 0),
                             p.y + (p.y == t ? -20 : p.y == b ? 20 : 0));
        targets.push_back(CQvRef<CQvDropTarget>(new CQvDropTarget(outline, i)));
      }
  }
  QRect bounds;
  if (GetBounds(bounds))
    targets.push_back(CQvRef<CQvDropTarget>(CQvGcGraph::CreatePlane(bounds.topLeft(), bounds.bottomRight())));
  // The list may already hold targets from elsewhere, so only growth during this call counts as an
  // offer.
  return targets.size() > before ? 1 : 0;
}

// Handles drops on a plane's slot only; a target with an index below 1 gives 0. Otherwise the
// result is that of the view's drop, or 1 if the data held nothing but planes that were applied to
// the target.
int16_t CQvGraph3DShape::DropOnTarget(CQvTransferData* data, CQvDropTarget* target) {
  CQvGcGraph3D* graph = Graph();
  const std::string* bytes = data ? data->GetData(QV_TYPE_GRAPH_OBJECTS) : nullptr;
  auto* view = dynamic_cast<CQvGraphView*>(m_context);
  if (!graph || !bytes || !target || target->GetIndex() < 1 || !view) return 0;
  // The copies that go in are told the plane and that they are placed in
  // the graph's units; the dragged data itself stays as it was. A plane
  // dropped on a plane makes it what the dropped one is.
  CQv3DGrid* onto = graph->GetPlane(target->GetIndex(), false);
  bool applied = false;
  std::vector<CQvRef<CQvAttrObject>> objects;
  for (int32_t n = 0, count = QvReadTransferObjectCount(*bytes); n < count; ++n) {
    CQvRef<CQvAttrObject> o = QvReadTransferObject(*bytes, n);
    // Reading ends at the first object that cannot be read; those before it are still dropped.
    if (!o) break;
    // A plane that is applied here is not added to the graph as well. If the slot holds no plane,
    // it goes in with the other objects.
    if (onto && dynamic_cast<CQv3DGrid*>(o.get()) && onto->ApplySettingsFrom(o.get())) {
      applied = true;
      continue;
    }
    // Only a line or scatter plot has a flat form to lie on the plane with.
    if (dynamic_cast<CQvLine3DPlot*>(o.get())) {
      CQvAttrValue plane(ATTR_Z_AXIS_INDEX), units(ATTR_IN_GRAPH_UNITS);
      plane.SetLong(target->GetIndex());
      units.SetLong(1);
      QvGetSetAttribute(o.get(), &plane, 0);
      QvGetSetAttribute(o.get(), &units, 0);
    }
    objects.push_back(o);
  }
  // The update comes once, after the loop, however many planes were applied.
  if (applied)
    if (CQvGraphDocument* doc = graph->GetDocument()) {
      doc->SetModified(1);
      doc->OnUpdate(0);
    }
  if (objects.empty()) return applied ? 1 : 0;
  // The plain pointers are borrowed from objects, which must stay alive until the data has been
  // written.
  std::vector<CQvAttrObject*> raw;
  for (auto& o : objects) raw.push_back(o.get());
  // The altered copies are packed as new transfer data, so the view can drop them on the graph
  // like any others.
  CQvRef<CQvTransferData> placed(new CQvTransferData);
  placed->SetData(QV_TYPE_GRAPH_OBJECTS, QvWriteTransferObjects(raw));
  return view->DropData(placed.get(), graph);
}

namespace {

// A part of the graph selected alone: outlined (a plane round its corners,
// the others round the graph's inner area), no handles, never hit itself.
class Part3DShape : public CQvEditShape {
 public:
  Part3DShape(CQvGraph3DShape* graph, CQvGraphDocObject* part)
      : CQvEditShape(graph->GetView(), part), m_graph(graph) {}
  CQvEditShape* HitTest(QPointF) override { return nullptr; }
  // Measures planes only. For another kind of part m_valid stays false, and GetBounds uses the
  // graph's inner area instead.
  void Recompute() override {
    m_valid = false;
    auto* plane = dynamic_cast<CQv3DGrid*>(GetObject());
    auto* graph = dynamic_cast<CQvGcGraph3D*>(m_graph->GetObject());
    if (!plane || !graph) return;
    CQvGcScope scope(nullptr, QV_DRAWING_UNITS_PER_INCH);
    if (!graph->PrepareProjection()) return;
    float at = 0.0f;
    CQv3DGrid::ResolvePlanePosition(plane->Get().position.mode, plane->Get().position.value,
                                    plane->Get().orientation, at);
    // Forces new corners for the projection just prepared, since the plane may hold some from a
    // drawing at another scale.
    plane->SetCornersValid(0);
    Qv3DPoint c[4];
    if (!plane->GetPlaneCorners(c, plane->Get().orientation, at)) return;
    QPolygon corners;
    for (const Qv3DPoint& p : c) corners << QPoint(p.x, p.y);
    m_bounds = corners.boundingRect();
    m_valid = true;
  }
  // Line or scatter plots pasted, or made by a palette tool, while a plane
  // is selected lie on it, as if dropped there; anything else is left to
  // the view.
  int16_t DropOnTarget(CQvTransferData* data, CQvDropTarget* target) override {
    auto* plane = dynamic_cast<CQv3DGrid*>(GetObject());
    auto* graph = dynamic_cast<CQvGcGraph3D*>(m_graph->GetObject());
    const std::string* bytes = data ? data->GetData(QV_TYPE_GRAPH_OBJECTS) : nullptr;
    // Works only without a target, as when pasting; with one given, this returns 0.
    if (target || !plane || !graph || !bytes) return 0;
    bool lies = false;
    // One line or scatter plot is enough to send the whole of the data to the plane, including
    // objects of other kinds.
    for (int32_t n = 0, count = QvReadTransferObjectCount(*bytes); n < count && !lies; ++n)
      lies = dynamic_cast<CQvLine3DPlot*>(QvReadTransferObject(*bytes, n).get()) != nullptr;
    for (int16_t i = 1; lies && i <= 8; ++i)
      if (graph->GetPlane(i, false) == plane) {
        // The outline is empty because the graph's DropOnTarget reads only the index.
        CQvRef<CQvDropTarget> place(new CQvDropTarget(QPolygonF(), i));
        return m_graph->DropOnTarget(data, place.get());
      }
    return 0;
  }
  // A plane without valid corners has no bounds. The other parts need no Recompute of their own,
  // but they do need the graph shape's inner rectangle.
  int16_t GetBounds(QRect& bounds) const override {
    if (dynamic_cast<CQv3DGrid*>(GetObject())) {
      if (!m_valid) return 0;
      bounds = m_bounds;
      return 1;
    }
    const QRectF inner = m_graph->InnerRect();
    if (inner.isEmpty()) return 0;
    bounds = inner.toAlignedRect();
    return 1;
  }

 private:
  // A plain pointer to the shape that keeps this one in its m_parts.
  CQvGraph3DShape* m_graph;
  QRect m_bounds;
  bool m_valid = false;
};

}  // namespace

// Lists the axes, then the planes in slot order, then the plots, leaving out empty slots.
std::vector<CQvGraphDocObject*> CQvGraph3DShape::GetParts() const {
  std::vector<CQvGraphDocObject*> parts;
  CQvGcGraph3D* graph = Graph();
  if (!graph) return parts;
  if (CQvGcAxes3D* axes = graph->GetAxes3D(false)) parts.push_back(axes);
  for (int16_t i = 1; i <= 8; ++i)
    if (CQv3DGrid* plane = graph->GetPlane(i, false)) parts.push_back(plane);
  for (CQvGcPlot* plot : graph->Get3DPlots()) parts.push_back(plot);
  return parts;
}

// Makes a part's shape on first request and keeps it in m_parts, so asking again gives the same
// pointer. The shape stays owned by this one; callers must not delete it. An object that is not a
// part of the graph gives null.
CQvEditShape* CQvGraph3DShape::GetPartShape(CQvGraphDocObject* part) {
  if (!part) return nullptr;
  for (auto& s : m_parts)
    if (s->GetObject() == part) return s.get();
  const std::vector<CQvGraphDocObject*> parts = GetParts();
  if (std::find(parts.begin(), parts.end(), part) == parts.end()) return nullptr;
  m_parts.emplace_back(new Part3DShape(this, part));
  return m_parts.back().get();
}

// Uses the projection that Draw has just prepared rather than the hull stored by Recompute, which
// is in the editor's units whatever the drawing's scale.
void CQvGraph3DShape::DrawBox(CQvDrawContext* dc) {
  CQvGcGraph3D* graph = Graph();
  if (!graph || !m_haveOutlines || !dc) return;
  const CQvGcGraph3D::View& v = graph->Settings();
  Qv3DPoint corners[8], hull[9];
  int count = 0;
  // Fewer than three hull points enclose no area to fill.
  if (!QvBoxOutline(corners, hull, &count) || count < 3) return;
  int16_t width = v.boxLineWidth, style = v.boxLineStyle, color = v.boxLineColor;
  int16_t pattern = v.boxFillPattern, fill = v.boxFillColor, patternColor = v.boxPatternColor;
  dc->SetLineWidth(&width);
  dc->SetLineStyle(&style);
  dc->SetLineColor(&color);
  dc->SetFillPattern(&pattern);
  dc->SetFillColor(&fill);
  dc->SetPatternColor(&patternColor);
  // The fill is painted without a line, because the hull is only the silhouette; the edges,
  // including those that cross its inside, are stroked separately below.
  const int16_t none = QV_COLOR_NONE;
  dc->SetLineColor(&none);
  QPoint q[9];
  for (int i = 0; i < count; ++i) q[i] = QPoint(hull[i].x, hull[i].y);
  if (fill != QV_COLOR_NONE) dc->DrawPolygon(q, count);
  if (style == 0) return;
  dc->SetLineColor(&color);
  // The twelve edges as move and line strokes through the corners.
  static const int kRuns[][8] = {{1, 3, 7, 5, 4, 6, 7, -1}, {4, 0, 1, 5, -1}, {6, 2, 3, -1}, {0, 2, -1}};
  // The four runs draw 6, 3, 2 and 1 edges, twelve in all, with none drawn twice. The first passes
  // corner 7 twice, so seven points give its six edges.
  for (const auto& run : kRuns) {
    QPoint points[8];
    int n = 0;
    // A run ends at its -1; the zeros that fill up the shorter rows come after it and are not
    // reached.
    for (int k = 0; k < 8 && run[k] >= 0; ++k) points[n++] = QPoint(corners[run[k]].x, corners[run[k]].y);
    dc->DrawPolyline(points, n);
  }
}

// Needs Recompute first for m_outer. The frame is painted before the projection is prepared, so a
// graph whose projection fails still shows its background.
void CQvGraph3DShape::Draw(CQvDrawContext* dc) {
  CQvGcGraph3D* graph = Graph();
  QvGcState* s = QvGetDrawState();
  if (!graph || !s) return;
  const CQvGcGraph::Data& L = graph->Layout();
  // The frame is skipped only when both its border and its fill have no colour.
  if (dc && (L.borderColor != QV_COLOR_NONE || L.fillColor != QV_COLOR_NONE)) {
    int16_t style = L.borderStyle, color = L.borderColor, width = L.borderWidth;
    int16_t fill = L.fillColor, pattern = L.fillPattern, patternColor = L.patternColor;
    dc->SetLineStyle(&style);
    dc->SetLineColor(&color);
    dc->SetLineWidth(&width);
    dc->SetFillColor(&fill);
    dc->SetFillPattern(&pattern);
    dc->SetPatternColor(&patternColor);
    dc->FillRect(m_outer.toAlignedRect());
  }
  UpdateRanges(graph);
  if (!graph->PrepareProjection()) return;
  DrawBox(dc);
  // The children's shapes hold this one: they live for this drawing only.
  for (auto& child : ChildShapes(this, graph)) {
    // Prepared again for each child, so that what the one before left in the draw state does not
    // shift the next. It must precede the child's Recompute, which projects with the current
    // state.
    graph->PrepareProjection();
    child->Recompute();
    child->Draw(dc);
  }
  // Leaves 3D off for whatever is drawn after this graph.
  QvEnable3D(0);
}

// ---------------------------------------------------------------- the rotation item

CQvGraph3DItem::CQvGraph3DItem(CQvEditShape* shape, uint16_t corner, uint16_t size,
                               uint16_t corner2, uint16_t size2, int16_t firstIsOuter,
                               bool rotation)
    : CQvRectItem(shape, 1, corner, size, corner2, size2, firstIsOuter), m_rotation(rotation) {
  // The order matters: ComputeHandles projects with the view and rectangles that ReadView fetches.
  ReadView();
  ComputeHandles();
}

// Copies the view into m_view as rotation, tilt, distance and the three box sizes. A value the
// graph does not supply falls back to 0 for the angles and 1 for the rest, so there is a usable
// view even without a graph.
void CQvGraph3DItem::ReadView() {
  CQvGraphDocObject* graph = GetShape() ? GetShape()->GetObject() : nullptr;
  const uint16_t ids[6] = {ATTR_VIEW_ROTATION, ATTR_VIEW_TILT, ATTR_VIEW_DISTANCE,
                           ATTR_WORKBOX_X,     ATTR_WORKBOX_Y, ATTR_WORKBOX_Z};
  const float defaults[6] = {0, 0, 1, 1, 1, 1};
  for (int i = 0; i < 6; ++i) {
    CQvAttrValue v(ids[i]);
    m_view[i] = graph && v.GetFrom(graph) && v.HasValue() ? static_cast<float>(v.GetDouble())
                                                            : defaults[i];
  }
  if (auto* g = dynamic_cast<CQvGcGraph3D*>(graph)) {
    m_outer = GraphRect(g, false);
    m_inner = GraphRect(g, true);
  }
}

// Sets the draw state from m_view instead of the graph, which lets a drag show a view the graph
// does not have yet. It overwrites the shared state, so callers open a CQvGcScope first.
void CQvGraph3DItem::SetupProjection() const {
  QvGcState* s = QvGetDrawState();
  if (!s) return;
  s->deviceRect = m_outer.toAlignedRect();
  s->scaleX = s->scaleY = 1.0f;
  s->layout[0] = 50;
  s->layout[1] = 50;
  s->layout[2] = 20;
  s->layout[3] = 40;
  s->unitsPerInch = QV_DRAWING_UNITS_PER_INCH;
  // The rectangles are in drawing units while the origin and extent are given in inches: a left
  // edge at twice QV_DRAWING_UNITS_PER_INCH becomes 2.0.
  QvSetPlotOrigin(static_cast<float>(m_inner.left() / QV_DRAWING_UNITS_PER_INCH),
                  static_cast<float>(m_inner.top() / QV_DRAWING_UNITS_PER_INCH));
  QvSetPlotExtent(static_cast<float>(m_inner.width() / QV_DRAWING_UNITS_PER_INCH),
                  static_cast<float>(m_inner.height() / QV_DRAWING_UNITS_PER_INCH));
  // 3D stays off while the box, view and ranges are replaced, and is switched on last.
  QvEnable3D(0);
  QvSet3DWorkBox(m_view[3], m_view[4], m_view[5]);
  QvSet3DView(m_view[0], m_view[1], m_view[2]);
  QvSetDrawFlagA(0);
  QvSetDrawFlagB(0);
  QvSetTextState(0);
  // Only the rotation item's handles, 0 to 4, are passed on; anything else becomes -1.
  s->currentHandle = static_cast<int16_t>(m_handle >= 0 && m_handle <= 4 ? m_handle : -1);
  // Each axis runs from 0 to 1 whatever the data, so (0.5, 0.5, 0.5) is the middle of the box and
  // the handles can be given as fractions.
  QvSet3DRanges(0, 1, 1, 0, 1, 1, 0, 1, 1);
  QvEnable3D(1);
}

// Places the handles and records the starting point for the next drag, so it must run again
// whenever the view changes.
void CQvGraph3DItem::ComputeHandles() {
  CQvGcScope scope(nullptr, QV_DRAWING_UNITS_PER_INCH);
  SetupProjection();
  QvProject3DPoint(0.5f, 0.5f, 0.5f, &m_centre.x, &m_centre.y);
  // The four turning handles sit on the box's upright edges, halfway up, at z = 0.5.
  const float at[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    QvProject3DPoint(at[i][0], at[i][1], 0.5f, &m_handles[i].x, &m_handles[i].y);
    // The angle of each handle as seen from the centre; DragValue measures a turn as the change
    // from it.
    m_startAngle[i] = QvPolarAngle(static_cast<float>(m_handles[i].x - m_centre.x),
                                   static_cast<float>(m_handles[i].y - m_centre.y));
  }
  // The tilt handle lies ten units from the centre for each unit of tilt: a tilt of 30 puts it 300
  // along y. DragValue undoes this with its factor of 0.1.
  m_handles[4] = {m_centre.x, static_cast<int16_t>(m_centre.y + static_cast<int16_t>(m_view[1] * 10))};
  m_startAngle[4] = 0;
  // DragValue turns from the saved rotation, and a drag given up returns to both saved values.
  m_saved[0] = m_view[0];
  m_saved[1] = m_view[1];
  Qv3DPoint corners[8];
  QvBoxOutline(corners, m_hull, &m_hullCount);
}

QPointF CQvGraph3DItem::HandlePoint(int i) const {
  if (i < 0 || i > 4) return {};
  return QPointF(m_handles[i].x, m_handles[i].y);
}

int CQvGraph3DItem::GetHandleCount() const {
  return m_rotation ? 5 : CQvRectItem::GetHandleCount();
}

// In rotation mode the result points at one member that is overwritten on the next call, so copy
// the point before asking for another.
const QPoint* CQvGraph3DItem::GetHandlePoint(int i) const {
  if (!m_rotation) return CQvRectItem::GetHandlePoint(i);
  if (i < 0 || i > 4) return nullptr;
  m_handlePoint = QPoint(m_handles[i].x, m_handles[i].y);
  return &m_handlePoint;
}

// In rotation mode the body is the box's projected outline and the tolerance is not used.
bool CQvGraph3DItem::HitBody(QPointF device, double tolerance) const {
  if (!m_rotation) return CQvRectItem::HitBody(device, tolerance);
  const Qv3DPoint p{static_cast<int16_t>(std::lround(device.x())),
                    static_cast<int16_t>(std::lround(device.y()))};
  return m_hullCount >= 3 && QvPointInConvexPolygon(m_hull, m_hullCount, p);
}

void CQvGraph3DItem::DrawHandles(QPainter& painter, const QTransform& toWindow) const {
  if (!m_rotation) return CQvRectItem::DrawHandles(painter, toWindow);
  // Four handles turn the view, the fifth tilts it.
  auto* self = const_cast<CQvGraph3DItem*>(this);
  for (int i = 0; i < 5; ++i) {
    CQvItemElement element(i < 4 ? CQvItemElement::QV_ELEMENT_TURN : CQvItemElement::QV_ELEMENT_TILT,
                           i, self);
    element.Draw(painter, toWindow);
  }
}

// Works out the attribute a handle changes and its new value, without storing either. DragTo and
// EndDrag both use it, so the view shown while dragging is the one applied at the end.
bool CQvGraph3DItem::DragValue(int h, QPointF offset, uint16_t& id, float& value) const {
  if (h < 0 || h > 4) return false;
  const int dx = static_cast<int>(std::lround(offset.x())), dy = static_cast<int>(std::lround(offset.y()));
  if (h == 4) {
    id = ATTR_VIEW_TILT;
    // With the handle 300 from the centre, dragging it 50 further gives 350 * 0.1, a tilt of 35.
    value = static_cast<float>((m_handles[4].y + dy - m_centre.y) * 0.1);
    return true;
  }
  const float px = static_cast<float>(m_handles[h].x + dx - m_centre.x);
  const float py = static_cast<float>(m_handles[h].y + dy - m_centre.y);
  const float delta = QvPolarAngle(px, py) - m_startAngle[h];
  id = ATTR_VIEW_ROTATION;
  // Works in radians and returns degrees in one turn. From 350 degrees, a turn of 20 gives 370,
  // which fmod brings to 10. The full turn added first keeps a small turn back positive: from 10
  // degrees, a turn of -30 gives 340.
  value = static_cast<float>(
      std::fmod(m_saved[0] * 0.0174532777 + delta + 6.28318, 6.28318) * 57.29583);
  return true;
}

void CQvGraph3DItem::BeginDrag(int handle, QPointF device) {
  CQvRectItem::BeginDrag(handle, device);
}

void CQvGraph3DItem::DragTo(QPointF device) {
  CQvRectItem::DragTo(device);
  if (!m_rotation) return;
  uint16_t id = 0;
  float value = 0;
  // The drawn view follows the drag before the graph changes.
  if (DragValue(m_handle, device - m_start, id, value)) {
    // Both values start from the saved view and the offset is measured from m_start, so repeated
    // moves do not add up. The angle not being dragged keeps its saved value.
    m_view[0] = id == ATTR_VIEW_ROTATION ? value : m_saved[0];
    m_view[1] = id == ATTR_VIEW_TILT ? value : m_saved[1];
  }
}

void CQvGraph3DItem::DrawFeedback(QPainter& painter, const QTransform& toWindow) const {
  if (!m_rotation) return CQvRectItem::DrawFeedback(painter, toWindow);
  // The dashed box appears only while one of the five rotation handles is being dragged.
  if (!IsDragging() || m_handle < 0 || m_handle > 4) return;
  Qv3DPoint corners[8];
  {
    // The draw state is needed only to find the corners; the inner block ends the scope before
    // painting begins.
    CQvGcScope scope(nullptr, QV_DRAWING_UNITS_PER_INCH);
    SetupProjection();
    Qv3DPoint hull[9];
    int n = 0;
    QvBoxOutline(corners, hull, &n);
  }
  painter.save();
  // The corners are mapped by toWindow below, so the painter's own transform must not be applied
  // on top of it.
  painter.resetTransform();
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  // The two ends of an edge differ in one bit of the corner number: four pairs differ by 1, four
  // by 2 and four by 4.
  static const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                    {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : kEdges)
    painter.drawLine(toWindow.map(QPointF(corners[e[0]].x, corners[e[0]].y)),
                     toWindow.map(QPointF(corners[e[1]].x, corners[e[1]].y)));
  painter.restore();
}

// Applies the drag to the graph as a single attribute change and returns what QvApplyValues
// reports, or 0 if nothing was applied.
int16_t CQvGraph3DItem::EndDrag(QPointF device) {
  if (!m_rotation) return CQvRectItem::EndDrag(device);
  // Kept aside because DragValue still needs the handle, while m_handle must be cleared before
  // ComputeHandles hands it to the draw state.
  const int handle = m_handle;
  m_handle = QV_HANDLE_NONE;
  uint16_t id = 0;
  float value = 0;
  // A drag that ends where it began applies nothing, and the view that DragTo changed on the way
  // is put back.
  if (device == m_start || !DragValue(handle, device - m_start, id, value)) {
    m_view[0] = m_saved[0];
    m_view[1] = m_saved[1];
    return 0;
  }
  CQvGraphDocObject* graph = GetShape() ? GetShape()->GetObject() : nullptr;
  if (!graph) return 0;
  CQvRef<CQvAttrValue> change(new CQvAttrValue(id));
  change->SetDouble(value);
  CQvAttrValue* values[1] = {change.get()};
  const int16_t done = QvApplyValues(graph, values, 1);
  // Read back from the graph rather than taken from the drag, so the item shows what the graph
  // really holds, even if the change was refused. The new handles then become the start of the
  // next drag.
  ReadView();
  ComputeHandles();
  return done;
}

// ---------------------------------------------------------------- axes and planes

void CQvAxes3DShape::Recompute() {
  auto* axes = dynamic_cast<CQvGcAxes3D*>(GetObject());
  if (!axes) return;
  // The corners below come from the projection already in force; this shape does not prepare one
  // itself.
  for (int16_t a = 0; a < 3; ++a) axes->UpdateAxisRange(a);
  Qv3DPoint corners[8];
  const int16_t ok = QvBoxOutline(corners, m_outline, &m_count);
  if (!QvGetDrawState()) return;
  // The limits start at the opposite ends of the 16-bit range, so the first corner replaces them
  // all.
  int l = 32767, t = 32767, r = -32768, b = -32768;
  for (const Qv3DPoint& c : corners) {
    l = std::min<int>(l, c.x);
    t = std::min<int>(t, c.y);
    r = std::max<int>(r, c.x);
    b = std::max<int>(b, c.y);
  }
  m_bounds = QRect(QPoint(l, t), QPoint(r, b));
  m_valid = ok != 0;
}

int16_t CQvAxes3DShape::GetBounds(QRect& bounds) const {
  if (!m_valid) return 0;
  bounds = m_bounds;
  return 1;
}

// Paints through the shared draw state and does not use the context it is given. The order counts:
// titles and axis settings go into the state before QvDraw3DAxes, and the title fonts are set
// afterwards so that they do not replace the label font.
void CQvAxes3DShape::Draw(CQvDrawContext*) {
  auto* axes = dynamic_cast<CQvGcAxes3D*>(GetObject());
  if (!axes || axes->Get().hidden) return;
  const CQvGcAxes3D::Settings& s = axes->Get();
  std::string titles[3];
  for (int16_t a = 0; a < 3; ++a) axes->GetAxisTitleText(s.titles[a].text, titles[a], a);
  QvSetXTitle(QString::fromStdString(titles[0]));
  QvSetYTitle(QString::fromStdString(titles[1]));
  QvSetZTitle(QString::fromStdString(titles[2]));
  axes->DrawAxes3D();
  // A size of zero or less falls back to 10 for the labels; the titles below fall back to 12.
  QvSetTextFont(QString::fromStdString(s.font), s.fontSize > 0 ? s.fontSize : 10, s.bold == 1,
                s.italic == 1, s.underline == 1);
  QvSetTextState(static_cast<int16_t>(s.textState & 0xff));
  QvSetColor(axes->AxesBase().lineColor);
  QvDraw3DAxes();
  for (int16_t a = 0; a < 3; ++a) {
    const CQvGcAxes3D::Title& t = s.titles[a];
    // Tests the resolved text, not the stored one, so a title that comes out empty is skipped.
    if (t.hidden || titles[a].empty()) continue;
    QvSetTextFont(QString::fromStdString(t.font), t.size > 0 ? t.size : 12, t.bold == 1,
                  t.italic == 1, t.underline == 1);
    QvSetColor(t.color);
    QvDrawAxisTitle(a, QString::fromStdString(titles[a]), -1);
  }
}

// Like the axes' shape, this measures with the projection in force, so it has to run again after
// each PrepareProjection whose result is to be drawn or hit.
void CQvPlaneShape::Recompute() {
  auto* plane = dynamic_cast<CQv3DGrid*>(GetObject());
  m_valid = false;
  if (!plane || !QvGetDrawState()) return;
  float at = 0.0f;
  CQv3DGrid::ResolvePlanePosition(plane->Get().position.mode, plane->Get().position.value,
                                  plane->Get().orientation, at);
  plane->SetCornersValid(0);
  Qv3DPoint c[4];
  if (!plane->GetPlaneCorners(c, plane->Get().orientation, at)) return;
  int l = 32767, t = 32767, r = -32768, b = -32768;
  for (const Qv3DPoint& p : c) {
    l = std::min<int>(l, p.x);
    t = std::min<int>(t, p.y);
    r = std::max<int>(r, p.x);
    b = std::max<int>(b, p.y);
  }
  // The 30 units on each side widen the bounds only: corners from x = 100 to 300 give 70 to 330.
  // HitTest uses them as a quick first check and then tests the real outline.
  m_bounds = QRect(QPoint(l - 30, t - 30), QPoint(r + 30, b + 30));
  m_valid = true;
}

int16_t CQvPlaneShape::GetBounds(QRect& bounds) const {
  if (!m_valid) return 0;
  bounds = m_bounds;
  return 1;
}

// Reads the corners cached in the plane, so they must still be those of this shape's last
// Recompute.
CQvEditShape* CQvPlaneShape::HitTest(QPointF q) {
  auto* plane = dynamic_cast<CQv3DGrid*>(GetObject());
  if (!plane || !m_valid || !m_bounds.contains(q.toPoint())) return nullptr;
  // Tells by the sign of the cross product on which side of the line from a to b the point lies.
  // From (0, 0) to (10, 0), the point (5, 3) gives 30 and so 1, while (5, -3) gives -30 and so 0.
  // A point on the line counts as 0.
  auto side = [&](const Qv3DPoint& a, const Qv3DPoint& b) {
    const double cross = static_cast<double>(b.x - a.x) * (q.y() - a.y) -
                         static_cast<double>(b.y - a.y) * (q.x() - a.x);
    return cross > 0.0 ? 1 : 0;
  };
  const Qv3DPoint c0 = plane->GetCorner(0), c1 = plane->GetCorner(1), c2 = plane->GetCorner(2),
                  c3 = plane->GetCorner(3);
  // Opposite edges are followed in the same direction, so a point between them lies on different
  // sides of the two. Requiring this for both pairs puts the point inside, and it works whether
  // the projected corners run clockwise or the other way.
  return side(c0, c1) != side(c3, c2) && side(c1, c2) != side(c0, c3) ? this : nullptr;
}

void CQvPlaneShape::Draw(CQvDrawContext* dc) {
  auto* plane = dynamic_cast<CQv3DGrid*>(GetObject());
  if (!plane || plane->Get().hidden) return;
  plane->DrawPlane(dc);
}
