#include "mainframe.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResource>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <cstring>
#include <vector>

#include "messages.h"
#include "optobj.h"
#include "profile.h"
#include "projects.h"
#include "qvclip.h"
#include "qvcmd.h"
#include "qvgallery.h"
#include "qvinit.h"
#include "qvpalette.h"
#include "qvwnddoc.h"
#include "toolbarart.h"
#include "vexoapp.h"

using vexo::ui::CUiCmdUI;

namespace {

const uint16_t k2D[] = {28050, 28051, 28052, 28053, 28054, 28055, 28056, 28057, 28058, 28059,
                        28060, 28061, 28062, 28063, 28064, 28065, 28066, 28067, 28068, 28153,
                        28069, 28070, 28071, 28072, 28151, 28156, 28154, 28155, 28150, 28073,
                        28157, 28152, 28159, 28074, 28075, 28076, 28077, 28078, 28079};
const uint16_t k3D[] = {28105, 28100, 28111, 28110, 28101, 28112, 28113, 28102, 28103, 28114, 28107,
                        28108, 28106, 28104, 28109, 28115, 28116, 28117, 28118, 28119, 28120};
const uint16_t kGraph[] = {28200, 28202, 28204, 28201, 28203, 28205};
const uint16_t kOne[] = {41253};
const uint16_t kDrawing[] = {41250, 41256, 41200, 41208, 41262, 41252, 41201, 41209,
                             41251, 41254, 41204, 41212, 41255, 41261, 41203, 41211,
                             41260, 41266, 41202, 41210, 41257, 41263, 41206, 41214,
                             41258, 41264, 41205, 41213, 41259, 41265, 41207, 41215};

// The status pane of the graph window's zoom readout.
constexpr unsigned kZoomPane = 42392;

std::string Profile() {
  CVexoApp* app = CVexoApp::GetApp();
  return app ? app->GetProfileName() : std::string();
}

}  // namespace

struct CMainFrame::PaletteSpec {
  unsigned command;
  int slot;
  uint16_t bitmap;
  const char* caption;
  const uint16_t* ids;
  int count;
  int columns;
};

const CMainFrame::PaletteSpec* CMainFrame::Spec(unsigned command) {
  // The captions are the table's own: the numbers of the pictures are
  // message numbers as well, whose texts are no captions.
  static const PaletteSpec specs[] = {
      {ID_PALETTE_2D, 0, 107, "2D", k2D, 39, 3},       {ID_PALETTE_GRAPH, 1, 106, "Graph", kGraph, 6, 3},
      {ID_PALETTE_3D, 2, 104, "3D", k3D, 21, 3},       {ID_PALETTE_ONE, 3, 105, "Tools", kOne, 1, 3},
      {ID_PALETTE_DRAWING, 4, 109, "Symbol", kDrawing, 32, 4},
  };
  for (const PaletteSpec& s : specs)
    if (s.command == command) return &s;
  return nullptr;
}

// ---------------------------------------------------------------- context help

// Takes the next click as the object whose help is asked for.
class CMainFrame::HelpModeFilter : public QObject {
 public:
  explicit HelpModeFilter(CMainFrame* frame) : m_frame(frame) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      m_frame->EndHelpMode();
      return true;
    }
    if (e->type() != QEvent::MouseButtonPress) return false;
    auto* me = static_cast<QMouseEvent*>(e);
    QPoint global = me->globalPosition().toPoint();
    m_frame->EndHelpMode();
    if (me->button() != Qt::LeftButton) return true;
    QWidget* under = QApplication::widgetAt(global);
    // The program's own context for a click nobody answers: its help
    // contents.
    intptr_t context = -1;
    if (under) {
      // The window under the click's parent first, then the window itself;
      // a widget holds the controls that make one window of the system
      // (a sheet's view holds its grid, the grid its scrolled area), so the
      // question goes on up the parents to the document window, each asked
      // with the click in its own coordinates.
      const unsigned query = vexo::win::RegisterWindowMessage("GETOBJECTHELPCONTEXT");
      std::vector<QWidget*> asked;
      QWidget* parent = under->isWindow() ? nullptr : under->parentWidget();
      if (parent) asked.push_back(parent);
      asked.push_back(under);
      for (QWidget* w = parent; w && !w->isWindow();) {
        w = w->parentWidget();
        if (w) asked.push_back(w);
      }
      for (QWidget* w : asked) {
        const QPoint local = w->mapFromGlobal(global);
        const intptr_t answer =
            vexo::ui::UiSendMessage(w, query, static_cast<uintptr_t>(local.x()), local.y());
        if (answer) {
          context = answer;
          break;
        }
      }
    }
    m_frame->NoteHelpContext(context);
    // The documentation has no numbered topics: every context opens it.
    if (context != 0) m_frame->ExecuteCommand(context == -1 ? vexo::ui::ID_DEFAULT_HELP : vexo::ui::ID_HELP_INDEX);
    return true;
  }

 private:
  CMainFrame* m_frame;
};

// A key pressed while the MDI area itself has the focus goes nowhere; the
// commands are refreshed instead.
class KeySwallow : public QObject {
 public:
  explicit KeySwallow(CMainFrame* frame) : m_frame(frame) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    if (watched != m_frame->GetMdiArea() && watched != m_frame->GetMdiArea()->viewport()) return false;
    m_frame->UpdateCommandUI();
    return true;
  }

 private:
  CMainFrame* m_frame;
};

// ---------------------------------------------------------------- CMainFrame

CMainFrame::CMainFrame() {
  setObjectName(QStringLiteral("vexoMainFrame"));
  MapFrameCommands();
  // The graph-type dialog offers the types that plot the selected columns
  // as the palettes group them: the graph types palette's empty graphs
  // plot nothing and are not among them.
  QvSetGalleryGroups({{"2D", {std::begin(k2D), std::end(k2D)}},
                      {"3D", {std::begin(k3D), std::end(k3D)}}});
}

CMainFrame::~CMainFrame() {
  for (int slot : {0, 2, 4, 1, 3}) {
    delete m_palettes[slot];
    m_palettes[slot] = nullptr;
  }
  if (m_keySwallow) {
    GetMdiArea()->removeEventFilter(m_keySwallow.get());
    GetMdiArea()->viewport()->removeEventFilter(m_keySwallow.get());
  }
  if (m_bHelpMode) EndHelpMode();
}

namespace {
// One of the program's icons, as the pictures the build drew of it (the
// sizes app/CMakeLists.txt names, tools/iconpictures.cpp): showing them
// needs neither the SVG renderer nor a picture decoder.
QIcon IconPictures(const char* stem) {
  QIcon icon;
  for (int side : {16, 32, 64, 128}) {
    const QResource pixels(
        QStringLiteral(":/vexo/%1-%2.argb32").arg(QLatin1String(stem)).arg(side));
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    if (pixels.compressionAlgorithm() != QResource::NoCompression ||
        pixels.size() != picture.sizeInBytes())
      continue;
    std::memcpy(picture.bits(), pixels.data(), static_cast<size_t>(picture.sizeInBytes()));
    icon.addPixmap(QPixmap::fromImage(picture));
  }
  return icon;
}
}  // namespace

QIcon CMainFrame::DocumentIcon(const CQvDocTemplate* kind) {
  std::string type, name;
  if (kind) {
    kind->GetDocString(type, CQvDocTemplate::regFileTypeId);
    kind->GetDocString(name, CQvDocTemplate::docName);
  }
  const char* stem = "vexo";
  if (type == "VexoDataSheetFileType") stem = "application-x-vexo-datasheet";
  else if (type == "VexoGraphSheetFileType") stem = "application-x-vexo-graphsheet";
  else if (type == "VexoScriptFileType") stem = "application-x-vexo-script";
  else if (name == "Outline") stem = "application-x-vexo-project";
  return IconPictures(stem);
}

void CMainFrame::OnChildAdded(vexo::ui::CUiChildFrame* child) {
  auto* frame = dynamic_cast<CQvChildFrame*>(child);
  CQvDocument* doc = frame ? frame->GetFrameDocument() : nullptr;
  child->setWindowIcon(DocumentIcon(doc ? doc->GetDocTemplate() : nullptr));
}

bool CMainFrame::LoadFrame() {
  using vexo::ui::UiMenuItem;
  // The window system adds the program's name to every title; a title of
  // our own would name it twice (and once more beside a maximised window's).
  setWindowTitle(QString());
  // The icons are linked in from an archive too, where nothing else would
  // pull their resource in.
  Q_INIT_RESOURCE(vexo_icon_pictures);
  const QIcon icon = IconPictures("vexo");
  QApplication::setWindowIcon(icon);
  setWindowIcon(icon);
  SetFrameMenu({
      UiMenuItem(0, "&File",
                 {{57600, "&New\tCtrl+N"},
                  {57601, "&Open...\tCtrl+O"},
                  {},
                  {44099, "&Import Data..."},
                  {},
                  {42346, "&Merge Project..."},
                  {40004, "Save Pro&ject..."},
                  {},
                  {57616, "&1"},
                  {57617, "&2"},
                  {57618, "&3"},
                  {57619, "&4"},
                  {},
                  {57665, "E&xit"}}),
      UiMenuItem(0, "&Edit",
                 {{57643, "&Undo\tCtrl+Z"},
                  {57644, "&Redo\tCtrl+Y"},
                  {41010, "Undo &List..."},
                  {41011, "Redo Li&st..."},
                  {},
                  {57635, "Cu&t\tCtrl+X"},
                  {57634, "&Copy\tCtrl+C"},
                  {57637, "&Paste\tCtrl+V"},
                  {40055, "&Insert Paste"},
                  {57632, "Cle&ar"},
                  {},
                  {57642, "Select &All"}}),
      UiMenuItem(0, "&Tools", {{42181, "&Function..."}, {44125, "&Transform..."}}),
      UiMenuItem(0, "&Options",
                 {{42337, "&Paths..."},
                  {42338, "Project &Settings..."},
                  {42340, "&Undo && History..."},
                  {42342, "&Cycling..."},
                  {42354, "&Graphs..."},
                  {},
                  {42344, "&Save Object as Default"}}),
      UiMenuItem(0, "&Window",
                 QvWithPaletteItems({{57650, "&Cascade\tCtrl+Shift+C"},
                                     {57651, "&Tile\tCtrl+Shift+H"},
                                     {57652, "Tile &Vertically"},
                                     {},
                                     {40151, "&Unhide..."},
                                     {40152, "&Show Project"}}),
                 true),
      UiMenuItem(0, "Histor&y", {{40154, "&Display"}, {42352, "&Clear"}}),
      UiMenuItem(0, "&Help",
                 {{57666, "&Reference Contents\tF1"},
                  {40201, "&Search Reference..."},
                  {40202, "&Commands && Functions"},
                  {44124, "&QuickStart Tutorial"},
                  {},
                  {57664, "&About Vexo..."}}),
  });
  using K = QKeySequence;
  SetAccelerators({
      {K(Qt::CTRL | Qt::Key_C), 57634},          {K(Qt::CTRL | Qt::Key_Insert), 57634},
      {K(Qt::CTRL | Qt::Key_N), 57600},          {K(Qt::CTRL | Qt::Key_O), 57601},
      {K(Qt::CTRL | Qt::Key_P), 57607},          {K(Qt::CTRL | Qt::Key_S), 57603},
      {K(Qt::CTRL | Qt::Key_V), 57637},          {K(Qt::SHIFT | Qt::Key_Insert), 57637},
      {K(Qt::CTRL | Qt::Key_X), 57635},          {K(Qt::SHIFT | Qt::Key_Delete), 57635},
      {K(Qt::CTRL | Qt::Key_Z), 57643},          {K(Qt::ALT | Qt::Key_Backspace), 57643},
      {K(Qt::CTRL | Qt::Key_Y), 57644},
      {K(Qt::CTRL | Qt::SHIFT | Qt::Key_H), 57651}, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_V), 57637},
      {K(Qt::CTRL | Qt::SHIFT | Qt::Key_V), 57652}, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_C), 57650},
      {K(Qt::Key_F1), 57666},                    {K(Qt::Key_F1), 57669},
      {K(Qt::SHIFT | Qt::Key_F1), 57668},        {K(Qt::Key_F6), 57680},
      {K(Qt::SHIFT | Qt::Key_F6), 57681},
  });
  // The panes' texts are the window's first use of a font.
  VexoAwaitFontConfiguration();
  // The last pane is the active window's zoom, when it has one.
  CreateStatusBar({0, 59142, 59137, 59138, 59139, kZoomPane});
  SetPaneWidth(1, 65);
  m_keySwallow = std::make_unique<KeySwallow>(this);
  GetMdiArea()->installEventFilter(m_keySwallow.get());
  GetMdiArea()->viewport()->installEventFilter(m_keySwallow.get());
  m_pDocBar = addToolBar(QStringLiteral("Document"));
  m_pDocBar->setObjectName(QStringLiteral("documentToolBar"));
  m_pDocBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Always there, empty when the active window has no buttons, and as high
  // as with its pictures: the windows' area keeps its size as windows are
  // switched.
  {
    QAction* probe = m_pDocBar->addAction(ToolBarStripIcon(28003, 0), QString());
    if (auto* button = qobject_cast<QToolButton*>(m_pDocBar->widgetForAction(probe)))
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_pDocBar->setMinimumHeight(m_pDocBar->sizeHint().height());
    m_pDocBar->clear();
  }
  QObject::connect(GetMdiArea(), &QMdiArea::subWindowActivated, this, [this] { RefreshDocumentToolBar(); });
  resize(1000, 720);
  return true;
}

void CMainFrame::RefreshDocumentToolBar() {
  if (!m_pDocBar) return;
  uint16_t bitmap = 0;
  const uint16_t* buttons = nullptr;
  int16_t count = 0;
  auto* frame = dynamic_cast<CQvFrame*>(GetActiveChild());
  CQvFrameState* state = frame ? frame->GetFrameState() : nullptr;
  if (!state || !state->MatchKey(2, &bitmap, &buttons, &count) || !buttons || count <= 0) buttons = nullptr;
  if (buttons == m_pDocButtons) return;
  m_pDocButtons = buttons;
  m_pDocBar->clear();
  int picture = 0;
  for (int16_t i = 0; buttons && i < count; ++i) {
    if (!buttons[i]) {
      m_pDocBar->addSeparator();
      continue;
    }
    // The command's action, so that the button is enabled and runs as the
    // menu item would; its tip is the command's tip, its face the strip's
    // picture (the text where the strip has none).
    QAction* a = GetAction(buttons[i]);
    const char* tip = LookupCommandTip(buttons[i]);
    if (a->text().isEmpty()) a->setText(QString::fromUtf8(tip && *tip ? tip : "?"));
    if (tip && *tip) a->setToolTip(QString::fromUtf8(tip));
    // The picture goes on the action, which a button takes its face from
    // again at every change of the action; the menus keep showing text.
    const QIcon icon = ToolBarStripIcon(bitmap, picture++);
    a->setIcon(icon);
    a->setIconVisibleInMenu(false);
    m_pDocBar->addAction(a);
    if (auto* button = qobject_cast<QToolButton*>(m_pDocBar->widgetForAction(a)))
      button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
  }
  UpdateCommandUI();
}

void CMainFrame::MapFrameCommands() {
  for (unsigned id : {ID_PALETTE_2D, ID_PALETTE_3D, ID_PALETTE_GRAPH, ID_PALETTE_DRAWING, ID_PALETTE_ONE}) {
    MapCommand(id, [this, id] { TogglePalette(id); });
    MapUpdate(id, [this, id](CUiCmdUI& ui) {
      ui.Enable(true);
      CQvToolPalette* p = GetPalette(id);
      ui.SetCheck(p && p->IsShown() ? 1 : 0);
    });
  }
  MapCommandRange(28000, 28001, [this](unsigned id) {
    if (QWidget* bar = FindBar(id)) bar->setVisible(!bar->isVisible());
  });
  // A plot button clicked where the window takes no plots (a script
  // window): the current data sheet's window plots its selection, as the
  // click there would.
  for (unsigned shift : {0u, 0x8000u})
    MapCommandRange(28050 | shift, 28205 | shift, [this](unsigned id) {
      CQvMetaDocument* raw = QvGetCurrentDataSheet();
      CQvRef<CQvMetaDocument> sheet(raw);
      if (raw) raw->Release();
      if (!sheet) return;
      for (vexo::ui::CUiChildFrame* child : GetChildren()) {
        auto* frame = dynamic_cast<CQvFrame*>(child);
        CQvDocument* doc = frame ? frame->GetFrameDocument() : nullptr;
        vexo::ui::CUiView* view = child->GetActiveView();
        if (doc && view && doc->GetMetaDoc() == sheet.get() && view->OnCmdMsg(id, nullptr)) return;
      }
    });
  // Commands whose users lie in other components: taken, nothing done here.
  MapCommandRange(41001, 41004, [](unsigned) {});
  MapCommandRange(41312, 41313, [](unsigned) {});
  for (unsigned id : {42336u, 42337u, 42338u, 42339u, 42340u, 42341u, 42342u, 42343u, 42354u}) {
    MapCommand(id, [id] { CreateOptionsObject(static_cast<uint16_t>(id)); });
    MapUpdate(id, [](CUiCmdUI& ui) { ui.Enable(true); });
  }
  MapCommand(42344, [] { CreateOptionsObject(42344); });
  MapUpdate(42344, [](CUiCmdUI& ui) {
    int n = QvGetSelectionCount();
    ui.Enable(n >= 0);
    if (n < 0 || n >= 2) {
      ui.SetText("&Save Selected Objects as Defaults");
    } else if (n == 0) {
      ui.SetText("&Save Sheet Size/Properties as Default");
    } else {
      CQvAttrObject* o = QvGetSelectedObject(0);
      ui.SetText("&Save " + (o ? o->GetTypeName() : std::string()) + " as Default");
    }
  });
  MapUpdate(kZoomPane, [](CUiCmdUI& ui) {
    ui.Enable(true);
    ui.SetText("");
  });
  struct Lock {
    unsigned id;
    const char* led;
    const char* text;
  };
  for (Lock l : {Lock{59137, "capslock", "CAP"}, Lock{59138, "numlock", "NUM"},
                 Lock{59139, "scrolllock", "SCRL"}})
    MapUpdate(l.id, [l](CUiCmdUI& ui) {
      ui.Enable(true);
      ui.SetText(VexoIsLockKeyOn(l.led) ? l.text : "");
    });
  MapUpdate(59142, [this](CUiCmdUI& ui) {
    ui.Enable(true);
    vexo::ui::CUiChildFrame* child = GetActiveChild();
    if (!child) {
      ui.SetText("");
      return;
    }
    auto* frame = dynamic_cast<CQvChildFrame*>(child);
    CQvDocument* doc = frame ? frame->GetFrameDocument() : nullptr;
    if (doc) ui.SetText(doc->IsModified() ? "Modified" : "");
  });
  // The class library's window commands of an MDI frame.
  MapCommand(57650, [this] { CascadeChildren(); });
  MapCommand(57651, [this] { GetMdiArea()->tileSubWindows(); });
  MapCommand(57652, [this] {
    // Side by side: each shown window one column of the area.
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* w : GetMdiArea()->subWindowList())
      if (w->isVisible() && !w->isMinimized()) shown.push_back(w);
    if (shown.isEmpty()) return;
    QRect area = GetMdiArea()->viewport()->rect();
    int width = area.width() / static_cast<int>(shown.size());
    for (int i = 0; i < shown.size(); ++i) {
      shown[i]->showNormal();
      shown[i]->setGeometry(i * width, 0, width, area.height());
    }
  });
  MapCommand(57680, [this] { GetMdiArea()->activateNextSubWindow(); });
  MapCommand(57681, [this] { GetMdiArea()->activatePreviousSubWindow(); });
  MapCommand(57665, [this] { close(); });
  MapCommand(vexo::ui::ID_CONTEXT_HELP, [this] { ContextHelp(); });
}

CQvToolPalette* CMainFrame::GetPalette(unsigned command) const {
  const PaletteSpec* s = Spec(command);
  return s ? m_palettes[s->slot] : nullptr;
}

void CMainFrame::TogglePalette(unsigned command) {
  const PaletteSpec* s = Spec(command);
  if (!s) return;
  CQvToolPalette*& p = m_palettes[s->slot];
  if (p) {
    // Closed where it stands: it opens there again.
    int left, top;
    p->GetPosition(left, top);
    m_anchor = QPoint(left, top);
    m_places[s->slot] = m_anchor;
    bool shown = p->IsShown();
    delete p;
    p = nullptr;
    if (shown) {
      QvSetIdleUpdatePending(1);
      return;
    }
  }
  p = new CQvToolPalette(this, s->bitmap, s->ids, s->count, s->columns, 0, 0);
  p->setObjectName(QStringLiteral("palette%1").arg(command));
  p->SetTitle(s->caption);
  const QPoint at = m_places[s->slot].x() >= 0 ? m_places[s->slot] : NewPalettePlace(p->size());
  p->move(at);
  m_anchor = at;
  p->ToggleShow();
  QvSetIdleUpdatePending(1);
}

QPoint CMainFrame::NewPalettePlace(QSize size) const {
  // At the right edge of the windows' area, below the bars; beside the
  // palettes already shown there, leftwards.
  QRect area(GetMdiArea()->mapToGlobal(QPoint(0, 0)), GetMdiArea()->size());
  if (!isVisible() || area.width() < size.width()) {
    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                    : QRect(0, 0, 800, 600);
    area = screen;
  }
  const int gap = 4;
  int right = area.right() - gap;
  const int top = area.top() + gap;
  for (CQvToolPalette* other : m_palettes) {
    if (!other || !other->isVisible()) continue;
    const QRect g = other->frameGeometry();
    if (g.top() < top + 40 && g.left() - gap < right) right = g.left() - gap;
  }
  int x = right - size.width() + 1;
  if (x < area.left()) x = area.right() - gap - size.width() + 1;
  return QPoint(x, top);
}

bool CMainFrame::RestoreWindowPlacement(const std::string& profile) {
  std::string value = vexo::win::GetPrivateProfileString("General", "AppWindow", "", profile);
  if (value.empty()) return false;
  vexo::ui::UiPlacement p = GetPlacement();
  int v[5] = {p.left, p.top, p.right, p.bottom, 0};
  // Signed: a window left of or above the first screen comes back there,
  // not off the screens.
  std::sscanf(value.c_str(), "%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4]);
  p.left = v[0];
  p.top = v[1];
  p.right = v[2];
  p.bottom = v[3];
  SetPlacement(p, v[4] ? vexo::ui::SW_SHOWMAXIMIZED : vexo::ui::SW_SHOWNA);
  return true;
}

void CMainFrame::SaveWindowPlacement(const std::string& profile) {
  vexo::ui::UiPlacement p = GetPlacement();
  char text[96];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", p.left, p.top, p.right, p.bottom,
                p.maximized ? 1 : 0);
  vexo::win::WritePrivateProfileString("General", "AppWindow", text, profile);
}

bool CMainFrame::OnCloseRequest() {
  CVexoApp* app = CVexoApp::GetApp();
  bool closingProgram = app && app->GetMainWindow() == this;
  if (closingProgram) app->BeginExitWrites();
  if (isVisible()) SaveWindowPlacement(Profile());
  if (!closingProgram) return true;
  // The questions come first; a cancel leaves everything as it was and the
  // program running, not shutting down.
  if (!app->SaveAllModified()) {
    app->EndExitWrites();
    return false;
  }
  // The project is what is open now; it is written once closing went ahead.
  std::string project = AutoSaveProjectText();
  QvSetShuttingDown(1);
  app->CloseAllDocuments();
  if (!project.empty()) AutoSaveProjectWrite(project);
  if (vexo::ui::CUiApp* a = vexo::ui::CUiApp::Get()) a->RequestQuit();
  return true;
}

intptr_t CMainFrame::OnWindowMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                                     bool& handled) {
  handled = true;
  switch (message) {
    case WM_DRAGPALETTETOOL:
      return CQvToolPalette::DragPaletteTool(static_cast<uint16_t>(wParam));
    case WM_SETFRAMEOBJECT: {
      auto* object = reinterpret_cast<void*>(lParam);
      if (object != m_pCurrentObject) m_pCurrentObject = object;
      QvSetIdleUpdatePending(1);
      return 0;
    }
    default:
      handled = false;
      return 0;
  }
}

void CMainFrame::ContextHelp() {
  if (m_bHelpMode) return;
  m_bHelpMode = true;
  QApplication::setOverrideCursor(Qt::WhatsThisCursor);
  SetMessageText(QStringLiteral("Select an object on which to get Help"));
  m_helpFilter = std::make_unique<HelpModeFilter>(this);
  qApp->installEventFilter(m_helpFilter.get());
}

void CMainFrame::EndHelpMode() {
  if (!m_bHelpMode) return;
  m_bHelpMode = false;
  qApp->removeEventFilter(m_helpFilter.get());
  m_helpFilter.release()->deleteLater();
  QApplication::restoreOverrideCursor();
  SetMessageText(GetIdlePrompt());
}

// ---------------------------------------------------------------- helpers

bool VexoIsLockKeyOn(const char* led) {
  // The keyboard's lights, as the system keeps them.
  QDir dir(QStringLiteral("/sys/class/leds"));
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (!name.endsWith(QStringLiteral("::") + QString::fromLatin1(led))) continue;
    QFile f(dir.filePath(name) + QStringLiteral("/brightness"));
    if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() != "0") return true;
  }
  return false;
}

void VexoDrawPaletteImage(QPainter& p, const QRect& r, uint16_t paletteId, int, uint16_t command) {
  p.setRenderHint(QPainter::Antialiasing, true);
  QRectF b = QRectF(r).adjusted(1, 1, -1, -1);
  QPen pen(p.pen().color(), 1.2);
  p.setPen(pen);
  auto axes = [&] {
    p.drawLine(b.bottomLeft(), b.topLeft());
    p.drawLine(b.bottomLeft(), b.bottomRight());
  };
  int variant = command % 7;
  if (paletteId == 107 || paletteId == 106) {
    axes();
    QRectF in = b.adjusted(2, 1, -1, -2);
    switch (variant) {
      case 0:
        for (int i = 0; i < 4; ++i)
          p.drawEllipse(QPointF(in.left() + in.width() * (i + 0.5) / 4, in.bottom() - in.height() * (0.2 + 0.2 * i)), 1.2, 1.2);
        break;
      case 1:
      case 2: {
        QPainterPath path(QPointF(in.left(), in.bottom()));
        path.lineTo(in.left() + in.width() * 0.35, in.top() + in.height() * 0.3);
        path.lineTo(in.left() + in.width() * 0.65, in.top() + in.height() * 0.6);
        path.lineTo(in.right(), in.top());
        p.drawPath(path);
        break;
      }
      case 3:
        for (int i = 0; i < 3; ++i) {
          double h = in.height() * (0.4 + 0.25 * i);
          p.fillRect(QRectF(in.left() + i * in.width() / 3 + 1, in.bottom() - h, in.width() / 3 - 2, h), p.pen().color());
        }
        break;
      case 4:
        p.drawEllipse(in.adjusted(1, 0, -1, 0));
        p.drawLine(in.center(), QPointF(in.right() - 1, in.center().y()));
        break;
      case 5: {
        QPainterPath area(QPointF(in.left(), in.bottom()));
        area.lineTo(in.left() + in.width() / 2, in.top());
        area.lineTo(in.right(), in.top() + in.height() / 2);
        area.lineTo(in.right(), in.bottom());
        p.fillPath(area, p.pen().color());
        break;
      }
      default:
        for (int i = 0; i < 3; ++i) {
          double x = in.left() + in.width() * (i + 0.5) / 3;
          p.drawLine(QPointF(x, in.top() + 2), QPointF(x, in.bottom() - 2));
          p.drawEllipse(QPointF(x, in.center().y()), 1.2, 1.2);
        }
        break;
    }
    return;
  }
  if (paletteId == 104) {
    QPointF o(b.left() + b.width() * 0.3, b.bottom() - b.height() * 0.3);
    p.drawLine(o, QPointF(o.x(), b.top()));
    p.drawLine(o, QPointF(b.right(), o.y()));
    p.drawLine(o, QPointF(b.left(), b.bottom()));
    QPainterPath surface(QPointF(o.x() + 1, o.y() - 4));
    surface.cubicTo(QPointF(b.center().x(), b.top()), QPointF(b.center().x() + 3, b.bottom()),
                    QPointF(b.right(), b.top() + 3));
    p.drawPath(surface);
    return;
  }
  // Drawing tools and the one-button palette.
  QRectF in = b.adjusted(2, 2, -2, -2);
  switch (variant) {
    case 0:
      p.drawEllipse(in.center(), in.width() / 4, in.width() / 4);
      break;
    case 1:
      p.drawLine(in.bottomLeft(), in.topRight());
      break;
    case 2: {
      p.drawLine(in.bottomLeft(), in.topRight());
      QPointF t = in.topRight();
      p.drawLine(t, t + QPointF(-4, 0));
      p.drawLine(t, t + QPointF(0, 4));
      break;
    }
    case 3:
      p.drawRect(in);
      break;
    case 4:
      p.drawEllipse(in);
      break;
    case 5:
      p.drawArc(in, 0, 180 * 16);
      break;
    default:
      p.drawText(in, Qt::AlignCenter, command == 41253 ? QStringLiteral("?") : QStringLiteral("T"));
      break;
  }
}
