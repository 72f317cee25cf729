/*
 * Checks the request queue, which runs posted routines one at a time, each in a task of its own,
 * and the task context such tasks carry. Routines write to g_log, so the order of lines shows
 * which ran and how far they got. A test either posts without waiting and then drives the
 * scheduler with Passes, or posts with the wait flag, where the post itself runs tasks until its
 * routine is finished. At the end, an idle queue with a reference count of 1 shows that the
 * requests and their tasks let go of it.
 */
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

// The data is the address of a string literal, so it is still valid when the routine runs long
// after the post.
void Note(uintptr_t data) { g_log.push_back(reinterpret_cast<const char*>(data)); }

// Runs until told to stop, yielding between steps.
void UntilCancelled(uintptr_t data) {
  // A cancelled routine sees a nonzero result from the yield, leaves the loop and logs "stop". A
  // killed one is unwound from inside the yield and never logs it.
  std::string name = reinterpret_cast<const char*>(data);
  g_log.push_back(name + " start");
  while (QvTaskYieldNow() == 0) {
  }
  g_log.push_back(name + " stop");
}

// Message 155 is the text "The disk is full." that the test below looks for in the captured
// reports.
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
  // With the step set in SetUp a pass runs one task, so n passes are n turns shared by the main
  // task and the queue's tasks.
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
  // The first request already has its task and is the current one, so the second alone counts as
  // waiting.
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
  // The fourth argument is the wait flag. No Passes are needed, because the routine has run by the
  // time the call returns 1.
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
  // Waiting for the third request also runs the two before it, so the log is complete here without
  // Passes. The answer 0 tells the poster that its routine threw.
  EXPECT_EQ(queue->PostCall(Throws, 0, nullptr, 1, nullptr, nullptr, nullptr), 0)
      << "the waited routine failed";
  EXPECT_EQ(g_log, (std::vector<std::string>{"throws", "after", "throws"}));
  EXPECT_EQ(queue->IsBusy(), 0);
  int reported = 0;
  for (auto& t : capture.texts()) reported += t.find("The disk is full.") != std::string::npos;
  EXPECT_EQ(reported, 2) << "each routine's own message is reported once";
}

TEST_F(QueueTest, ATaskThatCannotBeCreatedAnswersFailureWithoutHanging) {
  ScopedCapture capture;
  // The post has to notice that no task was made, drop the request and answer 0; waiting for it
  // would never end. Once the timer works again, the same queue must accept and run a new request.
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
  // Must leave no mark behind: the first request posted afterwards still has to start normally.
  queue->CancelCurrent();  // idle: nothing happens
  queue->PostCall(UntilCancelled, reinterpret_cast<uintptr_t>("one"), nullptr, 0, nullptr, nullptr, nullptr);
  queue->PostCall(UntilCancelled, reinterpret_cast<uintptr_t>("two"), nullptr, 0, nullptr, nullptr, nullptr);
  Passes(4);
  EXPECT_EQ(g_log, std::vector<std::string>{"one start"});
  // Affects the current request alone. "one" leaves its loop, and the passes after it start "two",
  // which runs until it is cancelled in its turn.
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
  // The kill unwinds the routine while it is in its yield. The queue must still treat the request
  // as finished, or "next" would never get its turn.
  QvKillTask(queue->GetTaskId(), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"one start"})) << "unwound, not returned";
  Passes(4);
  EXPECT_EQ(g_log, (std::vector<std::string>{"one start", "next"}));
  EXPECT_EQ(queue->IsBusy(), 0);
  EXPECT_EQ(queue->GetRefCount(), 1);
}

// A participant that throws at one hook once armed.
class ThrowingParticipant : public CQvTaskContextItem {
 public:
  explicit ThrowingParticipant(std::string at) : m_at(std::move(at)) {}
  // The copy takes over the hook name but not armed, so it starts out harmless.
  CQvObject* CreateCopy() override { return new ThrowingParticipant(m_at); }
  int OnRunStart() override { return Hook("start"); }
  int OnRunEnd() override { return Hook("end"); }
  int OnStep() override { return Hook("step"); }
  int OnSwitchIn() override { return Hook("in"); }
  int OnSwitchOut() override { return Hook("out"); }
  bool armed = false;

 private:
  int Hook(const char* name) {
    // The hook's name goes into the message, so the test can tell from the report which hook
    // failed.
    if (armed && m_at == name) QvRaiseErrorArg(346, ("observer failed at " + m_at).c_str(), -1, -1);
    return 0;
  }
  std::string m_at;
};

// The poster hears 0 whenever the throw comes before the run is complete. For "end" the routine
// has logged "ran" and the answer is still 0; for "out" the run was over before the switch-out
// threw, so the answer is 1.
TEST_F(QueueTest, AThrowingParticipantFailsItsRequestButTheQueueGoesOn) {
  struct Row {
    const char* at;
    int answer;       // what the waiting poster hears
    const char* log;  // what the routines did
  } rows[] = {
      {"start", 0, "next"},     // the first request never starts
      {"step", 0, "next"},      // nor does its routine
      {"in", 0, "next"},        // its task cannot be switched in
      {"end", 0, "ran next"},   // the routine ran; the end of its run failed
      {"out", 1, "ran next"},   // the routine ran to its end; then its task's switch-out failed
  };
  for (const Row& row : rows) {
    ScopedCapture capture;
    // SetUp runs once per test and not per row, so each row clears the log itself.
    g_log.clear();
    StartMain();
    CQvRef<ThrowingParticipant> participant(new ThrowingParticipant(row.at));
    CQvRef<CQvTaskContext> context(new CQvTaskContext);
    context->AddItem(participant.get());
    CQvRef<CQvRequestQueue> queue(new CQvRequestQueue(context.get(), 1));
    fake.ids.push_back(queue->GetTaskId());
    // Armed only once the context and queue are built, and disarmed before the second post, so
    // that the throw falls in the first request and the second shows the queue still works.
    participant->armed = true;
    EXPECT_EQ(queue->PostCall(Note, reinterpret_cast<uintptr_t>("ran"), nullptr, 1, nullptr,
                              nullptr, nullptr),
              row.answer)
        << row.at;
    participant->armed = false;
    EXPECT_EQ(queue->PostCall(Note, reinterpret_cast<uintptr_t>("next"), nullptr, 1, nullptr,
                              nullptr, nullptr),
              1)
        << row.at;
    std::string log;
    for (auto& s : g_log) log += (log.empty() ? "" : " ") + s;
    EXPECT_EQ(log, row.log) << row.at;
    EXPECT_EQ(queue->IsBusy(), 0) << row.at;
    EXPECT_EQ(queue->GetRefCount(), 1) << row.at << ": every task gave its reference back";
    std::string reported;
    for (auto& t : capture.texts()) reported += t;
    EXPECT_NE(reported.find(std::string("observer failed at ") + row.at), std::string::npos)
        << row.at << ": " << reported;
    // Each row starts the main task anew under id 1, so the old one has to be gone first.
    QvKillTask(1, 0);
  }
}

// Takes the queue as a bare pointer without a reference; the test's own holder keeps it alive.
// "never" would be logged only if the waiting post returned, which the kill prevents.
void WaitsForTheQueue(uintptr_t data) {
  auto* queue = reinterpret_cast<CQvRequestQueue*>(data);
  g_log.push_back("posting");
  queue->PostCall(UntilCancelled, reinterpret_cast<uintptr_t>("inner"), nullptr, 1, nullptr,
                  nullptr, nullptr);
  g_log.push_back("never");
}

TEST_F(QueueTest, AWaiterKilledWhileItWaitsGivesItsHoldBack) {
  StartMain();
  CQvRef<CQvRequestQueue> outer(new CQvRequestQueue(1, 1));
  CQvRef<CQvRequestQueue> inner(new CQvRequestQueue(1, 1));
  fake.ids.push_back(inner->GetTaskId());
  outer->PostCall(WaitsForTheQueue, reinterpret_cast<uintptr_t>(inner.get()), nullptr, 0, nullptr,
                  nullptr, nullptr);
  Passes(6);
  EXPECT_EQ(g_log, (std::vector<std::string>{"posting", "inner start"}));
  // Kills the task that is waiting inside inner's PostCall. Its hold on the inner request must be
  // given back while unwinding, without ending that request.
  QvKillTask(outer->GetTaskId(), 0);
  EXPECT_EQ(outer->IsBusy(), 0);
  EXPECT_EQ(outer->GetRefCount(), 1);
  ASSERT_EQ(inner->IsBusy(), 1) << "the inner request runs on";
  CQvRef<CQvQueueRequest> request(inner->GetCurrent());
  EXPECT_EQ(request->GetRefCount(), 3) << "the queue, its task and this test; the killed waiter "
                                          "gave its hold back";
  // Lets go of the request before it is cancelled, so that the test does not keep it alive past
  // its end.
  request = nullptr;
  inner->CancelCurrent();
  Passes(4);
  EXPECT_EQ(g_log.back(), "inner stop");
  EXPECT_EQ(inner->GetRefCount(), 1);
}

int16_t HookA() { return 7; }

void HookRoutine(uintptr_t) {
  QvSetPositionHook(HookA);
  // The yield switches the task out and in again. The hook set above has to be put away and
  // brought back around it, or the next line logs "hook lost".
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

// Answers 0 for failure and leaves its out parameter untouched.
int Refuse(CQvTaskContextItem**) { return 0; }

// The first build fills the cell with a context of one item. With the refusing factory registered
// the second build answers 0 and must leave null in the cell, not the earlier context or a
// half-built one.
TEST(TaskContext, AFactoryThatFailsLeavesTheCellEmpty) {
  CQvTaskContext* cell = nullptr;
  ASSERT_EQ(QvBuildTaskContext(&cell), 1);
  EXPECT_EQ(cell->Items().GetCount(), 1);
  CQvRef<CQvTaskContext> copy(static_cast<CQvTaskContext*>(cell->CreateCopy()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Items().GetCount(), 1);
  // The copy has an item of its own; sharing one would mix the state of two contexts.
  EXPECT_NE(copy->Items().GetHead(), cell->Items().GetHead());
  QV_TASK_CONTEXT_FACTORY_NODE node{};
  QvRegisterTaskContextFactory(Refuse, &node);
  EXPECT_EQ(QvBuildTaskContext(&cell), 0);
  EXPECT_EQ(cell, nullptr);
  // The node is a local variable, so it must leave the factory chain before the test returns, or
  // later builds would follow a dangling pointer.
  QvUnregisterTaskContextFactory(&node);
  // A first argument of 0 gives a queue without a context; the other tests pass 1 or a context of
  // their own.
  CQvRequestQueue queue(0, 0);
  EXPECT_EQ(queue.GetContext(), nullptr);
}

}  // namespace
