/*
 * Runs commands, updates, accelerators, menus and idle detection against a shown main frame. The
 * fixture puts one MDI child in the frame, with a view that routes on to a document, and the
 * command handlers write a tag such as "view100" into a shared log. A test triggers an action and
 * reads the log, so the tag tells which link of the chain answered. The log keeps growing, so a
 * test clears it before the step whose entries it compares.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QTest>
#include <string>
#include <vector>

#include "uiapp.h"
#include "uiframe.h"

using namespace vexo::ui;

namespace {

using Log = std::vector<std::string>;

class Doc : public CUiCmdTarget {
 public:
  explicit Doc(Log& log) {
    // The view and the child frame map 100 too, so "doc100" in the log would mean the view had
    // been passed over. 105 is mapped by the document alone and shows that the chain gets this
    // far.
    MapCommand(100, [&log] { log.push_back("doc100"); });
    MapCommand(105, [&log] { log.push_back("doc105"); });
  }
};

class View : public CUiView {
 public:
  View(Log& log, Doc* doc) : m_doc(doc) {
    MapCommand(100, [&log] { log.push_back("view100"); });
    // The command handler of 104 sits in the main frame. The view has just the update half, which
    // is enough to disable the command for the whole chain while the view is in it.
    MapUpdate(104, [](CUiCmdUI& ui) { ui.Enable(false); });
    MapCommandRange(200, 209, [&log](unsigned id) { log.push_back("view" + std::to_string(id)); });
    MapUpdate(59142, [](CUiCmdUI& ui) {
      ui.Enable(true);
      ui.SetText("Modified");
    });
    MapUpdate(300, [](CUiCmdUI& ui) {
      ui.Enable(true);
      ui.SetCheck(1);
      ui.SetText("&Checked item");
    });
  }
  // This link puts the document behind the view: 105, which the view does not map, is answered
  // there.
  CUiCmdTarget* GetRouteTarget() const override { return m_doc; }

 private:
  Doc* m_doc;
};

class Child : public CUiChildFrame {
 public:
  explicit Child(Log& log) {
    MapCommand(100, [&log] { log.push_back("child100"); });
    MapCommand(101, [&log] { log.push_back("child101"); });
  }
  // Null stands for no menu of its own; the frame menu then stays up while this child is active.
  const UiMenu* GetMenu() const override { return m_menu.empty() ? nullptr : &m_menu; }
  UiMenu m_menu;
};

class Main : public CUiMainFrame {
 public:
  explicit Main(Log& log) {
    MapCommand(101, [&log] { log.push_back("main101"); });
    MapCommand(102, [&log] { log.push_back("main102"); });
    MapCommand(104, [&log] { log.push_back("main104"); });
    MapCommand(106, [&log] { log.push_back("main106"); });
    MapCommand(107, [&log] { log.push_back("main107"); });
  }
};

struct Fixture {
  // The log comes first because the targets below keep references to it: it must be built before
  // them and destroyed after them.
  Log log;
  Doc doc{log};
  Main main{log};
  Child* child = nullptr;
  View* view = nullptr;
  Fixture() {
    main.SetFrameMenu({{0, "&File", {{102, "&Open...\tCtrl+O"}, {}, {104, "E&xit"}}},
                       {0, "&Window", {{101, "&Cascade"}}, true}});
    // Panes are read back by their index in this list, so 59142 is pane 1 and 59137 is pane 2.
    main.CreateStatusBar({0, 59142, 59137});
    main.resize(640, 480);
    main.show();
    child = new Child(log);
    view = new View(log, &doc);
    child->SetView(view);
    main.AddChild(child);
    child->show();
    main.GetMdiArea()->setActiveSubWindow(child);
  }
};

}  // namespace

TEST(CommandRouting, OfferedToViewDocumentChildFrameThenMainFrame) {
  Fixture f;
  struct Case {
    unsigned id;
    const char* expect;
  };
  // 100 has three handlers and stops at the view; 105 falls through the view to the document; 101
  // is taken by the child frame before the main frame; 102 gets to the main frame; 203 comes from
  // the view's range 200 to 209. The log size of one proves that a command ends at its first
  // handler.
  for (Case c : {Case{100, "view100"}, Case{105, "doc105"}, Case{101, "child101"},
                 Case{102, "main102"}, Case{203, "view203"}}) {
    f.log.clear();
    f.main.GetAction(c.id)->trigger();
    ASSERT_EQ(f.log.size(), 1u) << c.id;
    EXPECT_EQ(f.log[0], c.expect) << c.id;
  }
  f.log.clear();
  EXPECT_FALSE(f.main.ExecuteCommand(999));
  EXPECT_TRUE(f.log.empty());
}

TEST(CommandRouting, UpdatesComeFromTheSameChain) {
  Fixture f;
  QAction* exit = f.main.GetAction(104);
  QAction* unknown = f.main.GetAction(998);
  QAction* checked = f.main.GetAction(300);
  // The actions are fetched before this pass because 300 and 998 are in no menu. 998 has no
  // handler and ends up disabled, while 102 needs no update handler: its command handler is enough
  // to enable it.
  f.main.UpdateCommandUI();
  // The view's update handler disables what the main frame would run.
  EXPECT_FALSE(exit->isEnabled());
  EXPECT_FALSE(unknown->isEnabled());
  EXPECT_TRUE(f.main.GetAction(102)->isEnabled());
  EXPECT_TRUE(checked->isChecked());
  EXPECT_EQ(checked->text(), QStringLiteral("&Checked item"));
  // A disabled command does not run, even when triggered.
  f.log.clear();
  // QAction ignores trigger() while it is disabled, so it is enabled by hand here. The empty log
  // then shows that the routing itself asks the update handler and refuses.
  exit->setEnabled(true);
  exit->trigger();
  EXPECT_TRUE(f.log.empty());
  // The pane of 59142 shows the text its update set; 59137 has no handler.
  EXPECT_EQ(f.main.GetPaneText(1), QStringLiteral("Modified"));
  EXPECT_EQ(f.main.GetPaneText(2), QString());
}

TEST(CommandRouting, WithoutActiveChildTheMainFrameAnswers) {
  Fixture f;
  // Hiding the child takes the view and the document out of the route as well: 101 now gets past
  // the child frame, and 104 is no longer disabled by the view's update handler.
  f.child->hide();
  EXPECT_EQ(f.main.GetActiveChild(), nullptr);
  f.log.clear();
  f.main.GetAction(101)->trigger();
  f.main.GetAction(104)->trigger();
  EXPECT_EQ(f.log, (Log{"main101", "main104"}));
}

TEST(Accelerators, FirstEntryOfAKeyWinsAndTheKeyRunsTheCommand) {
  Fixture f;
  QKeySequence ctrlShiftV(Qt::CTRL | Qt::SHIFT | Qt::Key_V);
  f.main.SetAccelerators({{QKeySequence(Qt::CTRL | Qt::Key_1), 106},
                          {ctrlShiftV, 107},
                          {ctrlShiftV, 102},
                          {QKeySequence(Qt::SHIFT | Qt::Key_Insert), 107}});
  // 107 holds Ctrl+Shift+V and Shift+Insert. 102 asked for Ctrl+Shift+V later in the table and
  // gets nothing, which also keeps Qt from seeing an ambiguous shortcut.
  EXPECT_EQ(f.main.GetAction(107)->shortcuts().size(), 2);
  EXPECT_TRUE(f.main.GetAction(102)->shortcuts().isEmpty());
  f.main.activateWindow();
  // Window shortcuts fire in the active window, so the key clicks below would run nothing before
  // this wait succeeds.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.main));
  f.log.clear();
  QTest::keyClick(f.view, Qt::Key_1, Qt::ControlModifier);
  QTest::keyClick(f.view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(f.log, (Log{"main106", "main107"}));
}

TEST(Menus, AChildsOwnMenuReplacesTheFrameMenuWhileItIsActive) {
  Fixture f;
  auto titles = [&] {
    std::vector<std::string> out;
    for (QAction* a : f.main.menuBar()->actions()) out.push_back(a->text().toStdString());
    return out;
  };
  EXPECT_EQ(titles(), (std::vector<std::string>{"&File", "&Window"}));
  auto* second = new Child(f.log);
  // The menu is filled before the child is activated, since GetMenu answers null while it is
  // empty.
  second->m_menu = {{0, "&File", {{102, "&Open..."}}}, {0, "&Data", {{100, "&Go To Cell"}}}};
  second->SetView(new View(f.log, &f.doc));
  f.main.AddChild(second);
  second->show();
  f.main.GetMdiArea()->setActiveSubWindow(second);
  EXPECT_EQ(titles(), (std::vector<std::string>{"&File", "&Data"}));
  f.main.GetMdiArea()->setActiveSubWindow(f.child);
  EXPECT_EQ(titles(), (std::vector<std::string>{"&File", "&Window"}));
  // The menu item text loses the accelerator name; the action is shared.
  EXPECT_EQ(f.main.GetAction(102)->text(), QStringLiteral("&Open..."));
}

TEST(Idle, ActivityStartsIdlePassesAndTimerEventsDoNot) {
  CUiApp* app = CUiApp::Get();
  // Clears activity left over from earlier tests, which would otherwise make the first check below
  // pass without the key click.
  app->TakeActivity();
  QWidget w;
  w.show();
  QTest::keyClick(&w, Qt::Key_A);
  EXPECT_TRUE(app->TakeActivity());
  // Taking the activity resets it, so a second call with no event in between answers false.
  EXPECT_FALSE(app->TakeActivity());
  QTimerEvent timer(1);
  EXPECT_FALSE(CUiApp::IsActivity(&timer));
  // For a move the fourth argument is NoButton in both events; the held button goes in the fifth,
  // and that alone turns the move into activity.
  QMouseEvent plain(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QMouseEvent held(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  EXPECT_FALSE(CUiApp::IsActivity(&plain));
  EXPECT_TRUE(CUiApp::IsActivity(&held));
}
