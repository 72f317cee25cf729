// The graph sheet window's own commands and bars: its menu, the zoom with
// its readout in the status line, the scroll bars over the whole page,
// exporting the page as a picture, pictures placed from files, and the
// stacking order of the objects.
#include <QFileDialog>
#include <QHelpEvent>
#include <QToolTip>
#include <QFileInfo>
#include <QMainWindow>
#include <QScrollBar>
#include <QStatusBar>
#include <QWheelEvent>
#include <algorithm>

#include "gsgraph.h"
#include "qvgedmodule.h"
#include "qvgraphview.h"
#include "uicmd.h"
#include "uimsgbox.h"

using vexo::ui::CUiCmdUI;
using vexo::ui::UiMenu;
using vexo::ui::UiMenuItem;

namespace {

// Null until a maker is handed over; until then the Insert > Picture command is disabled and
// InsertPicture returns null.
QvPictureObjectMaker g_pictureMaker = nullptr;

// One table serves both the menu and the command handlers, so an entry added to it appears in the
// menu and works as well.
struct ZoomItem {
  unsigned id;
  int percent;  // 0: fit the page in the window
};
// The order here is the order in the Zoom menu.
constexpr ZoomItem kZoomItems[] = {{42142, 400}, {42111, 200}, {42112, 100}, {42113, 75},
                                   {42141, 50},  {42114, 25},  {42148, 0}};

}  // namespace

// There is one maker at a time: a later call replaces the earlier one, and null turns the Picture
// command off again.
void QvSetPictureObjectMaker(QvPictureObjectMaker maker) { g_pictureMaker = maker; }

// The menu holds ids and texts alone. What an item does, and whether it is enabled, comes from the
// handlers mapped to the same id, so an id changed here has to be changed there too. The Drawing
// and Symbol ids lie within the drawing tool range and pick a tool.
UiMenu QvGraphSheetMenu() {
  // An item made without id or text stands for a separator line.
  const UiMenuItem sep;
  std::vector<UiMenuItem> zoom;
  // An entry of 400 becomes "400%", while 0 stands for fitting the page and gets a text of its
  // own.
  for (const ZoomItem& z : kZoomItems)
    zoom.push_back(z.percent ? UiMenuItem(z.id, std::to_string(z.percent) + "%") : UiMenuItem(z.id, "Fit in &Window"));
  return UiMenu{
      {0, "&File",
       {{57600, "&New\tCtrl+N"}, {57601, "&Open...\tCtrl+O"}, {57602, "&Close"}, {40001, "Clos&e All"}, sep,
        {57603, "&Save\tCtrl+S"}, {57604, "Save &As..."}, {40002, "Save Al&l"}, {42346, "&Merge Project..."},
        {40004, "Save Pro&ject..."}, sep, {57607, "&Print Graph Sheet...\tCtrl+P"}, {57606, "P&rint Setup..."},
        {QV_ID_EXPORT_GRAPH, "Export &Graph..."}, sep, {57616, "Recent File"}, sep, {57665, "E&xit\tAlt+F4"}}},
      {0, "&Edit",
       {{57643, "&Undo\tCtrl+Z"}, {57644, "R&edo\tCtrl+Y"}, {41010, "Undo &List..."}, {41011, "Redo Li&st..."}, sep,
        {57635, "Cu&t\tCtrl+X"}, {57634, "&Copy\tCtrl+C"}, {57637, "&Paste\tCtrl+V"}, {57638, "Paste &Link"},
        {57632, "&Delete\tDel"},
        {57642, "Select A&ll\tCtrl+A"}}},
      {0, "&View", {{0, "&Zoom", zoom}, {42393, "Zoom &In"}, {42394, "Zoom &Out"}}},
      {0, "&Insert",
       {{0, "&Drawing",
         {{41251, "&Line"}, {41252, "&Arrow"}, {41263, "&Rectangle"}, {41257, "&Filled Rectangle"},
          {41264, "R&ounded Rectangle"}, {41258, "Filled Ro&unded Rectangle"}, {41265, "&Ellipse"},
          {41259, "Filled Elli&pse"}, {41254, "Ar&c"}, {41255, "Ra&dius"}, {41261, "Error &Bar"},
          {41256, "Comment with Da&te"}, {41262, "Date &Stamp"}}},
        {0, "&Symbol",
         {{41202, "Filled &Circle"}, {41210, "Open C&ircle"}, {41203, "Filled &Square"}, {41211, "Open S&quare"},
          {41200, "Filled &Triangle"}, {41208, "Open T&riangle"}, {41204, "Filled &Diamond"},
          {41212, "Open Di&amond"}, {41205, "&Plus"}, {41214, "&Cross"}}},
        sep, {42316, "&Graph..."}, {QV_ID_INSERT_PICTURE, "&Picture..."}}},
      {0, "F&ormat",
       {{46166, "Selected Obj&ect...\tCtrl+1"}, sep, {42237, "&Bring to Front"}, {42238, "&Send to Back"}}},
      {0, "&Tools",
       {{42181, "&Function..."}, {44125, "&Transform..."}, sep,
        {0, "O&ptions",
         {{42337, "P&aths..."}, {42338, "&Project Settings..."}, {42340, "&Undo && History..."},
          {42342, "C&ycling..."}, {42354, "&Graphs..."}, {42344, "&Save Object as Default"}}}}},
      {0, "&Window",
       QvWithPaletteItems({{57650, "&Cascade\tCtrl+Shift+C"}, {57652, "Tile &Vertical\tCtrl+Shift+V"},
                           {57651, "&Tile Horizontal\tCtrl+Shift+H"}, sep, {40151, "&Unhide..."},
                           {40152, "&Show Project"}}),
       true},
      {0, "&Help",
       {{57666, "Reference &Contents\tF1"}, {40201, "&Search Reference..."}, {40202, "Commands && &Functions"},
        {46200, "Sumvela-Vexo Link"}, sep, {44124, "&QuickStart Tutorial"}, {57664, "&About Vexo..."}}},
  };
}

// ---------------------------------------------------------------- zoom and scrolling

void CQvGraphSheetView::SetZoom(int percent) {
  // Cleared here, since resizeEvent and OnUpdate would otherwise fit the page again and lose the
  // chosen zoom.
  m_fitting = false;
  // The point at the middle of the window stays there.
  const QRect visible = VisibleRect();
  // Has to be worked out before the zoom changes, because the same window point then stands for
  // another place on the page.
  const QPointF middle = m_viewport.ToDevice(QPointF(visible.center()));
  m_viewport.SetZoom(percent);
  const QPointF again = m_viewport.ToWindow(middle);
  // The scroll position grows by as much as the point has moved: if the middle was at (200, 150)
  // and the point is now at (400, 300), the page is scrolled by a further (200, 150).
  QPoint scroll = m_viewport.Scroll() + (again - QPointF(visible.center())).toPoint();
  m_viewport.SetScroll(scroll);
  // This also limits the scroll position to the page, so near an edge the point may not stay
  // exactly in the middle.
  UpdateScrollBars();
  ShowZoom();
  update();
}

// Also called when the window is resized or the page gets a new size, so it works out everything
// afresh and relies on no earlier zoom or scroll position.
void CQvGraphSheetView::FitInWindow() {
  m_fitting = true;
  // A page that fits needs no scroll bars: the whole window counts.
  m_viewport.SetZoom(m_viewport.FitZoom(rect().size()));
  m_viewport.SetScroll(QPoint(0, 0));
  UpdateScrollBars();
  ShowZoom();
  update();
}

// Qt counts a child as visible only once its window is shown, so before that the whole area is
// returned.
QRect CQvGraphSheetView::VisibleRect() const {
  QRect r = rect();
  if (m_pHBar && m_pHBar->isVisible()) r.setBottom(r.bottom() - m_pHBar->height());
  if (m_pVBar && m_pVBar->isVisible()) r.setRight(r.right() - m_pVBar->width());
  return r;
}

// Decides which bars are needed, lays them out, and brings their ranges and the viewport's scroll
// position into line. It does nothing while the bars have not been made.
void CQvGraphSheetView::UpdateScrollBars() {
  if (!m_pHBar || !m_pVBar) return;
  const QSize extent = m_viewport.Extent();
  // Which bars are needed depends on each other: one takes room from the
  // other's direction.
  bool h = false, v = false;
  // The first pass decides as if there were no bars, the second with the room they take. With a
  // window of 400 by 300, bars 16 thick and a page of 390 by 350, the first pass wants only the
  // vertical bar; the second finds 384 left across and adds the horizontal one.
  for (int pass = 0; pass < 2; ++pass) {
    const int w = width() - (v ? m_pVBar->sizeHint().width() : 0);
    const int hgt = height() - (h ? m_pHBar->sizeHint().height() : 0);
    h = extent.width() > w;
    v = extent.height() > hgt;
  }
  const int bw = m_pVBar->sizeHint().width(), bh = m_pHBar->sizeHint().height();
  m_pHBar->setVisible(h);
  m_pVBar->setVisible(v);
  // Each bar stops short of the other when both are shown, which leaves the corner between them
  // free.
  m_pHBar->setGeometry(0, height() - bh, width() - (v ? bw : 0), bh);
  m_pVBar->setGeometry(width() - bw, 0, bw, height() - (h ? bh : 0));
  // VisibleRect reads the bars' visibility and size, so it can be asked only after both have been
  // set.
  const QRect visible = VisibleRect();
  // Setting a range can change a bar's value. Without the blockers the valueChanged handlers would
  // then overwrite the viewport's scroll position before it is read below.
  const QSignalBlocker hb(m_pHBar), vb(m_pVBar);
  // The range is what does not fit: a page 1000 wide with 600 visible scrolls from 0 to 400, and a
  // page that fits gets an empty range.
  m_pHBar->setRange(0, std::max(0, extent.width() - visible.width()));
  m_pHBar->setPageStep(std::max(1, visible.width()));
  m_pHBar->setSingleStep(20);
  m_pVBar->setRange(0, std::max(0, extent.height() - visible.height()));
  m_pVBar->setPageStep(std::max(1, visible.height()));
  m_pVBar->setSingleStep(20);
  QPoint s = m_viewport.Scroll();
  // After a smaller zoom or in a larger window the old position can lie beyond the new range, so
  // it is pulled back before the viewport and the bars take it.
  s.setX(std::clamp(s.x(), 0, m_pHBar->maximum()));
  s.setY(std::clamp(s.y(), 0, m_pVBar->maximum()));
  m_viewport.SetScroll(s);
  m_pHBar->setValue(s.x());
  m_pVBar->setValue(s.y());
}

// The bars are children of the view, so Qt deletes them with it. They stay hidden until
// UpdateScrollBars finds that they are needed.
void CQvGraphSheetView::MakeScrollBars() {
  m_pHBar = new QScrollBar(Qt::Horizontal, this);
  m_pVBar = new QScrollBar(Qt::Vertical, this);
  m_pHBar->setObjectName(QStringLiteral("graphHorizontalScrollBar"));
  m_pVBar->setObjectName(QStringLiteral("graphVerticalScrollBar"));
  m_pHBar->hide();
  m_pVBar->hide();
  // Each bar changes its own direction and takes the other from the viewport. Dragging a bar and
  // turning the wheel both reach the page this way.
  QObject::connect(m_pHBar, &QScrollBar::valueChanged, this, [this](int x) {
    m_viewport.SetScroll(QPoint(x, m_viewport.Scroll().y()));
    update();
  });
  QObject::connect(m_pVBar, &QScrollBar::valueChanged, this, [this](int y) {
    m_viewport.SetScroll(QPoint(m_viewport.Scroll().x(), y));
    update();
  });
}

void CQvGraphSheetView::resizeEvent(QResizeEvent* event) {
  CQvViewWnd::resizeEvent(event);
  // A fitted window gets a new zoom for its new size; one with a chosen zoom keeps it and has its
  // scroll ranges adjusted.
  if (m_fitting) FitInWindow();
  else UpdateScrollBars();
}

void CQvGraphSheetView::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 for one notch of an ordinary wheel, so 240 makes two steps; the division drops
  // the rest.
  const int steps = event->angleDelta().y() / 120;
  const int across = event->angleDelta().x() / 120;
  if (!steps && !across) return;
  if (event->modifiers() & Qt::ControlModifier) {
    // One event changes the zoom by one stage, however many steps it carries; only the direction
    // counts.
    if (steps) SetZoom(m_viewport.NextZoom(steps > 0 ? 1 : -1));
  } else if (across || (event->modifiers() & Qt::ShiftModifier)) {
    // A sideways wheel, or the ordinary one with Shift, scrolls across by 40 pixels a step. The
    // bar limits the value to its range, and its valueChanged handler moves the page.
    m_pHBar->setValue(m_pHBar->value() - (across ? across : steps) * 40);
  } else {
    m_pVBar->setValue(m_pVBar->value() - steps * 40);
  }
  event->accept();
}

// The last percent sign has no digit after it, so arg leaves it as text: 75 gives "Zoom 75%".
QString CQvGraphSheetView::ZoomText() const { return QStringLiteral("Zoom %1%").arg(m_viewport.Zoom()); }

// The text is not written from here: the frame runs the update handlers, and the one for
// QV_ID_ZOOM_PANE fetches ZoomText. Without a main frame nothing happens.
void CQvGraphSheetView::ShowZoom() {
  if (vexo::ui::CUiMainFrame* frame = QvGetMainFrame()) frame->UpdateCommandUI();
}

// ---------------------------------------------------------------- commands

void CQvGraphSheetView::MapWindowCommands() {
  for (const ZoomItem& z : kZoomItems) {
    // Copied for the handlers, which run long after this loop has ended.
    const int percent = z.percent;
    MapCommand(z.id, [this, percent] { percent ? SetZoom(percent) : FitInWindow(); });
    MapUpdate(z.id, [this, percent](CUiCmdUI& ui) {
      ui.Enable(true);
      // While the page is fitted only Fit in Window is checked, even if the zoom happens to be
      // 100. A zoom that is not in the table leaves all of them unchecked.
      ui.SetCheck((percent ? !m_fitting && percent == m_viewport.Zoom() : m_fitting) ? 1 : 0);
    });
  }
  MapCommand(42393, [this] { SetZoom(m_viewport.NextZoom(1)); });
  // Zoom In is disabled from 800 percent on, and Zoom Out below at 10 percent and less.
  MapUpdate(42393, [this](CUiCmdUI& ui) { ui.Enable(m_viewport.Zoom() < 800); });
  MapCommand(42394, [this] { SetZoom(m_viewport.NextZoom(-1)); });
  MapUpdate(42394, [this](CUiCmdUI& ui) { ui.Enable(m_viewport.Zoom() > 10); });
  MapUpdate(QV_ID_ZOOM_PANE, [this](CUiCmdUI& ui) {
    ui.Enable(true);
    ui.SetText(ZoomText().toStdString());
  });
  MapCommand(QV_ID_EXPORT_GRAPH, [this] { ExportGraph(); });
  MapUpdate(QV_ID_EXPORT_GRAPH, [this](CUiCmdUI& ui) { ui.Enable(GetGraphDocument() != nullptr); });
  MapCommand(QV_ID_INSERT_PICTURE, [this] { InsertPicture(); });
  MapUpdate(QV_ID_INSERT_PICTURE, [](CUiCmdUI& ui) { ui.Enable(g_pictureMaker != nullptr); });
  MapCommand(42237, [this] { Restack(true); });
  MapUpdate(42237, [this](CUiCmdUI& ui) { ui.Enable(GetSelected() != nullptr); });
  MapCommand(42238, [this] { Restack(false); });
  MapUpdate(42238, [this](CUiCmdUI& ui) { ui.Enable(GetSelected() != nullptr); });
  MapCommand(46166, [this] { ShowSelectedProperties(); });
  MapUpdate(46166, [this](CUiCmdUI& ui) { ui.Enable(GetSelected() != nullptr); });
}

// With a path given no dialog opens for the name, but a failed export is still reported in a
// message box.
bool CQvGraphSheetView::ExportGraph(const std::string& chosen) {
  CQvDocument* doc = GetDocument();
  if (!doc) return false;
  std::string path = chosen;
  if (path.empty()) {
    QString filter;
    const QString png = QStringLiteral("PNG Picture (*.png)"), svg = QStringLiteral("SVG Picture (*.svg)"),
                  pdf = QStringLiteral("PDF Document (*.pdf)");
    // A name typed as "plot" with the SVG type chosen becomes "plot.svg", while "plot.png" keeps
    // its ending whatever type is chosen.
    QString name = QFileDialog::getSaveFileName(window(), QStringLiteral("Export Graph"),
                                                QString::fromStdString(doc->GetTitle()) + QStringLiteral(".png"),
                                                png + QStringLiteral(";;") + svg + QStringLiteral(";;") + pdf,
                                                &filter);
    // Cancelling the dialog also returns false, but without a message.
    if (name.isEmpty()) return false;
    // A name without an extension takes the chosen type's.
    if (QFileInfo(name).suffix().isEmpty())
      name += filter == svg ? QStringLiteral(".svg") : filter == pdf ? QStringLiteral(".pdf") : QStringLiteral(".png");
    path = name.toStdString();
  }
  // The request holds bare pointers into this string and into path, so both have to live until
  // Export has returned.
  const std::string sheet = doc->GetTitle();
  QV_EXPORT_REQUEST request;
  request.pszSheetName = sheet.c_str();
  request.pszFileName = path.c_str();
  if (doc->Export(request)) return true;
  vexo::ui::UiMessageBox(window(), "The graph sheet could not be exported to " + path + ".", "",
                         vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
  return false;
}

// Null when there is no sheet or no maker, when the dialog is cancelled, when the file holds no
// picture, or when the sheet does not take the object. Only the unreadable file brings up a
// message.
CQvGraphDocObject* CQvGraphSheetView::InsertPicture(const std::string& chosen) {
  CQvGraphDocument* doc = GetGraphDocument();
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  if (!sheet || !g_pictureMaker) return nullptr;
  QString path = QString::fromStdString(chosen);
  if (path.isEmpty())
    path = QFileDialog::getOpenFileName(window(), QStringLiteral("Insert Picture"), QString(),
                                        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.svg);;All Files (*)"));
  if (path.isEmpty()) return nullptr;
  // The picture in the middle of the page at its own size (a large one
  // fitted into half the page).
  const QSizeF page = CQvSheetPainter::PageInches(doc);
  CQvRef<CQvGraphDocObject> made(g_pictureMaker(path, page * 0.5));
  if (!made) {
    vexo::ui::UiMessageBox(window(), "The file " + path.toStdString() + " holds no picture that can be shown.", "",
                           vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
    return nullptr;
  }
  // The document is marked and updated only after a successful insertion, and the object is
  // selected last, when it is on the sheet.
  if (!QvInsertObject(made.get(), sheet, "", -1)) return nullptr;
  doc->SetModified(1);
  doc->OnUpdate(0);
  Select(made.get());
  return made.get();
}

// The object moves among the children of its own parent, so a part of a graph is restacked within
// that graph and not on the sheet. With several selected, the first one moves.
void CQvGraphSheetView::Restack(bool front) {
  CQvGraphDocObject* selected = GetSelected();
  auto* parent = selected ? dynamic_cast<CQvGraphObjectContainer*>(selected->GetParent()) : nullptr;
  if (!parent) return;
  // Drawn head first: the tail is in front.
  if (front) parent->MoveChildToTail(selected);
  else parent->MoveChildToHead(selected);
  if (CQvGraphDocument* doc = GetGraphDocument()) {
    doc->SetModified(1);
    doc->OnUpdate(0);
  }
  update();
}

void CQvGraphSheetView::ShowSelectedProperties() {
  // The reference keeps the object alive while its properties are shown, even if it leaves the
  // sheet meanwhile.
  CQvRef<CQvGraphDocObject> selected(GetSelected());
  if (!selected) return;
  // An object with a shape is edited through that shape, one without is activated directly.
  if (CQvEditShape* shape = m_painter.ShapeOf(selected.get())) {
    CQvRef<CQvEditShape> keep(shape);
    keep->EditAction(CQvEditShape::QV_EDIT_PROPERTIES);
  } else {
    selected->ActivateObject(0);
  }
  update();
}

// ---------------------------------------------------------------- tool tips

std::string CQvGraphSheetView::InfoTextAt(QPointF device) {
  CQvEditShape* hit = ShapeAt(device);
  CQvRef<CQvGraphDocObject> object(hit ? hit->GetObject() : nullptr);
  if (!object) return {};
  std::string text;
  if (object->GetInfoText(text) && !text.empty()) return text;
  // A graph's plots are drawn, and pointed at, with it.
  if (auto* graph = dynamic_cast<CQvGraphObjectContainer*>(object.get())) {
    CQvObject* child = nullptr;
    // Plots are counted from 1. The child is set back to null before each round, so a call that
    // fills in nothing ends the loop.
    for (int16_t i = 1; graph->GetChildAt("Plot", i, child) && child; ++i, child = nullptr)
      if (auto* plot = dynamic_cast<CQvGraphDocObject*>(child); plot && plot->GetInfoText(text) && !text.empty())
        return text;
  }
  return {};
}

bool CQvGraphSheetView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const std::string text = InfoTextAt(m_viewport.ToDevice(QPointF(help->pos())));
    if (text.empty()) {
      // Takes away the tip of an object the pointer has just left.
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), QString::fromStdString(text), this);
    }
    // The event is dealt with in both cases, so the base class does not get to show a tip of its
    // own.
    return true;
  }
  return CQvViewWnd::event(event);
}
