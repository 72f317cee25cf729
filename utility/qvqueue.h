// Request queues: routines run one after another, each in a cooperative task
// of its own, and a poster may wait for its routine while other tasks run.
// A queue may carry a task context whose participants hear when a routine
// starts and ends and when its task is switched in and out.
#pragma once

#include <cstdint>

#include "qvobject.h"
#include "qvtask.h"

class CQvReporter;
class CQvMessageReporter;
class CQvLockKey;
class CQvRequestQueue;

// ---------------------------------------------------------------- task context

// One participant of a task context.
class CQvTaskContextItem : public CQvObject {
 public:
  virtual int OnRunStart() = 0;
  virtual int OnRunEnd() = 0;
  virtual int OnStep() = 0;
  virtual int OnSwitchIn() = 0;
  virtual int OnSwitchOut() = 0;
};

class CQvTaskContext : public CQvObject {
 public:
  CQvTaskContext();
  ~CQvTaskContext() override;

  // A context holding a copy of every participant; null when one has none.
  CQvObject* CreateCopy() override;

  // Each calls its participants from the head to the tail and answers the
  // last answer; 0 for none or at a null participant.
  virtual int OnRunStart();
  virtual int OnRunEnd();
  virtual int OnStep();
  virtual int OnSwitchIn();
  virtual int OnSwitchOut();
  virtual void AddItem(CQvTaskContextItem* item);

  CQvObList& Items() { return m_items; }

 protected:
  CQvObList m_items;
};

// Keeps the two report hooks per task: cleared while the task is out,
// back when it is in.
class CQvReportHookSaver : public CQvTaskContextItem {
 public:
  CQvObject* CreateCopy() override { return new CQvReportHookSaver; }
  int OnRunStart() override { return 0; }
  int OnRunEnd() override { return 0; }
  int OnStep() override { return 0; }
  int OnSwitchIn() override;
  int OnSwitchOut() override;

 private:
  int16_t (*m_pfnHook1)() = nullptr;
  int16_t (*m_pfnHook2)() = nullptr;
};

// A factory stores a new, referenced participant in the cell and answers
// nonzero; 0 means failure.
using QvTaskContextFactory = int (*)(CQvTaskContextItem** cell);
struct QV_TASK_CONTEXT_FACTORY_NODE {
  QvTaskContextFactory pfnFactory;
  QV_TASK_CONTEXT_FACTORY_NODE* pNext;
};
// Links a static node at the head of the registry.
void QvRegisterTaskContextFactory(QvTaskContextFactory factory, QV_TASK_CONTEXT_FACTORY_NODE* node);
void QvUnregisterTaskContextFactory(QV_TASK_CONTEXT_FACTORY_NODE* node);
// 1 and a referenced context in the cell, or 0 and an empty cell.
int QvBuildTaskContext(CQvTaskContext** cell);

// ---------------------------------------------------------------- requests

using QvQueueRoutine = void (*)(uintptr_t data);
using QvQueueObjectRoutine = void (*)(CQvObject* object);

class CQvQueueRequest : public CQvObject {
 public:
  CQvQueueRequest(CQvRequestQueue* target, int16_t waitFlag);

  virtual int Execute();
  virtual int Run();
  // Waits, running other tasks, until the request has finished.
  virtual int32_t Wait();
  virtual int16_t GetWaitFlag() const { return m_wWaitFlag; }
  virtual void Finish();

  int32_t GetPending() const { return m_nPending; }
  // Whether the request's routine ended by an exception or its task was
  // removed before the routine returned.
  int HasFailed() const { return m_bFailed; }
  void SetFailed() { m_bFailed = 1; }

 protected:
  int16_t m_bFailed = 0;
  int16_t m_wWaitFlag;
  int32_t m_nPending;
  CQvRequestQueue* m_pTarget;  // not counted
};

class CQvCallRequest : public CQvQueueRequest {
 public:
  CQvCallRequest(CQvRequestQueue* target, int16_t waitFlag, QvQueueRoutine routine, uintptr_t data,
                 CQvTaskContext* context, CQvReporter* output, CQvMessageReporter* reporter,
                 CQvLockKey* lockKey);
  ~CQvCallRequest() override;
  int Execute() override;

 private:
  QvQueueRoutine m_pfnRoutine;
  uintptr_t m_dwData;
  CQvRef<CQvTaskContext> m_pContext;
  CQvRef<CQvReporter> m_pOutput;
  CQvRef<CQvMessageReporter> m_pReporter;
  CQvRef<CQvLockKey> m_pLockKey;
};

class CQvObjectRequest : public CQvQueueRequest {
 public:
  CQvObjectRequest(CQvRequestQueue* target, int16_t waitFlag, QvQueueObjectRoutine routine,
                   CQvObject* object, CQvTaskContext* context, CQvReporter* output,
                   CQvMessageReporter* reporter, CQvLockKey* lockKey);
  ~CQvObjectRequest() override;
  int Execute() override;

 private:
  QvQueueObjectRoutine m_pfnRoutine;
  CQvRef<CQvObject> m_pObject;
  CQvRef<CQvTaskContext> m_pContext;
  CQvRef<CQvReporter> m_pOutput;
  CQvRef<CQvMessageReporter> m_pReporter;
  CQvRef<CQvLockKey> m_pLockKey;
};

// ---------------------------------------------------------------- the queue

struct QvQueueTaskLink;

class CQvRequestQueue : public CQvObject {
 public:
  CQvRequestQueue(int buildContext, int notify);
  CQvRequestQueue(CQvTaskContext* context, int notify);
  ~CQvRequestQueue() override;

  virtual int IsBusy() const;
  // 1 when the routine was started or queued (and, with the wait flag, has
  // returned); 0 when it could not be started, posting failed, or the waited
  // routine failed.
  virtual int PostCall(QvQueueRoutine routine, uintptr_t data, CQvTaskContext* context,
                       int16_t waitFlag, CQvReporter* output, CQvMessageReporter* reporter,
                       CQvLockKey* lockKey);
  virtual int PostObjectCall(QvQueueObjectRoutine routine, CQvObject* object,
                             CQvTaskContext* context, int16_t waitFlag, CQvReporter* output,
                             CQvMessageReporter* reporter, CQvLockKey* lockKey);
  virtual int StartCall(QvQueueRoutine routine, uintptr_t data, CQvTaskContext* context,
                        CQvReporter* output, CQvMessageReporter* reporter, CQvLockKey* lockKey);
  virtual int StartObjectCall(QvQueueObjectRoutine routine, CQvObject* object,
                              CQvTaskContext* context, CQvReporter* output,
                              CQvMessageReporter* reporter, CQvLockKey* lockKey);
  virtual int RunStep(QvQueueTaskLink* link);
  virtual void OnSwitchOut();
  virtual void OnSwitchIn();

  // Asks the running request's task to stop; nothing when idle.
  void CancelCurrent();

  CQvTaskContext* GetContext() const { return m_pContext.get(); }
  CQvQueueRequest* GetCurrent() const { return m_pCurrent.get(); }
  int GetWaitingCount() const { return m_waiting.GetCount(); }
  QvTaskId GetTaskId() const { return reinterpret_cast<QvTaskId>(this); }

 private:
  int Post(CQvQueueRequest* request);
  int StartTask(CQvReporter* output, CQvMessageReporter* reporter, CQvLockKey* lockKey);
  // Finishes the current request as failed when nothing will run it.
  void AbandonCurrent(CQvQueueRequest* request);
  void Complete(QvQueueTaskLink* link, bool failed);
  void StartNextWaiting();
  static int16_t TaskBody(QvTaskId id, QV_TASK_CREATE* create);
  static void TaskSwitchOut(QvTaskId id);
  static void TaskSwitchIn(QvTaskId id);
  static void TaskEnd(uintptr_t data, int16_t completed);

  CQvRef<CQvTaskContext> m_pContext;
  int16_t m_bNotify;
  QvQueueRoutine m_pfnStart = nullptr;
  uintptr_t m_dwStartData = 0;
  QvQueueObjectRoutine m_pfnObject = nullptr;
  CQvRef<CQvObject> m_pRoutineObject;
  CQvObList m_waiting;
  CQvRef<CQvQueueRequest> m_pCurrent;
};
