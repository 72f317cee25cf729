/*
 * Runs posted routines one at a time, each in its own task, and lets a poster wait for its
 * request. Post starts a request at once on an idle queue and otherwise lines it up. Starting goes
 * through the request's Execute to StartCall or StartObjectCall, which leave the routine in the
 * queue's fields, and to StartTask, whose task picks it up in RunStep. Complete then finishes the
 * request and starts the next. While m_pCurrent is set, Post starts nothing new, which protects
 * those fields.
 */
#include "qvqueue.h"

#include <exception>

#include "qvexcept.h"
#include "qvlock.h"
#include "qvreport.h"

namespace {
QV_TASK_CONTEXT_FACTORY_NODE* g_factories = nullptr;
}  // namespace

// ---------------------------------------------------------------- task context

CQvTaskContext::CQvTaskContext() = default;
CQvTaskContext::~CQvTaskContext() = default;

// All or nothing: CQvObject::CreateCopy answers null by default, so one item whose class does not
// override it, or a null cell, makes the whole copy fail.
CQvObject* CQvTaskContext::CreateCopy() {
  auto* copy = new CQvTaskContext;
  for (POSITION pos = m_items.GetHeadPosition(); pos;) {
    CQvObject* item = m_items.GetNext(pos);
    CQvObject* c = item ? item->CreateCopy() : nullptr;
    if (!c) {
      delete copy;  // its list releases the copies made so far
      return nullptr;
    }
    copy->m_items.AddTail(c);
  }
  return copy;
}

namespace {
// An item's answer does not stop the round, and the last one is returned: 0 then 1 gives 1, 1 then
// 0 gives 0. An empty list gives 0, and a null cell ends the round with 0.
template <class F>
int Broadcast(CQvObList& items, F f) {
  int answer = 0;
  for (POSITION pos = items.GetHeadPosition(); pos;) {
    auto* item = static_cast<CQvTaskContextItem*>(items.GetNext(pos));
    if (!item) return 0;
    answer = f(item);
  }
  return answer;
}
}  // namespace

int CQvTaskContext::OnRunStart() {
  return Broadcast(m_items, [](CQvTaskContextItem* i) { return i->OnRunStart(); });
}
int CQvTaskContext::OnRunEnd() {
  return Broadcast(m_items, [](CQvTaskContextItem* i) { return i->OnRunEnd(); });
}
int CQvTaskContext::OnStep() {
  return Broadcast(m_items, [](CQvTaskContextItem* i) { return i->OnStep(); });
}
int CQvTaskContext::OnSwitchIn() {
  return Broadcast(m_items, [](CQvTaskContextItem* i) { return i->OnSwitchIn(); });
}
int CQvTaskContext::OnSwitchOut() {
  return Broadcast(m_items, [](CQvTaskContextItem* i) { return i->OnSwitchOut(); });
}
// Adding at the head undoes the order of the factory list. Factories registered as A, B stand
// there as B, A; QvBuildTaskContext adds B, then A before it, so broadcasts reach A first.
void CQvTaskContext::AddItem(CQvTaskContextItem* item) { m_items.AddHead(item); }

int CQvReportHookSaver::OnSwitchOut() {
  m_pfnHook1 = QvSetPositionHook(nullptr);
  m_pfnHook2 = QvSetPositionHook2(nullptr);
  return 0;
}

int CQvReportHookSaver::OnSwitchIn() {
  QvSetPositionHook(m_pfnHook1);
  QvSetPositionHook2(m_pfnHook2);
  return 0;
}

// The node is linked in, not copied, so it must outlive its registration. Register it once only: a
// node already at the head would become its own successor.
void QvRegisterTaskContextFactory(QvTaskContextFactory factory, QV_TASK_CONTEXT_FACTORY_NODE* node) {
  node->pfnFactory = factory;
  node->pNext = g_factories;
  g_factories = node;
}

void QvUnregisterTaskContextFactory(QV_TASK_CONTEXT_FACTORY_NODE* node) {
  for (QV_TASK_CONTEXT_FACTORY_NODE** p = &g_factories; *p; p = &(*p)->pNext)
    if (*p == node) {
      *p = node->pNext;
      return;
    }
}

// The cell must come in null or holding a counted object, which is released. On success the caller
// owns the one reference in it; on a refusal, a CException or lack of memory it is left null.
int QvBuildTaskContext(CQvTaskContext** cell) {
  if (!cell) return 0;
  try {
    CQvRef<CQvTaskContext>::Store(*cell, new CQvTaskContext);
    for (QV_TASK_CONTEXT_FACTORY_NODE* n = g_factories; n; n = n->pNext) {
      CQvTaskContextItem* item = nullptr;
      if (!n->pfnFactory(&item)) {
        CQvRef<CQvTaskContext>::Store(*cell, nullptr);
        if (item) item->Release();
        return 0;
      }
      (*cell)->AddItem(item);
      if (item) item->Release();
    }
    return 1;
  } catch (const CException&) {
    CQvRef<CQvTaskContext>::Store(*cell, nullptr);
    return 0;
  } catch (const std::bad_alloc&) {
    CQvRef<CQvTaskContext>::Store(*cell, nullptr);
    return 0;
  }
}

namespace {
int MakeReportHookSaver(CQvTaskContextItem** cell) {
  *cell = new CQvReportHookSaver;
  (*cell)->AddRef();
  return 1;
}

struct RegisterSaver {
  QV_TASK_CONTEXT_FACTORY_NODE node{};
  RegisterSaver() { QvRegisterTaskContextFactory(MakeReportHookSaver, &node); }
  ~RegisterSaver() { QvUnregisterTaskContextFactory(&node); }
} g_registerSaver;
}  // namespace

// ---------------------------------------------------------------- requests

CQvQueueRequest::CQvQueueRequest(CQvRequestQueue* target, int16_t waitFlag)
    : m_wWaitFlag(waitFlag), m_nPending(waitFlag), m_pTarget(target) {}

// The base request is over at once, and Post and StartNextWaiting read its 0 as a failed start. An
// override answers nonzero once a task will run it.
int CQvQueueRequest::Execute() {
  m_nPending = 0;
  return 0;
}

int CQvQueueRequest::Run() { return Execute(); }

// m_nPending starts as the wait flag and Finish sets it to 0, so without the flag there is nothing
// to wait for. The extra reference keeps that field in memory, since the queue may drop the
// request meanwhile.
int32_t CQvQueueRequest::Wait() {
  AddRef();
  try {
    QvTaskWaitForValue(&m_nPending, 0, 1);
  } catch (...) {
    // A waiter killed while it waits gives its hold back on the way out.
    Release();
    throw;
  }
  return Release();
}

void CQvQueueRequest::Finish() { m_nPending = 0; }

CQvCallRequest::CQvCallRequest(CQvRequestQueue* target, int16_t waitFlag, QvQueueRoutine routine,
                               uintptr_t data, CQvTaskContext* context, CQvReporter* output,
                               CQvMessageReporter* reporter, CQvLockKey* lockKey)
    : CQvQueueRequest(target, waitFlag), m_pfnRoutine(routine), m_dwData(data),
      m_pContext(context), m_pOutput(output), m_pReporter(reporter), m_pLockKey(lockKey) {}

CQvCallRequest::~CQvCallRequest() = default;

int CQvCallRequest::Execute() {
  return m_pTarget->StartCall(m_pfnRoutine, m_dwData, m_pContext.get(), m_pOutput.get(),
                              m_pReporter.get(), m_pLockKey.get());
}

CQvObjectRequest::CQvObjectRequest(CQvRequestQueue* target, int16_t waitFlag,
                                   QvQueueObjectRoutine routine, CQvObject* object,
                                   CQvTaskContext* context, CQvReporter* output,
                                   CQvMessageReporter* reporter, CQvLockKey* lockKey)
    : CQvQueueRequest(target, waitFlag), m_pfnRoutine(routine), m_pObject(object),
      m_pContext(context), m_pOutput(output), m_pReporter(reporter), m_pLockKey(lockKey) {}

CQvObjectRequest::~CQvObjectRequest() = default;

int CQvObjectRequest::Execute() {
  return m_pTarget->StartObjectCall(m_pfnRoutine, m_pObject.get(), m_pContext.get(),
                                    m_pOutput.get(), m_pReporter.get(), m_pLockKey.get());
}

// ---------------------------------------------------------------- the queue

// What one queue task serves: its request stays held until the task has
// finished it, so a task that dies early still finishes its request.
struct QvQueueTaskLink {
  CQvRequestQueue* queue;
  CQvRef<CQvQueueRequest> request;
  bool completed = false;
};

CQvRequestQueue::CQvRequestQueue(int buildContext, int notify)
    : m_bNotify(static_cast<int16_t>(notify)) {
  CQvTaskContext* made = nullptr;
  if (buildContext && QvBuildTaskContext(&made)) {
    m_pContext = made;
    made->Release();  // the cell's reference; the queue holds its own
    m_pContext->OnRunStart();
  }
}

// The context hears OnRunStart here even without notify; notify adds an OnRunStart for each
// request started and an OnRunEnd for each one completed.
CQvRequestQueue::CQvRequestQueue(CQvTaskContext* context, int notify)
    : m_pContext(context), m_bNotify(static_cast<int16_t>(notify)) {
  if (m_pContext) m_pContext->OnRunStart();
}

CQvRequestQueue::~CQvRequestQueue() {
  CancelCurrent();
  m_pCurrent = nullptr;
  m_waiting.RemoveAll();
  m_pRoutineObject = nullptr;
  m_pContext = nullptr;
}

int CQvRequestQueue::IsBusy() const { return m_pCurrent ? 1 : 0; }

void CQvRequestQueue::CancelCurrent() {
  if (m_pCurrent) QvTaskRequestAbortById(GetTaskId());
}

// A new request has count 0; the local reference frees it on return unless something else holds
// it. The answer 1 means started or lined up, and only a poster with the wait flag learns of a
// later failure. A routine running on this queue must not post to it with that flag: the request's
// turn comes only after that routine returns.
int CQvRequestQueue::Post(CQvQueueRequest* made) {
  CQvRef<CQvQueueRequest> request(made);
  int result = 1;
  if (m_pCurrent) {
    m_waiting.AddTail(request.get());
  } else {
    m_pCurrent = request.get();
    bool started = false;
    try {
      started = request->Run() != 0;
    } catch (...) {
      // A start that throws is a start that failed: the queue must not stay
      // busy with a request that nothing runs.
      AbandonCurrent(request.get());
      throw;
    }
    if (!started) {
      // Nothing runs it: it is finished as failed, and its waiter does not
      // wait for ever.
      AbandonCurrent(request.get());
      result = 0;
    }
  }
  if (result && request->GetWaitFlag()) {
    request->Wait();
    if (request->HasFailed()) result = 0;
  }
  return result;
}

int CQvRequestQueue::PostCall(QvQueueRoutine routine, uintptr_t data, CQvTaskContext* context,
                              int16_t waitFlag, CQvReporter* output, CQvMessageReporter* reporter,
                              CQvLockKey* lockKey) {
  try {
    return Post(new CQvCallRequest(this, waitFlag, routine, data, context, output, reporter, lockKey));
  } catch (const CException&) {
    QvReportException(std::current_exception(), -1, -1);
  } catch (const std::bad_alloc&) {
    QvReportException(std::current_exception(), -1, -1);
  }
  return 0;
}

int CQvRequestQueue::PostObjectCall(QvQueueObjectRoutine routine, CQvObject* object,
                                    CQvTaskContext* context, int16_t waitFlag, CQvReporter* output,
                                    CQvMessageReporter* reporter, CQvLockKey* lockKey) {
  try {
    return Post(new CQvObjectRequest(this, waitFlag, routine, object, context, output, reporter,
                                     lockKey));
  } catch (const CException&) {
    QvReportException(std::current_exception(), -1, -1);
  } catch (const std::bad_alloc&) {
    QvReportException(std::current_exception(), -1, -1);
  }
  return 0;
}

int CQvRequestQueue::StartCall(QvQueueRoutine routine, uintptr_t data, CQvTaskContext* context,
                               CQvReporter* output, CQvMessageReporter* reporter,
                               CQvLockKey* lockKey) {
  // RunStep chooses its call by which pair of fields is set, so setting one pair clears the other.
  m_pfnStart = routine;
  m_dwStartData = data;
  m_pfnObject = nullptr;
  m_pRoutineObject = nullptr;
  // A new context stays with the queue: if one request brings X and the next brings null, both run
  // under X.
  if (context) m_pContext = context;
  if (m_bNotify && m_pContext) m_pContext->OnRunStart();
  return StartTask(output, reporter, lockKey);
}

int CQvRequestQueue::StartObjectCall(QvQueueObjectRoutine routine, CQvObject* object,
                                     CQvTaskContext* context, CQvReporter* output,
                                     CQvMessageReporter* reporter, CQvLockKey* lockKey) {
  m_pfnObject = routine;
  m_pRoutineObject = object;
  m_pfnStart = nullptr;
  m_dwStartData = 0;
  if (context) m_pContext = context;
  if (m_bNotify && m_pContext) m_pContext->OnRunStart();
  return StartTask(output, reporter, lockKey);
}

int CQvRequestQueue::StartTask(CQvReporter* output, CQvMessageReporter* reporter,
                               CQvLockKey* lockKey) {
  auto* link = new QvQueueTaskLink{this, m_pCurrent};
  // The task holds the queue from here until it ends.
  AddRef();
  // GetTaskId has to give the queue's address, because the switch callbacks turn the id back into
  // the queue. A missing output or lock key is looked up now, which for a waiting request is well
  // after its post.
  int err = QvCreateTaskEx(TaskBody, TaskSwitchOut, TaskSwitchIn, GetTaskId(), 0, TaskEnd,
                           reinterpret_cast<uintptr_t>(link), QV_TASK_CONTINUOUS,
                           QV_TASK_CONCURRENT, output ? output : QvGetOutput(), reporter,
                           lockKey ? lockKey : QvGetLockKey());
  if (err) {
    delete link;
    // DecRef, not Release: the caller is still working in this queue, so undoing the AddRef must
    // not destroy it.
    DecRef();
    return 0;
  }
  return 1;
}

int CQvRequestQueue::RunStep(QvQueueTaskLink* link) {
  // This stands outside the try: if OnStep throws, the routine is not called and TaskEnd finishes
  // the request as failed.
  if (m_pContext) m_pContext->OnStep();
  try {
    if (m_pfnStart) {
      QvQueueRoutine routine = m_pfnStart;
      uintptr_t data = m_dwStartData;
      m_pfnStart = nullptr;
      m_dwStartData = 0;
      routine(data);
    } else if (m_pfnObject && m_pRoutineObject) {
      QvQueueObjectRoutine routine = m_pfnObject;
      // Taken before m_pRoutineObject gives up its reference; otherwise the object could be freed
      // before the routine gets it.
      CQvRef<CQvObject> object(m_pRoutineObject);
      m_pfnObject = nullptr;
      m_pRoutineObject = nullptr;
      routine(object.get());
    }
  } catch (...) {
    // A routine that throws, or a task that is removed, still finishes its
    // request and lets the next one start.
    Complete(link, true);
    throw;
  }
  Complete(link, false);
  return QV_TASK_BODY_DONE;
}

// The failure is marked before Finish so that a waiter it wakes can read it. The caller must hold
// its own reference, as clearing m_pCurrent drops one.
void CQvRequestQueue::AbandonCurrent(CQvQueueRequest* request) {
  request->SetFailed();
  request->Finish();
  if (m_pCurrent.get() == request) m_pCurrent = nullptr;
}

// Both RunStep and TaskEnd call this for a task, and only the first call acts. The flag sits in
// the task's own link because m_pCurrent may already be the next request by the second call, which
// must not finish that one.
void CQvRequestQueue::Complete(QvQueueTaskLink* link, bool failed) {
  if (link->completed) return;
  link->completed = true;
  // A participant that throws at the end of the run does not keep the
  // request from finishing; its exception goes on once the request is done.
  std::exception_ptr observer;
  if (m_bNotify && m_pContext) {
    try {
      m_pContext->OnRunEnd();
    } catch (...) {
      observer = std::current_exception();
    }
  }
  CQvRef<CQvQueueRequest> request = std::move(link->request);
  if (request) {
    if (failed || observer) request->SetFailed();
    request->Finish();
    if (m_pCurrent.get() == request.get()) {
      m_pCurrent = nullptr;
      StartNextWaiting();
    }
  }
  if (observer) std::rethrow_exception(observer);
}

// Starts at most one request. With A, B, C waiting and A unable to start, A is finished as failed,
// B starts and C stays in line.
void CQvRequestQueue::StartNextWaiting() {
  while (!m_pCurrent && !m_waiting.IsEmpty()) {
    CQvRef<CQvQueueRequest> next(static_cast<CQvQueueRequest*>(m_waiting.GetHead()));
    m_pCurrent = next.get();
    m_waiting.RemoveHead();
    try {
      if (next->Run()) return;
    } catch (...) {
      // One request that cannot start is reported; those behind it still get
      // their turn.
      QvPassTaskUnwind();
      QvReportException(std::current_exception(), -1, -1);
    }
    AbandonCurrent(next.get());
  }
}

void CQvRequestQueue::OnSwitchOut() {
  if (m_pContext) m_pContext->OnSwitchOut();
}

void CQvRequestQueue::OnSwitchIn() {
  if (m_pContext) m_pContext->OnSwitchIn();
}

int16_t CQvRequestQueue::TaskBody(QvTaskId, QV_TASK_CREATE* create) {
  auto* link = reinterpret_cast<QvQueueTaskLink*>(create->dwEndData);
  return static_cast<int16_t>(link->queue->RunStep(link));
}

void CQvRequestQueue::TaskSwitchOut(QvTaskId id) { reinterpret_cast<CQvRequestQueue*>(id)->OnSwitchOut(); }
void CQvRequestQueue::TaskSwitchIn(QvTaskId id) { reinterpret_cast<CQvRequestQueue*>(id)->OnSwitchIn(); }

void CQvRequestQueue::TaskEnd(uintptr_t data, int16_t) {
  auto* link = reinterpret_cast<QvQueueTaskLink*>(data);
  CQvRequestQueue* queue = link->queue;
  // Undoes the allocation and AddRef of StartTask even when Complete throws. The queue goes last
  // because this release may destroy it.
  QvOnExit release([&] {
    delete link;
    queue->Release();
  });
  queue->Complete(link, true);
}
