// The root object of the system: a class-library object with a 32-bit
// reference count (a user can make far more than 32767 holders of one
// object: list cells, cell references, graph objects) and the counting, copying and interface operations every
// module's classes share; the owning list of counted objects; the counted
// base of COM-style interface objects; and numbered-request dispatch through
// id maps.
//
// Ownership: an object is born with count 0. Whoever stores it takes a
// reference (AddRef); whoever drops it calls Release, and the last Release
// destroys it. DecRef hands an object back without destroying it.
#pragma once

#include <cstdint>
#include <vector>

#include "archive.h"
#include "collections.h"
#include "object.h"

// ---------------------------------------------------------------- COM-style types

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using REFIID = const IID&;
using HRESULT = int32_t;

// Status values as the 16-bit OLE layer numbered them; peers compare them.
inline constexpr HRESULT QV_S_OK = 0;
inline constexpr HRESULT QV_E_NOTIMPL = static_cast<HRESULT>(0x80000001u);
inline constexpr HRESULT QV_E_OUTOFMEMORY = static_cast<HRESULT>(0x80000002u);
inline constexpr HRESULT QV_E_INVALIDARG = static_cast<HRESULT>(0x80000003u);
inline constexpr HRESULT QV_E_NOINTERFACE = static_cast<HRESULT>(0x80000004u);
inline constexpr HRESULT QV_E_FAIL = static_cast<HRESULT>(0x80000008u);

// ---------------------------------------------------------------- CQvObject

class CQvObject : public CObject {
  DECLARE_SERIAL(CQvObject)
 public:
  CQvObject() = default;
  // A copy is a new object: it starts uncounted whatever the source's count.
  CQvObject(const CQvObject&) : CObject() {}
  CQvObject& operator=(const CQvObject&) { return *this; }
  ~CQvObject() override;

  void Serialize(CArchive& ar) override;

  virtual HRESULT QueryInterface(REFIID iid, void** ppv);
  virtual int32_t AddRef();
  virtual int32_t DecRef();
  virtual int32_t GetRefCount();
  virtual int32_t ReleaseRef(int16_t unused);
  virtual int32_t Release();
  virtual CQvObject* CreateCopy();
  virtual void OnCopy(CQvObject* source);
  virtual CQvObject* Duplicate();

  // A counted object is released, never deleted, once referenced: after a
  // failed load only an object nobody holds is freed.
  void DeleteAfterFailedLoad() override;
  void HoldWhileLoading(bool hold) override;

 protected:
  int32_t m_nRefCount = 0;
};

// Holds a counted object for the whole of its own read (HoldWhileLoading).
class CQvLoadHold {
 public:
  explicit CQvLoadHold(CObject* ob) : m_ob(ob) { m_ob->HoldWhileLoading(true); }
  ~CQvLoadHold() { m_ob->HoldWhileLoading(false); }
  CQvLoadHold(const CQvLoadHold&) = delete;
  CQvLoadHold& operator=(const CQvLoadHold&) = delete;

 private:
  CObject* m_ob;
};

// Releases each object given. Releases that the destructors this causes make
// in turn (a list in a list in a list) are queued and done here one after
// another, so that tearing down a chain of any length takes no stack.
// Null entries are skipped. Without memory to queue, it releases in place.
void QvReleaseObjects(std::vector<CQvObject*> objects);

// A counted holder: takes a reference on the new object before releasing the
// old one, so storing the object already held is harmless; releases on
// destruction.
template <class T>
class CQvRef {
 public:
  CQvRef() = default;
  CQvRef(T* p) : m_p(p) { if (m_p) m_p->AddRef(); }  // NOLINT: implicit by design
  CQvRef(const CQvRef& o) : CQvRef(o.m_p) {}
  CQvRef(CQvRef&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
  ~CQvRef() { if (m_p) m_p->Release(); }
  CQvRef& operator=(T* p) {
    if (p) p->AddRef();
    T* old = m_p;
    m_p = p;
    if (old) old->Release();
    return *this;
  }
  CQvRef& operator=(const CQvRef& o) { return *this = o.m_p; }
  CQvRef& operator=(CQvRef&& o) noexcept {
    if (this != &o) {
      T* old = m_p;
      m_p = o.m_p;
      o.m_p = nullptr;
      if (old) old->Release();
    }
    return *this;
  }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // Gives up the holder's reference without releasing it.
  T* Detach() {
    T* p = m_p;
    m_p = nullptr;
    return p;
  }
  // Stores the object counted into a caller's raw cell (the out parameter of
  // a C-style call), taking its reference before releasing the one the cell
  // held, so storing what the cell holds already is harmless.
  static void Store(T*& cell, T* value) {
    CQvRef hold(value);
    T* old = cell;
    cell = hold.Detach();
    if (old) old->Release();
  }

 private:
  T* m_p = nullptr;
};

// ---------------------------------------------------------------- CQvObList

// An owning list: each cell holds one reference to its element.
class CQvObList : public CQvObject {
  DECLARE_SERIAL(CQvObList)
 public:
  explicit CQvObList(int blockSize = 10);
  ~CQvObList() override;
  CQvObList(const CQvObList&) = delete;
  CQvObList& operator=(const CQvObList&) = delete;

  // Stores like the class library's object list; after loading, every element
  // holds one reference for the list.
  void Serialize(CArchive& ar) override;

  virtual int32_t GetCount() const;
  virtual int IsEmpty() const;
  virtual CQvObject* GetHead() const;
  virtual CQvObject*& GetHeadRef();
  virtual CQvObject* GetTail() const;
  virtual CQvObject*& GetTailRef();
  // The answer stays valid only while another holder keeps a reference.
  virtual CQvObject* RemoveHead();
  virtual CQvObject* RemoveTail();
  virtual void AddHeadList(CQvObList* other);
  virtual POSITION AddHead(CQvObject* element);
  virtual void AddTailList(CQvObList* other);
  virtual POSITION AddTail(CQvObject* element);
  virtual void RemoveAll();
  virtual POSITION GetHeadPosition() const;
  virtual POSITION GetTailPosition() const;
  virtual CQvObject* GetNext(POSITION& pos) const;
  virtual CQvObject*& GetNextRef(POSITION& pos);
  virtual CQvObject* GetPrev(POSITION& pos) const;
  virtual CQvObject*& GetPrevRef(POSITION& pos);
  virtual CQvObject* GetAt(POSITION pos) const;
  virtual CQvObject*& GetAtRef(POSITION pos);
  virtual void SetAt(POSITION pos, CQvObject* element);
  virtual void RemoveAt(POSITION pos);
  virtual POSITION InsertBefore(POSITION pos, CQvObject* element);
  virtual POSITION InsertAfter(POSITION pos, CQvObject* element);
  virtual POSITION Find(CQvObject* element, POSITION startAfter = nullptr) const;
  virtual POSITION FindIndex(int32_t index) const;
  virtual void AddRefAll();
  virtual void ReleaseAll();

 protected:
  std::vector<CQvObject*> Snapshot() const;
  CListT<CQvObject*> m_list;
};

// ---------------------------------------------------------------- CQvUnknown

// The counted part of objects that carry several interface tables; their
// interfaces forward AddRef and Release here.
class CQvUnknown {
 public:
  CQvUnknown() = default;
  virtual ~CQvUnknown();
  CQvUnknown(const CQvUnknown&) = delete;
  CQvUnknown& operator=(const CQvUnknown&) = delete;

  int32_t AddRef();
  // Destroys the object when the count reaches exactly 0.
  int32_t Release();
  int32_t GetRefCount() const { return m_nRefCount; }

 protected:
  int32_t m_nRefCount = 0;
};

int32_t QvInterfaceAddRef(CQvUnknown* object);
int32_t QvInterfaceRelease(CQvUnknown* object);

// ---------------------------------------------------------------- id maps

// Attribute n is read through id 10000 + n and written through 20000 + n.
inline constexpr int32_t QV_IDMAP_READ_BASE = 10000;
inline constexpr int32_t QV_IDMAP_WRITE_BASE = 20000;

class CQvIdRequest;

// The handler of one numbered request; the request decides how it is called
// (CQvIdRequest::Apply), typically handler(target, this).
using QvIdHandler = int16_t (*)(CQvObject* target, CQvIdRequest* request);

struct QV_IDMAP_ENTRY {
  int32_t nId;  // the 16-bit request id; 0 ends the array
  QvIdHandler pfnHandler;
};

struct QV_IDMAP {
  const QV_IDMAP* pBaseMap;       // null at the root
  const QV_IDMAP_ENTRY* pEntries;  // null for none
};

// The root every class map may chain to: no base, no entries.
extern const QV_IDMAP QvEmptyIdMap;

// A numbered request routed through id maps; implemented by the framework.
class CQvIdRequest {
 public:
  virtual ~CQvIdRequest() = default;
  virtual int32_t GetRequestId() const = 0;
  virtual int16_t Apply(QvIdHandler handler, CQvObject* target) = 0;
};

// Told about every request a handler answered with a nonzero result.
class CQvIdListener {
 public:
  virtual ~CQvIdListener() = default;
  virtual int16_t Apply(CQvIdRequest* request, CQvObject* target, int16_t flag) = 0;
};

// What an object that answers numbered requests adds to CQvObject: the id map
// of its class. The framework's attribute objects derive from CQvObject and
// this; a class without a map answers QvNoIdMap(this).
class CQvIdMapped {
 public:
  virtual const QV_IDMAP* GetIdMap() const = 0;

 protected:
  ~CQvIdMapped() = default;
};

const QV_IDMAP* QvNoIdMap(const CQvObject* object);

// Finds the handler of the request's id in the target's map chain (the most
// derived map first; entries without a handler are skipped), lets the
// request apply it and tells the listener when the result is nonzero.
// Answers 0 when no entry matched. The flag is not used.
int16_t QvDispatchByIdMap(CQvIdRequest* request, CQvIdListener* listener, int16_t flag,
                          CQvObject* target);
