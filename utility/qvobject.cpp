#include "qvobject.h"

#include <new>
#include <utility>

IMPLEMENT_SERIAL(CQvObject, CObject, 0)
IMPLEMENT_SERIAL(CQvObList, CQvObject, 0)

// ---------------------------------------------------------------- CQvObject

CQvObject::~CQvObject() = default;

void CQvObject::Serialize(CArchive&) {}

HRESULT CQvObject::QueryInterface(REFIID, void** ppv) {
  if (ppv) *ppv = nullptr;
  return QV_E_NOINTERFACE;
}

int32_t CQvObject::AddRef() { return ++m_nRefCount; }

int32_t CQvObject::DecRef() {
  if (m_nRefCount > 0) --m_nRefCount;
  return m_nRefCount;
}

int32_t CQvObject::GetRefCount() { return m_nRefCount; }

int32_t CQvObject::ReleaseRef(int16_t) { return Release(); }

int32_t CQvObject::Release() {
  int32_t count = --m_nRefCount;
  if (count <= 0) {
    delete this;
    return 0;
  }
  return count;
}

CQvObject* CQvObject::CreateCopy() { return nullptr; }

void CQvObject::DeleteAfterFailedLoad() {
  if (m_nRefCount <= 0) delete this;
}

// Given back without freeing: whether the object goes is its loader's
// decision (DeleteAfterFailedLoad), not this reference's.
void CQvObject::HoldWhileLoading(bool hold) { m_nRefCount += hold ? 1 : -1; }

namespace {
// The releases of an outer QvReleaseObjects still to do; set while one runs.
thread_local std::vector<CQvObject*>* g_pendingReleases = nullptr;
}  // namespace

void QvReleaseObjects(std::vector<CQvObject*> objects) {
  if (g_pendingReleases) {
    try {
      g_pendingReleases->insert(g_pendingReleases->end(), objects.begin(), objects.end());
      return;
    } catch (const std::bad_alloc&) {
      // No room to queue them: released here, as deep as that goes.
    }
    for (CQvObject* ob : objects)
      if (ob) ob->Release();
    return;
  }
  g_pendingReleases = &objects;
  for (size_t i = 0; i < objects.size(); ++i)
    if (CQvObject* ob = objects[i]) ob->Release();
  g_pendingReleases = nullptr;
}

void CQvObject::OnCopy(CQvObject*) {}

CQvObject* CQvObject::Duplicate() {
  CQvObject* copy = CreateCopy();
  if (!copy) return nullptr;
  // The temporary reference keeps the copy alive while OnCopy runs; DecRef
  // gives it back to the caller without destroying it.
  copy->AddRef();
  try {
    copy->OnCopy(this);
  } catch (...) {
    copy->Release();
    throw;
  }
  copy->DecRef();
  return copy;
}

// ---------------------------------------------------------------- CQvObList

CQvObList::CQvObList(int blockSize) : m_list(blockSize) {}

CQvObList::~CQvObList() { ReleaseAll(); }

void CQvObList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(m_list.GetCount()));
    for (POSITION pos = m_list.GetHeadPosition(); pos;) ar << m_list.GetNext(pos);
    return;
  }
  uint32_t count = ar.ReadCount();
  // Every element reference takes at least two bytes; a count the data cannot
  // hold is damage, refused before anything is read.
  ar.RequireBytes(static_cast<uint64_t>(count) * 2);
  // Objects read from an archive start with count 0; the list's reference is
  // taken as each arrives, so a load that fails halfway frees what it read and
  // leaves the list as it was.
  const int before = m_list.GetCount();
  // An element may hold this list (a back reference); releasing it below
  // must not free the list while its read still runs.
  CQvLoadHold hold(this);
  try {
    for (; count; --count) {
      auto* ob = static_cast<CQvObject*>(ar.ReadFinishedObject(RUNTIME_CLASS(CQvObject)));
      CQvRef<CQvObject> held(ob);
      m_list.AddTail(ob);
      held.Detach();
    }
  } catch (...) {
    std::vector<CQvObject*> read;
    while (m_list.GetCount() > before) read.push_back(m_list.RemoveTail());
    QvReleaseObjects(std::move(read));
    throw;
  }
}

int32_t CQvObList::GetCount() const { return static_cast<int32_t>(m_list.GetCount()); }
int CQvObList::IsEmpty() const { return m_list.GetCount() == 0 ? 1 : 0; }
CQvObject* CQvObList::GetHead() const { return m_list.GetHead(); }
CQvObject*& CQvObList::GetHeadRef() { return m_list.GetHead(); }
CQvObject* CQvObList::GetTail() const { return m_list.GetTail(); }
CQvObject*& CQvObList::GetTailRef() { return m_list.GetTail(); }

CQvObject* CQvObList::RemoveHead() {
  CQvObject* ob = m_list.RemoveHead();
  if (ob) ob->Release();
  return ob;
}

CQvObject* CQvObList::RemoveTail() {
  CQvObject* ob = m_list.RemoveTail();
  if (ob) ob->Release();
  return ob;
}

void CQvObList::AddHeadList(CQvObList* other) {
  if (!other) return;
  std::vector<CQvObject*> items = other->Snapshot();
  for (auto it = items.rbegin(); it != items.rend(); ++it) AddHead(*it);
}

POSITION CQvObList::AddHead(CQvObject* element) {
  if (element) element->AddRef();
  return m_list.AddHead(element);
}

void CQvObList::AddTailList(CQvObList* other) {
  if (!other) return;
  std::vector<CQvObject*> items = other->Snapshot();
  for (CQvObject* ob : items) AddTail(ob);
}

POSITION CQvObList::AddTail(CQvObject* element) {
  if (element) element->AddRef();
  return m_list.AddTail(element);
}

// Copies the cells first so that adding a list to itself ends.
std::vector<CQvObject*> CQvObList::Snapshot() const {
  std::vector<CQvObject*> items;
  items.reserve(static_cast<size_t>(m_list.GetCount()));
  for (POSITION pos = m_list.GetHeadPosition(); pos;) items.push_back(m_list.GetNext(pos));
  return items;
}

void CQvObList::RemoveAll() {
  ReleaseAll();
  m_list.RemoveAll();
}

POSITION CQvObList::GetHeadPosition() const { return m_list.GetHeadPosition(); }
POSITION CQvObList::GetTailPosition() const { return m_list.GetTailPosition(); }
CQvObject* CQvObList::GetNext(POSITION& pos) const { return m_list.GetNext(pos); }
CQvObject*& CQvObList::GetNextRef(POSITION& pos) { return m_list.GetNext(pos); }
CQvObject* CQvObList::GetPrev(POSITION& pos) const { return m_list.GetPrev(pos); }
CQvObject*& CQvObList::GetPrevRef(POSITION& pos) { return m_list.GetPrev(pos); }
CQvObject* CQvObList::GetAt(POSITION pos) const { return m_list.GetAt(pos); }
CQvObject*& CQvObList::GetAtRef(POSITION pos) { return m_list.GetAt(pos); }

void CQvObList::SetAt(POSITION pos, CQvObject* element) {
  CQvObject*& cell = m_list.GetAt(pos);
  if (cell == element) return;
  if (element) element->AddRef();
  CQvObject* old = cell;
  cell = element;
  if (old) old->Release();
}

void CQvObList::RemoveAt(POSITION pos) {
  CQvObject* ob = m_list.GetAt(pos);
  m_list.RemoveAt(pos);
  if (ob) ob->Release();
}

POSITION CQvObList::InsertBefore(POSITION pos, CQvObject* element) {
  if (element) element->AddRef();
  return m_list.InsertBefore(pos, element);
}

POSITION CQvObList::InsertAfter(POSITION pos, CQvObject* element) {
  if (element) element->AddRef();
  return m_list.InsertAfter(pos, element);
}

POSITION CQvObList::Find(CQvObject* element, POSITION startAfter) const {
  return m_list.Find(element, startAfter);
}

POSITION CQvObList::FindIndex(int32_t index) const { return m_list.FindIndex(index); }

void CQvObList::AddRefAll() {
  for (POSITION pos = m_list.GetHeadPosition(); pos;)
    if (CQvObject* ob = m_list.GetNext(pos)) ob->AddRef();
}

void CQvObList::ReleaseAll() {
  // Releasing may destroy an element whose destructor touches other lists,
  // but never this list's links.
  std::vector<CQvObject*> items;
  try {
    items = Snapshot();
  } catch (const std::bad_alloc&) {
    for (POSITION pos = m_list.GetHeadPosition(); pos;)
      if (CQvObject* ob = m_list.GetNext(pos)) ob->Release();
    return;
  }
  QvReleaseObjects(std::move(items));
}

// ---------------------------------------------------------------- CQvUnknown

CQvUnknown::~CQvUnknown() = default;

int32_t CQvUnknown::AddRef() { return ++m_nRefCount; }

int32_t CQvUnknown::Release() {
  int32_t count = --m_nRefCount;
  if (count == 0) delete this;
  return count;
}

int32_t QvInterfaceAddRef(CQvUnknown* object) { return object->AddRef(); }
int32_t QvInterfaceRelease(CQvUnknown* object) { return object->Release(); }

// ---------------------------------------------------------------- id maps

const QV_IDMAP QvEmptyIdMap = {nullptr, nullptr};

const QV_IDMAP* QvNoIdMap(const CQvObject*) { return nullptr; }

int16_t QvDispatchByIdMap(CQvIdRequest* request, CQvIdListener* listener, int16_t,
                          CQvObject* target) {
  int32_t id = request->GetRequestId();
  const auto* mapped = dynamic_cast<const CQvIdMapped*>(target);
  const QV_IDMAP* header = mapped ? mapped->GetIdMap() : nullptr;
  for (; header; header = header->pBaseMap) {
    if (!header->pEntries) continue;
    for (const QV_IDMAP_ENTRY* e = header->pEntries; e->nId != 0; ++e) {
      if (e->nId != id || !e->pfnHandler) continue;
      int16_t result = request->Apply(e->pfnHandler, target);
      if (result != 0 && listener) listener->Apply(request, target, 0);
      return result;
    }
  }
  return 0;
}
