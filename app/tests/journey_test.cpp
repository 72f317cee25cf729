// The program as a user starts it, under a real X server and window manager.
#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "journey.h"
#include "mainframe.h"

using namespace vexo::journey;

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
