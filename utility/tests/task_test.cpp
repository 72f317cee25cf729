#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "qvexcept.h"
#include "qvreport.h"
#include "qvtask.h"
#include "task_fixture.h"

namespace {

// Task bodies are small scripts, so that a table can say what each task does
// and what the scheduler must make of it.
struct Op {
  enum Kind { log, yield, yieldThrottled, wait, again, fail, raise, killSelf, post, pump } kind;
  std::string text;
  int32_t* cell = nullptr;
  int32_t value = 0;
};

std::map<QvTaskId, std::vector<Op>> g_scripts;
std::vector<std::string> g_log;
FakeTaskHost* g_fakeHost;

// Logs when the body's frame is unwound, so a killed task shows that its
// stack was cleaned up before it was freed.
struct FrameGuard {
  QvTaskId id;
  ~FrameGuard() {
    if (std::uncaught_exceptions() > 0) g_log.push_back("~" + std::string(1, static_cast<char>(id)));
  }
};

int16_t ScriptBody(QvTaskId id, QV_TASK_CREATE*) {
  FrameGuard guard{id};
  std::string held(100, 'x');  // a heap block owned by the task's frame
  for (const Op& op : g_scripts[id]) {
    switch (op.kind) {
      case Op::log:
        g_log.push_back(op.text);
        break;
      case Op::yield:
        if (QvTaskYieldNow() != 0) {
          g_log.push_back(op.text + "!");
          return 2;
        }
        break;
      case Op::yieldThrottled:
        if (QvTaskYield() != 0) {
          g_log.push_back(op.text + "!");
          return 2;
        }
        break;
      case Op::wait:
        if (QvTaskWaitForValue(op.cell, op.value, 1) != 0) {
          g_log.push_back(op.text + "!");
          return 2;
        }
        break;
      case Op::again:
        return 0;
      case Op::fail:
        return 5;
      case Op::raise:
        QvRaiseError(155, -1, -1);
      case Op::killSelf:
        QvKillTask(id, 0);
        break;
      case Op::post:
        g_fakeHost->queue.push_back(FakeTaskHost::input);
        break;
      case Op::pump:
        if (!g_fakeHost->queue.empty()) g_fakeHost->queue.pop_front();
        g_fakeHost->tick += 5000;
        break;
    }
  }
  return 1;
}

void EndCallback(uintptr_t data, int16_t completed) {
  g_log.push_back("end" + std::string(1, static_cast<char>(data)) + std::to_string(completed));
}

Op Do(Op::Kind k) { return {k, std::string()}; }
Op Log(std::string t) { return {Op::log, std::move(t)}; }
Op Yield(std::string t = "y") { return {Op::yield, std::move(t)}; }
Op Wait(int32_t* cell, int32_t v, std::string t = "w") { return {Op::wait, std::move(t), cell, v}; }

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_scripts.clear();
    g_log.clear();
    // Every reading of the clock moves it past the slice, so each pass runs
    // exactly one task and the order is easy to state.
    fake.host.step = 5000;
    g_fakeHost = &fake.host;
  }
  void TearDown() override { g_scripts.clear(); }

  void Create(char id, std::vector<Op> script, int16_t mode = QV_TASK_CONTINUOUS,
              int16_t kind = QV_TASK_CONCURRENT) {
    g_scripts[static_cast<QvTaskId>(id)] = std::move(script);
    fake.ids.push_back(static_cast<QvTaskId>(id));
    ASSERT_EQ(QvCreateTask(ScriptBody, nullptr, nullptr, static_cast<QvTaskId>(id), 0,
                           EndCallback, static_cast<uintptr_t>(id), mode, kind),
              0);
  }
  std::string Passes(int n) {
    g_log.clear();
    for (int i = 0; i < n; ++i) QvRunTasks();
    std::string out;
    for (auto& s : g_log) out += (out.empty() ? "" : " ") + s;
    return out;
  }

  ScopedFakeHost fake;
};

TEST_F(TaskTest, YieldsAndWaitsRunInRotationOrder) {
  int32_t cell = 0;
  Create('M', {Log("M"), Do(Op::again)});
  Create('A', {Log("a1"), Yield(), Log("a2"), Yield(), Log("a3")});
  Create('B', {Log("b1"), Wait(&cell, 1), Log("b2")});
  EXPECT_EQ(Passes(6), "M a1 b1 M a2");
  cell = 1;
  EXPECT_EQ(Passes(5), "M a3 endA1 M b2 endB1 M");
  EXPECT_EQ(QvTaskExists(0), 1);
}

TEST_F(TaskTest, PauseStepResumeAndKillFollowTheTable) {
  // Each row: what the test does, then the steps the tasks take in the
  // passes that follow.
  Create('M', {Log("M"), Do(Op::again)});
  Create('A', {Log("A"), Do(Op::again)});
  Create('P', {Log("p1"), Yield(), Log("p2"), Yield(), Log("p3"), Yield(), Log("p4")},
         QV_TASK_STEPPED);
  struct Row {
    const char* action;
    int passes;
    const char* steps;
  } rows[] = {
      {"run", 4, "M A M"},        // the stepped task waits; the walk ends at it
      {"step P", 3, "A p1 M"},
      {"run", 3, "A M"},          // back to stopped after its one slice
      {"pause A", 3, "M"},
      {"resume A", 2, "M A"},
      {"resume P", 4, "p2 M A p3"},
      {"kill P", 3, "~P endP0 M"},  // unwound where it stood, then the head
  };
  for (const Row& row : rows) {
    std::string a = row.action;
    if (a == "step P") QvTaskStep('P');
    if (a == "pause A") QvTaskPause('A');
    if (a == "resume A") QvTaskResume('A');
    if (a == "resume P") QvTaskResume('P');
    std::string steps;
    if (a == "kill P") {
      g_log.clear();
      QvKillTask('P', 0);
      std::string killed;
      for (auto& s : g_log) killed += (killed.empty() ? "" : " ") + s;
      steps = killed + " " + Passes(row.passes - 2);
    } else {
      steps = Passes(row.passes);
    }
    EXPECT_EQ(steps, row.steps) << row.action;
  }
  EXPECT_EQ(QvTaskGetMode('P'), 1);   // no task: the default answers
  EXPECT_EQ(QvTaskGetState('P'), 1);
  EXPECT_EQ(QvTaskGetState('A'), QV_TASK_READY);
}

TEST_F(TaskTest, KillingATaskKillsItsWaitersButFinishingFreesThem) {
  Create('M', {Log("M"), Do(Op::again)});
  Create('W', {Log("w1"), Yield(), Log("w2")});
  Create('X', {Log("x")});
  Create('Y', {Log("y")});
  QvTaskAddLink('X', 'W');
  QvTaskAddLink('Y', 'W');
  QvTaskAddLink('Y', 'W');  // no duplicate
  EXPECT_EQ(QvTaskGetState('X'), QV_TASK_WAITING);
  EXPECT_EQ(Passes(3), "M w1");
  g_log.clear();
  QvKillTask('W', 0);
  // W is unwound; its waiters never started, so they only hear their end.
  EXPECT_EQ(g_log, (std::vector<std::string>{"~W", "endX0", "endY0", "endW0"}));
  EXPECT_EQ(QvTaskExists(0), 1);
}

TEST_F(TaskTest, FinishedTaskReleasesItsWaiters) {
  Create('M', {Log("M"), Do(Op::again)});
  Create('W', {Log("w")});
  Create('X', {Log("x")});
  QvTaskAddLink('X', 'W');
  EXPECT_EQ(Passes(4), "M w endW1 M x endX1");
}

TEST_F(TaskTest, ATaskThatKillsItselfEndsAtItsNextSwitch) {
  Create('M', {Log("M"), Do(Op::again)});
  Create('K', {Log("k1"), Do(Op::killSelf), Log("k2"), Yield(), Log("k3")});
  EXPECT_EQ(Passes(3), "M k1 k2 ~K endK0 M");
}

// Records the message ids a reporter is given.
struct IdReporter : CQvMessageReporter {
  int Report(int id, int, int, const char* const* args, int count) override {
    ids.push_back(id);
    texts.push_back(count > 0 && args[0] ? args[0] : "");
    return 1;
  }
  std::vector<int> ids;
  std::vector<std::string> texts;
};

TEST_F(TaskTest, AnExceptionThatEndsATaskIsReportedWithItsOwnMessage) {
  CQvRef<IdReporter> seen(new IdReporter);
  QvSetGlobalReporter(seen.get());  // the tasks take the reporter current at creation
  Create('M', {Log("M"), Do(Op::again)});
  Create('F', {Log("f"), Do(Op::fail)});
  Create('E', {Log("e"), Do(Op::raise), Log("never")});
  QvSetGlobalReporter(nullptr);
  EXPECT_EQ(Passes(5), "M f endF0 M e ~E endE0 M");
  EXPECT_EQ(seen->ids, std::vector<int>{155}) << "a failing result code is no message; the "
                                                 "exception's own message is, once";
}

// A catch-all block on the way of a killed task's unwind: the unwind passes
// it, anything else it swallows.
int16_t CatchAllBody(QvTaskId id, QV_TASK_CREATE* create) {
  FrameGuard guard{id};
  try {
    if (create->nValue == 1) throw std::runtime_error("swallowed");
    QvTaskYieldNow();
  } catch (...) {
    QvPassTaskUnwind();
    g_log.push_back("caught");
  }
  g_log.push_back("after");
  return 1;
}

TEST_F(TaskTest, TheUnwindOfAKilledTaskPassesCatchAllBlocks) {
  struct Row {
    int16_t value;
    bool kill;
    const char* log;
  } rows[] = {
      {0, true, "~K endK0"},               // killed at its yield: straight out
      {1, false, "caught after endK1"},    // an ordinary exception is caught as before
  };
  for (const Row& row : rows) {
    fake.ids.push_back('K');
    ASSERT_EQ(QvCreateTask(CatchAllBody, nullptr, nullptr, 'K', row.value, EndCallback, 'K', 1, 2),
              0);
    g_log.clear();
    QvRunTasks();
    if (row.kill) QvKillTask('K', 0);
    QvRunTasks();
    std::string log;
    for (auto& s : g_log) log += (log.empty() ? "" : " ") + s;
    EXPECT_EQ(log, row.log) << row.value;
    EXPECT_EQ(QvTaskExists('K'), 0);
  }
}

TEST_F(TaskTest, RunTaskAndWaitRethrowsTheBodysExceptionToItsWaiter) {
  CQvRef<IdReporter> seen(new IdReporter);
  auto body = [](QvTaskId, QV_TASK_CREATE*) -> int16_t {
    QvTaskYieldNow();
    QvRaiseErrorArg(10621, "inside", 3, 4);
  };
  try {
    QvRunTaskAndWaitEx(body, nullptr, nullptr, 21, 0, 1, 2, nullptr, seen.get());
    ADD_FAILURE() << "the waiter heard nothing";
  } catch (const CQvException& e) {
    EXPECT_EQ(e.GetMessageId(), 10621);
    EXPECT_STREQ(e.GetArg(0), "inside");
    EXPECT_EQ(e.IsPending(), 1) << "not reported on the way";
  }
  EXPECT_EQ(QvTaskExists(21), 0);
  EXPECT_TRUE(seen->ids.empty()) << "the waiter took it: the task's reporter heard nothing";
}

// Switch callbacks and end callbacks that throw: the task still ends, its
// waiter still hears, its failure is told, and the scheduler goes on.
TEST_F(TaskTest, ThrowingCallbacksEndTheirTaskAndEverythingIsReleased) {
  static const char* g_throwWhere;
  struct Row {
    const char* where;
    const char* log;
  } rows[] = {
      {"in", "endT0"},            // never ran its body
      {"out", "body endT0"},      // ran to the end, then its switch-out threw
      {"end", "body endT1"},      // its end callback threw
  };
  for (const Row& row : rows) {
    g_throwWhere = row.where;
    CQvRef<IdReporter> seen(new IdReporter);
    QvSetGlobalReporter(seen.get());
    Create('M', {Log("M"), Do(Op::again)});
    fake.ids.push_back('T');
    auto in = [](QvTaskId) {
      if (std::string(g_throwWhere) == "in") throw std::runtime_error("switch-in failed");
    };
    auto out = [](QvTaskId) {
      if (std::string(g_throwWhere) == "out") throw std::runtime_error("switch-out failed");
    };
    auto end = [](uintptr_t, int16_t completed) {
      g_log.push_back("endT" + std::to_string(completed));
      if (std::string(g_throwWhere) == "end") throw std::runtime_error("end failed");
    };
    auto body = [](QvTaskId, QV_TASK_CREATE*) -> int16_t {
      g_log.push_back("body");
      return 1;
    };
    ASSERT_EQ(QvCreateTask(body, out, in, 'T', 0, end, 0, 1, 2), 0);
    QvSetGlobalReporter(nullptr);
    std::string log;
    g_log.clear();
    for (int i = 0; i < 4; ++i) QvRunTasks();
    for (auto& s : g_log)
      if (s != "M") log += (log.empty() ? "" : " ") + s;
    EXPECT_EQ(log, row.log) << row.where;
    EXPECT_EQ(QvTaskExists('T'), 0) << row.where;
    ASSERT_EQ(seen->ids, std::vector<int>{75}) << row.where;
    EXPECT_EQ(seen->texts[0], std::string(row.where == std::string("in") ? "switch-in failed"
                                          : row.where == std::string("out") ? "switch-out failed"
                                                                            : "end failed"))
        << row.where;
    QvKillTask('M', 0);
  }
}

TEST_F(TaskTest, ADeferredCallWhoseWaitIsAbortedAnswersThatItDidNotRun) {
  static int ran;
  ran = 0;
  auto body = [](QvTaskId, QV_TASK_CREATE*) -> int16_t {
    g_log.push_back("posted " + std::to_string(QvPostDeferredCall(
                                    [](void*, int (*)()) { ++ran; }, nullptr)));
    return 1;
  };
  Create('M', {Log("M")});  // the main task ends at once: the rest are told to stop
  fake.ids.push_back('D');
  ASSERT_EQ(QvCreateTask(body, nullptr, nullptr, 'D', 0, nullptr, 0, 1, 2), 0);
  // Passes driven without a wait never run the call; the stop ends the wait.
  EXPECT_EQ(Passes(4), "M endM1 posted 0");
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(QvIsDeferredCallPending(), 0) << "the abandoned call is not left behind";
}

TEST_F(TaskTest, TasksLeftAfterTheMainTaskAreToldToStop) {
  Create('M', {Log("M"), Yield(), Log("m")});
  Create('A', {Log("a"), Yield("a"), Log("never")});
  EXPECT_EQ(Passes(4), "M a m endM1 a! endA0");
  EXPECT_EQ(QvTaskExists(0), 0);
  EXPECT_EQ(fake.host.timerIntervals, std::vector<unsigned>{100});
  EXPECT_EQ(fake.host.killed.size(), 1u) << "the timer stops with the last task";
}

TEST_F(TaskTest, ExclusiveTasksTakeTurnsAsTheirKindsSay) {
  Create('M', {Log("M"), Do(Op::again)});
  Create('E', {Log("E"), Do(Op::again)}, QV_TASK_CONTINUOUS, QV_TASK_EXCLUSIVE);
  Create('F', {Log("F"), Do(Op::again)}, QV_TASK_CONTINUOUS, QV_TASK_EXCLUSIVE);
  Create('C', {Log("C"), Do(Op::again)});
  // Shared mode: E takes exclusivity; F waits; the concurrent tasks run.
  EXPECT_EQ(Passes(6), "M E C M E C");
  // Exclusive mode: only E, except that waiting messages go to the main task.
  QvTaskSetExclusive(1, 'E');
  EXPECT_EQ(QvTaskGetExclusive('E'), 1);
  EXPECT_EQ(QvTaskGetExclusive('F'), 0);
  EXPECT_EQ(Passes(3), "E E E");
  fake.host.queue.push_back(FakeTaskHost::timer);
  EXPECT_EQ(Passes(1), "M");
  fake.host.queue.clear();
  // A paused exclusive task gives way to the rotation instead of stalling.
  QvTaskPause('E');
  EXPECT_EQ(Passes(2), "C M");
  QvKillTask('E', 0);
  EXPECT_EQ(g_log.back(), "endE0");
  EXPECT_EQ(Passes(3), "M F F") << "F takes exclusivity; the scheduler is still exclusive";
  QvTaskSetExclusive(2, 'F');
  EXPECT_EQ(Passes(3), "C M F");
}

TEST_F(TaskTest, InputEndsTheSliceAndTheInterruptedTaskFollowsTheMainTask) {
  fake.host.step = 0;
  Create('M', {Log("M"), Do(Op::pump), Do(Op::again)});
  Create('A', {Log("a1"), Do(Op::post), {Op::yieldThrottled, "a"}, Log("a2"),
               {Op::yieldThrottled, "a"}, Log("a3")});
  QvTaskSetExclusive(2, 'M');  // the rotation goes on after the main task
  // A's throttled yield sees the input and switches out; the main task has
  // its turn (and takes the message); then A goes on where it stopped.
  EXPECT_EQ(Passes(1), "a1 M");
  EXPECT_EQ(Passes(1), "a2 a3 endA1 M");
  EXPECT_TRUE(fake.host.queue.empty());
}

TEST_F(TaskTest, EachTaskKeepsItsOwnCaughtException) {
  auto body = [](QvTaskId id, QV_TASK_CREATE*) -> int16_t {
    try {
      throw std::runtime_error(id == 'S' ? "first" : "second");
    } catch (...) {
      QvTaskYieldNow();
      try {
        throw;
      } catch (const std::runtime_error& e) {
        g_log.push_back(e.what());
      }
    }
    return 1;
  };
  Create('M', {Log("M"), Do(Op::again)});
  fake.ids.push_back('S');
  fake.ids.push_back('T');
  ASSERT_EQ(QvCreateTask(body, nullptr, nullptr, 'S', 0, nullptr, 0, 1, 2), 0);
  ASSERT_EQ(QvCreateTask(body, nullptr, nullptr, 'T', 0, nullptr, 0, 1, 2), 0);
  EXPECT_EQ(Passes(7), "M M first M second");
}

TEST_F(TaskTest, StatusTextGrowsATrailOfTicks) {
  fake.host.mainWindow = true;
  fake.host.step = 0;
  int key = 0;
  QvSetStatusText(&key, "0123456789", 1);
  ASSERT_EQ(fake.host.shown, std::vector<std::string>{"0123456789"});
  fake.host.shown.clear();
  const std::string base = "0123456789 ";
  for (int i = 0; i < 72; ++i) {
    fake.host.tick += 301;
    QvTaskYield();
  }
  ASSERT_EQ(fake.host.shown.size(), 72u);
  EXPECT_EQ(fake.host.shown[0], base + std::string(2, '.'));
  EXPECT_EQ(fake.host.shown[1], base + std::string(3, '.'));
  EXPECT_EQ(fake.host.shown[68].size(), 81u);
  EXPECT_EQ(fake.host.shown[69], base + std::string(1, '.'));
  // Within 300 ms nothing is refreshed.
  fake.host.tick += 100;
  QvTaskYield();
  EXPECT_EQ(fake.host.shown.size(), 72u);
  QvSetStatusText(&key, "Completed processing script.", 0);
  EXPECT_EQ(fake.host.shown.back(), "Completed processing script.");
  fake.host.tick += 1000;
  QvTaskYield();
  EXPECT_EQ(fake.host.shown.size(), 73u) << "no text left to refresh";
}

TEST_F(TaskTest, AStatusTrailNeverCutsItsText) {
  fake.host.mainWindow = true;
  fake.host.step = 0;
  struct Row {
    const char* text;  // UTF-8, some with bytes a marker might have been
    size_t longest;    // characters of the longest line shown
  } rows[] = {
      {"Read \u2013 ok", 81},                 // the dash holds the byte 0x80
      {"\u00e9t\u00e9 \u20ac \u00ff\u00fe", 81},
      // Longer than a line, and made of the tick's own character: always the
      // text and one tick.
      {"x...................................................................................", 86},
  };
  for (const Row& row : rows) {
    int key = 0;
    fake.host.shown.clear();
    QvSetStatusText(&key, row.text, 1);
    for (int i = 0; i < 100; ++i) {
      fake.host.tick += 301;
      QvTaskYield();
    }
    size_t longest = 0;
    for (const std::string& line : fake.host.shown) {
      ASSERT_EQ(line.compare(0, std::strlen(row.text), row.text), 0) << line;
      size_t chars = 0;
      for (unsigned char c : line) chars += (c & 0xC0) != 0x80;
      longest = std::max(longest, chars);
    }
    EXPECT_EQ(longest, row.longest) << row.text;
    EXPECT_EQ(fake.host.shown.back().substr(std::strlen(row.text), 1), " ") << row.text;
    QvSetStatusText(&key, "done", 0);
  }
}

TEST_F(TaskTest, WithoutAMainWindowYieldingStaysOn) {
  int key = 0;
  QvSetStatusText(&key, "working", 1);
  fake.host.tick += 1000;
  QvTaskYield();
  EXPECT_EQ(QvIsYieldDisabled(), 0);
  QvSetStatusText(&key, "done", 0);
  EXPECT_TRUE(fake.host.shown.empty());
}

TEST_F(TaskTest, WaitingOutsideTasksRunsTheSchedulerUntilTheValueComes) {
  int32_t cell = 0;
  auto body = [](QvTaskId, QV_TASK_CREATE* c) -> int16_t {
    auto* target = reinterpret_cast<int32_t*>(c->dwEndData);
    if (++*target < 3) return 0;
    return 1;
  };
  fake.ids.push_back('Q');
  ASSERT_EQ(QvCreateTask(body, nullptr, nullptr, 'Q', 0, nullptr,
                         reinterpret_cast<uintptr_t>(&cell), 1, 2),
            0);
  EXPECT_EQ(QvTaskWaitForValue(&cell, 3, 1), 0);
  EXPECT_EQ(QvTaskWaitForValue(nullptr, 3, 1), 0);
  // Nothing is left that could change the cell: an error, not a hang.
  EXPECT_EQ(QvTaskExists(0), 0);
  EXPECT_EQ(QvTaskWaitForValue(&cell, 4, 1), QV_MSG_INTERNAL_ERROR);
  EXPECT_EQ(QvTaskWaitForValue(&cell, 4, 0), 0);
}

TEST_F(TaskTest, RunTaskAndWaitReturnsAfterTheBody) {
  static int calls;
  calls = 0;
  auto body = [](QvTaskId, QV_TASK_CREATE*) -> int16_t {
    ++calls;
    QvTaskYieldNow();
    return 1;
  };
  auto in = [](QvTaskId id) { g_log.push_back("in" + std::to_string(id)); };
  EXPECT_EQ(QvRunTaskAndWait(body, nullptr, in, 7, 0, 1, 2), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"in7", "in7"}));
  EXPECT_EQ(QvTaskExists(7), 0);
  fake.host.failTimer = true;
  EXPECT_EQ(QvRunTaskAndWait(body, nullptr, nullptr, 8, 0, 1, 2), QV_MSG_INTERNAL_ERROR);
  EXPECT_EQ(QvTaskExists(0), 0) << "a failed timer leaves no task behind";
}

TEST_F(TaskTest, DeferredCallRunsOutsideEveryTask) {
  auto routine = [](void* data, int (*runner)()) {
    *static_cast<int*>(data) = QvIsInTask() ? -1 : 1;
    runner();
  };
  static int seen;
  seen = 0;
  auto body = [](QvTaskId, QV_TASK_CREATE*) -> int16_t {
    auto routine = [](void* data, int (*runner)()) {
      *static_cast<int*>(data) = QvIsInTask() ? -1 : 1;
      runner();
    };
    g_log.push_back(std::to_string(QvPostDeferredCall(routine, &seen)));
    return 1;
  };
  EXPECT_EQ(QvPostDeferredCall(routine, &seen), 0) << "not inside a task";
  EXPECT_EQ(QvRunTaskAndWait(body, nullptr, nullptr, 9, 0, 1, 2), 0);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"1"});
}

TEST_F(TaskTest, PerTaskCellsFallBackToTheGlobalOnesOutside) {
  static CQvReporter* seenOutput;
  static QvTaskId seenId;
  static int seenFlag;
  auto body = [](QvTaskId id, QV_TASK_CREATE*) -> int16_t {
    seenOutput = QvGetOutput();
    seenId = QvGetCurrentTaskId();
    QvTaskSetFlags(2);
    seenFlag = QvTaskTestFlag(2);
    QvTaskSetLockMode(2);
    QvRunTasks();  // inside a task the scheduler does not nest: nothing happens
    return QvTaskGetLockMode() == 2 && QvIsInTask() ? 1 : 5;
  };
  auto* out = new CQvBufferReporter;
  out->AddRef();
  EXPECT_EQ(QvRunTaskAndWaitEx(body, nullptr, nullptr, 11, 0, 1, 2, out, nullptr), 0);
  EXPECT_EQ(seenOutput, out);
  EXPECT_EQ(seenId, 11u);
  EXPECT_EQ(seenFlag, 1);
  EXPECT_EQ(QvGetCurrentTaskId(), 0u);
  EXPECT_EQ(QvTaskTestFlag(2), 0);
  EXPECT_EQ(QvTaskGetLockMode(), 0);
  EXPECT_EQ(QvGetOutput(), QvGetGlobalOutput());
  EXPECT_EQ(out->GetRefCount(), 1) << "the task gave its reference back";
  out->Release();
}

TEST(TaskExec, RunsAProgramWithoutAShell) {
  char dir[] = "/tmp/qvexec-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string marker = std::string(dir) + "/made";
  auto pump = []() -> int16_t { return 1; };
  QvPumpHook old = QvSetMessagePumpHook(pump);
  // The separator is an argument of echo, not a second command.
  std::string cmd = "/bin/echo hi ; /usr/bin/touch " + marker;
  EXPECT_EQ(QvExecAndWait(cmd.c_str(), 1, 1, 0), 1);
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
  std::string touch = "/usr/bin/touch \"" + marker + "\"";
  EXPECT_EQ(QvExecAndWait(touch.c_str(), 1, 1, 0), 1);
  EXPECT_EQ(access(marker.c_str(), F_OK), 0) << "mode 1 waits until the program has ended";
  EXPECT_EQ(QvExecAndWait("/no/such/program", 1, 1, 0), 0);
  EXPECT_EQ(QvExecAndWait("", 1, 0, 0), 0);
  QvSetMessagePumpHook(old);
  unlink(marker.c_str());
  rmdir(dir);
}

TEST(TaskBasics, AnswersOutsideTasks) {
  EXPECT_EQ(QvIsInTask(), 0);
  EXPECT_EQ(QvTaskYieldNow(), 0);
  EXPECT_EQ(QvTaskYield(), 0);
  EXPECT_EQ(QvTaskExists(12345), 0);
  EXPECT_EQ(QvTaskGetKind(12345), 0);
  EXPECT_EQ(QvTaskSetKind(1, 12345), QV_MSG_INTERNAL_ERROR);
  EXPECT_EQ(QvPumpMessages(), 0);
  int32_t cell = 4;
  EXPECT_EQ(QvCompareAndSet(&cell, 3, 9), 0);
  EXPECT_EQ(QvCompareAndSet(&cell, 4, 9), 1);
  EXPECT_EQ(cell, 9);
  EXPECT_THROW(QvSetStatusText(&cell, nullptr, 1), CQvVerifyException);
}

}  // namespace

TEST_F(TaskTest, KillingAllTasksUnwindsEachBeforeItGoes) {
  int32_t never = 0;
  Create('M', {Log("M"), Do(Op::again)});
  Create('A', {Log("a1"), Yield(), Log("a2")});
  Create('B', {Log("b1"), Wait(&never, 1), Log("b2")});
  EXPECT_EQ(Passes(4), "M a1 b1 M");
  g_log.clear();
  // From outside every task: all of them end, those under way unwound first.
  EXPECT_EQ(QvKillAllTasks(), 3);
  EXPECT_EQ(g_log, (std::vector<std::string>{"endM0", "~A", "endA0", "~B", "endB0"}));
  EXPECT_EQ(QvTaskExists(0), 0);
  EXPECT_EQ(QvKillAllTasks(), 0);
}
