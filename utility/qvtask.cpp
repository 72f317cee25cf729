#include "qvtask.h"

#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qvexcept.h"
#include "qvfiber.h"
#include "qvlock.h"
#include "qvreport.h"
#include "qvswitch.h"

#ifdef VEXO_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

extern char** environ;

namespace {

// ---------------------------------------------------------------- switch support

// The C++ run time keeps the chain of exceptions being handled per thread;
// each task keeps its own, so a task that yields inside a catch block does
// not hand its caught exception to whoever runs next.
struct EhGlobals {
  void* caughtExceptions;
  unsigned int uncaughtExceptions;
};
// Asked of the run time once per thread: its call goes through the dynamic
// thread-local lookup, which costs as much as a switch. This library is
// loaded with the program, so its own slot can use the static model.
EhGlobals* CurrentEh() {
  static thread_local EhGlobals* mine [[gnu::tls_model("initial-exec")]] = nullptr;
  if (!mine) mine = reinterpret_cast<EhGlobals*>(abi::__cxa_get_globals());
  return mine;
}

// AddressSanitizer must know every stack change, or it reports the frames
// of the stack it lost track of as overflows.
inline void StartSwitch(void** fakeStackSave, const void* bottom, size_t size) {
#ifdef VEXO_SANITIZED
  __sanitizer_start_switch_fiber(fakeStackSave, bottom, size);
#else
  (void)fakeStackSave, (void)bottom, (void)size;
#endif
}
inline void FinishSwitch(void* fakeStack, const void** oldBottom, size_t* oldSize) {
#ifdef VEXO_SANITIZED
  __sanitizer_finish_switch_fiber(fakeStack, oldBottom, oldSize);
#else
  (void)fakeStack, (void)oldBottom, (void)oldSize;
#endif
}

#ifdef VEXO_SANITIZED
constexpr size_t kStackSize = 1024 * 1024;
#else
constexpr size_t kStackSize = 256 * 1024;
#endif

constexpr uint32_t kSliceMs = 1000;
constexpr int32_t kSliceCap = 600000;
constexpr uint32_t kStatusRefreshMs = 300;
// Each refresh of a status text adds one tick to its trail; the trail is kept
// as a count beside the text, never as marker bytes inside it, so that no
// text (UTF-8 everywhere) can be cut where it merely contains such a byte.
constexpr char kTick = '.';
constexpr size_t kStatusLineWidth = 80;
// The result code of a body that ended by an exception; the exception itself
// is kept for whoever waits for the task.
constexpr int16_t kFailedByException = 5;

// How a task's stack hands control back to the scheduler: the value its
// switch carries.
enum SwitchBack : int { kYielded = 1, kBodyFinished = 2, kBodyFailed = 3, kBodyAgain = 4 };
// What one run of a task tells the scheduler's pass.
enum RunOutcome : int { kRunGoesOn = 0, kRunFinished = 1, kRunFailed = -1 };
// What a yield answers the task it resumes.
enum ResumeAnswer : intptr_t { kResumedNormally = 0, kResumedToAbort = -1 };

template <class F>
int Guarded(F f) {
  try {
    return f();
  } catch (const CMemoryException&) {
    return QV_MSG_OUT_OF_MEMORY;
  } catch (const std::bad_alloc&) {
    return QV_MSG_OUT_OF_MEMORY;
  } catch (const CException&) {
    return QV_MSG_INTERNAL_ERROR;
  }
}

class DefaultHost final : public CQvTaskHost {
 public:
  uint32_t GetTickCount() override {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
};

DefaultHost g_defaultHost;
CQvTaskHost* g_host = &g_defaultHost;
QvPumpHook g_pumpHook = nullptr;

class CQvTaskManager;
// The task switched in, innermost. Kept outside the manager: it is asked on
// every yield and by every per-task setting, and needs no construction.
CQvTask* g_pRunning = nullptr;

}  // namespace

// ---------------------------------------------------------------- CQvTask

class CQvTask {
 public:
  CQvTask() = default;
  ~CQvTask();
  CQvTask(const CQvTask&) = delete;
  CQvTask& operator=(const CQvTask&) = delete;

  void AllocateStack();
  // The switch paths are inlined into their callers: every return between a
  // stack switch and the code that goes on is a return the processor cannot
  // predict, and those returns, not the switch, were most of a yield's cost.
  // scheduler side: 0 yielded or again, 1 finished, -1 failed. control: the
  // scheduler side's floating-point control words, read once per pass.
  [[gnu::always_inline]] int Run(uint64_t control);
  [[gnu::always_inline]] int SwitchOut();  // task side: 0 resumed normally, -1 told to abort
  void Unwind();     // scheduler side: ends a body that is under way
  bool IsRunnable() const { return m_links.empty() && m_nState == QV_TASK_READY; }
  bool DropLink(QvTaskId other);

  QvTaskBody m_pfnBody = nullptr;
  QvTaskCallback m_pfnOut = nullptr;
  QvTaskCallback m_pfnIn = nullptr;
  QvTaskId m_id = 0;
  QV_TASK_CREATE m_create{};
  int16_t m_nState = QV_TASK_READY;
  int16_t m_nMode = QV_TASK_CONTINUOUS;
  std::vector<QvTaskId> m_links;
  int16_t m_nKind = QV_TASK_CONCURRENT;
  bool m_bStarted = false;
  // The body's answer, or QV_TASK_ABORT once an abort is asked for; at the
  // next switch-in it becomes the resume code, and any value but
  // QV_TASK_BODY_DONE resumes the task to abort.
  int16_t m_nResult = QV_TASK_BODY_DONE;
  int16_t m_nResumeCode = QV_TASK_BODY_DONE;
  // The first exception that escaped the body or a switch callback; handed
  // to the end callback (QvTaskTakeFailure), else reported at the removal.
  std::exception_ptr m_failure;
  CQvObjectLockTable* m_pLocks = nullptr;
  int16_t m_nLockMode = 0;
  uint16_t m_wFlags = 0;
  CQvRef<CQvReporter> m_pOutput;
  CQvRef<CQvMessageReporter> m_pReporter;
  CQvRef<CQvLockKey> m_pLockKey;

  // removal bookkeeping: 0 none, else the completed flag + 1
  int m_nDeferredRemoval = 0;
  bool m_bRemoving = false;
  bool m_bUnwinding = false;

 private:
  static void Entry(void* data);
  int RunBody();
  // onTop: run on the task's stack first (then control is not used).
  [[gnu::always_inline]] int SwitchInLow(void* data, void* (*onTop)(void*), uint64_t control);
  [[gnu::always_inline]] int SwitchOutLow(int code);
  static void* UnwindOnTop(void*);
  // false when the callback threw; its exception becomes the task's failure.
  bool CallSwitchCallback(QvTaskCallback callback);

  void* m_pStackBlock = nullptr;  // mapping, guard page first
  size_t m_nBlockSize = 0;
  void* m_pStackBottom = nullptr;
  size_t m_nStackSize = 0;
  void* m_ctx = nullptr;       // where the task continues
  void* m_schedCtx = nullptr;  // where it returns to
  EhGlobals m_eh{nullptr, 0};
  const void* m_pSchedBottom = nullptr;
  size_t m_nSchedSize = 0;
  void* m_pFake = nullptr;       // the sanitizer's own stack of the task
  void* m_pSchedFake = nullptr;  // and of the side it returns to
};

namespace {

// ---------------------------------------------------------------- the scheduler

struct StatusText {
  std::string text;
  size_t ticks = 1;
  // The line as shown: the text, a blank and the trail.
  std::string Line() const { return text + ' ' + std::string(ticks, kTick); }
};

// Characters, not bytes: a continuation byte starts no character.
size_t Utf8Length(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

struct StatusTexts {
  CMapPtrToPtr map;  // key -> owned StatusText
  POSITION next = nullptr;
  uint32_t lastRefresh = 0;
  ~StatusTexts() {
    POSITION pos = map.GetStartPosition();
    while (pos) {
      void* key;
      void* value;
      map.GetNextAssoc(pos, key, value);
      delete static_cast<StatusText*>(value);
    }
  }
};

class CQvTaskManager {
 public:
  ~CQvTaskManager() = default;  // tasks still alive are left alone

  CQvTask* Find(QvTaskId id) const {
    auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : it->second;
  }
  void AddTask(CQvTask* task);
  void RemoveTask(CQvTask* task, int16_t completed);
  void Schedule(uint32_t tick);
  bool IsSliceOver(CQvTask* yielding);

  std::unordered_map<QvTaskId, CQvTask*> m_map;
  std::vector<CQvTask*> m_list;
  int16_t m_bBusy = 0;
  CQvTask* m_pCurrent = nullptr;
  // Where m_pCurrent was found in m_list; checked before use, since removals
  // move the tasks after it.
  size_t m_nCurrentAt = 0;
  CQvTask* m_pExclusive = nullptr;
  int16_t m_nMode = QV_SCHEDULE_SHARED;
  unsigned m_nTimer = 0;
  uint32_t m_dwSliceDeadline = 0;

  CQvTask* m_pMain = nullptr;
  CQvTask* m_pInterrupted = nullptr;
  bool m_bMainHadTurn = false;
  uint32_t m_dwNoMainDeadline = 0;
  StatusTexts m_status;
  bool m_bYieldDisabled = false;
  int16_t m_nLockMode = 0;  // outside tasks

  CQvTask* m_pSwitching = nullptr;  // the task whose callbacks run
  CQvTask* m_pEnding = nullptr;     // the task whose end callback runs

 private:
  CQvTask* PickNextTask();
  // at: where the task stands in m_list, as far as known (checked on use).
  CQvTask* Choose(CQvTask* task, int pickMode, size_t at = SIZE_MAX);
  void StopTimerWhenIdle();
  void ReportTaskFailure(CQvTask* task, const std::exception_ptr& failure);

  int m_nRemovalDepth = 0;
  std::vector<CQvTask*> m_graveyard;
};

CQvTaskManager& Mgr() {
  static CQvTaskManager manager;
  return manager;
}

}  // namespace

// ---------------------------------------------------------------- CQvTask

CQvTask::~CQvTask() {
  delete m_pLocks;
  m_pLocks = nullptr;
  if (m_pStackBlock) ::munmap(m_pStackBlock, m_nBlockSize);
}

void CQvTask::AllocateStack() {
  size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  m_nBlockSize = kStackSize + page;
  void* block = ::mmap(nullptr, m_nBlockSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (block == MAP_FAILED) AfxThrowMemoryException();
  m_pStackBlock = block;
  // An overflow runs into the guard page and faults instead of corrupting
  // whatever lies below.
  ::mprotect(block, page, PROT_NONE);
  m_pStackBottom = static_cast<char*>(block) + page;
  m_nStackSize = kStackSize;
}

bool CQvTask::DropLink(QvTaskId other) {
  auto it = std::find(m_links.begin(), m_links.end(), other);
  if (it == m_links.end()) return false;
  m_links.erase(it);
  return true;
}

// The sanitizer hears of both halves of every switch on the side that
// switches: the side continued runs nothing of ours before its own code.
inline int CQvTask::SwitchInLow(void* data, void* (*onTop)(void*), uint64_t control) {
  EhGlobals* eh = CurrentEh();
  EhGlobals saved = *eh;
  *eh = m_eh;
  CQvTask* outer = g_pRunning;
  g_pRunning = this;
  StartSwitch(&m_pSchedFake, m_pStackBottom, m_nStackSize);
  FinishSwitch(m_pFake, &m_pSchedBottom, &m_nSchedSize);
  void* code = onTop ? qvfiber::SwitchOnTop(&m_schedCtx, m_ctx, data, onTop)
                     : qvfiber::SwitchKnown(&m_schedCtx, m_ctx, data, control);
  g_pRunning = outer;
  m_eh = *eh;
  *eh = saved;
  return static_cast<int>(reinterpret_cast<intptr_t>(code));
}

// Ends its caller in a tail call: the task continues straight in whoever
// called the yield, with the answer the scheduler gave.
inline int CQvTask::SwitchOutLow(int code) {
  StartSwitch(&m_pFake, m_pSchedBottom, m_nSchedSize);
  FinishSwitch(m_pSchedFake, nullptr, nullptr);
  return qvfiber::SwitchInt(&m_ctx, m_schedCtx, code);
}

// Run on a task's stack inside its pending switch when the task is to end:
// the body unwinds from the yield it is waiting in.
void* CQvTask::UnwindOnTop(void*) {
  if (std::uncaught_exceptions() == 0) throw QvTaskUnwind{};
  return reinterpret_cast<void*>(kResumedToAbort);
}

void CQvTask::Entry(void* data) {
  auto* task = static_cast<CQvTask*>(data);
  int code = task->RunBody();
  // This context ends here; its fake stack goes with it.
  StartSwitch(nullptr, task->m_pSchedBottom, task->m_nSchedSize);
  FinishSwitch(task->m_pSchedFake, nullptr, nullptr);
  void* finished;
  qvfiber::Switch(&finished, task->m_schedCtx, reinterpret_cast<void*>(static_cast<intptr_t>(code)));
  std::terminate();  // a finished context is never resumed
}

int CQvTask::RunBody() {
  try {
    m_nResult = m_pfnBody(m_id, &m_create);
  } catch (const QvTaskUnwind&) {
    m_nResult = QV_TASK_ABORT;
  } catch (...) {
    // Nothing may cross the stack switch: the exception fails the task and
    // is kept for the end of the task.
    if (!m_failure) m_failure = std::current_exception();
    m_nResult = kFailedByException;
  }
  if (m_bUnwinding) return kBodyFailed;
  return m_nResult == QV_TASK_BODY_AGAIN  ? kBodyAgain
         : m_nResult == QV_TASK_BODY_DONE ? kBodyFinished
                                          : kBodyFailed;
}

inline int CQvTask::Run(uint64_t control) {
  if (m_nState != QV_TASK_READY) [[unlikely]]
    QvThrowInternalError("a task was switched in that is not ready");
  m_nState = QV_TASK_RUNNING;
  m_nResumeCode = m_nResult;
  if (m_pfnIn && !CallSwitchCallback(m_pfnIn)) {
    // A task whose switch-in fails cannot run; it ends as failed.
    m_nState = QV_TASK_STOPPED;
    return kRunFailed;
  }
  void* data;
  if (!m_bStarted) {
    m_bStarted = true;
    m_ctx = qvfiber::Make<&CQvTask::Entry>(static_cast<char*>(m_pStackBottom) + m_nStackSize,
                                            m_nStackSize);
    m_pFake = nullptr;
    data = this;
  } else {
    data = reinterpret_cast<void*>(m_nResumeCode == QV_TASK_BODY_DONE ? kResumedNormally : kResumedToAbort);
  }
  int code = SwitchInLow(data, nullptr, control);
  int result = kRunGoesOn;
  // A yield is by far the most frequent way back.
  if (code == kYielded) [[likely]] {
    m_nState = m_nMode == QV_TASK_STEPPED ? QV_TASK_STOPPED : QV_TASK_READY;
    if (m_pfnOut && !CallSwitchCallback(m_pfnOut)) [[unlikely]] return kRunFailed;
    return kRunGoesOn;
  }
  switch (code) {
    case kBodyFinished:
      m_bStarted = false;
      result = kRunFinished;
      break;
    case kBodyAgain:
      m_bStarted = false;
      m_nResult = QV_TASK_BODY_DONE;
      result = kRunGoesOn;
      break;
    default:
      m_bStarted = false;
      result = kRunFailed;
      break;
  }
  m_nState = (result != kRunGoesOn || m_nMode == QV_TASK_STEPPED) ? QV_TASK_STOPPED : QV_TASK_READY;
  // A failed switch-out fails the task too, so that its removal (and its
  // waiter's completion) is never skipped.
  if (m_pfnOut && !CallSwitchCallback(m_pfnOut)) result = kRunFailed;
  return result;
}

bool CQvTask::CallSwitchCallback(QvTaskCallback callback) {
  CQvTaskManager& m = Mgr();
  CQvTask* outer = m.m_pSwitching;
  m.m_pSwitching = this;
  QvOnExit restore([&] { m.m_pSwitching = outer; });
  try {
    callback(m_id);
    return true;
  } catch (...) {
    QvPassTaskUnwind();
    if (!m_failure) m_failure = std::current_exception();
    return false;
  }
}

inline int CQvTask::SwitchOut() {
  if (m_bUnwinding) [[unlikely]] {
    if (std::uncaught_exceptions() == 0) throw QvTaskUnwind{};
    return kResumedToAbort;
  }
  return SwitchOutLow(kYielded);
}

void CQvTask::Unwind() {
  if (!m_bStarted) return;
  CQvTaskManager& m = Mgr();
  m_bUnwinding = true;
  m_nResumeCode = QV_TASK_ABORT;
  int16_t oldState = m_nState;
  m_nState = QV_TASK_RUNNING;
  int16_t oldBusy = m.m_bBusy;
  m.m_bBusy = 1;
  QvOnExit restore([&] {
    m.m_bBusy = oldBusy;
    m_nState = oldState;
    m_bStarted = false;
  });
  SwitchInLow(nullptr, &CQvTask::UnwindOnTop, 0);
}

// ---------------------------------------------------------------- CQvTaskManager

void CQvTaskManager::AddTask(CQvTask* task) {
  // Room first: a removal must bury its task without asking for memory, and
  // a task that cannot be added leaves no trace.
  m_list.reserve(m_list.size() + 1);
  m_graveyard.reserve(m_graveyard.size() + m_list.size() + 1);
  m_map[task->m_id] = task;
  bool wasEmpty = m_list.empty();
  if (wasEmpty) m_pMain = task;
  m_list.push_back(task);
  if (!m_nTimer) {
    unsigned timer = g_host->SetTimer(100);
    if (!timer) {
      if (wasEmpty) m_pMain = nullptr;
      m_list.pop_back();
      auto it = m_map.find(task->m_id);
      if (it != m_map.end() && it->second == task) m_map.erase(it);
      QvThrowInternalError("the task timer could not be started");
    }
    m_nTimer = timer;
  }
}

void CQvTaskManager::RemoveTask(CQvTask* task, int16_t completed) {
  if (task->m_bRemoving) return;
  if (task->m_nState == QV_TASK_RUNNING) {
    // Its stack is in use; the removal happens once it has switched out.
    task->m_nDeferredRemoval = completed ? 2 : 1;
    return;
  }
  task->m_bRemoving = true;
  ++m_nRemovalDepth;
  // The task is buried and the removal depth restored on every way out, so
  // that a throwing end callback neither leaks the task nor stops later
  // removals from freeing what they bury.
  QvOnExit bury([&] {
    m_pCurrent = nullptr;
    m_graveyard.push_back(task);  // within the room AddTask kept
    if (--m_nRemovalDepth == 0) {
      while (!m_graveyard.empty()) {
        CQvTask* dead = m_graveyard.back();
        m_graveyard.pop_back();
        delete dead;
      }
    }
  });
  task->Unwind();
  if (task == m_pMain) m_pMain = nullptr;
  if (task == m_pInterrupted) m_pInterrupted = nullptr;
  // Chained queue requests run under one id; the entry may already name the
  // task that follows this one.
  auto it = m_map.find(task->m_id);
  if (it != m_map.end() && it->second == task) m_map.erase(it);
  m_list.erase(std::remove(m_list.begin(), m_list.end(), task), m_list.end());
  m_pExclusive = nullptr;

  std::vector<CQvTask*> others = m_list;
  for (CQvTask* other : others) {
    if (other->m_bRemoving) continue;
    if (other->DropLink(task->m_id) && !completed) RemoveTask(other, 0);
  }
  if (task->m_create.pfnEnd) {
    CQvTask* outer = m_pEnding;
    m_pEnding = task;
    QvOnExit restore([&] { m_pEnding = outer; });
    try {
      task->m_create.pfnEnd(task->m_create.dwEndData, completed);
    } catch (...) {
      QvPassTaskUnwind();
      ReportTaskFailure(task, std::current_exception());
    }
  }
  // A failure nobody took is told to the task's own reporter, with the
  // message the exception carries.
  if (task->m_failure) {
    ReportTaskFailure(task, std::exchange(task->m_failure, nullptr));
  }
  if (m_nRemovalDepth == 1) StopTimerWhenIdle();
}

void CQvTaskManager::ReportTaskFailure(CQvTask* task, const std::exception_ptr& failure) {
  try {
    QvReportExceptionTo(task->m_pReporter.get(), failure, -1, -1);
  } catch (...) {
    // A reporter that fails leaves nobody else to tell.
    QvPassTaskUnwind();
  }
}

void CQvTaskManager::StopTimerWhenIdle() {
  if (m_list.empty() && m_nTimer) {
    unsigned timer = m_nTimer;
    m_nTimer = 0;
    if (!g_host->KillTimer(timer)) QvThrowInternalError("the task timer could not be stopped");
  }
}

CQvTask* CQvTaskManager::Choose(CQvTask* task, int pickMode, size_t at) {
  m_pCurrent = task;
  m_nCurrentAt = at;
  // Only an exclusive-capable task takes exclusivity; otherwise the main
  // task, picked for waiting input, would keep it for good.
  if (pickMode == QV_SCHEDULE_EXCLUSIVE && task->m_nKind == QV_TASK_EXCLUSIVE) m_pExclusive = task;
  else if (pickMode == QV_SCHEDULE_SHARED && m_pExclusive == task) m_pExclusive = nullptr;
  return task;
}

CQvTask* CQvTaskManager::PickNextTask() {
  int pickMode = m_nMode;
  if (m_pMain && m_pInterrupted) {
    if (!m_bMainHadTurn) {
      m_bMainHadTurn = true;
      if (m_pMain->IsRunnable()) return Choose(m_pMain, pickMode, 0);
    } else {
      CQvTask* interrupted = m_pInterrupted;
      m_pInterrupted = nullptr;
      if (interrupted->IsRunnable()) return Choose(interrupted, pickMode);
    }
  }
  if (m_pMain && m_pMain->IsRunnable() && g_host->HasMessageWaiting())
    return Choose(m_pMain, pickMode, 0);
  // A stopped or waiting exclusive task gives way to the rotation rather
  // than failing every pass.
  if (pickMode == QV_SCHEDULE_EXCLUSIVE && m_pExclusive && m_pExclusive->IsRunnable())
    return Choose(m_pExclusive, pickMode);

  size_t start = 0;
  const size_t count = m_list.size();
  if (m_pCurrent) {
    size_t at = m_nCurrentAt;
    if (at >= count || m_list[at] != m_pCurrent) [[unlikely]]
      at = static_cast<size_t>(std::find(m_list.begin(), m_list.end(), m_pCurrent) - m_list.begin());
    if (at + 1 < count) start = at + 1;
  }
  for (size_t i = start; i < count; ++i) {
    CQvTask* t = m_list[i];
    if (!t->IsRunnable()) continue;
    if (t->m_nKind == QV_TASK_EXCLUSIVE) {
      if (!m_pExclusive || m_pExclusive == t) return Choose(t, 1, i);
      continue;
    }
    if (t->m_nKind != QV_TASK_CONCURRENT) [[unlikely]]
      QvThrowInternalError("a task of a kind other than exclusive or concurrent");
    return Choose(t, pickMode, i);
  }
  // The next pass starts at the head; otherwise the tasks before the current
  // one would never be reached again once those after it stop.
  m_pCurrent = nullptr;
  return nullptr;
}

bool CQvTaskManager::IsSliceOver(CQvTask* yielding) {
  uint32_t now = g_host->GetTickCount();
  if (m_pMain && yielding && g_host->HasInputWaiting()) {
    m_pInterrupted = yielding;
    m_bMainHadTurn = false;
    return true;
  }
  uint32_t deadline;
  if (m_pMain) {
    deadline = m_dwSliceDeadline;
  } else {
    if (!m_dwNoMainDeadline) m_dwNoMainDeadline = now + static_cast<uint32_t>(kSliceCap);
    deadline = m_dwNoMainDeadline;
  }
  auto remaining = static_cast<int32_t>(deadline - now);
  return remaining < 0 || remaining > kSliceCap;
}

void CQvTaskManager::Schedule(uint32_t tick) {
  if (m_bBusy) return;
  try {
    int32_t deadline;
    if (__builtin_add_overflow(static_cast<int32_t>(tick), static_cast<int32_t>(kSliceMs), &deadline))
      deadline = static_cast<int32_t>(kSliceMs);
    m_dwSliceDeadline = static_cast<uint32_t>(deadline);
    // Everything the pass calls between two runs returns with the control
    // words as it found them, so they are read once.
    const uint64_t control = qvfiber::Control();
    for (;;) {
      CQvTask* task = PickNextTask();
      if (!task) break;
      if (!m_pMain) task->m_nResult = QV_TASK_ABORT;
      int result;
      {
        m_bBusy = 1;
        QvOnExit idle([&] { m_bBusy = 0; });
        result = task->Run(control);
      }
      if (task->m_nDeferredRemoval) RemoveTask(task, static_cast<int16_t>(task->m_nDeferredRemoval - 1));
      else if (result == kRunFinished) RemoveTask(task, 1);
      else if (result == kRunFailed) RemoveTask(task, 0);
      if (IsSliceOver(nullptr)) break;
    }
  } catch (const CException&) {
  } catch (const std::bad_alloc&) {
    // The pass ends as any failed pass does; the user hears why.
    try {
      QvReportErrorNoArg(QV_MSG_OUT_OF_MEMORY, -1, -1);
    } catch (...) {
      QvPassTaskUnwind();
    }
  }
}

// ---------------------------------------------------------------- exported operations

bool CQvTaskHost::HasMessageWaiting() { return false; }
bool CQvTaskHost::HasInputWaiting() { return false; }
unsigned CQvTaskHost::SetTimer(unsigned) { return 1; }
bool CQvTaskHost::KillTimer(unsigned) { return true; }
bool CQvTaskHost::HasMainWindow() { return false; }
void CQvTaskHost::ShowStatusText(const std::string&) {}

CQvTaskHost* QvSetTaskHost(CQvTaskHost* host) {
  CQvTaskHost* old = g_host;
  g_host = host ? host : &g_defaultHost;
  return old == &g_defaultHost ? nullptr : old;
}
CQvTaskHost* QvGetTaskHost() { return g_host; }

int16_t QvPumpMessages() { return g_pumpHook ? g_pumpHook() : 0; }

QvPumpHook QvSetMessagePumpHook(QvPumpHook hook) {
  QvPumpHook old = g_pumpHook;
  g_pumpHook = hook;
  return old;
}

CQvTask* QvGetRunningTask() { return g_pRunning; }

int QvKillTask(QvTaskId id, int16_t completed) {
  return Guarded([&] {
    if (CQvTask* t = Mgr().Find(id)) Mgr().RemoveTask(t, completed);
    return 0;
  });
}

int QvKillAllTasks() {
  int ended = 0;
  Guarded([&] {
    CQvTaskManager& m = Mgr();
    std::vector<CQvTask*> tasks = m.m_list;
    for (CQvTask* t : tasks) {
      if (t == g_pRunning) continue;
      if (std::find(m.m_list.begin(), m.m_list.end(), t) == m.m_list.end()) continue;
      m.RemoveTask(t, 0);
      ++ended;
    }
    return 0;
  });
  return ended;
}

int QvCreateTask(QvTaskBody body, QvTaskCallback switchOut, QvTaskCallback switchIn, QvTaskId id,
                 int16_t value, QvTaskEndFn end, uintptr_t endData, int16_t mode, int16_t kind) {
  return QvCreateTaskEx(body, switchOut, switchIn, id, value, end, endData, mode, kind,
                        QvGetOutput(), QvGetReporter(), nullptr);
}

int QvCreateTaskEx(QvTaskBody body, QvTaskCallback switchOut, QvTaskCallback switchIn,
                   QvTaskId id, int16_t value, QvTaskEndFn end, uintptr_t endData, int16_t mode,
                   int16_t kind, CQvReporter* output, CQvMessageReporter* reporter,
                   CQvLockKey* lockKey) {
  return Guarded([&] {
    if (!body) QvThrowInternalError("a task was started without a body");
    auto task = std::make_unique<CQvTask>();
    task->m_pfnBody = body;
    task->m_pfnOut = switchOut;
    task->m_pfnIn = switchIn;
    task->m_id = id;
    task->m_create = QV_TASK_CREATE{value, end, endData};
    task->m_nMode = mode;
    task->m_nKind = kind;
    task->m_nState = mode == QV_TASK_STEPPED ? QV_TASK_STOPPED : QV_TASK_READY;
    task->m_pLocks = new CQvObjectLockTable(task.get());
    task->m_pOutput = output ? output : new CQvReporter(0xFFFF);
    task->m_pReporter =
        reporter ? reporter : new CQvMessageReporter(task->m_pOutput.get(), 0xFFFF);
    task->m_pLockKey = lockKey ? lockKey : new CQvLockKey;
    task->AllocateStack();
    Mgr().AddTask(task.get());
    task.release();
    return 0;
  });
}

// Nothing in a yield raises an error the guard would answer; without it the
// yield ends in the switch itself.
int QvTaskYieldNow() {
  CQvTask* t = g_pRunning;
  return t ? t->SwitchOut() : 0;
}

int QvIsInTask() { return g_pRunning ? 1 : 0; }

namespace {
struct RunAndWaitRecord {
  QvTaskBody body;
  QvTaskCallback switchIn;
  int32_t done = 0;
  int holders = 2;
  std::exception_ptr failure;  // what ended the body, for the waiter
};

void DropRecord(RunAndWaitRecord* rec) {
  if (--rec->holders == 0) delete rec;
}

int16_t RunAndWaitBody(QvTaskId id, QV_TASK_CREATE* create) {
  auto* rec = reinterpret_cast<RunAndWaitRecord*>(create->dwEndData);
  return rec->body(id, create);
}

void RunAndWaitSwitchIn(QvTaskId id) {
  CQvTask* t = Mgr().m_pSwitching;
  if (!t) return;
  auto* rec = reinterpret_cast<RunAndWaitRecord*>(t->m_create.dwEndData);
  if (rec->switchIn) rec->switchIn(id);
}

// Completion is marked when the task ends by any path, so that a body that
// fails or is killed does not leave its waiter waiting.
void RunAndWaitEnd(uintptr_t data, int16_t) {
  auto* rec = reinterpret_cast<RunAndWaitRecord*>(data);
  rec->failure = QvTaskTakeFailure();
  rec->done = 1;
  DropRecord(rec);
}
}  // namespace

int QvRunTaskAndWait(QvTaskBody body, QvTaskCallback second, QvTaskCallback switchIn, QvTaskId id,
                     int16_t value, int16_t mode, int16_t kind) {
  return QvRunTaskAndWaitEx(body, second, switchIn, id, value, mode, kind, QvGetOutput(),
                            QvGetReporter());
}

int QvRunTaskAndWaitEx(QvTaskBody body, QvTaskCallback, QvTaskCallback switchIn, QvTaskId id,
                       int16_t value, int16_t mode, int16_t kind, CQvReporter* output,
                       CQvMessageReporter* reporter) {
  RunAndWaitRecord* rec;
  try {
    rec = new RunAndWaitRecord{body, switchIn, 0, 2, nullptr};
  } catch (const std::bad_alloc&) {
    return QV_MSG_OUT_OF_MEMORY;
  }
  int err = QvCreateTaskEx(RunAndWaitBody, nullptr, RunAndWaitSwitchIn, id, value, RunAndWaitEnd,
                           reinterpret_cast<uintptr_t>(rec), mode, kind, output, reporter, nullptr);
  if (err) {
    delete rec;
    return err;
  }
  // The waiter's hold goes on every way out, the unwind of a killed waiter
  // included.
  QvOnExit drop([&] { DropRecord(rec); });
  int result = QvTaskWaitForValue(&rec->done, 1, 1);
  // An exception that ended the body reaches its waiter as it was thrown.
  if (result == 0 && rec->failure) std::rethrow_exception(std::exchange(rec->failure, nullptr));
  return result;
}

int QvCompareAndSet(int32_t* cell, int32_t expected, int32_t value) {
  if (!cell || *cell != expected) return 0;
  *cell = value;
  return 1;
}

int QvTaskWaitForValue(const int32_t* cell, int32_t value, int waitForEqual) {
  return Guarded([&] {
    if (!cell) return 0;
    auto holds = [&] { return waitForEqual ? *cell == value : *cell != value; };
    CQvTaskManager& m = Mgr();
    if (CQvTask* t = g_pRunning) {
      for (;;) {
        if (holds()) return 0;
        if (t->SwitchOut() != 0) return -1;
      }
    }
    for (;;) {
      if (holds()) return 0;
      QvRunDeferredCall();
      if (holds()) return 0;
      // With no task left and no call pending nothing can change the cell:
      // waiting on would spin for ever.
      if (m.m_list.empty() && !QvIsDeferredCallPending()) QvThrowInternalError("a wait can never end: no task is left and no call is pending");
      m.Schedule(g_host->GetTickCount());
    }
  });
}

int QvTaskYield() {
  CQvTaskManager& m = Mgr();
  StatusTexts& st = m.m_status;
  if (st.next) {
    uint32_t now = g_host->GetTickCount();
    if (now - st.lastRefresh > kStatusRefreshMs) {
      st.lastRefresh = now;
      void* key;
      void* value;
      st.map.GetNextAssoc(st.next, key, value);
      auto& status = *static_cast<StatusText*>(value);
      // A line grown past the width falls back to its text and one tick: a
      // moving progress trail.
      if (Utf8Length(status.text) + 1 + status.ticks > kStatusLineWidth) status.ticks = 0;
      ++status.ticks;
      // Without a main window there is nowhere to show it; yielding stays on.
      if (g_host->HasMainWindow()) g_host->ShowStatusText(status.Line());
      if (!st.next) st.next = st.map.GetStartPosition();
    }
  }
  if (m.m_bYieldDisabled) return 0;
  CQvTask* t = g_pRunning;
  if (!t) return 0;
  if (m.IsSliceOver(t)) return Guarded([&] { return t->SwitchOut(); });
  return 0;
}

int QvTaskAddLink(QvTaskId id, QvTaskId other) {
  return Guarded([&] {
    CQvTask* t = Mgr().Find(id);
    if (t && std::find(t->m_links.begin(), t->m_links.end(), other) == t->m_links.end())
      t->m_links.push_back(other);
    return 0;
  });
}

int QvTaskRemoveLink(QvTaskId id, QvTaskId other) {
  return Guarded([&] {
    if (CQvTask* t = Mgr().Find(id)) t->DropLink(other);
    return 0;
  });
}

int QvRunTasks() {
  Mgr().Schedule(g_host->GetTickCount());
  return 0;
}

void QvTaskTimerProc(void*, unsigned, uintptr_t, uint32_t tick) {
  Guarded([&] {
    Mgr().Schedule(tick);
    return 0;
  });
}

int QvTaskPause(QvTaskId id) {
  return Guarded([&] {
    if (CQvTask* t = Mgr().Find(id)) {
      t->m_nMode = QV_TASK_STEPPED;
      if (t->m_nState != QV_TASK_RUNNING) t->m_nState = QV_TASK_STOPPED;
    }
    return 0;
  });
}

int QvTaskResume(QvTaskId id) {
  return Guarded([&] {
    if (CQvTask* t = Mgr().Find(id)) {
      t->m_nMode = QV_TASK_CONTINUOUS;
      if (t->m_nState != QV_TASK_RUNNING) t->m_nState = QV_TASK_READY;
    }
    return 0;
  });
}

int QvTaskStep(QvTaskId id) {
  return Guarded([&] {
    CQvTask* t = Mgr().Find(id);
    if (t && t->m_nMode == QV_TASK_STEPPED && t->m_nState == QV_TASK_STOPPED)
      t->m_nState = QV_TASK_READY;
    return 0;
  });
}

int QvTaskGetMode(QvTaskId id) {
  CQvTask* t = Mgr().Find(id);
  return t ? t->m_nMode : 1;
}

int QvTaskGetState(QvTaskId id) {
  CQvTask* t = Mgr().Find(id);
  if (!t) return 1;
  return t->m_links.empty() ? static_cast<int>(t->m_nState) : static_cast<int>(QV_TASK_WAITING);
}

int QvTaskExists(QvTaskId id) {
  if (id == 0) return static_cast<int>(Mgr().m_list.size());
  return Mgr().Find(id) ? 1 : 0;
}

int QvTaskSetExclusive(int16_t mode, QvTaskId id) {
  return Guarded([&] {
    CQvTaskManager& m = Mgr();
    m.m_nMode = mode;
    if (CQvTask* t = m.Find(id)) {
      m.m_pCurrent = t;
      if (mode == QV_SCHEDULE_EXCLUSIVE) m.m_pExclusive = t;
      else if (mode == QV_SCHEDULE_SHARED && m.m_pExclusive == t) m.m_pExclusive = nullptr;
    }
    return 0;
  });
}

int QvTaskGetExclusive(QvTaskId id) {
  CQvTaskManager& m = Mgr();
  if (m.m_nMode == QV_SCHEDULE_EXCLUSIVE && m.m_pExclusive && m.m_pExclusive != m.Find(id)) return 0;
  return m.m_nMode;
}

int QvTaskGetKind(QvTaskId id) {
  CQvTask* t = Mgr().Find(id);
  return t ? t->m_nKind : 0;
}

int QvTaskSetKind(int16_t kind, QvTaskId id) {
  return Guarded([&] {
    CQvTaskManager& m = Mgr();
    CQvTask* t = m.Find(id);
    if (!t) return static_cast<int>(QV_MSG_INTERNAL_ERROR);
    t->m_nKind = kind;
    if (kind == QV_TASK_CONCURRENT && m.m_pExclusive == t) m.m_pExclusive = nullptr;
    return 0;
  });
}

QvTaskId QvGetCurrentTaskId() {
  CQvTask* t = g_pRunning;
  return t ? t->m_id : 0;
}

int QvTaskGetLockMode() {
  CQvTask* t = g_pRunning;
  return t ? t->m_nLockMode : Mgr().m_nLockMode;
}

int QvTaskSetLockMode(int mode) {
  CQvTask* t = g_pRunning;
  int16_t& cell = t ? t->m_nLockMode : Mgr().m_nLockMode;
  int old = cell;
  cell = static_cast<int16_t>(mode);
  return old;
}

CQvReporter* QvGetOutput() {
  CQvTask* t = g_pRunning;
  return t && t->m_pOutput ? t->m_pOutput.get() : QvGetGlobalOutput();
}

void QvSetOutput(CQvReporter* output) {
  if (CQvTask* t = g_pRunning) t->m_pOutput = output;
  else QvSetGlobalOutput(output);
}

CQvMessageReporter* QvGetReporter() {
  CQvTask* t = g_pRunning;
  return t && t->m_pReporter ? t->m_pReporter.get() : QvGetGlobalReporter();
}

void QvSetReporter(CQvMessageReporter* reporter) {
  if (CQvTask* t = g_pRunning) t->m_pReporter = reporter;
  else QvSetGlobalReporter(reporter);
}

CQvLockKey* QvGetLockKey() {
  CQvTask* t = g_pRunning;
  return t && t->m_pLockKey ? t->m_pLockKey.get() : QvGetGlobalLockKey();
}

void QvSetLockKey(CQvLockKey* key) {
  if (CQvTask* t = g_pRunning) t->m_pLockKey = key;
  else QvSetGlobalLockKey(key);
}

int QvTaskSetFlags(uint16_t bits) {
  if (CQvTask* t = g_pRunning) t->m_wFlags = bits;
  return 0;
}
int QvTaskSetFlag(uint16_t bits) {
  if (CQvTask* t = g_pRunning) t->m_wFlags |= bits;
  return 0;
}
int QvTaskClearFlag(uint16_t bits) {
  if (CQvTask* t = g_pRunning) t->m_wFlags &= static_cast<uint16_t>(~bits);
  return 0;
}
int QvTaskTestFlag(uint16_t bits) {
  CQvTask* t = g_pRunning;
  return t && (t->m_wFlags & bits) ? 1 : 0;
}

void QvTaskRequestAbort(CQvTask* task) {
  if (task) task->m_nResult = QV_TASK_ABORT;
}
void QvTaskRequestAbortById(QvTaskId id) { QvTaskRequestAbort(Mgr().Find(id)); }

namespace {
QvTaskId g_escapeTask = 0;
}
void QvSetEscapeTask(QvTaskId id) { g_escapeTask = id; }
QvTaskId QvGetEscapeTask() { return g_escapeTask; }

void QvDisableYield() { Mgr().m_bYieldDisabled = true; }
void QvEnableYield() { Mgr().m_bYieldDisabled = false; }
int QvIsYieldDisabled() { return Mgr().m_bYieldDisabled ? 1 : 0; }

void QvSetStatusText(const void* key, const char* text, int keep) {
  if (!text) QvThrowInternalError("a status text is missing");
  StatusTexts& st = Mgr().m_status;
  void* k = const_cast<void*>(key);
  void* value = nullptr;
  bool known = st.map.Lookup(k, value);
  if (keep) {
    std::unique_ptr<StatusText> made(known ? nullptr : new StatusText);
    auto* stored = known ? static_cast<StatusText*>(value) : made.get();
    *stored = StatusText{text, 1};
    if (made) {
      st.map.SetAt(k, stored);
      made.release();
    }
  } else if (known) {
    delete static_cast<StatusText*>(value);
    st.map.RemoveKey(k);
  }
  if (g_host->HasMainWindow()) g_host->ShowStatusText(text);
  st.next = st.map.GetStartPosition();
}

namespace {
CQvLockDocument* DocumentOf(CQvObject* object) {
  CQvLockable* l = object ? QvGetLockable(object) : nullptr;
  return l ? l->GetLockDocument() : nullptr;
}
}  // namespace

void QvEndObjectWait(CQvObject* object) {
  if (CQvLockDocument* d = DocumentOf(object)) d->ClearStatusBits(CQvLockDocument::statusWaiting);
}

int QvWaitForObject(CQvObject* object, uint32_t timeoutMs) {
  CQvLockDocument* d = DocumentOf(object);
  if (!d) return -1;
  d->SetStatusBits(CQvLockDocument::statusWaiting);
  uint32_t start = g_host->GetTickCount();
  int result = 0;
  while (d->GetStatusWord() & CQvLockDocument::statusWaiting) {
    if (timeoutMs != 65535 && g_host->GetTickCount() - start >= timeoutMs) {
      result = 258;
      break;
    }
    if (QvPumpMessages() == 0) break;
  }
  d->ClearStatusBits(CQvLockDocument::statusWaiting);
  return result;
}

namespace {
// Children not waited for are reaped later, so none stays a zombie for long.
std::vector<pid_t> g_children;

void ReapChildren() {
  g_children.erase(std::remove_if(g_children.begin(), g_children.end(),
                                  [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; }),
                   g_children.end());
}

}  // namespace

int QvExecAndWait(const char* commandLine, int, int mode, int noWait) {
  ReapChildren();
  if (!commandLine) return 0;
  std::vector<std::string> words = QvSplitCommandLine(commandLine);
  if (words.empty()) return 0;
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
  if (noWait || mode != 1) {
    // Started is all mode 0 waits for; a program that has already ended
    // counts as started.
    g_children.push_back(pid);
    return 1;
  }
  for (;;) {
    pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return 1;
    if (QvPumpMessages() == 0) {
      g_children.push_back(pid);
      return 1;
    }
  }
}

double QvGetTickSeconds() { return g_host->GetTickCount() * 0.001; }

CQvObjectLockTable* QvTaskGetLockTable(CQvTask* task) { return task ? task->m_pLocks : nullptr; }

std::exception_ptr QvTaskTakeFailure() {
  CQvTask* t = Mgr().m_pEnding;
  if (!t) return nullptr;
  return std::exchange(t->m_failure, nullptr);
}
uint16_t QvTaskGetFlagWord(CQvTask* task) { return task ? task->m_wFlags : 0; }
CQvLockKey* QvTaskGetOwnLockKey(CQvTask* task) { return task ? task->m_pLockKey.get() : nullptr; }

// ---------------------------------------------------------------- deferred call

namespace {
struct DeferredCall {
  QvDeferredFn routine;
  void* data;
  int32_t done = 0;
  bool started = false;
};
std::shared_ptr<DeferredCall> g_deferred;
}  // namespace

int QvPostDeferredCall(QvDeferredFn routine, void* data) {
  if (!g_pRunning || g_deferred) return 0;
  auto call = std::make_shared<DeferredCall>();
  call->routine = routine;
  call->data = data;
  g_deferred = call;
  // A task removed while it waits must not leave its call behind.
  struct Clear {
    std::shared_ptr<DeferredCall>& mine;
    ~Clear() {
      if (g_deferred == mine) g_deferred.reset();
    }
  } clear{call};
  QvTaskWaitForValue(&call->done, 1, 1);
  // An aborted wait leaves the routine unrun; the caller must not think it ran.
  return call->done ? 1 : 0;
}

void QvRunDeferredCall() {
  std::shared_ptr<DeferredCall> call = g_deferred;
  if (!call || call->started) return;
  call->started = true;
  call->routine(call->data, &QvRunTasks);
  call->done = 1;
}

int QvIsDeferredCallPending() { return g_deferred && !g_deferred->started ? 1 : 0; }
