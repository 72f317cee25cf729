// The outline in the real program: Window > Show Project opens it, its tree
// shows the project's sheets and their columns, and Delete removes the
// object the user picked after asking.
#include <gtest/gtest.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QMdiArea>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app_fixture.h"
#include "mainframe.h"
#include "qvcmd.h"
#include "qvint.h"
#include "qvted.h"
#include "qvwnddoc.h"
#include "teddoc.h"
#include "tedview.h"
#include "tests/ui_test_support.h"

using namespace apptest;
using vexo::ui::HTREEITEM;
using vexo::ui::testing::AnswerMessageBox;
using vexo::ui::testing::WaitUntil;

namespace {

// Sheets made as a script makes them, with columns written by the script.
CQvMetaDocument* MakeSheet(const char* name, const char* columns) {
  int32_t number = 0;
  CQvMetaDocument* sheet = QvCreateDataSheet(name, &number, 0, nullptr);
  // EXPECT with a plain return is used because ASSERT compiles only in functions that return void.
  // A caller that depends on the sheet has to check for null itself.
  EXPECT_NE(sheet, nullptr) << name;
  if (!sheet) return nullptr;
  // The script's columns land in the current sheet, so the new one is made current first. It stays
  // current after the return: after two calls, later scripts write to the second sheet.
  QvSetCurrentDataSheet(sheet);
  // A failing script is recorded as a test failure, but the sheet is still returned. An empty text
  // counts as success and leaves the sheet without columns.
  EXPECT_EQ(QvExecuteScriptText(columns), 0) << columns;
  return sheet;
}

// The names of the sheet's columns, as the sheet keeps them.
std::vector<std::string> Columns(CQvMetaDocument* sheet) {
  std::vector<std::string> out;
  // Positions count from 1 and the last one is included, so three columns are read at 1, 2 and 3.
  // A sheet that reports no last index gives an empty list.
  int16_t last = 0;
  if (!sheet->GetLastChildIndex("Column", &last)) return out;
  for (int16_t pos = 1; pos <= last; ++pos) {
    CQvObject* c = nullptr;
    if (sheet->GetChildByIndex("Column", pos, &c))
      if (auto* a = dynamic_cast<CQvAttrObject*>(c)) out.push_back(a->GetName());
  }
  return out;
}

// Looks the view up afresh through the outline's document, so the answer stays right after the
// outline is closed and reopened. Null when there is no document or no view of this type.
CQvToolEdView* OutlineView() {
  CQvToolEdDoc* doc = QvGetOutlineDocument();
  if (!doc) return nullptr;
  for (CQvView* v : doc->GetViews())
    if (auto* t = dynamic_cast<CQvToolEdView*>(v)) return t;
  return nullptr;
}

// The texts of the items below an item (the root level for 0).
std::vector<std::string> Texts(vexo::ui::CUiTreeCtrl* tree, HTREEITEM item) {
  // Lists one level in the tree's order. A branch that has not been opened gives an empty list
  // even when its object has children.
  std::vector<std::string> out;
  for (HTREEITEM c : tree->GetChildItems(item)) out.push_back(tree->GetItemText(c));
  return out;
}

// Searches one level and gives the first match, or 0. Because 0 also names the root level, a
// failed result handed on as the parent would search the top of the tree instead of failing.
HTREEITEM Find(vexo::ui::CUiTreeCtrl* tree, HTREEITEM under, const std::string& text) {
  for (HTREEITEM c : tree->GetChildItems(under))
    if (tree->GetItemText(c) == text) return c;
  return 0;
}

// The item's rectangle is in the viewport's coordinates, so the mouse event goes to the viewport.
// Key presses in the tests go to the tree itself.
void Click(vexo::ui::CUiTreeCtrl* tree, HTREEITEM item) {
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->GetItemRect(item).center());
}

// Members are destroyed in reverse order, so the application goes before the arguments it was
// given and before the World whose folder holds its settings. Keep this order when adding members.
struct Program {
  World w;
  std::unique_ptr<Args> args;
  std::unique_ptr<TestApp> app;
  Program() {
    // Written before the application object exists, so that start-up finds the settings in place.
    WriteFile(w.start + "/VEXO.INI", w.Settings({}));
    args = std::make_unique<Args>(std::vector<std::string>{});
    app = std::make_unique<TestApp>(args->argc, args->argv.data());
  }
  void Run(std::function<void(CMainFrame*)> body) {
    // A failed ASSERT returns from Run, so a program that does not start fails the test without
    // running the body.
    ASSERT_TRUE(app->InitInstance());
    CMainFrame* frame = app->GetMainWindow();
    // The body is queued here and runs once app->Run() has started the event loop, which timers
    // and modal dialogs need. An ASSERT that fails in the body returns from the body alone; the
    // frame is still closed afterwards, so the loop can end.
    QTimer::singleShot(0, frame, [frame, body] {
      body(frame);
      frame->close();
    });
    app->Run();
  }
};

// Alpha and Beta exist before the command, so they check how a new tree is filled. Gamma, made
// later, checks how an open tree follows the project.
TEST(Outline, ShowProjectOpensTheTreeOfSheetsAndColumnsAtTheLeftThird) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    MakeSheet("Alpha", "@Temp = replicate(1, 3)\n@Pressure = replicate(2, 3)\n");
    MakeSheet("Beta", "@Flow = replicate(3, 2)\n");
    // The commands' states are refreshed by hand, since the test reads them in the same turn of
    // the event loop in which the sheets were made.
    frame->UpdateCommandUI();
    ASSERT_TRUE(frame->GetAction(40152)->isEnabled());
    frame->GetAction(40152)->trigger();
    CQvToolEdView* view = OutlineView();
    ASSERT_NE(view, nullptr);
    auto* outline = dynamic_cast<CQvChildFrame*>(QvGetOutlineDocument()->GetFrames().front());
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->windowTitle(), QStringLiteral("Project Outline"));
    QSize client = frame->GetMdiArea()->viewport()->size();
    // The third is a whole-number division: a client area 1000 wide gives an outline 333 wide, at
    // the top left corner and with the full height.
    EXPECT_EQ(outline->geometry(), QRect(0, 0, client.width() / 3, client.height()));
    vexo::ui::CUiTreeCtrl* tree = view->GetTree();
    ASSERT_EQ(tree->GetChildItems(0).size(), 1u);
    HTREEITEM root = tree->GetChildItems(0)[0];
    EXPECT_EQ(Texts(tree, root), (std::vector<std::string>{"Alpha", "Beta"}));
    HTREEITEM alpha = Find(tree, root, "Alpha");
    // The test has opened no branch itself: a new outline comes already opened down to the
    // columns.
    EXPECT_EQ(Texts(tree, alpha), (std::vector<std::string>{"Temp", "Pressure"}));
    // Folders: open while the children are shown, closed for a leaf.
    EXPECT_EQ(tree->GetShownPicture(alpha).cacheKey(), view->FolderOpen().cacheKey());
    // QIcon has no equality operator, but copies of one icon share their cacheKey, so the keys are
    // compared instead.
    EXPECT_EQ(tree->GetShownPicture(Find(tree, alpha, "Temp")).cacheKey(), view->FolderClose().cacheKey());
    // One outline at a time: the command is off while it is open.
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->GetAction(40152)->isEnabled());
    // A sheet made meanwhile joins the tree.
    MakeSheet("Gamma", "@Depth = replicate(4, 1)\n");
    // Gamma comes after the sheets made before it, and the test has called nothing to refresh the
    // tree.
    EXPECT_EQ(Texts(tree, tree->GetChildItems(0)[0]), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  });
}

// The same column is asked about twice, first answered with Cancel and then with OK. The unchanged
// lists after the first answer show that nothing is removed before the user agrees.
TEST(Outline, DeleteAsksAndRemovesTheColumnOrKeepsItOnCancel) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    CQvMetaDocument* alpha = MakeSheet("Alpha", "@Temp = replicate(1, 3)\n@Pressure = replicate(2, 3)\n");
    frame->GetAction(40152)->trigger();
    CQvToolEdView* view = OutlineView();
    ASSERT_NE(view, nullptr);
    vexo::ui::CUiTreeCtrl* tree = view->GetTree();
    HTREEITEM root = tree->GetChildItems(0)[0];
    HTREEITEM sheet = Find(tree, root, "Alpha");
    HTREEITEM temp = Find(tree, sheet, "Temp");
    ASSERT_NE(temp, 0u);
    Click(tree, temp);
    // One click has two effects that must agree: the view remembers the object, and the program's
    // current object becomes the same one.
    EXPECT_EQ(view->GetSelectedObject(), QvGetCurrentObject());
    std::string question;
    // The answer is set up before the key press, because the modal message box keeps keyClick from
    // returning until it is answered.
    AnswerMessageBox(QStringLiteral("Cancel"), &question);
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(question, "Remove the object: Temp from your project?");
    EXPECT_EQ(Texts(tree, sheet), (std::vector<std::string>{"Temp", "Pressure"}));
    EXPECT_EQ(Columns(alpha), (std::vector<std::string>{"Temp", "Pressure"}));
    AnswerMessageBox(QStringLiteral("OK"), &question);
    // Cancel leaves Temp selected, so Delete can be pressed again without another click.
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(question, "Remove the object: Temp from your project?");
    EXPECT_EQ(Texts(tree, sheet), (std::vector<std::string>{"Pressure"}));
    EXPECT_FALSE(tree->HasItem(temp));
    // The column left the sheet; the one left is the sheet's only column.
    EXPECT_EQ(Columns(alpha), (std::vector<std::string>{"Pressure"}));
    // Removing the only child keeps its parent, now a closed folder.
    Click(tree, Find(tree, sheet, "Pressure"));
    AnswerMessageBox(QStringLiteral("OK"), &question);
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(question, "Remove the object: Pressure from your project?");
    // ASSERT is used because the lines after it read the item through this handle, which must
    // still be in the tree.
    ASSERT_TRUE(tree->HasItem(sheet));
    EXPECT_TRUE(tree->GetChildItems(sheet).empty());
    EXPECT_EQ(tree->GetShownPicture(sheet).cacheKey(), view->FolderClose().cacheKey());
    EXPECT_EQ(Texts(tree, root), (std::vector<std::string>{"Alpha"}));
    EXPECT_TRUE(Columns(alpha).empty());
  });
}

TEST(Outline, ASheetRemovedFromTheTreeLeavesTheProjectAndClosedOutlinesOpenAnew) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    MakeSheet("Alpha", "@Temp = replicate(1, 3)\n");
    MakeSheet("Beta", "@Flow = replicate(3, 2)\n");
    frame->GetAction(40152)->trigger();
    CQvToolEdView* view = OutlineView();
    ASSERT_NE(view, nullptr);
    // Kept just to compare its address with that of the template after reopening.
    CQvDocTemplate* first = GetToolEdDocTemplate();
    vexo::ui::CUiTreeCtrl* tree = view->GetTree();
    HTREEITEM root = tree->GetChildItems(0)[0];
    Click(tree, Find(tree, root, "Beta"));
    std::string question;
    AnswerMessageBox(QStringLiteral("OK"), &question);
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(question, "Remove the object: Beta from your project?");
    // The sheet has to be gone from the project and not merely from the tree, while its neighbour
    // stays in both.
    EXPECT_EQ(QvFindDataSheet("Beta"), nullptr);
    EXPECT_NE(QvFindDataSheet("Alpha"), nullptr);
    EXPECT_EQ(Texts(tree, root), (std::vector<std::string>{"Alpha"}));
    // The project itself is not removed: no question.
    auto asked = AnswerMessageBox(QStringLiteral("Cancel"), nullptr, 300);
    Click(tree, root);
    QTest::keyClick(tree, Qt::Key_Delete);
    // The flag stays false when no message box was answered, which is the expected outcome for the
    // root.
    EXPECT_FALSE(*asked);
    EXPECT_EQ(Texts(tree, root), (std::vector<std::string>{"Alpha"}));
    // Closing the window and asking again gives a fresh outline.
    dynamic_cast<CQvChildFrame*>(QvGetOutlineDocument()->GetFrames().front())->close();
    // The document may still be there when close() returns, so events are run until it has gone.
    // Only then is the command's state looked at.
    ASSERT_TRUE(WaitUntil([] { return QvGetOutlineDocument() == nullptr; }));
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->GetAction(40152)->isEnabled());
    frame->GetAction(40152)->trigger();
    ASSERT_NE(OutlineView(), nullptr);
    EXPECT_NE(GetToolEdDocTemplate(), first);
    // The view and its root are fetched again, because tree and root belong to the window that was
    // closed.
    EXPECT_EQ(Texts(OutlineView()->GetTree(), OutlineView()->GetTree()->GetChildItems(0)[0]),
              (std::vector<std::string>{"Alpha"}));
  });
}

// Sheets that scripts make have no window: their columns reach the tree
// all the same, as the script makes, inserts and deletes them.
TEST(Outline, TheTreeFollowsColumnsAScriptMakesAndDeletesInASheetWithoutWindow) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    CQvMetaDocument* alpha = MakeSheet("Alpha", "@Temp = replicate(1, 3)\n@Pressure = replicate(2, 3)\n");
    CQvMetaDocument* beta = MakeSheet("Beta", "");
    ASSERT_TRUE(alpha && beta);
    // The precondition of the test: without a document there is no window to pass changes on, so
    // the tree has to learn of them another way.
    ASSERT_EQ(alpha->GetDocument(), nullptr);
    frame->GetAction(40152)->trigger();
    CQvToolEdView* view = OutlineView();
    ASSERT_NE(view, nullptr);
    vexo::ui::CUiTreeCtrl* tree = view->GetTree();
    HTREEITEM root = tree->GetChildItems(0)[0];
    HTREEITEM sheet = Find(tree, root, "Alpha");
    // A script, and the columns that both the sheet and the tree should show after it has run.
    struct Step {
      const char* script;
      std::vector<std::string> shown;
    };
    // The steps build on each other: Flow joins Temp and Pressure, Temp goes, Depth is put in
    // front as column 1 and then moves behind Flow. Leaving out or reordering a step changes the
    // lists expected after it.
    const Step steps[] = {
        {"@Flow = replicate(5, 2)\n", {"Temp", "Pressure", "Flow"}},
        {"DeleteCol 54=Temp\n", {"Pressure", "Flow"}},
        {"InsertCol Column=1, NewColName=Depth\n", {"Depth", "Pressure", "Flow"}},
        {"MoveCol 54=Depth, 60=5\n", {"Pressure", "Flow", "Depth"}},
    };
    for (const Step& step : steps) {
      // Beta was made last and is current at first, so without this line the first script would
      // put Flow into Beta.
      QvSetCurrentDataSheet(alpha);
      ASSERT_EQ(QvExecuteScriptText(step.script), 0) << step.script;
      EXPECT_EQ(Columns(alpha), step.shown) << step.script;
      // The handle taken before the first step is used throughout, so this also shows that the
      // sheet's own item survives while its children change.
      EXPECT_EQ(Texts(tree, sheet), step.shown) << step.script;
    }
    // A sheet the script renames shows its new name.
    ASSERT_EQ(QvExecuteScriptText("RenameDS OldName=Alpha, NewName=Omega\n"), 0);
    // The new name appears in the old place, and the next check shows that the branch below keeps
    // its items.
    EXPECT_EQ(Texts(tree, root), (std::vector<std::string>{"Omega", "Beta"}));
    EXPECT_EQ(Texts(tree, sheet), (std::vector<std::string>{"Pressure", "Flow", "Depth"}));
    // Every column gone: the sheet stays, a closed folder with nothing to open.
    QvSetCurrentDataSheet(alpha);
    // The names are listed in another order than the sheet holds them, which makes no difference
    // to the result.
    ASSERT_EQ(QvExecuteScriptText("DeleteCol 54=\"Flow,Depth,Pressure\"\n"), 0);
    ASSERT_TRUE(tree->HasItem(sheet));
    EXPECT_TRUE(tree->GetChildItems(sheet).empty());
    EXPECT_EQ(tree->GetShownPicture(sheet).cacheKey(), view->FolderClose().cacheKey());
    // A closed sheet that gets its first column offers to open, and opening
    // it shows the column.
    HTREEITEM empty = Find(tree, root, "Beta");
    QvSetCurrentDataSheet(beta);
    ASSERT_EQ(QvExecuteScriptText("@Speed = replicate(7, 2)\n"), 0);
    // The new column is not put into the closed branch; its item is made when the branch is
    // opened.
    EXPECT_TRUE(tree->GetChildItems(empty).empty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->GetItemRect(empty).center());
    // The click selected the sheet, and the Right key opens the selected item, which is when its
    // children are read.
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_EQ(Texts(tree, empty), (std::vector<std::string>{"Speed"}));
  });
}

namespace {
// The texts of a menu's items, without separators.
std::vector<std::string> MenuTexts(QMenu* menu) {
  // The texts keep their ampersands, so the strings expected by the tests contain them too.
  std::vector<std::string> out;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) out.push_back(a->text().toStdString());
  return out;
}

// The title has to match with its ampersand. Callers check the result for null before handing it
// to MenuTexts, which uses the pointer unchecked.
QMenu* TopMenu(CMainFrame* frame, const char* title) {
  for (QAction* a : frame->menuBar()->actions())
    if (a->text() == QString::fromUtf8(title)) return a->menu();
  return nullptr;
}
}  // namespace

// While the outline is in front the menu bar is the outline's: its History
// menu, Show Project under Window, and its own printing with a preview.
TEST(Outline, TheOutlineHasItsMenuAndItsPrintPreviewShowsTheTree) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    MakeSheet("Alpha", "@Temp = replicate(1, 3)\n");
    frame->GetAction(40152)->trigger();
    CQvToolEdView* view = OutlineView();
    ASSERT_NE(view, nullptr);
    auto* outline = dynamic_cast<CQvChildFrame*>(QvGetOutlineDocument()->GetFrames().front());
    // The menu bar depends on the window in front, so this has to hold before the menus are read.
    ASSERT_EQ(frame->GetActiveChild(), outline);
    frame->RefreshMenu();
    std::vector<std::string> titles;
    for (QAction* a : frame->menuBar()->actions()) titles.push_back(a->text().toStdString());
    // The whole list is compared in order, so adding or moving a top-level menu changes this test.
    // Window and File are just searched for one entry.
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&Tools", "&Options", "&Window", "H&istory",
                                                "&Help"}));
    ASSERT_NE(TopMenu(frame, "H&istory"), nullptr);
    EXPECT_EQ(MenuTexts(TopMenu(frame, "H&istory")), (std::vector<std::string>{"&Display...", "&Clear"}));
    ASSERT_NE(TopMenu(frame, "&Window"), nullptr);
    std::vector<std::string> window = MenuTexts(TopMenu(frame, "&Window"));
    EXPECT_NE(std::find(window.begin(), window.end(), "&Show Project"), window.end());
    ASSERT_NE(TopMenu(frame, "&File"), nullptr);
    std::vector<std::string> file = MenuTexts(TopMenu(frame, "&File"));
    EXPECT_NE(std::find(file.begin(), file.end(), "Print Pre&view"), file.end());

    // Stays -1 when no preview widget was found, which tells a missing preview from one with no
    // pages.
    int pages = -1;
    std::string title;
    // Queued before the command is triggered: the dialog is modal and holds trigger() until it
    // closes, so this code has to run inside the dialog's own event loop. The captured locals are
    // still alive then.
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(WaitUntil([] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (qobject_cast<QPrintPreviewDialog*>(w) && w->isVisible()) return true;
        return false;
      }));
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(w);
        if (!dialog || !dialog->isVisible()) continue;
        title = dialog->windowTitle().toStdString();
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>()) {
          // The preview is brought up to date first, so that the count is not read before the
          // pages are made.
          preview->updatePreview();
          pages = preview->pageCount();
        }
        // Closes the dialog; otherwise trigger() would not return and the test would hang.
        dialog->reject();
      }
    });
    frame->GetAction(57608)->trigger();
    EXPECT_EQ(title, "Print Preview");
    // The tree has three items, the root, Alpha and Temp, and they fit on one page.
    EXPECT_EQ(pages, 1);
  });
}

// Whatever is dragged over the tree is answered "link"; dropping it changes
// nothing.
TEST(Outline, DragsOverTheTreeAreAnsweredLinkAndADropChangesNothing) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    CQvMetaDocument* alpha = MakeSheet("Alpha", "@Temp = replicate(1, 3)\n");
    frame->GetAction(40152)->trigger();
    CQvToolEdView* view = OutlineView();
    ASSERT_NE(view, nullptr);
    vexo::ui::CUiTreeCtrl* tree = view->GetTree();
    HTREEITEM root = tree->GetChildItems(0)[0];
    HTREEITEM sheet = Find(tree, root, "Alpha");
    QPoint at = tree->GetItemRect(Find(tree, sheet, "Temp")).center();
    QMimeData data;
    // The text is a script that would make a column Flow if a drop ran it, and the lists checked
    // at the end would then show it.
    data.setText(QStringLiteral("@Flow = replicate(2, 2)"));
    // The first offer leaves a choice of three actions and the second leaves just link; the answer
    // has to be the same for both.
    for (Qt::DropActions offered : {Qt::DropActions(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction),
                                    Qt::DropActions(Qt::LinkAction)}) {
      QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(tree->viewport(), &enter);
      EXPECT_TRUE(enter.isAccepted());
      EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
      // One pixel lower and with Ctrl held, which commonly asks for a copy: neither may change the
      // answer.
      QDragMoveEvent move(at + QPoint(0, 1), offered, &data, Qt::LeftButton, Qt::ControlModifier);
      QApplication::sendEvent(tree->viewport(), &move);
      EXPECT_TRUE(move.isAccepted());
      EXPECT_EQ(move.dropAction(), Qt::LinkAction);
      QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(tree->viewport(), &drop);
      // Accepting the drag does not carry over to the drop, which is left unaccepted.
      EXPECT_FALSE(drop.isAccepted());
    }
    EXPECT_EQ(Texts(tree, root), (std::vector<std::string>{"Alpha"}));
    EXPECT_EQ(Texts(tree, sheet), (std::vector<std::string>{"Temp"}));
    EXPECT_EQ(Columns(alpha), (std::vector<std::string>{"Temp"}));
  });
}

TEST(Outline, TheOutlineIsNoFileTypeOfTheProgram) {
  Program p;
  p.Run([&](CMainFrame*) {
    // The template can be had without an outline having been opened.
    CQvDocTemplate* t = GetToolEdDocTemplate();
    ASSERT_NE(t, nullptr);
    // A search that ends at end() means the template is absent from the program's list of document
    // templates.
    EXPECT_EQ(std::find(QvGetDocTemplates().begin(), QvGetDocTemplates().end(), t), QvGetDocTemplates().end());
    std::vector<std::pair<std::string, std::string>> filters;
    t->AppendFileFilter(filters);
    EXPECT_TRUE(filters.empty());
    EXPECT_TRUE(t->GetExtensions().empty());
  });
}

}  // namespace
