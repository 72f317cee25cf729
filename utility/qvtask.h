// Cooperative tasks: bodies with stacks of their own, switched in and out by
// one scheduler on the program's one thread. The message loop runs as the
// main task; scripts and other long work are further tasks that give the
// processor back by yielding. Switches happen only inside QvTaskYieldNow,
// QvTaskYield and QvTaskWaitForValue (and what is built on them), so code
// between two of those calls is atomic with respect to every other task.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "qvobject.h"

class CQvReporter;
class CQvMessageReporter;
class CQvLockKey;
class CQvTask;

// Tasks are named by the value their creator passes; queues pass their own
// address, so an id is pointer-sized.
using QvTaskId = uintptr_t;

// What the body's second argument points at.
struct QV_TASK_CREATE {
  int16_t nValue;
  void (*pfnEnd)(uintptr_t endData, int16_t completed);
  uintptr_t dwEndData;
};

// What a body answers: QV_TASK_BODY_AGAIN calls it again from the start at
// the next turn, QV_TASK_BODY_DONE ends the task as completed, any other
// value ends it as failed.
enum : int16_t { QV_TASK_BODY_AGAIN = 0, QV_TASK_BODY_DONE = 1 };
using QvTaskBody = int16_t (*)(QvTaskId id, QV_TASK_CREATE* create);
using QvTaskCallback = void (*)(QvTaskId id);
using QvTaskEndFn = void (*)(uintptr_t endData, int16_t completed);

enum : int16_t {
  QV_TASK_READY = 1,
  QV_TASK_RUNNING = 2,
  QV_TASK_STOPPED = 4,
  QV_TASK_WAITING = 8,
};
enum : int16_t { QV_TASK_CONTINUOUS = 1, QV_TASK_STEPPED = 2 };
enum : int16_t { QV_TASK_EXCLUSIVE = 1, QV_TASK_CONCURRENT = 2 };
enum : int16_t { QV_TASK_ABORT = 3 };

// What the scheduler needs of the application: its clock, its message queue,
// its timer and its message bar. The program's window layer installs its own;
// without one, a real clock, an empty queue, a timer that the application
// drives through QvTaskTimerProc, and no main window.
class CQvTaskHost {
 public:
  virtual ~CQvTaskHost() = default;
  virtual uint32_t GetTickCount() = 0;
  // The rest answers as a program without windows: no messages, a timer
  // that is granted but never fires, no main window, no status bar. These
  // are defined once, in the library: the scheduler asks on every pick and
  // can then see that a host kept the answer without calling it.
  // Any message waits, timer messages included.
  virtual bool HasMessageWaiting();
  // A message other than a timer message waits; timer messages are looked
  // past, never taken out of the queue.
  virtual bool HasInputWaiting();
  // Starts the 100 ms timer that calls QvTaskTimerProc; 0 on failure.
  virtual unsigned SetTimer(unsigned intervalMs);
  virtual bool KillTimer(unsigned timerId);
  virtual bool HasMainWindow();
  virtual void ShowStatusText(const std::string& text);
};

// Installs a host (null: the built-in one); answers the previous one.
CQvTaskHost* QvSetTaskHost(CQvTaskHost* host);
CQvTaskHost* QvGetTaskHost();

using QvPumpHook = int16_t (*)();
int16_t QvPumpMessages();
QvPumpHook QvSetMessagePumpHook(QvPumpHook hook);

int QvKillTask(QvTaskId id, int16_t completed);
// Ends every task but the one running: each is unwound (its destructors run)
// before it is removed. Answers how many were ended.
int QvKillAllTasks();
int QvCreateTask(QvTaskBody body, QvTaskCallback switchOut, QvTaskCallback switchIn, QvTaskId id,
                 int16_t value, QvTaskEndFn end, uintptr_t endData, int16_t mode, int16_t kind);
int QvCreateTaskEx(QvTaskBody body, QvTaskCallback switchOut, QvTaskCallback switchIn,
                   QvTaskId id, int16_t value, QvTaskEndFn end, uintptr_t endData, int16_t mode,
                   int16_t kind, CQvReporter* output, CQvMessageReporter* reporter,
                   CQvLockKey* lockKey);
int QvTaskYieldNow();
int QvIsInTask();
int QvRunTaskAndWait(QvTaskBody body, QvTaskCallback second, QvTaskCallback switchIn, QvTaskId id,
                     int16_t value, int16_t mode, int16_t kind);
// An exception that ends the body is rethrown here, to the waiter, once the
// task has gone.
int QvRunTaskAndWaitEx(QvTaskBody body, QvTaskCallback second, QvTaskCallback switchIn,
                       QvTaskId id, int16_t value, int16_t mode, int16_t kind,
                       CQvReporter* output, CQvMessageReporter* reporter);
int QvCompareAndSet(int32_t* cell, int32_t expected, int32_t value);
// 0 when the condition holds, -1 when the waiting task was told to abort.
int QvTaskWaitForValue(const int32_t* cell, int32_t value, int waitForEqual);
int QvTaskYield();
int QvTaskAddLink(QvTaskId id, QvTaskId other);
int QvTaskRemoveLink(QvTaskId id, QvTaskId other);
int QvRunTasks();
void QvTaskTimerProc(void* window, unsigned message, uintptr_t timerId, uint32_t tick);
int QvTaskPause(QvTaskId id);
int QvTaskResume(QvTaskId id);
int QvTaskStep(QvTaskId id);
int QvTaskGetMode(QvTaskId id);
int QvTaskGetState(QvTaskId id);
int QvTaskExists(QvTaskId id);
// The scheduler's modes: with QV_SCHEDULE_EXCLUSIVE the task marked last
// runs alone (a script window's own run); QV_SCHEDULE_SHARED takes turns.
enum : int16_t { QV_SCHEDULE_EXCLUSIVE = 1, QV_SCHEDULE_SHARED = 2 };
int QvTaskSetExclusive(int16_t mode, QvTaskId id);
int QvTaskGetExclusive(QvTaskId id);
int QvTaskGetKind(QvTaskId id);
int QvTaskSetKind(int16_t kind, QvTaskId id);
QvTaskId QvGetCurrentTaskId();
int QvTaskGetLockMode();
int QvTaskSetLockMode(int mode);
void QvSetOutput(CQvReporter* output);
void QvSetReporter(CQvMessageReporter* reporter);
CQvLockKey* QvGetLockKey();
void QvSetLockKey(CQvLockKey* key);
int QvTaskSetFlags(uint16_t bits);
int QvTaskSetFlag(uint16_t bits);
int QvTaskClearFlag(uint16_t bits);
int QvTaskTestFlag(uint16_t bits);
void QvTaskRequestAbort(CQvTask* task);
void QvTaskRequestAbortById(QvTaskId id);
// The task that Esc stops wherever the keys are: a run that has no window
// of its own to stop it from (a peer's script). 0: none. The window layer
// asks for it.
void QvSetEscapeTask(QvTaskId id);
QvTaskId QvGetEscapeTask();
void QvDisableYield();
void QvEnableYield();
int QvIsYieldDisabled();
void QvSetStatusText(const void* key, const char* text, int keep);
void QvEndObjectWait(CQvObject* object);
// 0 when the wait ended, 258 on time-out, -1 without an object or document.
int QvWaitForObject(CQvObject* object, uint32_t timeoutMs);
// Runs a program (no shell: the command line is split into words, with
// double quotes grouping). Mode 0 waits until it has started, 1 until it has
// ended; 0 when it cannot start.
int QvExecAndWait(const char* commandLine, int show, int mode, int noWait);
double QvGetTickSeconds();

// Inside an end callback: the exception that ended the task's body or one of
// its switch callbacks, taken over by the caller; null when there was none.
// A failure left untaken is reported to the task's own reporter once the end
// callback has returned. A body killed from outside ends by QvTaskUnwind
// (qvexcept.h), which is no failure.
std::exception_ptr QvTaskTakeFailure();

// The running task, or null.
CQvTask* QvGetRunningTask();
class CQvObjectLockTable;
CQvObjectLockTable* QvTaskGetLockTable(CQvTask* task);
uint16_t QvTaskGetFlagWord(CQvTask* task);
CQvLockKey* QvTaskGetOwnLockKey(CQvTask* task);

// A routine a task asks to run outside every task, on the stack of the code
// that waits for tasks; runner runs one scheduling pass.
using QvDeferredFn = void (*)(void* data, int (*runner)());
// 0 outside a task or while another call is pending; else waits until the
// routine has run and answers 1, or 0 when the wait was aborted first.
int QvPostDeferredCall(QvDeferredFn routine, void* data);
void QvRunDeferredCall();
int QvIsDeferredCallPending();
