// A scheduler host the tests drive: a clock that moves only when told, a
// message queue of timer and input messages, a timer and a message bar that
// record what they were asked.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "qvtask.h"

class FakeTaskHost : public CQvTaskHost {
 public:
  enum Message { timer, input };

  uint32_t GetTickCount() override {
    uint32_t now = tick;
    tick += step;
    return now;
  }
  bool HasMessageWaiting() override { return !queue.empty(); }
  bool HasInputWaiting() override {
    for (Message m : queue)
      if (m == input) return true;
    return false;
  }
  unsigned SetTimer(unsigned intervalMs) override {
    timerIntervals.push_back(intervalMs);
    return failTimer ? 0 : ++timerCount;
  }
  bool KillTimer(unsigned id) override {
    killed.push_back(id);
    return true;
  }
  bool HasMainWindow() override { return mainWindow; }
  void ShowStatusText(const std::string& text) override { shown.push_back(text); }

  uint32_t tick = 1000;
  uint32_t step = 0;  // added after every reading
  std::deque<Message> queue;
  bool failTimer = false;
  bool mainWindow = false;
  unsigned timerCount = 0;
  std::vector<unsigned> timerIntervals;
  std::vector<unsigned> killed;
  std::vector<std::string> shown;
};

// Installs a fresh fake host for one test; the tasks it names are killed at
// the end so that none outlives the test (killing unwinds their bodies).
struct ScopedFakeHost {
  FakeTaskHost host;
  std::vector<QvTaskId> ids;
  ScopedFakeHost() { QvSetTaskHost(&host); }
  ~ScopedFakeHost() {
    for (QvTaskId id : ids) QvKillTask(id, 0);
    QvSetTaskHost(nullptr);
  }
};
