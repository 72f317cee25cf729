// A task that uses every waiting routine of the library (locks, a request
// queue it waits on, a task it runs and waits for, a call outside all tasks)
// killed at each of its yields in turn: its end callback runs once, its locks
// are released, the queue and the tasks it started finish, and nothing stays
// held.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lock_fixture.h"
#include "qvqueue.h"
#include "qvtask.h"
#include "task_fixture.h"

namespace {

struct World {
  CQvRef<TestObject> a{new TestObject("A")};
  CQvRef<TestObject> b{new TestObject("B")};
  CQvRef<CQvRequestQueue> queue{new CQvRequestQueue(1, 1)};
  int yields = 0;  // of the task under test: each switch-out but its last
  int ends = 0;
  int16_t completed = -1;
  std::vector<std::string> steps;
};
World* g_world;

void QueueRoutine(uintptr_t) {
  g_world->steps.push_back("queued routine");
  QvTaskYieldNow();
  QvTaskYieldNow();
}

int16_t InnerBody(QvTaskId, QV_TASK_CREATE*) {
  g_world->steps.push_back("inner task");
  QvTaskYieldNow();
  return 1;
}

int16_t Body(QvTaskId, QV_TASK_CREATE*) {
  World& w = *g_world;
  QvLockObject(w.a.get(), 3, 8);
  QvLockObject(w.b.get(), 2, 0);
  QvTaskYieldNow();
  w.queue->PostCall(QueueRoutine, 0, nullptr, 1, nullptr, nullptr, nullptr);
  QvRunTaskAndWait(InnerBody, nullptr, nullptr, 'I', 0, 1, 2);
  QvPostDeferredCall([](void*, int (*)()) { g_world->steps.push_back("deferred call"); }, nullptr);
  QvTaskYieldNow();
  w.steps.push_back("done");
  return 1;
}

void SwitchedOut(QvTaskId) { ++g_world->yields; }

void Ended(uintptr_t, int16_t completed) {
  ++g_world->ends;
  g_world->completed = completed;
}

// One turn as the program's outer wait takes it: the call posted to run
// outside all tasks, then a scheduling pass.
void Turn() {
  QvRunDeferredCall();
  QvRunTasks();
}

TEST(KilledAtEachYield, LeavesNothingBehind) {
  ScopedFakeHost fake;
  fake.host.step = 5000;  // every pass runs one task
  fake.ids.push_back('M');
  fake.ids.push_back('I');
  ASSERT_EQ(QvCreateTask([](QvTaskId, QV_TASK_CREATE*) -> int16_t { return 0; }, nullptr,
                         nullptr, 'M', 0, nullptr, 0, 1, 2),
            0);

  // A clean run, to know how many yields there are.
  int total = 0;
  {
    World w;
    g_world = &w;
    fake.ids.push_back(w.queue->GetTaskId());
    ASSERT_EQ(QvCreateTask(Body, SwitchedOut, nullptr, 'T', 0, Ended, 0, 1, 2), 0);
    for (int i = 0; i < 200 && w.ends == 0; ++i) Turn();
    ASSERT_EQ(w.ends, 1);
    ASSERT_EQ(w.completed, 1);
    ASSERT_EQ(w.steps, (std::vector<std::string>{"queued routine", "inner task", "deferred call",
                                                 "done"}));
    total = w.yields - 1;  // the last switch-out is its end
    ASSERT_GE(total, 5);
  }

  for (int k = 1; k <= total; ++k) {
    World w;
    g_world = &w;
    fake.ids.push_back(w.queue->GetTaskId());
    g_lockLog.clear();
    ASSERT_EQ(QvCreateTask(Body, SwitchedOut, nullptr, 'T', 0, Ended, 0, 1, 2), 0);
    for (int i = 0; i < 200 && w.yields < k; ++i) Turn();
    ASSERT_EQ(w.yields, k);
    QvKillTask('T', 0);
    for (int i = 0; i < 20; ++i) Turn();  // what it started finishes on its own
    SCOPED_TRACE("killed at yield " + std::to_string(k));
    EXPECT_EQ(w.ends, 1) << "its end callback ran once";
    EXPECT_EQ(w.completed, 0);
    EXPECT_EQ(std::find(w.steps.begin(), w.steps.end(), "done"), w.steps.end());
    EXPECT_EQ(QvTaskExists('T'), 0);
    EXPECT_EQ(QvTaskExists('I'), 0) << "the task it ran has ended";
    EXPECT_EQ(QvTaskExists(0), 1) << "only the main task is left";
    EXPECT_EQ(QvIsDeferredCallPending(), 0);
    EXPECT_EQ(w.queue->IsBusy(), 0);
    EXPECT_EQ(w.queue->GetRefCount(), 1) << "every hold on the queue was given back";
    EXPECT_EQ(w.a->GetRefCount(), 1) << "its locks were released";
    EXPECT_EQ(w.b->GetRefCount(), 1);
    EXPECT_NE(std::find(g_lockLog.begin(), g_lockLog.end(), "U A"), g_lockLog.end());
    EXPECT_NE(std::find(g_lockLog.begin(), g_lockLog.end(), "views on A"), g_lockLog.end());
  }
}

}  // namespace
