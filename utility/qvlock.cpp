/*
 * Keeps, for a task, a table of the objects it has locked, with one counted entry per object that
 * records mode, flags and locking order. Lock takes the object's own lock under the task's key and
 * adds or upgrades the entry; Release undoes that and marks the entry released, but leaves it in
 * the map until the object is locked again or UnlockAll empties the table. UnlockAll works in
 * locking order and leaves commands for last, because only their release applies pending document
 * updates. The free functions at the end do the same on the running task's table.
 */
#include "qvlock.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "qvexcept.h"
#include "qvtask.h"

IMPLEMENT_DYNAMIC(CQvLockKey, CQvObject)

CQvLockable* QvGetLockable(CQvObject* object) { return dynamic_cast<CQvLockable*>(object); }

// ---------------------------------------------------------------- keys

namespace {
// This key lives inside a static object, so its releases go straight to DecRef; it must never be
// deleted through its count.
class CQvStaticLockKey final : public CQvLockKey {
 public:
  int32_t Release() override { return DecRef(); }
  int32_t ReleaseRef(int16_t) override { return DecRef(); }
};

struct LockKeyCells {
  CQvStaticLockKey defaultKey;
  CQvLockKey* global = nullptr;
  // The destructor body runs before defaultKey is destroyed, so global may be the default key
  // itself.
  ~LockKeyCells() {
    if (global) global->Release();
  }
};

LockKeyCells& KeyCells() {
  static LockKeyCells cells;
  return cells;
}
}  // namespace

CQvLockKey* QvGetDefaultLockKey() { return &KeyCells().defaultKey; }

// Adds no reference: the caller borrows the key, and a later QvSetGlobalLockKey may release it.
CQvLockKey* QvGetGlobalLockKey() {
  LockKeyCells& c = KeyCells();
  return c.global ? c.global : &c.defaultKey;
}

void QvSetGlobalLockKey(CQvLockKey* key) {
  LockKeyCells& c = KeyCells();
  // The new key is counted before the old one is released, so setting the same key again cannot
  // drop its last reference. Null goes back to the default key.
  if (key) key->AddRef();
  CQvLockKey* old = c.global;
  c.global = key;
  if (old) old->Release();
}

// ---------------------------------------------------------------- entries

CQvObjectLock::CQvObjectLock(uint16_t mode, uint16_t flags, CQvObject* object, uint32_t sequence)
    : m_nMode(mode), m_nFlags(flags), m_pObject(object), m_nSequence(sequence) {
  if (m_pObject) m_pObject->AddRef();
}

CQvObjectLock::~CQvObjectLock() {
  if (m_pObject) m_pObject->Release();
}

// ---------------------------------------------------------------- table

CQvObjectLockTable::CQvObjectLockTable(CQvTask* owner) : CMapPtrToPtr(10), m_pOwner(owner) {
  InitHashTable(100);
}

CQvObjectLockTable::~CQvObjectLockTable() {
  try {
    UnlockAll();
  } catch (...) {
    // A destructor cannot pass a refusal on; the entries are dropped anyway.
  }
}

CQvObject* CQvObjectLockTable::Key() const {
  // The key is looked up afresh at each lock and unlock. It must not change while an object is
  // held, or the unlock would name another key than the lock did.
  CQvLockKey* key = QvTaskGetOwnLockKey(m_pOwner);
  return key ? static_cast<CQvObject*>(key) : QvGetGlobalLockKey();
}

// Also finds released entries, which stay in the map; the caller must look at flagReleased.
CQvObjectLock* CQvObjectLockTable::Find(CQvObject* object) const {
  void* value = nullptr;
  return Lookup(object, value) ? static_cast<CQvObjectLock*>(value) : nullptr;
}

// Answers 0 only for a null object; otherwise it answers 1 or throws. Mode 0 means the task's lock
// mode when the table has an owner, and write when that gives nothing.
int CQvObjectLockTable::Lock(CQvObject* object, int mode, int flags) {
  if (!object) return 0;
  if (mode == 0) {
    mode = m_pOwner ? QvTaskGetLockMode() : 0;
    if (mode == 0) mode = CQvObjectLock::modeWrite;
  }
  CQvLockable* lockable = QvGetLockable(object);
  CQvLockDocument* doc = lockable ? lockable->GetLockDocument() : nullptr;
  CQvObject* key = Key();
  auto wanted = static_cast<uint16_t>(flags);

  CQvObjectLock* entry = Find(object);
  if (entry && (entry->m_nFlags & CQvObjectLock::flagReleased)) {
    // A released entry no longer holds the object; locking it again starts
    // afresh, so the object is held and locked as the caller asked.
    RemoveKey(object);
    entry->Release();
    entry = nullptr;
  }

  if (entry) {
    const uint16_t oldMode = entry->m_nMode;
    const uint16_t oldFlags = entry->m_nFlags;
    bool viewsHeld = false;
    try {
      // The views are held at most once per entry, since Release gives them back once.
      if ((wanted & CQvObjectLock::flagHoldViews) && !(entry->m_nFlags & CQvObjectLock::flagHoldViews)) {
        entry->m_nFlags |= CQvObjectLock::flagHoldViews;
        if (doc) {
          doc->EnableViewUpdates(0);
          viewsHeld = true;
        }
      }
      // Flags add up over repeated locks, except flagClose, which follows the latest call: locking
      // again with flags 0 keeps flagHoldViews but drops flagClose.
      entry->m_nFlags = static_cast<uint16_t>((entry->m_nFlags & ~CQvObjectLock::flagClose) | wanted);
      // Going from read to write drops the read lock first and passes through modeTracked, which
      // tells the catch block that the object is unlocked at that moment. A held write lock is
      // never lowered: asking for read then changes nothing.
      if (mode == CQvObjectLock::modeWrite && entry->m_nMode == CQvObjectLock::modeRead) {
        if (lockable) lockable->Unlock(key);
        entry->m_nMode = CQvObjectLock::modeTracked;
      }
      if (entry->m_nMode == CQvObjectLock::modeTracked) {
        if (mode == CQvObjectLock::modeRead) {
          if (lockable) lockable->ReadLock(key);
          entry->m_nMode = CQvObjectLock::modeRead;
        } else if (mode == CQvObjectLock::modeWrite) {
          if (lockable) lockable->WriteLock(key);
          entry->m_nMode = CQvObjectLock::modeWrite;
        }
      }
    } catch (...) {
      // A refused upgrade leaves the entry, the object's read lock and the
      // document's views as they were before the call.
      if (oldMode == CQvObjectLock::modeRead && entry->m_nMode == CQvObjectLock::modeTracked &&
          lockable) {
        try {
          lockable->ReadLock(key);
        } catch (...) {
          // The read lock could not be taken back either, so the entry stays tracked; with
          // modeRead, Release would later unlock something that is not held. The exception passed
          // on is this second refusal.
          entry->m_nMode = CQvObjectLock::modeTracked;
          entry->m_nFlags = oldFlags;
          if (viewsHeld) doc->EnableViewUpdates(1);
          throw;
        }
      }
      entry->m_nMode = oldMode;
      entry->m_nFlags = oldFlags;
      if (viewsHeld) doc->EnableViewUpdates(1);
      throw;
    }
    if (entry->m_nMode == 0) QvThrowInternalError("a lock entry has no mode after an upgrade");
    return 1;
  }

  // The object's lock comes before the entry and outside the try: if it is refused there is
  // nothing to undo. A tracked entry takes no lock on the object.
  if (lockable) {
    if (mode == CQvObjectLock::modeWrite) lockable->WriteLock(key);
    else if (mode == CQvObjectLock::modeRead) lockable->ReadLock(key);
  }
  bool viewsHeld = false;
  CQvObjectLock* made = nullptr;
  bool inMap = false;
  try {
    if ((wanted & CQvObjectLock::flagHoldViews) && doc) {
      doc->EnableViewUpdates(0);
      viewsHeld = true;
    }
    made = new CQvObjectLock(static_cast<uint16_t>(mode), wanted, object, m_nNextSequence);
    if (lockable && lockable->IsCommand()) made->m_nFlags |= CQvObjectLock::flagCommand;
    SetAt(object, made);
    inMap = true;
    // This is the map's reference. Until it is taken the entry belongs to this function, which is
    // why the catch block deletes it; the entry's destructor then gives the object's reference
    // back.
    made->AddRef();
    ++m_nNextSequence;
  } catch (...) {
    if (inMap) RemoveKey(object);
    delete made;
    if (lockable && (mode == CQvObjectLock::modeWrite || mode == CQvObjectLock::modeRead)) {
      try {
        lockable->Unlock(key);
      } catch (...) {
        // The first failure is the one to pass on; the views still come back.
        QvPassTaskUnwind();
      }
    }
    if (viewsHeld) doc->EnableViewUpdates(1);
    throw;
  }
  if (made->m_nMode == 0) QvThrowInternalError("a new lock entry has no mode");
  return 1;
}

void CQvObjectLockTable::Release(CQvObjectLock* entry, bool update, bool script) {
  if (!entry || entry->m_nMode == 0) QvThrowInternalError("a lock entry is missing or has no mode");
  // Releasing twice does nothing the second time. The map's reference to the entry is not touched
  // here; it belongs to the caller.
  if (entry->m_nFlags & CQvObjectLock::flagReleased) return;
  CQvObject* object = entry->m_pObject;
  // The entry ends released and its reference goes on every way out (after a
  // close too; keeping it would leak): a refusal on the way must not leave
  // the object held for good.
  QvOnExit done([&] {
    entry->m_pObject = nullptr;
    entry->m_nFlags |= CQvObjectLock::flagReleased;
    if (object) object->Release();
  });
  CQvLockable* lockable = object ? QvGetLockable(object) : nullptr;
  // A refused unlock still gives the document its views back; the refusal
  // goes on afterwards.
  std::exception_ptr refused;
  if (entry->m_nMode != CQvObjectLock::modeTracked && lockable) {
    try {
      lockable->Unlock(Key());
    } catch (...) {
      refused = std::current_exception();
    }
  }
  // A close takes the place of the view and update steps, and is skipped when the library is not
  // started and the function is null.
  if (entry->m_nFlags & CQvObjectLock::flagClose) {
    if (QvCloseObjectFn close = QvGetCloseObjectFunction()) close(object, 0, 3, 0, 2, 0, nullptr, 0);
  } else if (CQvLockDocument* doc = lockable ? lockable->GetLockDocument() : nullptr) {
    CQvAttachedObject* attached = doc->GetAttachedObject();
    if (!attached && doc->ShouldMakeAttachedObject()) {
      doc->MakeAttachedObject();
      attached = doc->GetAttachedObject();
    }
    // Views held by the lock come back whether or not the document keeps an
    // attached object: a data sheet has none, and its windows would show
    // its old cells for good.
    if (entry->m_nFlags & CQvObjectLock::flagHoldViews) doc->EnableViewUpdates(1);
    if (attached) {
      CQvUpdateRecord* record = doc->GetPendingUpdate();
      // Only the second pass of UnlockAll asks for the update; a single Unlock leaves the record
      // pending with the document.
      if (record && update) {
        if (script && (record->GetKindBits() & (CQvUpdateRecord::kindCells | CQvUpdateRecord::kindScript)))
          record->SetOrigin(2);
        attached->ApplyUpdate(record);
      }
    }
  }
  if (refused) std::rethrow_exception(refused);
}

// Answers 1 for an entry that was already released too, since that entry is still in the map; 0
// means there is no entry for the object.
int CQvObjectLockTable::Unlock(CQvObject* object) {
  CQvObjectLock* entry = Find(object);
  if (!entry) return 0;
  Release(entry, false, false);
  return 1;
}

int CQvObjectLockTable::UnlockAll() {
  if (IsEmpty()) return 1;
  std::vector<CQvObjectLock*> entries;
  // Reserving may throw, so it comes while the table is still whole. After RemoveAll the map's
  // references belong to the vector.
  entries.reserve(static_cast<size_t>(GetCount()));
  bool nullEntry = false;
  for (POSITION pos = GetStartPosition(); pos;) {
    void* key;
    void* value;
    GetNextAssoc(pos, key, value);
    if (value) entries.push_back(static_cast<CQvObjectLock*>(value));
    else nullEntry = true;
  }
  RemoveAll();
  // Locks taken while the entries below are released go into the emptied table with new numbers;
  // this call does not unlock them.
  m_nNextSequence = 0;
  // Every entry taken out is dropped, whatever fails on the way.
  struct Drop {
    std::vector<CQvObjectLock*>& v;
    ~Drop() {
      for (CQvObjectLock*& e : v)
        if (e) {
          e->Release();
          e = nullptr;
        }
    }
  } drop{entries};
  if (nullEntry) QvThrowInternalError("the lock table holds an empty entry");
  // The map's walk order says nothing about the order of locking; the sequence numbers bring it
  // back.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const CQvObjectLock* a, const CQvObjectLock* b) { return a->m_nSequence < b->m_nSequence; });
  bool script = (QvTaskGetFlagWord(m_pOwner) & 2) != 0;

  // Every entry is unlocked whatever one of them throws; the first failure
  // goes on once all are done.
  std::exception_ptr first;
  auto release = [&](CQvObjectLock*& e, bool update) {
    try {
      Release(e, update, script);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
    e->Release();
    // The null tells the second pass and the Drop guard that this entry is done, so its reference
    // is dropped once.
    e = nullptr;
  };
  // Commands wait for the second pass, where updates are applied after the other objects are
  // unlocked. With a command locked first and two documents after it, the order is document,
  // document, command.
  for (CQvObjectLock*& e : entries)
    if ((e->m_nFlags & (CQvObjectLock::flagReleased | CQvObjectLock::flagCommand)) == 0)
      release(e, false);
  for (CQvObjectLock*& e : entries) {
    if (e && !(e->m_nFlags & CQvObjectLock::flagReleased)) {
      if (!(e->m_nFlags & CQvObjectLock::flagCommand) && !first)
        first = std::make_exception_ptr(
            CQvVerifyException("a lock entry left for the second pass is not a command's"));
      release(e, true);
    }
  }
  if (first) std::rethrow_exception(first);
  return 1;
}

// Answers 0 as soon as fn does. The walk goes over the live map, so fn must not remove entries, as
// UnlockAll does.
int CQvObjectLockTable::ForEach(int (*fn)(CQvObject*, uintptr_t), uintptr_t data) {
  for (POSITION pos = GetStartPosition(); pos;) {
    void* key;
    void* value;
    GetNextAssoc(pos, key, value);
    auto* e = static_cast<CQvObjectLock*>(value);
    if (e && !(e->m_nFlags & CQvObjectLock::flagReleased) && fn(e->m_pObject, data) == 0) return 0;
  }
  return 1;
}

void CQvObjectLockTable::UpdateLocked() {
  // Updates may lock further objects; the walk goes over the entries as
  // they were when it began.
  std::vector<CQvRef<CQvObjectLock>> entries;
  for (POSITION pos = GetStartPosition(); pos;) {
    void* key;
    void* value;
    GetNextAssoc(pos, key, value);
    auto* e = static_cast<CQvObjectLock*>(value);
    if (e && !(e->m_nFlags & CQvObjectLock::flagReleased)) entries.emplace_back(e);
  }
  for (auto& ref : entries) {
    CQvObjectLock* e = ref.get();
    // An update earlier in this loop may have released the entry; the counted reference keeps it
    // readable, but its object pointer is then null.
    if (e->m_nFlags & CQvObjectLock::flagReleased) continue;
    CQvRef<CQvObject> object(e->m_pObject);
    CQvLockable* lockable = QvGetLockable(object.get());
    if (!lockable) continue;
    CQvLockDocument* doc = lockable->GetLockDocument();
    CQvAttachedObject* attached = doc ? doc->GetAttachedObject() : nullptr;
    // The state is read before OnUpdate, which may change it. An attached object that stood at 0
    // is put back to 0 afterwards, unless the lockable is not its own document and sits in a data
    // sheet document.
    int16_t state = attached ? attached->GetUpdateState() : -1;
    if (lockable->HasChanged()) lockable->OnUpdate(0);
    if (attached && state == 0 && (lockable->IsOwnDocument() || !doc->IsDataSheetDocument()))
      attached->SetUpdateState(0);
  }
}

// ---------------------------------------------------------------- for the running task

namespace {
// Null means that no task is running, which the callers answer with a default; a running task
// without a table is an internal error.
CQvObjectLockTable* RunningTable() {
  CQvTask* task = QvGetRunningTask();
  if (!task) return nullptr;
  CQvObjectLockTable* table = QvTaskGetLockTable(task);
  if (!table) QvThrowInternalError("the running task has no lock table");
  return table;
}
}  // namespace

int QvLockObject(CQvObject* object, int mode, int flags, int32_t) {
  CQvObjectLockTable* table = RunningTable();
  return table ? table->Lock(object, mode, flags) : 0;
}

int QvUnlockObject(CQvObject* object) {
  CQvObjectLockTable* table = RunningTable();
  return table ? table->Unlock(object) : 0;
}

int QvForEachLockedObject(int (*fn)(CQvObject*, uintptr_t), uintptr_t data) {
  CQvObjectLockTable* table = RunningTable();
  // Without a task the answer is 1, as for a walk that fn never stopped.
  return table ? table->ForEach(fn, data) : 1;
}

int QvUnlockAllObjects() {
  CQvObjectLockTable* table = RunningTable();
  // Answers 0 without a task, whereas an empty table answers 1.
  return table ? table->UnlockAll() : 0;
}

int QvUpdateLockedObjects() {
  CQvObjectLockTable* table = RunningTable();
  if (table) table->UpdateLocked();
  return 0;
}
