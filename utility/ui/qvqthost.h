// The utility library on Qt: the scheduler's host (a monotonic clock, the
// 100 ms timer that drives the tasks, the main window's status line), the
// message box the reporters show, and the main task's yielding while it
// sits in a modal loop (a dialog, a message box, a drag), so that running
// scripts go on meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include "qvtask.h"

class CQvQtTaskHost : public CQvTaskHost {
 public:
  CQvQtTaskHost();
  ~CQvQtTaskHost() override;

  uint32_t GetTickCount() override;
  // Qt cannot look into its queue without taking from it: a message counts
  // as waiting once the main task has not looked at the queue for a
  // twentieth of a second, so a running task gives the main task its turn
  // that often.
  bool HasMessageWaiting() override;
  bool HasInputWaiting() override;
  unsigned SetTimer(unsigned intervalMs) override;
  bool KillTimer(unsigned timerId) override;
  bool HasMainWindow() override;
  void ShowStatusText(const std::string& text) override;

  // The main task says it has looked at the queue now.
  void NotePumped();
  // Called from inside the main task: its id, so that modal loops yield
  // only there.
  void SetMainTask(QvTaskId id);
  QvTaskId GetMainTask() const { return m_mainTask; }
  bool IsInMainTask() const;

 private:
  uint32_t m_lastPump = 0;
  QvTaskId m_mainTask = 0;
  bool m_hasMainTask = false;
  struct Timers;
  Timers* m_timers;
};

// Installs the host, the Qt message box for the reporters and the heap
// glue's fatal messages, and the modal-loop yield. Needs the application
// object; answers the host (owned by the library until QvRemoveQtHost).
CQvQtTaskHost* QvInstallQtHost();
void QvRemoveQtHost();
CQvQtTaskHost* QvGetQtHost();

// The status text as the status line shows it: the tick bytes the scheduler
// appends become small squares, the rest is UTF-8.
std::string QvDisplayStatusText(const std::string& text);
