// The application object over QApplication: the main frame, idle work, the
// wait cursor, the classification of events into activity and background,
// and the slot where exceptions that leave an event handler end up.
#pragma once

#include <QApplication>
#include <QTimer>
#include <exception>
#include <functional>

#include "uicmd.h"

namespace vexo::ui {

class CUiMainFrame;

class CUiApp : public QApplication, public CUiCmdTarget {
 public:
  CUiApp(int& argc, char** argv);
  ~CUiApp() override;
  static CUiApp* Get();

  CUiMainFrame* GetMainFrame() const { return m_pMainFrame; }
  void SetMainFrame(CUiMainFrame* frame) { m_pMainFrame = frame; }

  // Idle work, run when the event queue has been emptied after activity:
  // count 0, 1, ... for the passes of one idle period; answer true to be
  // called again. The base refreshes the main frame's commands on pass 0.
  virtual bool OnIdle(int count);
  // The zero-interval timer that drives OnIdle after activity; a program
  // that runs its own idle passes turns it off.
  void SetIdleTimerEnabled(bool on);
  // Asks for an idle period even without activity.
  void RequestIdle();

  // Input and window-system events are activity; timer events and moves of
  // the mouse with no button held are not.
  static bool IsActivity(const QEvent* event);
  // True once when activity was seen since the last call.
  bool TakeActivity();
  // Called for every activity event before it is delivered.
  void SetActivityObserver(std::function<void(QObject*, QEvent*)> observer);

  // Runs when the event loop is about to wait for more events (also inside
  // modal loops and drags).
  void SetAboutToBlockHook(std::function<void()> hook);

  // Wait cursor, counted: the cursor is the wait cursor while the count is
  // above 0.
  void BeginWaitCursor();
  void EndWaitCursor();
  int GetWaitCursorCount() const { return m_nWaitCursor; }

  bool notify(QObject* receiver, QEvent* event) override;
  // Whether the quit event reached the application (the message loop ends
  // at its next step).
  bool IsQuitRequested() const { return m_bQuit; }
  // Ends the message loop at its next step (and wakes it when it waits).
  void RequestQuit();
  void ResetQuit() { m_bQuit = false; }

 protected:
  // An exception left an event handler. The answer is what the event's
  // delivery returns. The base writes a warning and answers false.
  virtual bool OnEventException(std::exception_ptr error, QObject* receiver, QEvent* event);

 private:
  void RunIdlePass();

  CUiMainFrame* m_pMainFrame = nullptr;
  QTimer m_idleTimer;
  bool m_bIdleTimerEnabled = true;
  int m_nIdleCount = 0;
  bool m_bActivity = false;
  int m_nWaitCursor = 0;
  bool m_bQuit = false;
  std::function<void(QObject*, QEvent*)> m_activityObserver;
  std::function<void()> m_aboutToBlock;
  QMetaObject::Connection m_blockConnection;
};

}  // namespace vexo::ui
