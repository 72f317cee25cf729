/*
 * Shows the page of a graph sheet in a window and turns mouse and key input into selections,
 * drags, new objects and edits. Mouse points pass through m_viewport from window to device units,
 * and the same viewport gives the transform for painting. ShapeAt finds the shape under a point,
 * SelectShape makes the edit item for it, and the mouse handlers lead that item from BeginDrag
 * through DragTo to EndDrag. The selection is a first shape with its item, plus m_others for the
 * rest; OnObjectNotify drops what has left the sheet. Printing and embedding use the same page
 * painter, without the selection marks.
 */
#include "qvgraphview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "gsgraph.h"
#include "qvgedmodule.h"
#include "qvremove.h"
#include "qvstrmap.h"
#include "uicmd.h"
#include "uidc.h"
#include "uiprint.h"

IMPLEMENT_DYNCREATE(CQvGraphSheetView, CQvViewWnd)

CQvGraphSheetView::CQvGraphSheetView() {
  // The drawing palette's buttons pick the tool their binding makes; a
  // button without a binding stays disabled.
  auto bound = [](unsigned id) {
    // The tests below depend on their order: the registry can be null, and list is read only after
    // the lookup has reported success.
    CQvObList* list = nullptr;
    return QvGetGraphBindings() &&
           FindCommandBindings(static_cast<uint16_t>(id), &list, QvGetGraphBindings()) &&
           !list->IsEmpty();
  };
  // Picking a tool places nothing yet: m_tool waits for the next left press and release on the
  // page, or for Escape, which puts it down.
  MapCommandRange(kFirstDrawingTool, kLastDrawingTool, [this, bound](unsigned id) {
    if (bound(id)) SetTool(static_cast<uint16_t>(id));
  });
  MapUpdateRange(kFirstDrawingTool, kLastDrawingTool, [this, bound](vexo::ui::CUiCmdUI& ui) {
    ui.Enable(bound(ui.GetID()));
    ui.SetCheck(m_tool == ui.GetID() ? 1 : 0);
  });
  // With tracking off, Qt sends mouse moves only while a button is held, so mouseMoveEvent has no
  // plain hovering to deal with.
  setMouseTracking(false);
  setFocusPolicy(Qt::StrongFocus);
  m_viewport.SetScreenResolution(logicalDpiX() > 0 ? logicalDpiX() : 96.0);
  setAcceptDrops(true);
  // The editor gets a function, not a matrix, so each time it asks it gets the transform of the
  // present zoom and scroll position.
  m_textEditor = new CQvWindowTextEditor(this, [this] { return m_viewport.DeviceToWindow(); });
  MakeScrollBars();
  MapCommands();
  MapWindowCommands();
}

CQvGraphSheetView::~CQvGraphSheetView() {
  // An edit still open when the window goes keeps the text it had.
  m_textEditor->EndEdit(false);
  // The view lets go of its shapes and items first, and the painter forgets its own afterwards.
  m_others.clear();
  m_item = nullptr;
  m_selected = nullptr;
  m_painter.Forget();
}

// Null without a document, and also when the document's meta document is of another kind; callers
// have to test the result.
CQvGraphDocument* CQvGraphSheetView::GetGraphDocument() const {
  CQvDocument* doc = GetDocument();
  return doc ? dynamic_cast<CQvGraphDocument*>(doc->GetMetaDoc()) : nullptr;
}

CQvGraphDocObject* CQvGraphSheetView::GetSelected() const {
  return m_selected ? m_selected->GetObject() : nullptr;
}

// Null and an object for which the painter has no shape both end in an empty selection.
void CQvGraphSheetView::Select(CQvGraphDocObject* object) {
  SelectShape(object ? m_painter.ShapeOf(object) : nullptr);
}

// Shapes whose object is gone are left out, so the list can be shorter than the number of selected
// shapes.
std::vector<CQvGraphDocObject*> CQvGraphSheetView::GetSelection() const {
  std::vector<CQvGraphDocObject*> selection;
  if (CQvGraphDocObject* first = GetSelected()) selection.push_back(first);
  for (const auto& [shape, item] : m_others)
    if (CQvGraphDocObject* o = shape->GetObject()) selection.push_back(o);
  return selection;
}

// The first child with a shape becomes m_selected and the others go to m_others: of three shapes,
// one is the first and two are others. Children without a shape are passed over.
bool CQvGraphSheetView::SelectAll() {
  CQvGraphDocument* doc = GetGraphDocument();
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  std::vector<CQvEditShape*> shapes;
  if (sheet) {
    const CQvObList& children = sheet->GetOrderedChildren();
    for (POSITION pos = children.GetHeadPosition(); pos;)
      if (auto* o = dynamic_cast<CQvGraphDocObject*>(children.GetNext(pos)))
        if (CQvEditShape* shape = m_painter.ShapeOf(o)) shapes.push_back(shape);
  }
  if (shapes.empty()) {
    Select(nullptr);
    return false;
  }
  // SelectShape empties m_others, so it has to run before the loop that fills it.
  SelectShape(shapes.front());
  for (size_t i = 1; i < shapes.size(); ++i) {
    shapes[i]->Recompute();
    m_others.emplace_back(CQvRef<CQvEditShape>(shapes[i]), CQvRef<CQvEditItem>(shapes[i]->CreateItem()));
  }
  update();
  return true;
}

// Replaces the whole selection, the others included. A shape may give no item; m_item then stays
// null, and OnDraw shows marks or an outline in place of handles.
void CQvGraphSheetView::SelectShape(CQvEditShape* shape) {
  m_others.clear();
  m_item = nullptr;
  m_selected = shape;
  if (m_selected) {
    m_selected->Recompute();
    m_item = m_selected->CreateItem();
  }
  update();
}

// Climbs the parents until one is the sheet. For an axis of a graph, the first round finds the
// graph as parent and the second finds the sheet, so the answer is true. A null object, or no
// sheet, gives false.
bool CQvGraphSheetView::OnSheet(CQvGraphDocObject* object) const {
  CQvGraphDocument* doc = GetGraphDocument();
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  // An axis or a plot selected alone is on the sheet through its graph.
  for (CQvAttrObject* o = object; o && sheet; o = o->GetParent())
    if (o->GetParent() == sheet) return true;
  return false;
}

CQvEditShape* CQvGraphSheetView::ShapeAt(QPointF device) {
  std::vector<CQvEditShape*> shapes = m_painter.Shapes(GetGraphDocument());
  // The topmost first: the last drawn. A shape hit only as a whole that
  // shows what is below lets a part seen through it (a plot's line, an
  // axis) take the click.
  CQvEditShape* whole = nullptr;
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
    (*it)->Recompute();
    // Null is a miss, the shape itself a hit as a whole, and a different shape a hit on one of its
    // parts, which wins at once.
    CQvEditShape* hit = (*it)->HitTest(device);
    if (!hit) continue;
    if (hit != *it) return hit;
    // A see-through shape nearer the top is already held. From here on only a part can take the
    // click from it, not another shape hit as a whole, even a solid one.
    if (whole) continue;
    if (!hit->ShowsWhatIsBelow()) return hit;
    whole = hit;
  }
  return whole;
}

// Copies the object bound to the tool, gives it its size and position, and only then inserts,
// records and selects it. Each null return comes before the undo record and the modified mark.
CQvGraphDocObject* CQvGraphSheetView::PlaceFromTool(uint16_t id, QPointF a, QPointF b) {
  CQvGraphDocument* doc = GetGraphDocument();
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  CQvCoordSystem* cs = sheet ? sheet->GetContainerCoordSystem() : nullptr;
  CQvObList* bindings = nullptr;
  if (!cs || !id || !QvGetGraphBindings() ||
      !FindCommandBindings(id, &bindings, QvGetGraphBindings()) || bindings->IsEmpty())
    return nullptr;
  // The object in the binding serves as a pattern: the sheet gets a copy, so the tool can be used
  // again.
  CQvRef<CQvObject> made(bindings->GetHead()->CreateCopy());
  auto* object = dynamic_cast<CQvGraphDocObject*>(made.get());
  auto* placement = dynamic_cast<CQvPlacement*>(made.get());
  if (!object || !placement) return nullptr;
  CQvCoord2D pa, pb;
  cs->MapInverse(CQvCoord2D(static_cast<float>(a.x()), static_cast<float>(a.y())), pa);
  cs->MapInverse(CQvCoord2D(static_cast<float>(b.x()), static_cast<float>(b.y())), pb);
  // An exact comparison is enough here, because mouseReleaseEvent sets the end to the very start
  // point when the drag was too short to count.
  if (a == b) {
    CentreOnPoint(object, a);
  } else {
    CQvCoord2D origin;
    // The call works on pa and pb themselves, so the width and height are taken after it. When it
    // refuses the rectangle, nothing is inserted.
    if (!placement->NormaliseDragRect(pa, pb, origin)) return nullptr;
    float w = pb.x - pa.x, h = pb.y - pa.y;
    placement->ResizeObject(w, h, nullptr, object);
    placement->MoveTo(origin, nullptr, object);
  }
  // The list has to be taken before the insertion, since the undo record is made by comparing
  // against it.
  const std::vector<CQvGraphDocObject*> before = QvSheetObjects(sheet);
  if (!QvInsertObject(object, sheet, "", -1)) return nullptr;
  QvRecordAddedGraphObjects(sheet, before, "Place");
  doc->SetModified(1);
  doc->OnUpdate(0);
  Select(object);
  return object;
}

// An object without a parent is placed in the sheet's units, like one that lies directly on the
// sheet.
bool CQvGraphSheetView::CentreOnPoint(CQvGraphDocObject* object, QPointF device) {
  CQvGraphDocument* doc = GetGraphDocument();
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  // A drawing inside a graph is placed in the graph's units.
  CQvCoordSystem* cs = object && object->GetParent() && object->GetParent() != sheet
                           ? object->GetCoordSystem()
                           : sheet ? sheet->GetContainerCoordSystem() : nullptr;
  auto* placement = dynamic_cast<CQvPlacement*>(object);
  if (!cs || !placement) return false;
  CQvCoord2D at;
  cs->MapInverse(CQvCoord2D(static_cast<float>(device.x()), static_cast<float>(device.y())), at);
  // A point the coordinate system cannot map to finite numbers would give the object a meaningless
  // position, so it stays where it was.
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return false;
  // The object's own extent round the point; an object without one is
  // given a page unit across.
  float w = 0, h = 0;
  object->GetObjectSize(w, h);
  if (w == 0 && h == 0) {
    w = 1;
    placement->ResizeObject(w, h, nullptr, object);
  }
  // The position is half the extent back from the point: an object 2 by 1 centred on (4, 3) is
  // moved to (3, 2.5).
  return placement->MoveTo(CQvCoord2D(at.x - w / 2, at.y - h / 2), nullptr, object) != 0;
}

void CQvGraphSheetView::OnInitialUpdate() {
  // The page size comes first, because both the fitting zoom and the scroll ranges are worked out
  // from it.
  m_viewport.SetPage(CQvSheetPainter::PageInches(GetGraphDocument()));
  if (m_fitting) FitInWindow();
  else UpdateScrollBars();
  CQvViewWnd::OnInitialUpdate();
}

void CQvGraphSheetView::OnUpdate(CQvView* sender, int32_t hint, CQvObject* object) {
  // A copy of the old size, taken before SetPage replaces it. A fitted window needs a new zoom
  // only when the page itself has changed size.
  const QSizeF page = m_viewport.PageInches();
  m_viewport.SetPage(CQvSheetPainter::PageInches(GetGraphDocument()));
  if (m_fitting && page != m_viewport.PageInches()) FitInWindow();
  else UpdateScrollBars();
  CQvViewWnd::OnUpdate(sender, hint, object);
}

// The arguments are not looked at: whatever the notice is about, the text edit and each selected
// shape are checked against the sheet again.
void CQvGraphSheetView::OnObjectNotify(CQvAttrObject* object, CQvObject* sender, int16_t code,
                                       CQvObject* hint) {
  // An object that leaves the sheet takes its selection with it.
  if (m_textEditor->IsEditing()) {
    CQvGraphDocument* doc = GetGraphDocument();
    CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
    auto* owner = dynamic_cast<CQvGraphDocObject*>(m_textEditor->GetTextOwner());
    if (!sheet || !owner || owner->GetParent() != sheet) m_textEditor->EndEdit(false);
  }
  // The others are sorted out before the first one, so that a shape moved up into first place
  // below is known to be on the sheet still.
  std::erase_if(m_others, [this](const auto& other) {
    return !other.first->GetObject() || !OnSheet(other.first->GetObject());
  });
  if (m_selected && m_selected->GetObject()) {
    if (!OnSheet(m_selected->GetObject())) {
      m_item = nullptr;
      m_selected = nullptr;
      // One of several gone: the next takes the first place.
      if (!m_others.empty()) {
        m_selected = m_others.front().first;
        m_item = m_others.front().second;
        m_others.erase(m_others.begin());
      }
    }
  }
  update();
}

void CQvGraphSheetView::OnDraw(vexo::ui::CUiDC& dc) {
  QPainter* p = dc.GetPainter();
  if (!p) return;
  p->save();
  p->fillRect(rect(), QColor(160, 160, 160));
  const QRectF page = m_viewport.PageInWindow();
  p->fillRect(page.translated(3, 3), QColor(96, 96, 96));
  p->fillRect(page, Qt::white);
  // The clip is given in window coordinates, so it has to be set before the page transform is.
  p->setClipRect(page);
  p->setTransform(m_viewport.DeviceToWindow());
  m_painter.DrawPage(GetGraphDocument(), *p, 0);
  // Handles at the edge of the page reach beyond it and would be cut off by the page's clip.
  p->setClipping(false);
  // Done at each paint, so that an open text field follows the page when it is zoomed or scrolled.
  m_textEditor->Reposition();
  for (const auto& [shape, item] : m_others)
    if (item) item->DrawHandles(*p, m_viewport.DeviceToWindow());
  if (m_item) {
    m_item->DrawHandles(*p, m_viewport.DeviceToWindow());
    m_item->DrawFeedback(*p, m_viewport.DeviceToWindow());
  } else if (const std::vector<QPointF> marks = m_selected ? m_selected->GetSelectionMarks() : std::vector<QPointF>();
             !marks.empty()) {
    // A plot selected alone: small squares on its points, bars or slices.
    // Each square edged in white, so that it shows on a filled bar or slice
    // of any colour as well as on the page.
    p->setTransform(QTransform());
    // The wide white stroke is drawn first and the thin blue one over it. Cosmetic pens keep their
    // width in pixels at any zoom.
    QPen halo(Qt::white, 3), pen(QColor(0, 90, 200), 0);
    halo.setCosmetic(true);
    pen.setCosmetic(true);
    p->setBrush(Qt::NoBrush);
    p->setRenderHint(QPainter::Antialiasing, false);
    for (const QPen& stroke : {halo, pen}) {
      p->setPen(stroke);
      for (const QPointF& at : marks) {
        // The square is set out in window pixels and so keeps its size: a mark at (100, 50) gives
        // one that starts at (96, 46) and is 8 across.
        const QPoint w = m_viewport.ToWindow(at).toPoint();
        p->drawRect(QRect(w.x() - 4, w.y() - 4, 8, 8));
      }
    }
  } else if (QRect bounds; m_selected && m_selected->GetBounds(bounds)) {
    // A part selected alone (an axis, a plot) has no handles: its outline.
    p->setTransform(QTransform());
    QPen pen(QColor(0, 90, 200), 0, Qt::DashLine);
    pen.setCosmetic(true);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRect(m_viewport.DeviceToWindow().mapRect(QRectF(bounds)));
  }
  if (m_dropAt) {
    // Where the dragged data would go.
    p->setTransform(QTransform());
    QPen pen(Qt::black, 0, Qt::DashLine);
    pen.setCosmetic(true);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawPolygon(m_viewport.DeviceToWindow().map(m_dropAt->GetOutline()));
  }
  p->restore();
}

// The pointer must be a CUiDC. Width and height are scaled separately, so the picture fills cx by
// cy even when the proportions differ: 4000 units drawn into a cx of 400 give a factor of 0.1.
// Without a positive size the page is drawn unscaled.
void CQvGraphSheetView::DrawForEmbedding(void* deviceContext, int16_t cx, int16_t cy) {
  auto* dc = static_cast<vexo::ui::CUiDC*>(deviceContext);
  QPainter* p = dc ? dc->GetPainter() : nullptr;
  if (!p) return;
  const QSizeF page = CQvSheetPainter::PageInches(GetGraphDocument());
  p->save();
  if (cx > 0 && cy > 0)
    p->scale(cx / (page.width() * QV_DRAWING_UNITS_PER_INCH),
             cy / (page.height() * QV_DRAWING_UNITS_PER_INCH));
  m_painter.DrawPage(GetGraphDocument(), *p, 1);
  p->restore();
}

// A square page counts as portrait, since only a width greater than the height gives 1.
int CQvGraphSheetView::GetPageOrientation() const {
  const QSizeF page = CQvSheetPainter::PageInches(GetGraphDocument());
  return page.width() > page.height() ? 1 : 0;
}

bool CQvGraphSheetView::OnPreparePrinting(vexo::ui::CUiPrintInfo& info) {
  info.minPage = 1;
  info.maxPage = 1;
  return true;
}

void CQvGraphSheetView::OnPrint(vexo::ui::CUiDC& dc, vexo::ui::CUiPrintInfo& info) {
  QPainter* p = dc.GetPainter();
  if (!p) return;
  // The page fitted to the paper's printable area, centred.
  const QSizeF page = CQvSheetPainter::PageInches(GetGraphDocument()) * QV_DRAWING_UNITS_PER_INCH;
  const QRectF area = info.drawRect.isEmpty() ? QRectF(p->viewport()) : QRectF(info.drawRect);
  // The smaller ratio keeps the whole page on the paper. A page of 3000 by 2000 in an area of 6000
  // by 8000 has the ratios 2 and 4; at 2 it becomes 6000 by 4000, with 2000 left free above and
  // below.
  const double s = std::min(area.width() / page.width(), area.height() / page.height());
  p->save();
  p->resetTransform();
  p->translate(area.left() + (area.width() - page.width() * s) / 2,
               area.top() + (area.height() - page.height() * s) / 2);
  p->scale(s, s);
  m_painter.DrawPage(GetGraphDocument(), *p, 1);
  p->restore();
}

// ---------------------------------------------------------------- mouse and keys

void CQvGraphSheetView::mousePressEvent(QMouseEvent* event) {
  // A click outside the text being typed ends its edit, keeping the text.
  m_textEditor->EndEdit(true);
  setFocus();
  if (event->button() != Qt::LeftButton) return CQvViewWnd::mousePressEvent(event);
  const QPointF device = m_viewport.ToDevice(event->position());
  // A tool comes before any hit test, so an object can be placed on top of another one without
  // selecting that one.
  if (m_tool) {
    m_placing = true;
    m_placeStart = device;
    return;
  }
  // The present selection is asked before ShapeAt, so a handle that lies over another object can
  // still be gripped.
  if (m_item) {
    const int handle = m_item->HitHandle(device, Tolerance());
    if (handle != QV_HANDLE_NONE) {
      m_item->BeginDrag(handle, device);
      return;
    }
  }
  SelectShape(ShapeAt(device));
  if (m_item) {
    // The same press that selects an object also starts its drag, by the handle under the mouse or
    // else by the body.
    const int handle = m_item->HitHandle(device, Tolerance());
    m_item->BeginDrag(handle == QV_HANDLE_NONE ? QV_HANDLE_BODY : handle, device);
  }
}

void CQvGraphSheetView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_item || !m_item->IsDragging()) return CQvViewWnd::mouseMoveEvent(event);
  // A body carried out of the program's window leaves as a drag.
  if (m_item->GetDragHandle() == QV_HANDLE_BODY &&
      !window()->frameGeometry().contains(event->globalPosition().toPoint()))
    return DragOut();
  m_item->DragTo(m_viewport.ToDevice(event->position()));
  update();
}

void CQvGraphSheetView::mouseReleaseEvent(QMouseEvent* event) {
  if (m_placing && event->button() == Qt::LeftButton) {
    m_placing = false;
    // The tool is put down before the object is made, so it serves once, whether or not placing
    // succeeds.
    const uint16_t tool = m_tool;
    m_tool = 0;
    // The limit is 4 window pixels each way: 3 across and 2 down is a click, 5 across and 0 down
    // is a drag.
    QPointF end = m_viewport.ToDevice(event->position());
    // A shake of the hand is still a click.
    if (std::abs(end.x() - m_placeStart.x()) <= Tolerance() &&
        std::abs(end.y() - m_placeStart.y()) <= Tolerance())
      end = m_placeStart;
    PlaceFromTool(tool, m_placeStart, end);
    update();
    return;
  }
  if (!m_item || !m_item->IsDragging() || event->button() != Qt::LeftButton)
    return CQvViewWnd::mouseReleaseEvent(event);
  // A reference of its own keeps the item alive through EndDrag, even if a notice arriving
  // meanwhile makes OnObjectNotify clear m_item.
  CQvRef<CQvEditItem> item(m_item);
  item->EndDrag(m_viewport.ToDevice(event->position()));
  update();
}

void CQvGraphSheetView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_tool) return CQvViewWnd::mouseDoubleClickEvent(event);
  // A drag still running is given up first, so that it does not go on beneath the edit.
  if (m_item && m_item->IsDragging()) m_item->CancelDrag();
  CQvEditShape* hit = ShapeAt(m_viewport.ToDevice(event->position()));
  if (!hit) return;
  // Held here because the edit may change the selection, and with it m_selected, before EditAction
  // returns.
  CQvRef<CQvEditShape> shape(hit);
  SelectShape(shape.get());
  shape->EditAction(0);
  update();
}

void CQvGraphSheetView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape works in two stages: during a drag it cancels the drag and keeps the selection, and
    // otherwise it clears the selection. The tool is put down in both cases.
    m_tool = 0;
    m_placing = false;
    if (m_item && m_item->IsDragging()) m_item->CancelDrag();
    else Select(nullptr);
    update();
    return;
  }
  if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
    // The parts of the selected graph one after the other: its axes, then
    // its plots, then the graph again.
    SelectNextPart(event->key() == Qt::Key_Tab);
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    OnCmdMsg(vexo::ui::ID_EDIT_SELECT_ALL, nullptr);
    return;
  }
  // Only Del without modifiers deletes; with Shift or Ctrl held the key goes on to the base class.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && GetSelected()) {
    if (m_item && m_item->IsDragging()) m_item->CancelDrag();
    OnCmdMsg(vexo::ui::ID_EDIT_CLEAR, nullptr);
    return;
  }
  CQvViewWnd::keyPressEvent(event);
}

void CQvGraphSheetView::SelectNextPart(bool forward) {
  if (!m_selected) return;
  // The graph's own shape: the selected shape, or the graph that owns the
  // selected part.
  CQvGraphDocObject* object = m_selected->GetObject();
  CQvGraphDocument* doc = GetGraphDocument();
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  CQvGraphDocObject* graph = object;
  // Climbs from an axis or a plot to the object that lies directly on the sheet. If the chain ends
  // before that, graph becomes null and the selection stays.
  while (graph && sheet && graph->GetParent() != sheet)
    graph = dynamic_cast<CQvGraphDocObject*>(graph->GetParent());
  CQvEditShape* whole = graph ? m_painter.ShapeOf(graph) : nullptr;
  std::vector<CQvGraphDocObject*> parts = whole ? whole->GetParts() : std::vector<CQvGraphDocObject*>();
  if (parts.empty()) return;
  // The cycle: the graph, then each part.
  parts.insert(parts.begin(), graph);
  auto at = std::find(parts.begin(), parts.end(), object);
  size_t i = at == parts.end() ? 0 : static_cast<size_t>(at - parts.begin());
  // With a graph and three parts the cycle has 4 places: back from 0 is (0 + 3) % 4 = 3, the last
  // part, and forward from 3 is the graph again. Adding the size less one keeps the unsigned index
  // from going below zero.
  i = forward ? (i + 1) % parts.size() : (i + parts.size() - 1) % parts.size();
  SelectShape(i == 0 ? whole : whole->GetPartShape(parts[i]));
}
