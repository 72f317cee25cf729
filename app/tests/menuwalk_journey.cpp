// Every item of the graph window's menus and of the main window's own (no
// document open), and every palette button, chosen as a user chooses them
// in the real program: each one either does
// something a user can see (a dialog or message, a window more or less, a
// palette shown or hidden, windows arranged, a tool picked, a zoom, a step
// undone, an object made) or is disabled for a reason this test names.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <map>
#include <set>

#include "dsexports.h"
#include "dssheet.h"
#include "gsgraph.h"
#include "journey.h"
#include "mainframe.h"
#include "qvclip.h"
#include "qvcmd.h"
#include "qvstrmap.h"
#include "qvcommand.h"
#include "qvgraphview.h"
#include "qvpalette.h"

using namespace vexo::journey;

namespace {

QString Plain(QString text) {
  text = text.left(text.indexOf(QLatin1Char('\t')));
  text.remove(QLatin1Char('&'));
  if (text.endsWith(QStringLiteral("..."))) text.chop(3);
  return text;
}

// Items left alone: what they do ends the walk or leaves the program.
const std::set<QString> kNotChosen = {
    "Exit", "Close", "Close All", "Sumvela-Vexo Link", "QuickStart Tutorial", "Commands & Functions",
    "Merge Project", "Hide"};

// Why an item may be disabled, by its text.
const std::map<QString, QString> kDisabledBecause = {
    {"Undo", "nothing to undo yet"},
    {"Copy", "no window to copy from"},
    {"Display", "no history kept yet"},
    {"Undo List", "nothing to undo yet"},
    {"Redo", "nothing undone"},
    {"Redo List", "nothing undone"},
    {"Cut", "nothing selected"},
    {"Delete", "nothing selected"},
    {"Clear", "nothing selected"},
    {"Paste", "nothing on the clipboard the window takes"},
    {"Paste Link", "no link on the clipboard"},
    {"Insert Paste", "nothing on the clipboard"},
    {"Select All", "the graph window selects one object at a time"},
    {"Selected Object", "nothing selected"},
    {"Bring to Front", "nothing selected"},
    {"Send to Back", "nothing selected"},
    {"Unhide", "no document is hidden"},
    {"Show Project", "the project has no documents to show yet"},
    {"Save Object as Default", "no object selected"},
    {"Save Sheet Size/Properties as Default", "no object selected"},
    {"Save Selected Objects as Defaults", "no object selected"},
    {"Graph", "no data sheet is current"},
    {"Picture", "the drawing module is not loaded"},
    {"Zoom In", "the largest zoom"},
    {"Zoom Out", "the smallest zoom"},
    {"1", "no recent file"}, {"2", "no recent file"}, {"3", "no recent file"}, {"4", "no recent file"},
    {"Recent File", "no recent file"},
    {"Send", "no mail system on this machine"},
    {"Print Preview", "the outline has no preview"},
    {"Save", "the window's kind is not saved from here"},
    {"New Window", "one window a document"},
    {"Arrange Icons", "no window is minimised"},
    {"QuickStart Tutorial", "the tutorial is not installed"},
};

// Items that rightly show nothing where the walk chooses them, by path.
const std::map<QString, QString> kQuietBecause = {
    {"graph sheet: File > Save All", "no document is modified"},
    {"graph sheet: Tools > Options > Save Sheet Size/Properties as Default",
     "the sheet's size goes to the defaults, which nothing shows"},
    {"no window: Options > Save Sheet Size/Properties as Default",
     "the sheet's size goes to the defaults, which nothing shows"},
    {"no window: Window > Cascade", "no window to arrange"},
    {"graph sheet: Window > Cascade", "the one window stands where Cascade puts it"},
    {"graph sheet: Window > Tile Horizontal", "the one window fills the area as Tile Vertical left it"},
    {"no window: Window > Tile", "no window to arrange"},
    {"no window: Window > Tile Vertically", "no window to arrange"},
};

// What a user could see, before and after an item.
struct Look {
  int dialogs = 0;
  QList<QMdiSubWindow*> windows;
  QMdiSubWindow* active = nullptr;
  std::vector<QRect> geometry;
  std::vector<bool> palettes;
  QStringList panes;
  int undo = 0, redo = 0;
  uint16_t tool = 0;
  int zoom = 0;
  int objects = -1;
  QString title;
  QStringList clipboard;
  bool operator==(const Look& o) const {
    return dialogs == o.dialogs && windows == o.windows && active == o.active && geometry == o.geometry &&
           palettes == o.palettes && undo == o.undo && redo == o.redo && tool == o.tool && zoom == o.zoom &&
           objects == o.objects && title == o.title && panes == o.panes && clipboard == o.clipboard;
  }
};

int g_dialogs = 0;

// Answers every dialog and message box that opens: Cancel, as a user
// looking round would.
void DismissDialogs() {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      // The help pages open in a window of their own: seen, then closed.
      if (w->objectName() == QStringLiteral("helpWindow")) {
        ++g_dialogs;
        w->close();
        continue;
      }
      auto* d = qobject_cast<QDialog*>(w);
      if (!d) continue;
      ++g_dialogs;
      d->reject();
    }
  });
  timer->start(30);
}

CQvGraphSheetView* GraphView() {
  QMdiSubWindow* child = ActiveChild();
  return child ? dynamic_cast<CQvGraphSheetView*>(ChildWidget(child)) : nullptr;
}

Look LookAt(CMainFrame* frame) {
  Look l;
  l.dialogs = g_dialogs;
  l.windows = frame->GetMdiArea()->subWindowList();
  l.active = frame->GetMdiArea()->activeSubWindow();
  for (QMdiSubWindow* w : l.windows) l.geometry.push_back(w->isVisible() ? w->geometry() : QRect());
  for (unsigned id : {ID_PALETTE_2D, ID_PALETTE_3D, ID_PALETTE_GRAPH, ID_PALETTE_DRAWING, ID_PALETTE_ONE})
    l.palettes.push_back(frame->GetPalette(id) && frame->GetPalette(id)->isVisible());
  for (int i = 0; i < 6; ++i) l.panes << frame->GetPaneText(i);
  l.undo = QvGetUndoCount();
  l.redo = QvGetRedoCount();
  if (CQvGraphSheetView* v = GraphView()) {
    l.tool = v->GetTool();
    l.zoom = v->Viewport().Zoom();
    if (CQvGraphDocument* d = v->GetGraphDocument(); d && d->GetSheetContainer())
      l.objects = d->GetSheetContainer()->GetOrderedChildren().GetCount();
  }
  l.title = frame->windowTitle();
  if (const QMimeData* m = QGuiApplication::clipboard()->mimeData()) {
    l.clipboard = m->formats();
    for (const QString& f : m->formats()) l.clipboard << QString::number(m->data(f).size());
  }
  return l;
}

struct Walk {
  QStringList quiet;     // enabled, chosen, nothing seen
  QStringList unnamed;   // disabled without a reason
  QStringList done;
};

void Collect(QMenu* menu, const QString& path, std::vector<std::pair<QString, QAction*>>& out) {
  Q_EMIT menu->aboutToShow();
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    const QString here = path + " > " + Plain(a->text());
    if (a->menu()) Collect(a->menu(), here, out);
    else out.emplace_back(here, a);
  }
}

// Chooses every item of the menus shown now (the active window's).
void WalkMenus(CMainFrame* frame, const QString& kind, Walk& walk) {
  std::vector<std::pair<QString, QAction*>> items;
  for (QAction* top : frame->menuBar()->actions())
    if (top->menu()) Collect(top->menu(), kind + ": " + Plain(top->text()), items);
  if (QToolBar* bar = frame->GetDocumentToolBar())
    for (QAction* a : bar->actions())
      if (!a->isSeparator()) items.emplace_back(kind + ": tool bar > " + Plain(a->text()), a);
  for (auto& [path, action] : items) {
    const QString text = Plain(action->text());
    // Window list entries name the open windows; the Window menu's own
    // items are walked.
    if (QRegularExpression(QStringLiteral("^\\d+ ")).match(text).hasMatch()) continue;
    if (kNotChosen.count(text)) continue;
    frame->UpdateCommandUI();
    if (!action->isEnabled()) {
      if (!kDisabledBecause.count(text)) walk.unnamed << path;
      continue;
    }
    QMdiSubWindow* keep = frame->GetMdiArea()->activeSubWindow();
    const Look before = LookAt(frame);
    if (qEnvironmentVariableIsSet("VEXO_WALK_TRACE")) fprintf(stderr, "walk: %s\n", qPrintable(path));
    action->trigger();
    // What happens may take a moment (a dialog opened and answered).
    WaitUntil([&] { return !(LookAt(frame) == before); }, kQuietBecause.count(path) ? 100 : 1500);
    const Look after = LookAt(frame);
    if (before == after && !kQuietBecause.count(path)) walk.quiet << path;
    else walk.done << path;
    // Back to the window being walked, the palettes as they were.
    if (keep && frame->GetMdiArea()->subWindowList().contains(keep)) frame->GetMdiArea()->setActiveSubWindow(keep);
  }
}

// Clicks every button of every palette shown now.
void WalkPalettes(CMainFrame* frame, const QString& kind, Walk& walk) {
  for (unsigned id : {ID_PALETTE_2D, ID_PALETTE_3D, ID_PALETTE_GRAPH, ID_PALETTE_DRAWING, ID_PALETTE_ONE}) {
    if (!frame->GetPalette(id)) frame->TogglePalette(id);
    CQvToolPalette* p = frame->GetPalette(id);
    if (!p) continue;
    for (int i = 0; i < p->GetButtonCount(); ++i) {
      const QString path = kind + ": palette " + QString::fromStdString(p->GetTitle()) + " > " +
                           QString::fromStdString(CQvToolTipBar::TipText(p->GetButtonId(i)));
      if (!p->IsButtonEnabled(i)) {
        // The reason: no module makes this tool.
        CQvObList* list = nullptr;
        if (FindCommandBindings(p->GetButtonId(i), &list, QvGetPaletteBindingRegistry())) walk.unnamed << path;
        continue;
      }
      QMdiSubWindow* keep = frame->GetMdiArea()->activeSubWindow();
      const Look before = LookAt(frame);
      QTest::mouseClick(p, Qt::LeftButton, {}, p->ButtonRect(i).center());
      WaitUntil([&] {
        frame->UpdateCommandUI();
        return !(LookAt(frame) == before) || p->GetCheckedCommand() == p->GetButtonId(i);
      }, 1500);
      frame->UpdateCommandUI();
      const Look after = LookAt(frame);
      if (before == after && p->GetCheckedCommand() != p->GetButtonId(i)) walk.quiet << path;
      else walk.done << path;
      if (CQvGraphSheetView* v = GraphView()) v->SetTool(0);
      if (keep && frame->GetMdiArea()->subWindowList().contains(keep)) frame->GetMdiArea()->setActiveSubWindow(keep);
    }
  }
}

bool NewDocument(const QString& kind) {
  WhenDialog("New", [kind](QDialog* d) {
    auto* list = d->findChild<QListWidget*>("choiceList");
    ASSERT_NE(list, nullptr);
    auto found = list->findItems(kind, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << kind.toStdString();
    list->setCurrentItem(found.front());
    ClickButton(d, "OK");
  });
  QMdiSubWindow* before = ActiveChild();
  if (!Choose({"File", "New"})) return false;
  return WaitUntil([before] { return ActiveChild() && ActiveChild() != before; });
}

}  // namespace

TEST(MenuWalkJourney, EveryItemOfTheGraphWindowAndThePalettesDoesItsWorkOrIsDisabledForANamedReason) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  Walk walk;
  program.Run([&] {
    CMainFrame* frame = program.Frame();
    // Two columns selected in a data sheet, which the palettes' plot buttons
    // draw; then the graph window, made before the walk answers the dialogs.
    ASSERT_TRUE(NewDocument("Data Sheet"));
    CQvMetaDocument* current = QvGetCurrentDataSheet();
    CQvRef<CQvMetaDocument> hold(current);
    if (current) current->Release();
    auto* sheet = dynamic_cast<CQvDataSheet*>(current);
    ASSERT_NE(sheet, nullptr);
    for (int32_t r = 1; r <= 6; ++r)
      for (int16_t c = 1; c <= 3; ++c) DSSetFloatCell(sheet->GetSheetId(), c, r, static_cast<float>(r * c + r % 2));
    sheet->SelectColumns(1, 3, 0);
    sheet->SelectRows(-2, -2, 0);
    ASSERT_TRUE(NewDocument("GraphSheet"));
    QMdiSubWindow* graph = ActiveChild();
    DismissDialogs();
    const std::pair<QString, QMdiSubWindow*> kinds[] = {{"graph sheet", graph}};
    for (const auto& [kind, window] : kinds) {
      ASSERT_TRUE(frame->GetMdiArea()->subWindowList().contains(window)) << kind.toStdString();
      frame->GetMdiArea()->setActiveSubWindow(window);
      Settle(50);
      WalkMenus(frame, kind, walk);
      frame->GetMdiArea()->setActiveSubWindow(window);
      WalkPalettes(frame, kind, walk);
    }
    // And the main window's own menus, with no document open.
    for (CQvDocument* d : QvGetOpenDocuments()) d->SetModifiedFlag(0);
    for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList()) w->close();
    Settle(100);
    WalkMenus(frame, "no window", walk);
    Screenshot("menu-walk-end");
  });
  EXPECT_TRUE(walk.unnamed.isEmpty()) << "disabled without a named reason:\n"
                                      << walk.unnamed.join("\n").toStdString();
  EXPECT_TRUE(walk.quiet.isEmpty()) << "chosen, and nothing a user could see happened:\n"
                                    << walk.quiet.join("\n").toStdString();
  EXPECT_GT(walk.done.size(), 60) << walk.done.join("\n").toStdString();
}
