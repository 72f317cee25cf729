// Object locks per task. A task locks the framework objects it works on for
// reading or writing under its lock key; the objects themselves decide
// whether a lock conflicts. A task's locks are dropped together, ordinary
// objects before commands, each group in the order it was first locked.
#pragma once

#include <cstdint>
#include <functional>

#include "collections.h"
#include "qvobject.h"

// ---------------------------------------------------------------- what the framework provides

// A document's pending update record.
class CQvUpdateRecord {
 public:
  enum : uint16_t { kindCells = 0x01, kindScript = 0x40 };
  virtual uint16_t GetKindBits() const = 0;
  // The origin field of the record; 2 marks an update made by a script.
  virtual void SetOrigin(int16_t origin) = 0;

 protected:
  ~CQvUpdateRecord() = default;
};

// The object a document keeps attached to it (its view state), which
// applies the document's pending updates.
class CQvAttachedObject {
 public:
  virtual void ApplyUpdate(CQvUpdateRecord* record) = 0;
  virtual int16_t GetUpdateState() const = 0;
  virtual void SetUpdateState(int16_t state) = 0;

 protected:
  ~CQvAttachedObject() = default;
};

// What locking and waiting ask of a document.
class CQvLockDocument {
 public:
  enum : uint16_t { statusWaiting = 0x0002 };
  virtual void EnableViewUpdates(int enable) = 0;
  virtual CQvAttachedObject* GetAttachedObject() = 0;
  virtual int ShouldMakeAttachedObject() = 0;
  virtual void MakeAttachedObject() = 0;
  virtual CQvUpdateRecord* GetPendingUpdate() = 0;
  virtual uint16_t GetStatusWord() const = 0;
  virtual void SetStatusBits(uint16_t bits) = 0;
  virtual void ClearStatusBits(uint16_t bits) = 0;
  // Whether the document's type is the data sheet type.
  virtual int IsDataSheetDocument() const = 0;

 protected:
  ~CQvLockDocument() = default;
};

// What locking asks of a framework object. A refused lock throws the
// object's own exception.
class CQvLockable {
 public:
  virtual void ReadLock(CQvObject* key) = 0;
  virtual void WriteLock(CQvObject* key) = 0;
  virtual void Unlock(CQvObject* key) = 0;
  // Null when the object has no document.
  virtual CQvLockDocument* GetLockDocument() = 0;
  // Whether the object is its own document.
  virtual int IsOwnDocument() const = 0;
  virtual int IsCommand() const = 0;
  // The framework's change test, and the attribute object's update.
  virtual int HasChanged() = 0;
  virtual void OnUpdate(int hint) = 0;

 protected:
  ~CQvLockable() = default;
};

// The framework's lock and document operations of an object; null for an
// object that is not a framework object.
CQvLockable* QvGetLockable(CQvObject* object);

// QvCloseObject of the command framework, bound at the library's start-up.
class CQvCommand;
using QvCloseObjectFn = int (*)(CQvObject* object, int16_t discard, int16_t mode,
                                int16_t reserved1, int16_t kind, int16_t notify,
                                CQvCommand* command, int32_t reserved2);
QvCloseObjectFn QvGetCloseObjectFunction();

// ---------------------------------------------------------------- keys, entries, tables

// The identity under which a task's locks are taken.
class CQvLockKey : public CQvObject {
  DECLARE_DYNAMIC(CQvLockKey)
 public:
  CQvLockKey() = default;
};

class CQvObjectLock : public CQvObject {
 public:
  enum : uint16_t {
    modeTracked = 1,
    modeRead = 2,
    modeWrite = 3,
  };
  enum : uint16_t {
    flagClose = 0x01,
    flagHoldViews = 0x08,
    flagCaller = 0x10,
    flagCommand = 0x20,
    flagReleased = 0x40,
  };
  CQvObjectLock(uint16_t mode, uint16_t flags, CQvObject* object, uint32_t sequence);
  ~CQvObjectLock() override;

  uint16_t m_nMode;
  uint16_t m_nFlags;
  CQvObject* m_pObject;  // counted until release
  uint32_t m_nSequence;
};

class CQvTask;

class CQvObjectLockTable : public CMapPtrToPtr {
 public:
  explicit CQvObjectLockTable(CQvTask* owner);
  ~CQvObjectLockTable() override;
  CQvObjectLockTable(const CQvObjectLockTable&) = delete;
  CQvObjectLockTable& operator=(const CQvObjectLockTable&) = delete;

  // 1 on success, 0 for a null object; a refusal throws and leaves the table
  // and the document's view updates as they were.
  int Lock(CQvObject* object, int mode, int flags);
  // 0 when the object has no entry.
  int Unlock(CQvObject* object);
  int UnlockAll();
  // Calls fn(object, data) for every entry not yet released, in map order,
  // until it answers 0; answers 0 when stopped so, else 1.
  int ForEach(int (*fn)(CQvObject* object, uintptr_t data), uintptr_t data);
  void UpdateLocked();

  CQvObjectLock* Find(CQvObject* object) const;

 private:
  CQvObject* Key() const;
  void Release(CQvObjectLock* entry, bool update, bool script);

  CQvTask* m_pOwner;
  uint32_t m_nNextSequence = 0;  // a task may lock more than 65535 objects
};

// For the running task; outside tasks they do nothing.
int QvLockObject(CQvObject* object, int mode, int flags, int32_t ignored = 0);
int QvUnlockObject(CQvObject* object);
int QvForEachLockedObject(int (*fn)(CQvObject* object, uintptr_t data), uintptr_t data);
int QvUnlockAllObjects();
int QvUpdateLockedObjects();

CQvLockKey* QvGetGlobalLockKey();
void QvSetGlobalLockKey(CQvLockKey* key);
CQvLockKey* QvGetDefaultLockKey();
