// The graph sheet view's part in copies, pastes and drags: the clipboard
// commands, the drop target, and a graph carried out of the window.
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cmath>

#include "dssheet.h"
#include "gsattr.h"
#include "gsgraphdoc.h"
#include "gslinkitem.h"
#include "gslinksource.h"
#include "gsdoc.h"
#include "gsgraph.h"
#include "gspin.h"
#include "qvclip.h"
#include "gsplot.h"
#include "qvexcept.h"
#include "qvgedmodule.h"
#include "qvgraphview.h"
#include "qvremove.h"
#include "qvstrmap.h"
#include "qvtransfer.h"
#include "uiclip.h"
#include "uicmd.h"
#include "uidrag.h"

namespace {

// The 2D palette's line plot: what a block of cells dropped anywhere but on
// a plot becomes.
constexpr uint16_t kLinePlotTool = 28051;

// A new object of a palette tool, as its binding makes it.
CQvRef<CQvAttrObject> NewToolObject(uint16_t tool) {
  CMapWordToPtr* registry = QvGetGraphBindings();
  CQvObList* list = nullptr;
  if (!registry || !FindCommandBindings(tool, &list, registry) || !list || list->IsEmpty())
    return nullptr;
  CQvObject* binding = list->GetHead();
  CQvRef<CQvObject> made(binding ? binding->CreateCopy() : nullptr);
  return CQvRef<CQvAttrObject>(dynamic_cast<CQvAttrObject*>(made.get()));
}

CQvRef<CQvAttrObject> NewLinePlot() { return NewToolObject(kLinePlotTool); }

// The graph palettes' buttons.
constexpr unsigned kFirstGallery = 28050, kLastGallery = 28205;
constexpr unsigned kPasteLink = 57638;

// The link the clipboard offers (application, topic and item, each ended
// by a NUL, as a data sheet's Copy puts them there), as its display name.
bool ClipboardLink(std::string& name) {
  const QByteArray bytes = vexo::ui::UiGetClipboardData(vexo::ui::UiRegisterClipboardFormat("Link"));
  return QvLinkNameFromData(std::string(bytes.constData(), static_cast<size_t>(bytes.size())), name);
}

// New objects on the sheet: the document is changed and its views redraw.
void Changed(CQvGraphDocument* doc) {
  doc->SetModified(1);
  doc->OnUpdate(0);
}

// Runs a user's edit: what goes wrong is reported, not thrown at the window.
template <typename F>
auto Reported(F f, decltype(f()) failed) -> decltype(f()) {
  try {
    return f();
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
    return failed;
  }
}

}  // namespace

void CQvGraphSheetView::MapCommands() {
  using namespace vexo::ui;
  MapCommand(ID_EDIT_COPY, [this] { Reported([this] { return CopyToClipboard(); }, false); });
  MapUpdate(ID_EDIT_COPY, [this](CUiCmdUI& ui) { ui.Enable(GetGraphDocument() != nullptr); });
  MapCommand(ID_EDIT_CUT, [this] { Reported([this] { return CutToClipboard(); }, int16_t(0)); });
  MapUpdate(ID_EDIT_CUT, [this](CUiCmdUI& ui) { ui.Enable(GetSelected() != nullptr); });
  MapCommand(ID_EDIT_CLEAR, [this] { Reported([this] { return DeleteSelected(); }, int16_t(0)); });
  MapUpdate(ID_EDIT_CLEAR, [this](CUiCmdUI& ui) { ui.Enable(GetSelected() != nullptr); });
  MapCommand(ID_EDIT_SELECT_ALL, [this] { SelectAll(); });
  MapUpdate(ID_EDIT_SELECT_ALL, [this](CUiCmdUI& ui) {
    CQvGraphDocument* doc = GetGraphDocument();
    CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
    ui.Enable(sheet && !sheet->GetOrderedChildren().IsEmpty());
  });
  for (unsigned shift : {0u, 0x8000u})
    MapCommandRange(kFirstGallery | shift, kLastGallery | shift,
                    [this](unsigned id) { Reported([this, id] { return PlotFromPalette(id); }, int16_t(0)); });
  MapCommand(kPasteLink, [this] { Reported([this] { return PasteLinkToSelectedPlot(); }, int16_t(0)); });
  MapUpdate(kPasteLink, [this](CUiCmdUI& ui) { ui.Enable(CanPasteLink()); });
  MapCommand(ID_EDIT_PASTE, [this] { Reported([this] { return PasteFromClipboard(); }, int16_t(0)); });
  MapUpdate(ID_EDIT_PASTE, [this](CUiCmdUI& ui) {
    ui.Enable(Reported([this] { return CanPasteFromClipboard(); }, false));
  });
}

std::vector<CQvAttrObject*> CQvGraphSheetView::ObjectsToCopy() const {
  std::vector<CQvAttrObject*> objects;
  if (GetSelected()) {
    for (CQvGraphDocObject* selected : GetSelection()) objects.push_back(selected);
    return objects;
  }
  CQvGraphDocument* doc = GetGraphDocument();
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  if (!sheet) return objects;
  const CQvObList& children = sheet->GetOrderedChildren();
  for (POSITION pos = children.GetHeadPosition(); pos;)
    if (auto* object = dynamic_cast<CQvAttrObject*>(children.GetNext(pos))) objects.push_back(object);
  return objects;
}

bool CQvGraphSheetView::CopyToClipboard() {
  CQvGraphDocument* doc = GetGraphDocument();
  if (!doc) return false;
  auto* mime = new QMimeData;
  if (!QvFillGraphMimeData(mime, doc, ObjectsToCopy())) {
    delete mime;
    return false;
  }
  QGuiApplication::clipboard()->setMimeData(mime);
  return true;
}

int16_t CQvGraphSheetView::DeleteSelected() {
  const std::vector<CQvGraphDocObject*> selected = GetSelection();
  if (selected.empty()) return 0;
  const std::vector<CQvRef<CQvGraphDocObject>> keep(selected.begin(), selected.end());
  Select(nullptr);
  return QvRemoveGraphObjects(selected, "Delete");
}

int16_t CQvGraphSheetView::CutToClipboard() {
  const std::vector<CQvGraphDocObject*> selected = GetSelection();
  CQvGraphDocument* doc = GetGraphDocument();
  if (selected.empty() || !doc) return 0;
  auto* mime = new QMimeData;
  if (!QvFillGraphMimeData(mime, doc, std::vector<CQvAttrObject*>(selected.begin(), selected.end()))) {
    delete mime;
    return 0;
  }
  QGuiApplication::clipboard()->setMimeData(mime);
  const std::vector<CQvRef<CQvGraphDocObject>> keep(selected.begin(), selected.end());
  Select(nullptr);
  return QvRemoveGraphObjects(selected, "Cut");
}

bool CQvGraphSheetView::CanPasteFromClipboard() {
  CQvGraphDocument* doc = GetGraphDocument();
  CQvRef<CQvTransferData> transfer = QvTransferDataFromMime(QGuiApplication::clipboard()->mimeData());
  return doc && transfer && doc->CanPaste(transfer.get());
}

int16_t CQvGraphSheetView::PasteFromClipboard() {
  CQvGraphDocument* doc = GetGraphDocument();
  CQvRef<CQvTransferData> transfer = QvTransferDataFromMime(QGuiApplication::clipboard()->mimeData());
  if (!doc || !transfer) return 0;
  // A selected place of its own (a plane of a 3D graph) takes what lies on it.
  if (CQvRef<CQvEditShape> shape = m_selected)
    if (const int16_t taken = shape->DropOnTarget(transfer.get(), nullptr)) {
      Changed(doc);
      return taken;
    }
  const int16_t pasted = doc->Paste(transfer.get());
  if (pasted) Changed(doc);
  return pasted;
}

namespace {

// The plot a link goes to: the one selected, else the first of the
// selected graph.
CQvPlot* LinkTarget(CQvGraphDocObject* selected) {
  if (auto* plot = dynamic_cast<CQvPlot*>(selected)) return plot;
  auto* graph = dynamic_cast<CQvGraph*>(selected);
  if (!graph) return nullptr;
  const CQvObList& children = graph->GetOrderedChildren();
  for (POSITION pos = children.GetHeadPosition(); pos;)
    if (auto* plot = dynamic_cast<CQvPlot*>(children.GetNext(pos))) return plot;
  return nullptr;
}

}  // namespace

bool CQvGraphSheetView::CanPasteLink() const {
  std::string name;
  return LinkTarget(GetSelected()) && GetGraphDocument() && ClipboardLink(name);
}

int16_t CQvGraphSheetView::PasteLinkToSelectedPlot() {
  CQvPlot* plot = LinkTarget(GetSelected());
  CQvGraphDocument* doc = GetGraphDocument();
  std::string name;
  if (!plot || !doc || !ClipboardLink(name)) return 0;
  // The cells as they are now, when the source does not answer itself.
  if (!plot->LinkData(name, QGuiApplication::clipboard()->text().toStdString())) return 0;
  Changed(doc);
  return 1;
}

int16_t CQvGraphSheetView::Drop(int16_t x, int16_t y, CQvObject* dataObject) {
  CQvGraphDocObject* target = nullptr;
  if (x != 0 || y != 0) {
    const QPointF at(x, y);
    CQvEditShape* hit = ShapeAt(at);
    return DropAt(dataObject, hit ? hit->GetObject() : nullptr, &at);
  }
  target = GetSelected();
  return DropAt(dataObject, target, nullptr);
}

int16_t CQvGraphSheetView::DropData(CQvObject* dataObject, CQvGraphDocObject* target) {
  return DropAt(dataObject, target, nullptr);
}

namespace {

// Every object of the sheet, each before its own children.

// The frame of a graph on the page: its corner and size attributes.
constexpr uint16_t kFrameCorner = 1166, kFrameSize = 1167;

// Puts a new graph's frame centred on a device point of the page, kept on
// the page where it fits. Its first place is no change of the user's, so
// no undo step.
void CentreOn(CQvGraphDocObject* graph, CQvGraphSheet* sheet, QPointF device, QSizeF pageDevice) {
  CQvCoordSystem* cs = sheet ? sheet->GetContainerCoordSystem() : nullptr;
  CQvAttrValue corner(kFrameCorner), size(kFrameSize);
  double c[2], z[2];
  if (!cs || !corner.GetFrom(graph) || !size.GetFrom(graph) || corner.GetNumbers(c, 2) != 2 ||
      size.GetNumbers(z, 2) != 2)
    return;
  CQvCoord3D a, b;
  cs->MapForward(CQvCoord2D(static_cast<float>(c[0]), static_cast<float>(c[1])), a);
  cs->MapForward(CQvCoord2D(static_cast<float>(c[0] + z[0]), static_cast<float>(c[1] + z[1])), b);
  const double w = std::fabs(b.x - a.x), h = std::fabs(b.y - a.y);
  const double left = std::clamp(device.x() - w / 2, 0.0, std::max(0.0, pageDevice.width() - w));
  const double top = std::clamp(device.y() - h / 2, 0.0, std::max(0.0, pageDevice.height() - h));
  CQvCoord2D to;
  cs->MapInverse(CQvCoord2D(static_cast<float>(left), static_cast<float>(top)), to);
  if (!std::isfinite(to.x) || !std::isfinite(to.y)) return;
  const double moved[2] = {to.x, to.y};
  corner.SetNumbers(moved, 2);
  QvGetSetAttribute(graph, &corner, 0);
}

// A plot made by a palette tool takes the block selected in the current
// data sheet, as the palette's button would have given it; 1 when bound.
int16_t BindToCurrentSelection(CQvPlot* plot) {
  if (!plot) return 0;
  // A plot that already has data (one copied from a sheet) keeps it.
  for (int16_t d = 0; d < 4; ++d)
    if (!plot->GetDimensionSpec(d).empty()) return 0;
  CQvMetaDocument* raw = QvGetCurrentDataSheet();  // one reference for us
  CQvRef<CQvMetaDocument> current(raw);
  if (raw) raw->Release();
  auto* sheet = dynamic_cast<CQvDataSheet*>(current.get());
  if (!sheet) return 0;
  std::string columns, rows;
  sheet->GetSelectedColumnsText(columns, 0);
  sheet->GetSelectedRowsText(rows);
  // A single cell is where the cursor stands, not data chosen to plot.
  auto isBlock = [](const std::string& t) {
    return t.find("ALL") != std::string::npos || t.find_first_of(",.") != std::string::npos;
  };
  if (!isBlock(columns) && !isBlock(rows)) return 0;
  QvCellBlockRecord block{};
  int16_t firstColumn = 0, lastColumn = 0;
  sheet->GetSelectedColumnRange(&firstColumn, &lastColumn);
  sheet->GetSelectedRowRange(&block.firstRow, &block.lastRow);
  block.firstColumn = firstColumn;
  block.lastColumn = lastColumn;
  block.sheet = sheet;
  return plot->OnLinkNotify(QV_TYPE_CELL_BLOCK, &block);
}

}  // namespace

int16_t CQvGraphSheetView::DropAt(CQvObject* dataObject, CQvGraphDocObject* target,
                                  const QPointF* device) {
  CQvTransferData* transfer = CQvTransferData::Of(dataObject);
  CQvGraphDocument* doc = GetGraphDocument();
  if (!transfer || !doc) return 0;
  QvPin keep(transfer);
  CQvGraphSheet* sheet = doc->GetSheetContainer();
  const std::vector<CQvGraphDocObject*> before = QvSheetObjects(sheet);
  // What the drop made: new graphs on the page go where the drop was.
  auto placeNew = [&](bool bindPlots, bool drawingsOnly = false) {
    const QSizeF page = CQvSheetPainter::PageInches(doc) * QV_DRAWING_UNITS_PER_INCH;
    for (CQvGraphDocObject* object : QvSheetObjects(sheet)) {
      if (std::find(before.begin(), before.end(), object) != before.end()) continue;
      const bool graph = dynamic_cast<CQvGraph*>(object) != nullptr;
      if (device && object->GetParent() == sheet && graph && !drawingsOnly)
        CentreOn(object, sheet, *device, page);
      else if (device && !graph && !dynamic_cast<CQvPlot*>(object) &&
               (object->GetParent() == sheet || object->GetParent() == target))
        CentreOnPoint(object, *device);
      if (bindPlots) BindToCurrentSelection(dynamic_cast<CQvPlot*>(object));
    }
  };
  if (transfer->HasType(QV_TYPE_GRAPH_OBJECTS)) {
    // Objects that fit into the object under the drop go there (a plot
    // into a graph); the others onto the sheet.
    const std::string* bytes = transfer->GetData(QV_TYPE_GRAPH_OBJECTS);
    if (!bytes) return 0;
    const bool into = target && QvCanPasteTransferObjects(*bytes, target);
    if (!QvPasteTransferObjects(*bytes, into ? static_cast<CQvAttrObject*>(target) : doc,
                                into ? target : nullptr))
      return 0;
    // Graphs carried over keep their place; plots alone (a palette tool's)
    // get a new graph, placed at the drop, and take what the user selected.
    // A drawing alone (a drawing tool's, or one carried from another
    // sheet) lands where it was dropped.
    bool plotsOnly = true;
    std::string type;
    for (int32_t i = 0; i < QvReadTransferObjectCount(*bytes); ++i)
      if (!QvReadTransferObjectType(*bytes, i, type) || type != "Plot") plotsOnly = false;
    if (plotsOnly) placeNew(true);
    else if (device && QvReadTransferObjectCount(*bytes) == 1) placeNew(false, true);
    QvRecordAddedGraphObjects(sheet, before, "Drop");
    Changed(doc);
    // A drawing dropped on the page is selected, as one placed by its tool.
    if (device && !plotsOnly)
      for (CQvGraphDocObject* object : QvSheetObjects(sheet))
        if (std::find(before.begin(), before.end(), object) == before.end() && object->GetParent() == sheet &&
            !dynamic_cast<CQvGraph*>(object)) {
          Select(object);
          break;
        }
    return 1;
  }
  auto* plot = dynamic_cast<CQvPlot*>(target);
  if (!transfer->HasType(QV_TYPE_CELL_BLOCK)) {
    // Linked data link the plot they are dropped on: a graph's plot is its
    // selected one, else its first (as Paste Link takes it). Elsewhere
    // nothing.
    CQvPlot* linked = plot;
    if (!linked && dynamic_cast<CQvGraph*>(target)) {
      auto* selected = dynamic_cast<CQvPlot*>(GetSelected());
      linked = selected && selected->GetParent() == target ? selected : LinkTarget(target);
    }
    uint32_t effect = 0;
    if (!linked || !linked->GetDropEffect(effect, transfer) || !linked->AcceptDroppedData(transfer))
      return 0;
    Changed(doc);
    return 1;
  }
  if (plot) return plot->AcceptDroppedData(transfer);
  // A graph takes a new line plot of the block; the page, a new graph with one.
  CQvRef<CQvAttrObject> made = NewLinePlot();
  plot = dynamic_cast<CQvPlot*>(made.get());
  if (!plot) return 0;
  CQvAttrObject* into = target && QvTypeFitsInto(plot->GetTypeName(), target)
                            ? static_cast<CQvAttrObject*>(target)
                            : static_cast<CQvAttrObject*>(doc);
  if (!QvInsertObject(plot, into, "", -1)) return 0;
  placeNew(false);
  const int16_t taken = plot->AcceptDroppedData(transfer);
  QvRecordAddedGraphObjects(sheet, before, "Drop");
  update();
  return taken;
}

bool CQvGraphSheetView::Accepts(const QMimeData* mime) {
  // The view's own object dragged out comes back as nothing: the move was
  // left when the drag began.
  if (m_draggingOut) return false;
  CQvGraphDocument* doc = GetGraphDocument();
  CQvRef<CQvTransferData> transfer = QvTransferDataFromMime(mime);
  if (!doc || !transfer) return false;
  return transfer->HasType(QV_TYPE_CELL_BLOCK) || QvOffersLinkedData(transfer.get()) ||
         doc->CanPaste(transfer.get());
}

void CQvGraphSheetView::dragEnterEvent(QDragEnterEvent* event) {
  if (!Reported([&] { return Accepts(event->mimeData()); }, false)) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void CQvGraphSheetView::dragMoveEvent(QDragMoveEvent* event) {
  if (m_draggingOut) return event->ignore();
  Reported(
      [&] {
        UpdateDropTargets(event->mimeData(), m_viewport.ToDevice(event->position()));
        return true;
      },
      false);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void CQvGraphSheetView::dragLeaveEvent(QDragLeaveEvent*) { ClearDropTargets(); }

void CQvGraphSheetView::UpdateDropTargets(const QMimeData* mime, QPointF device) {
  CQvRef<CQvDropTarget> was = m_dropAt;
  m_dropTargets.clear();
  m_dropAt = nullptr;
  CQvRef<CQvTransferData> transfer = QvTransferDataFromMime(mime);
  if (CQvEditShape* hit = transfer ? ShapeAt(device) : nullptr) hit->DropFeedback(transfer.get(), m_dropTargets);
  // A place of its own (a plane) before the object as a whole.
  for (auto& t : m_dropTargets)
    if (t->Contains(device) && (!m_dropAt || (m_dropAt->GetIndex() == 0 && t->GetIndex() != 0)))
      m_dropAt = t;
  if (m_dropAt.get() != was.get()) update();
}

void CQvGraphSheetView::ClearDropTargets() {
  if (m_dropTargets.empty() && !m_dropAt) return;
  m_dropTargets.clear();
  m_dropAt = nullptr;
  update();
}

void CQvGraphSheetView::dropEvent(QDropEvent* event) {
  if (m_draggingOut) return event->ignore();
  const QPointF device = m_viewport.ToDevice(event->position());
  const int16_t taken = Reported(
      [&]() -> int16_t {
        CQvRef<CQvTransferData> transfer = QvTransferDataFromMime(event->mimeData());
        if (!transfer) return 0;
        CQvEditShape* hit = ShapeAt(device);
        UpdateDropTargets(event->mimeData(), device);
        CQvRef<CQvDropTarget> at = m_dropAt;
        ClearDropTargets();
        if (hit && at && at->GetIndex() != 0)
          if (const int16_t taken = hit->DropOnTarget(transfer.get(), at.get())) return taken;
        CQvGraphDocument* doc = GetGraphDocument();
        CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
        const std::vector<CQvGraphDocObject*> before = QvSheetObjects(sheet);
        const int16_t taken = DropAt(transfer.get(), hit ? hit->GetObject() : nullptr, &device);
        // A graph a palette tool made (a running drag's new object, not the
        // copy of one carried from a sheet) lands centred where it was let go.
        const uint16_t format = QvTypeToClipboardFormat(QV_TYPE_GRAPH_OBJECTS);
        if (taken && format && vexo::ui::UiResolveDragData(event->mimeData(), format)) {
          const QSizeF page = CQvSheetPainter::PageInches(doc) * QV_DRAWING_UNITS_PER_INCH;
          for (CQvGraphDocObject* object : QvSheetObjects(sheet))
            if (std::find(before.begin(), before.end(), object) == before.end() && object->GetParent() == sheet &&
                dynamic_cast<CQvGraph*>(object))
              CentreOn(object, sheet, device, page);
          Changed(doc);
        }
        return taken;
      },
      int16_t(0));
  if (!taken) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void CQvGraphSheetView::DragOut() {
  CQvGraphDocObject* object = GetSelected();
  CQvGraphDocument* doc = GetGraphDocument();
  if (!object || !doc || m_draggingOut) return;
  if (m_item) m_item->CancelDrag();
  update();
  auto* mime = new QMimeData;
  if (!Reported([&] { return QvFillGraphMimeData(mime, doc, {object}); }, false)) {
    delete mime;
    return;
  }
  CQvRef<CQvGraphDocObject> keep(object);
  m_draggingOut = true;
  vexo::ui::UiDoDragDrop(this, mime, Qt::CopyAction);
  m_draggingOut = false;
}

int16_t CQvGraphSheetView::PlotFromPalette(unsigned id) {
  CQvGraphDocument* doc = GetGraphDocument();
  CQvRef<CQvAttrObject> tool = doc ? NewToolObject(static_cast<uint16_t>(id & 0x7FFF)) : nullptr;
  // A tool that makes a graph adds it, empty, to the sheet, clear of the
  // graphs there, whatever is selected; no data sheet is asked.
  if (auto* graph = dynamic_cast<CQvGraph*>(tool.get())) {
    CQvGraphSheet* sheet = doc->GetSheetContainer();
    if (!sheet) return 0;
    const std::vector<CQvGraphDocObject*> before = QvSheetObjects(sheet);
    sheet->PlaceApart(graph);
    if (!QvInsertObject(graph, sheet, "", -1)) return 0;
    QvRecordAddedGraphObjects(sheet, before, "Graph");
    Changed(doc);
    Select(graph);
    return 1;
  }
  // A tool of the selected object's own kind makes it that kind (a plot
  // keeps its data); other tools make new plots.
  if (CQvGraphDocObject* selected = doc ? GetSelected() : nullptr) {
    CQvRef<CQvGraphDocObject> keep(selected);
    CQvRef<CQvEditShape> shape = m_selected;
    if (tool && selected->ApplySettingsFrom(tool.get())) {
      Changed(doc);
      // Its outline where the object now is.
      SelectShape(shape.get());
      return 1;
    }
    // A selected place of its own (a plane) may take the new plot.
    if (tool && shape) {
      CQvRef<CQvTransferData> offered(new CQvTransferData);
      offered->SetData(QV_TYPE_GRAPH_OBJECTS, QvWriteTransferObjects({tool.get()}));
      if (const int16_t taken = shape->DropOnTarget(offered.get(), nullptr)) {
        Changed(doc);
        return taken;
      }
    }
  }
  CQvMetaDocument* raw = QvGetCurrentDataSheet();
  CQvRef<CQvMetaDocument> current(raw);
  if (raw) raw->Release();
  auto* data = dynamic_cast<CQvDataSheet*>(current.get());
  if (!doc || !data) return 0;
  // The graph that holds what is selected (a graph, or its axis or plot)
  // takes the plot; with nothing selected the sheet makes a new graph.
  CQvAttrObject* graph = GetSelected();
  while (graph && !dynamic_cast<CQvGraph*>(graph)) graph = graph->GetParent();
  if (graph) QvSetSelection({graph});
  else QvSetSelection({});
  const size_t before = QvSheetObjects(doc->GetSheetContainer()).size();
  int16_t kind = 2, flag = 0;
  const int16_t made = data->CreateGraphFromSelection(static_cast<uint16_t>(id & 0x7FFF),
                                                      doc->GetName().c_str(), &kind, &flag);
  QvSetSelection({});
  if (QvSheetObjects(doc->GetSheetContainer()).size() == before) return 0;
  Changed(doc);
  return made;
}
