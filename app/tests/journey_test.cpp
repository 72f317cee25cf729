// The program as a user starts it, under a real X server and window manager.
#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QApplication>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include "journey.h"
#include "mainframe.h"
#include "vexoapp.h"

using namespace vexo::journey;

// Start-up shows the splash window with its picture painted while the
// window is on the screen, and takes it away once the main window is there.
TEST(Journey, TheSplashWindowShowsItsPictureWhileTheProgramStartsAndGoesOnceTheMainWindowIsUp) {
  struct SplashWatch : QObject {
    int paintsOnScreen = 0;
    bool destroyed = false, mainWindowUpThen = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && o->objectName() == "control113") {
        QWidget* window = static_cast<QWidget*>(o)->window();
        if (window->objectName() == "splashWindow" && window->windowHandle() &&
            window->windowHandle()->isExposed())
          ++paintsOnScreen;
      }
      if (e->type() == QEvent::Show && o->objectName() == "splashWindow")
        QObject::connect(o, &QObject::destroyed, this, [this] {
          destroyed = true;
          CMainFrame* frame = CVexoApp::GetApp() ? CVexoApp::GetApp()->GetMainWindow() : nullptr;
          mainWindowUpThen = frame && frame->windowHandle() && frame->windowHandle()->isExposed();
        });
      return false;
    }
  } watch;
  TProgram::BeforeStartUp([&](CVexoApp& app) { app.installEventFilter(&watch); });
  TProgram program;
  ASSERT_TRUE(program.Started());
  EXPECT_GE(watch.paintsOnScreen, 1);
  program.Run([&] { WaitUntil([&] { return watch.destroyed; }); });
  EXPECT_TRUE(watch.destroyed);
  EXPECT_TRUE(watch.mainWindowUpThen);
}

TEST(Journey, FileNewOffersEveryDocumentKindAndOpensTheChosenOne) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  QStringList kinds;
  int windows = -1;
  program.Run([&] {
    WhenDialog("New", [&](QDialog* d) {
      auto* list = d->findChild<QListWidget*>("choiceList");
      ASSERT_NE(list, nullptr);
      for (int i = 0; i < list->count(); ++i) kinds << list->item(i)->text();
      list->setCurrentRow(0);
      ClickButton(d, "OK");
    });
    ASSERT_TRUE(Choose({"File", "New"}));
    WaitUntil([&] { return ActiveChild() != nullptr; });
    windows = program.Frame()->GetMdiArea()->subWindowList().size();
    Screenshot("journey-file-new");
  });
  EXPECT_GE(kinds.size(), 3) << kinds.join(", ").toStdString();
  EXPECT_TRUE(MessageBoxesSeen().isEmpty()) << MessageBoxesSeen().join("\n").toStdString();
  EXPECT_EQ(windows, 1);
}

namespace {

// A new data sheet through File > New, its window active.
QTableView* NewDataSheet() {
  WhenDialog("New", [](QDialog* d) {
    auto* list = d->findChild<QListWidget*>("choiceList");
    ASSERT_NE(list, nullptr);
    const auto items = list->findItems("Data Sheet", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    list->setCurrentItem(items.front());
    ClickButton(d, "OK");
  });
  if (!Choose({"File", "New"})) return nullptr;
  WaitUntil([] { return ActiveWidget<QTableView>() != nullptr; });
  return ActiveWidget<QTableView>();
}

}  // namespace

TEST(Journey, ShiftF1AndAClickOnACellAskTheSheetsViewForItsHelp) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  intptr_t onCell = 0, onFrame = 0;
  QString status;
  program.Run([&] {
    QTableView* grid = NewDataSheet();
    ASSERT_NE(grid, nullptr);
    CMainFrame* frame = program.Frame();
    frame->activateWindow();
    Settle(100);
    // Whatever the help shows (a box, a window of its own), it is put away
    // again, and the main window is the user's again.
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    auto dismiss = [&before, frame] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || before.contains(w)) continue;
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        else w->close();
      }
      frame->activateWindow();
    };
    QTimer sweeper;
    QObject::connect(&sweeper, &QTimer::timeout, dismiss);
    sweeper.start(50);
    QTest::keyClick(frame, Qt::Key_F1, Qt::ShiftModifier);
    Settle(50);
    status = frame->GetMessageText();
    const QRect cell = grid->visualRect(grid->model()->index(2, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    Settle(100);
    dismiss();
    onCell = frame->GetLastHelpContext();
    // A click on the status bar, which answers nothing: the program's own
    // contents.
    QTest::keyClick(frame, Qt::Key_F1, Qt::ShiftModifier);
    Settle(50);
    QTest::mouseClick(frame->statusBar(), Qt::LeftButton, {}, QPoint(5, 5));
    Settle(100);
    dismiss();
    onFrame = frame->GetLastHelpContext();
    Screenshot("journey-context-help");
  });
  EXPECT_EQ(status, "Select an object on which to get Help");
  // The sheet's view answers for its cells (the sheet's topic in its
  // module's help).
  EXPECT_EQ(onCell, 0x20000 + 59393);
  EXPECT_EQ(onFrame, -1);
}
