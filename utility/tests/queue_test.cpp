#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "qvexcept.h"
#include "qvqueue.h"
#include "qvtask.h"
#include "task_fixture.h"

namespace {

std::vector<std::string> g_log;

// The program's main task stands in for the message loop: always ready.
int16_t MainBody(QvTaskId, QV_TASK_CREATE*) { return 0; }

void Note(uintptr_t data) { g_log.push_back(reinterpret_cast<const char*>(data)); }

// Runs until told to stop, yielding between steps.
void UntilCancelled(uintptr_t data) {
  std::string name = reinterpret_cast<const char*>(data);
  g_log.push_back(name + " start");
  while (QvTaskYieldNow() == 0) {
  }
  g_log.push_back(name + " stop");
}

void Throws(uintptr_t) {
  g_log.push_back("throws");
  QvRaiseError(155, -1, -1);
}

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    fake.host.step = 5000;
  }
  void StartMain() {
    fake.ids.push_back(1);
    ASSERT_EQ(QvCreateTask(MainBody, nullptr, nullptr, 1, 0, nullptr, 0, 1, 2), 0);
  }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) QvRunTasks();
  }
  ScopedFakeHost fake;
};

TEST_F(QueueTest, RequestsRunOneAfterAnotherInPostingOrder) {
  StartMain();
  CQvRef<CQvRequestQueue> queue(new CQvRequestQueue(1, 1));
  fake.ids.push_back(queue->GetTaskId());
  EXPECT_EQ(queue->IsBusy(), 0);
  EXPECT_EQ(queue->PostCall(Note, reinterpret_cast<uintptr_t>("first"), nullptr, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(queue->PostCall(Note, reinterpret_cast<uintptr_t>("second"), nullptr, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(queue->IsBusy(), 1);
  EXPECT_EQ(queue->GetWaitingCount(), 1);
  EXPECT_TRUE(g_log.empty()) << "routines run in their tasks, not in the post";
  Passes(8);
  EXPECT_EQ(g_log, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(queue->IsBusy(), 0);
  EXPECT_EQ(queue->GetRefCount(), 1) << "the tasks gave their references back";
}

TEST_F(QueueTest, PostingWithTheWaitFlagReturnsAfterTheRoutine) {
  StartMain();
  CQvRef<CQvRequestQueue> queue(new CQvRequestQueue(1, 1));
  EXPECT_EQ(queue->PostCall(Note, reinterpret_cast<uintptr_t>("ran"), nullptr, 1, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"ran"});
  EXPECT_EQ(queue->IsBusy(), 0);
}

TEST_F(QueueTest, AThrowingRoutineFinishesItsRequestAndTheQueueGoesOn) {
  ScopedCapture capture;
  StartMain();
  CQvRef<CQvRequestQueue> queue(new CQvRequestQueue(1, 1));
  fake.ids.push_back(queue->GetTaskId());
  queue->PostCall(Throws, 0, nullptr, 0, nullptr, nullptr, nullptr);
  queue->PostCall(Note, reinterpret_cast<uintptr_t>("after"), nullptr, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(queue->PostCall(Throws, 0, nullptr, 1, nullptr, nullptr, nullptr), 0)
      << "the waited routine failed";
  EXPECT_EQ(g_log, (std::vector<std::string>{"throws", "after", "throws"}));
  EXPECT_EQ(queue->IsBusy(), 0);
}

TEST_F(QueueTest, ATaskThatCannotBeCreatedAnswersFailureWithoutHanging) {
  ScopedCapture capture;
  fake.host.failTimer = true;  // the first task cannot be added
  CQvRef<CQvRequestQueue> queue(new CQvRequestQueue(1, 1));
  EXPECT_EQ(queue->PostCall(Note, reinterpret_cast<uintptr_t>("never"), nullptr, 1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(queue->IsBusy(), 0);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(queue->GetRefCount(), 1);
  fake.host.failTimer = false;
  EXPECT_EQ(queue->PostCall(Note, reinterpret_cast<uintptr_t>("later"), nullptr, 1, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"later"});
}

TEST_F(QueueTest, TwoChainedRequestsCanBothBeCancelled) {
  StartMain();
  CQvRef<CQvRequestQueue> queue(new CQvRequestQueue(1, 1));
  fake.ids.push_back(queue->GetTaskId());
  queue->CancelCurrent();  // idle: nothing happens
  queue->PostCall(UntilCancelled, reinterpret_cast<uintptr_t>("one"), nullptr, 0, nullptr, nullptr, nullptr);
  queue->PostCall(UntilCancelled, reinterpret_cast<uintptr_t>("two"), nullptr, 0, nullptr, nullptr, nullptr);
  Passes(4);
  EXPECT_EQ(g_log, std::vector<std::string>{"one start"});
  queue->CancelCurrent();
  Passes(6);
  EXPECT_EQ(g_log, (std::vector<std::string>{"one start", "one stop", "two start"}));
  ASSERT_EQ(queue->IsBusy(), 1);
  EXPECT_EQ(QvTaskExists(queue->GetTaskId()), 1) << "the second request's task is reachable by id";
  queue->CancelCurrent();
  Passes(6);
  EXPECT_EQ(g_log, (std::vector<std::string>{"one start", "one stop", "two start", "two stop"}));
  EXPECT_EQ(queue->IsBusy(), 0);
  EXPECT_EQ(QvTaskExists(queue->GetTaskId()), 0);
}

TEST_F(QueueTest, KillingTheRunningTaskFinishesTheRequestForItsWaiter) {
  StartMain();
  CQvRef<CQvRequestQueue> queue(new CQvRequestQueue(1, 1));
  queue->PostCall(UntilCancelled, reinterpret_cast<uintptr_t>("one"), nullptr, 0, nullptr, nullptr, nullptr);
  queue->PostCall(Note, reinterpret_cast<uintptr_t>("next"), nullptr, 0, nullptr, nullptr, nullptr);
  Passes(4);
  QvKillTask(queue->GetTaskId(), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"one start"})) << "unwound, not returned";
  Passes(4);
  EXPECT_EQ(g_log, (std::vector<std::string>{"one start", "next"}));
  EXPECT_EQ(queue->IsBusy(), 0);
  EXPECT_EQ(queue->GetRefCount(), 1);
}

int16_t HookA() { return 7; }

void HookRoutine(uintptr_t) {
  QvSetPositionHook(HookA);
  QvTaskYieldNow();
  g_log.push_back(QvGetPositionHook() == HookA ? "hook back" : "hook lost");
  QvSetPositionHook(nullptr);
}

TEST_F(QueueTest, ReportHooksBelongToTheTaskThatSetThem) {
  StartMain();
  CQvRef<CQvRequestQueue> queue(new CQvRequestQueue(1, 1));
  ASSERT_NE(queue->GetContext(), nullptr);
  queue->PostCall(HookRoutine, 0, nullptr, 0, nullptr, nullptr, nullptr);
  Passes(2);
  EXPECT_EQ(QvGetPositionHook(), nullptr) << "outside the task the hook is cleared";
  Passes(4);
  EXPECT_EQ(g_log, std::vector<std::string>{"hook back"});
}

int Refuse(CQvTaskContextItem**) { return 0; }

TEST(TaskContext, AFactoryThatFailsLeavesTheCellEmpty) {
  CQvTaskContext* cell = nullptr;
  ASSERT_EQ(QvBuildTaskContext(&cell), 1);
  EXPECT_EQ(cell->Items().GetCount(), 1);
  CQvRef<CQvTaskContext> copy(static_cast<CQvTaskContext*>(cell->CreateCopy()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Items().GetCount(), 1);
  EXPECT_NE(copy->Items().GetHead(), cell->Items().GetHead());
  QV_TASK_CONTEXT_FACTORY_NODE node{};
  QvRegisterTaskContextFactory(Refuse, &node);
  EXPECT_EQ(QvBuildTaskContext(&cell), 0);
  EXPECT_EQ(cell, nullptr);
  QvUnregisterTaskContextFactory(&node);
  CQvRequestQueue queue(0, 0);
  EXPECT_EQ(queue.GetContext(), nullptr);
}

}  // namespace
