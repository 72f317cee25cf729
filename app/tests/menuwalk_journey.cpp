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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMap>
#include <QTextCursor>
#include <QMessageBox>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QElapsedTimer>
#include <QImage>
#include <cstdio>
#include <functional>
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
    {"Status Bar", "the data sheet keeps the main window's status bar shown"},
    {"400%", "the data sheet's cells are not zoomed"}, {"200%", "the data sheet's cells are not zoomed"},
    {"100%", "the data sheet's cells are not zoomed"}, {"75%", "the data sheet's cells are not zoomed"},
    {"50%", "the data sheet's cells are not zoomed"}, {"25%", "the data sheet's cells are not zoomed"},
    {"Fit in Window", "the data sheet's cells are not zoomed"},
    {"Bring Forward", "no object of the sheet is selected"},
    {"Send Backward", "no object of the sheet is selected"},
    {"Pause", "no script is running"},
    {"Pause Script", "no script is running"},
    {"Continue", "no script is paused"},
    {"Stop", "no script is running"},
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
    {"data sheet: Window > Cascade", "the one window stands where Cascade puts it"},
    {"data sheet: Window > Tile Horizontal", "the one window fills the area as Tile Vertical left it"},
    {"script: Window > Cascade", "the one window stands where Cascade puts it"},
    {"script: Window > Tile Horizontal", "the one window fills the area as Tile Vertical left it"},
    {"data sheet: Tools > Options > Save Sheet Size/Properties as Default",
     "the sheet's size goes to the defaults, which nothing shows"},
    {"data sheet: Window > History > Clear", "the history is empty already"},
    {"script: History > Clear", "the history is empty already"},
    {"script: Edit > Undo", "the script window keeps Undo enabled; nothing was typed to undo"},
    {"script: tool bar > Pause Script",
     "enabled while a run that has just failed lets go of its task; it neither pauses nor continues"},

    {"no window: Window > Tile", "no window to arrange"},
    {"no window: Window > Tile Vertically", "no window to arrange"},
};

// Items the walk finds doing nothing a user sees although enabled (some of
// them now and then), not mended yet: listed so that the walk goes on over
// the rest.
const std::map<QString, QString> kNotYetMended = {
};

// Items whose work is done in their dialog: the walk clicks its OK with
// what the dialog offers (the data sheet's three selected columns), and the
// work shows in the cells.
const std::set<QString> kAcceptDefaults = {
    "data sheet: Insert > Column",          "data sheet: Insert > Row",
    "data sheet: Data > Sort",              "data sheet: Data > Delete > Column",
    "data sheet: Data > Transpose > Column", "data sheet: Data > Clear",
    "data sheet: Data > Width/Format",      "data sheet: Tools > Statistics > Descriptive",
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
  // The active window's face (cells, widths, justification, the script's
  // text and caret): what a user sees change when a command works on it.
  size_t face = 0;
  bool operator==(const Look& o) const {
    return dialogs == o.dialogs && windows == o.windows && active == o.active && geometry == o.geometry &&
           palettes == o.palettes && undo == o.undo && redo == o.redo && tool == o.tool && zoom == o.zoom &&
           objects == o.objects && title == o.title && panes == o.panes && clipboard == o.clipboard &&
           face == o.face;
  }
};

int g_dialogs = 0;
// The item being walked, the dialogs whose OK the walk clicked for it, and
// what refused its own defaults.
QString g_item;
QMap<QDialog*, qint64> g_okClicked;  // when its OK was clicked
QElapsedTimer g_clock;
QStringList g_refused;
// How often the clipboard was set: a copy of what it holds already is a copy
// all the same.
int g_clipboardSets = 0;
// The titles and texts of the dialogs and message boxes answered, in order.
QStringList g_answered;

// Answers every dialog and message box that opens: Cancel, as a user
// looking round would.
void DismissDialogs() {
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, qApp, [] { ++g_clipboardSets; });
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
      auto* box = qobject_cast<QMessageBox*>(d);
      const bool accept = kAcceptDefaults.count(g_item) != 0;
      if (accept && !box && g_okClicked.contains(d) && g_clock.elapsed() - g_okClicked[d] < 600) continue;
      if (accept && !box && !g_okClicked.contains(d)) {
        // The item's work is the dialog's, with what it offers first.
        if (!g_clock.isValid()) g_clock.start();
        g_okClicked.insert(d, g_clock.elapsed());
        // Its OK may end it at once (and its place be another's).
        QObject::connect(d, &QObject::destroyed, qApp, [d] { g_okClicked.remove(d); });
        for (QPushButton* b : d->findChildren<QPushButton*>())
          if (b->isVisible() && b->isEnabled() && Plain(b->text()) == QStringLiteral("OK")) {
            b->click();
            break;
          }
        continue;
      }
      ++g_dialogs;
      QString seen = d->windowTitle();
      if (box) seen += ": " + box->text();
      g_answered << seen;
      // A dialog still open after its OK, or a message in answer to it,
      // refused what it offered itself.
      if (accept && (box || g_okClicked.contains(d))) g_refused << seen;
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
  if (QMdiSubWindow* child = frame->GetMdiArea()->activeSubWindow(); child && child->widget()) {
    const QImage face = child->widget()->grab().toImage();
    l.face = qHashBits(face.constBits(), static_cast<size_t>(face.sizeInBytes()));
  }
  if (const QMimeData* m = QGuiApplication::clipboard()->mimeData()) {
    l.clipboard = m->formats();
    for (const QString& f : m->formats()) l.clipboard << QString::number(qHash(m->data(f)));
  }
  l.clipboard << QString::number(g_clipboardSets);
  return l;
}

// Puts the window being walked back as the walk found it (its cells, its
// selection) before each item, so that each item works on what it is meant
// for and not on what the items before it left.
std::function<void()> g_prepare;

// Prepares the window and lets it settle: the picture taken before an item
// is not the window still catching up with the preparation.
void Prepare(CMainFrame* frame) {
  if (!g_prepare) return;
  g_prepare();
  Look last = LookAt(frame);
  for (int i = 0; i < 10; ++i) {
    Settle(20);
    const Look now = LookAt(frame);
    if (now == last) return;
    last = now;
  }
}

struct Walk {
  QStringList quiet;     // enabled, chosen, nothing seen
  QStringList unnamed;   // disabled without a reason
  QStringList done;
  QStringList faults;    // what the program showed that it should not
};

// What the dialogs and boxes answered since `from` showed: a title, and
// texts, not message numbers or unfilled blanks.
void CheckAnswered(int from, const QString& path, Walk& walk) {
  static const QRegularExpression number(QStringLiteral("(^|: )\\d+$")), blank(QStringLiteral("%[sdlu]"));
  for (int i = from; i < g_answered.size(); ++i) {
    const QString& seen = g_answered[i];
    if (seen.isEmpty() || seen.startsWith(QLatin1Char(':')) || number.match(seen).hasMatch() ||
        blank.match(seen).hasMatch() || seen.contains(QStringLiteral("No help tip")))
      walk.faults << path + ": showed \"" + seen + "\"";
  }
}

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
    QMdiSubWindow* keep = frame->GetMdiArea()->activeSubWindow();
    Prepare(frame);
    frame->UpdateCommandUI();
    if (!action->isEnabled()) {
      if (!kDisabledBecause.count(text)) walk.unnamed << path;
      continue;
    }
    const Look before = LookAt(frame);
    QElapsedTimer clock;
    clock.start();
    const int answered = static_cast<int>(g_answered.size());
    const int refused = static_cast<int>(g_refused.size());
    g_item = path;
    g_okClicked.clear();
    action->trigger();
    // What happens may take a moment (a dialog opened and answered).
    WaitUntil([&] { return !(LookAt(frame) == before); }, kQuietBecause.count(path) ? 100 : 800);
    const Look after = LookAt(frame);
    if (kNotYetMended.count(path)) {
      if (!(before == after)) walk.done << path;
    } else if (before == after && !kQuietBecause.count(path)) {
      walk.quiet << path;
    } else {
      walk.done << path;
    }
    CheckAnswered(answered, path, walk);
    // A dialog answered OK may take a moment to close, or to answer.
    if (kAcceptDefaults.count(path)) {
      WaitUntil([&] { return LookAt(frame).face != before.face; }, 1500);
      if (LookAt(frame).face == before.face) walk.faults << path + ": its OK with what it offered changed nothing";
    }
    for (int i = refused; i < g_refused.size(); ++i) walk.faults << path + ": refused its own defaults: " + g_refused[i];
    g_item.clear();
    if (qEnvironmentVariableIsSet("VEXO_WALK_TRACE"))
      fprintf(stderr, "walk: %s %lld ms\n", qPrintable(path), static_cast<long long>(clock.elapsed()));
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
      Prepare(frame);
      const Look before = LookAt(frame);
      const int answered = static_cast<int>(g_answered.size());
      QTest::mouseClick(p, Qt::LeftButton, {}, p->ButtonRect(i).center());
      const bool drawingTool = id == ID_PALETTE_DRAWING && kind != QStringLiteral("graph sheet");
      WaitUntil([&] {
        frame->UpdateCommandUI();
        return !(LookAt(frame) == before) || p->GetCheckedCommand() == p->GetButtonId(i);
      }, drawingTool ? 50 : 800);
      frame->UpdateCommandUI();
      const Look after = LookAt(frame);
      // A drawing tool is picked in a graph window; from other windows it
      // is dragged onto a page, and a click there picks nothing.
      const bool pickedElsewhere = id == ID_PALETTE_DRAWING && kind != QStringLiteral("graph sheet");
      if (before == after && p->GetCheckedCommand() != p->GetButtonId(i) && !pickedElsewhere) walk.quiet << path;
      else walk.done << path;
      CheckAnswered(answered, path, walk);
      if (CQvGraphSheetView* v = GraphView()) v->SetTool(0);
      if (keep && frame->GetMdiArea()->subWindowList().contains(keep)) frame->GetMdiArea()->setActiveSubWindow(keep);
    }
  }
}

void FillAndSelect(CQvDataSheet* sheet) {
  // What the items before left (result columns, a column made character)
  // goes first, from the last column down.
  const int32_t id = sheet->GetSheetId();
  for (int16_t n = DSGetColumnCount(id); n >= 1; --n) {
    char type = 'F';
    if (n > 3 || (DSGetColumnType(id, n, &type) == 0 && type != 'F')) DSRemoveColumn(id, n);
  }
  for (int32_t r = 1; r <= 6; ++r)
    for (int16_t c = 1; c <= 3; ++c) DSSetFloatCell(sheet->GetSheetId(), c, r, static_cast<float>(r * c + r % 2));
  sheet->SelectColumns(1, 3, 0);
  sheet->SelectRows(-2, -2, 0);
}

// A data sheet holding three columns, all selected, which the palettes'
// plot buttons draw.
CQvRef<CQvDataSheet> DataSheetWithThreeColumns() {
  EXPECT_TRUE(NewDocument("Data Sheet"));
  CQvMetaDocument* current = QvGetCurrentDataSheet();
  CQvRef<CQvMetaDocument> hold(current);
  if (current) current->Release();
  CQvRef<CQvDataSheet> sheet(dynamic_cast<CQvDataSheet*>(current));
  EXPECT_NE(sheet.get(), nullptr);
  if (sheet) FillAndSelect(sheet.get());
  return sheet;
}

// Walks the window `kind` opened by `open` (its menus, tool bar and the
// palettes) and answers what the walk found.
Walk WalkWindow(const QString& kind, const std::function<QMdiSubWindow*()>& open) {
  TProgram program;
  EXPECT_TRUE(program.Started());
  Walk walk;
  program.Run([&] {
    CMainFrame* frame = program.Frame();
    // A steady caret: its blinking would look like a change.
    QApplication::setCursorFlashTime(0);
    CQvRef<CQvDataSheet> sheet = DataSheetWithThreeColumns();
    ASSERT_NE(sheet.get(), nullptr);
    QMdiSubWindow* window = open();
    ASSERT_NE(window, nullptr) << kind.toStdString();
    g_prepare = [&] {
      FillAndSelect(sheet.get());
      // (The script's pane is the upper one; the output pane is below it.)
      QPlainTextEdit* edit = nullptr;
      for (QPlainTextEdit* e : window->findChildren<QPlainTextEdit*>())
        if (!edit || e->mapTo(window, QPoint()).y() < edit->mapTo(window, QPoint()).y()) edit = e;
      if (edit) {
        // A line with a fault for Check Syntax and Run to report, its first
        // word selected.
        if (edit->toPlainText() != QStringLiteral("Beep ))")) edit->setPlainText(QStringLiteral("Beep ))"));
        QTextCursor cursor(edit->document());
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        // Text of another kind on the clipboard, which a copy replaces.
        if (QGuiApplication::clipboard()->text() != QStringLiteral("walk"))
          QGuiApplication::clipboard()->setText(QStringLiteral("walk"));
      }
    };
    DismissDialogs();
    frame->GetMdiArea()->setActiveSubWindow(window);
    Settle(50);
    WalkMenus(frame, kind, walk);
    if (frame->GetMdiArea()->subWindowList().contains(window)) frame->GetMdiArea()->setActiveSubWindow(window);
    WalkPalettes(frame, kind, walk);
    g_prepare = nullptr;
    Screenshot(("menu-walk-" + QString(kind).replace(' ', '-')).toStdString());
  });
  return walk;
}

void ExpectEveryItemDone(const Walk& walk, int least) {
  EXPECT_TRUE(walk.unnamed.isEmpty()) << "disabled without a named reason:\n"
                                      << walk.unnamed.join("\n").toStdString();
  EXPECT_TRUE(walk.quiet.isEmpty()) << "chosen, and nothing a user could see happened:\n"
                                    << walk.quiet.join("\n").toStdString();
  EXPECT_TRUE(walk.faults.isEmpty()) << "the program answered wrongly:\n" << walk.faults.join("\n").toStdString();
  EXPECT_GT(walk.done.size(), least) << walk.done.join("\n").toStdString();
}

}  // namespace

TEST(MenuWalkJourney, EveryItemOfTheGraphWindowAndThePalettesDoesItsWorkOrIsDisabledForANamedReason) {
  const Walk walk = WalkWindow("graph sheet", [] {
    EXPECT_TRUE(NewDocument("GraphSheet"));
    return ActiveChild();
  });
  ExpectEveryItemDone(walk, 60);
}

TEST(MenuWalkJourney, EveryItemOfTheDataSheetWindowAndThePalettesDoesItsWorkOrIsDisabledForANamedReason) {
  const Walk walk = WalkWindow("data sheet", [] { return ActiveChild(); });
  ExpectEveryItemDone(walk, 60);
}

TEST(MenuWalkJourney, EveryItemOfTheScriptWindowAndThePalettesDoesItsWorkOrIsDisabledForANamedReason) {
  const Walk walk = WalkWindow("script", [] {
    EXPECT_TRUE(NewDocument("Script File"));
    return ActiveChild();
  });
  ExpectEveryItemDone(walk, 40);
}

TEST(MenuWalkJourney, EveryItemOfTheMainWindowWithNoDocumentDoesItsWorkOrIsDisabledForANamedReason) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  Walk walk;
  program.Run([&] {
    CMainFrame* frame = program.Frame();
    DismissDialogs();
    Settle(50);
    WalkMenus(frame, "no window", walk);
    Screenshot("menu-walk-no-window");
  });
  ExpectEveryItemDone(walk, 20);
}
