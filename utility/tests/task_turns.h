// Runs a routine on a task beside a main task, as the program runs scripts
// beside its message loop, with every turn the routine gives the end of its
// slice; and stops or kills it while it is out for its n-th turn. Tests of
// task-using routines walk n over every turn the routine gives, so each of
// its ways out is taken once.
#pragma once

#include <functional>

#include "task_fixture.h"

struct TaskTurns {
  enum Ending {
    finish,  // left to end
    stop,    // told to stop: its next yield answers -1
    kill,    // removed: its stack unwinds
  };

  // Runs body to its end or its ending; answers the turns it gave (the
  // number of times it was switched out). between, when given, runs outside
  // every task after each turn of either task.
  static int Run(const std::function<void()>& body, Ending ending = finish, int at = 0,
                 const std::function<void()>& between = {}) {
    ScopedFakeHost fake;
    fake.host.step = 1000;  // every reading of the clock ends a slice
    State& s = Current();
    s = State{};
    s.body = &body;
    s.ending = ending;
    s.at = at;
    QvCreateTask(&MainBody, nullptr, nullptr, kMain, 0, nullptr, 0, QV_TASK_CONTINUOUS,
                 QV_TASK_CONCURRENT);
    QvCreateTask(&WorkBody, &Out, nullptr, kWorker, 0, nullptr, 0, QV_TASK_CONTINUOUS,
                 QV_TASK_CONCURRENT);
    fake.ids = {kWorker, kMain};
    while (QvTaskExists(kWorker)) {
      QvRunTasks();
      if (between) between();
      if (s.ending == kill && s.turns == s.at && QvTaskExists(kWorker)) QvKillTask(kWorker, 0);
    }
    s.done = true;
    while (QvTaskExists(kMain)) QvRunTasks();
    return s.turns;
  }

 private:
  static constexpr QvTaskId kMain = 0x7A5C0001;
  static constexpr QvTaskId kWorker = 0x7A5C0002;
  struct State {
    const std::function<void()>* body = nullptr;
    Ending ending = finish;
    int at = 0;
    int turns = 0;
    bool returned = false;  // the body has returned: its task's last switch is no turn
    bool done = false;
  };
  static State& Current() {
    static State s;
    return s;
  }
  static int16_t MainBody(QvTaskId, QV_TASK_CREATE*) { return Current().done ? 1 : 0; }
  static int16_t WorkBody(QvTaskId, QV_TASK_CREATE*) {
    (*Current().body)();
    Current().returned = true;
    return 1;
  }
  static void Out(QvTaskId id) {
    State& s = Current();
    if (s.returned) return;
    if (++s.turns == s.at && s.ending == stop) QvTaskRequestAbortById(id);
  }
};
