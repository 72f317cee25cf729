#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>

#include "qvqthost.h"
#include "qvtask.h"
#include "tests/ui_test_support.h"
#include "uicmd.h"
#include "uimsgbox.h"

namespace {

int32_t g_count = 0;
int32_t g_stop = 0;

int16_t Counter(QvTaskId, QV_TASK_CREATE*) {
  while (!g_stop) {
    ++g_count;
    QvTaskYield();
  }
  return 1;
}

int32_t g_seenDuringDialog = 0;
int g_answer = 0;

// The main task: starts a counting task, then shows a modal message box;
// the box is answered only after the counter moved while it was open.
int16_t MainBody(QvTaskId id, QV_TASK_CREATE*) {
  QvGetQtHost()->SetMainTask(id);
  QvCreateTask(Counter, nullptr, nullptr, 77, 0, nullptr, 0, QV_TASK_CONTINUOUS,
               QV_TASK_CONCURRENT);
  int32_t before = g_count;
  vexo::ui::testing::WhenModal<QMessageBox>([before](QMessageBox* box) {
    auto* poll = new QTimer(box);
    QObject::connect(poll, &QTimer::timeout, box, [box, before] {
      if (g_count > before + 5) {
        g_seenDuringDialog = g_count - before;
        box->accept();
      }
    });
    poll->start(10);
  });
  g_answer = vexo::ui::UiMessageBox(nullptr, "Running", "", vexo::ui::MB_OK);
  g_stop = 1;
  return 1;
}

}  // namespace

TEST(QtTaskHost, TasksRunWhileTheMainTaskIsInAModalLoop) {
  ASSERT_EQ(QvRunTaskAndWait(MainBody, nullptr, nullptr, 76, 0, QV_TASK_CONTINUOUS,
                             QV_TASK_CONCURRENT),
            0);
  EXPECT_GT(g_seenDuringDialog, 5);
  EXPECT_EQ(g_answer, static_cast<int>(vexo::ui::ID_OK));
  EXPECT_TRUE(vexo::ui::testing::WaitUntil([] { return QvTaskExists(0) == 0; }));
}

TEST(QtTaskHost, TheHundredMillisecondTimerDrivesTasksOutsideTheMainTask) {
  g_stop = 0;
  g_count = 0;
  ASSERT_EQ(QvCreateTask(Counter, nullptr, nullptr, 78, 0, nullptr, 0, QV_TASK_CONTINUOUS,
                         QV_TASK_CONCURRENT),
            0);
  // Only the Qt event loop runs here; its timer gives the task its turns.
  EXPECT_TRUE(vexo::ui::testing::WaitUntil([] { return g_count > 3; }));
  g_stop = 1;
  EXPECT_TRUE(vexo::ui::testing::WaitUntil([] { return QvTaskExists(0) == 0; }));
}

TEST(QtTaskHost, StatusTicksShowAsSquares) {
  EXPECT_EQ(QvDisplayStatusText("Merging \x80\x80"), "Merging \xE2\x96\xAA\xE2\x96\xAA");
}
