/*
 * Keeps a graph object's children in two structures at once: m_children, one flat list whose order
 * the walks follow, and m_lists, named lists with numbered slots and names. Adding and removing
 * change both, then tell the document and set or clear the child's parent, so a change to one
 * structure alone leaves them out of step. Walks and bulk removal run over counted copies of the
 * list, because callbacks and leaving children may change it. Coordinate updates go from the
 * container down through its children, and loading checks the two structures against each other
 * before taking them over.
 */
#include <algorithm>
#include <vector>

#include "gsdoc.h"
#include "gsgraph.h"
#include "gsobject.h"
#include "gspin.h"
#include "qvexcept.h"

IMPLEMENT_SERIAL(CQvGraphObjectContainer, CQvGraphDocObject, 0)

namespace {

// The counted cursor a yam factory stored in its cell, taken over.
CQvRef<CQvYamCursor> Take(CQvYamCursor* cell) {
  // The reference taken here must come before the Release, or the count could reach zero in
  // between. A null cell gives an empty reference.
  CQvRef<CQvYamCursor> held(cell);
  if (cell) cell->Release();
  return held;
}

// The copy holds references, so a child removed or released during a walk stays alive and is still
// visited, while one added meanwhile is not.
std::vector<CQvRef<CQvObject>> Snapshot(const CQvObList& list) {
  std::vector<CQvRef<CQvObject>> out;
  for (POSITION pos = list.GetHeadPosition(); pos;) out.emplace_back(list.GetNext(pos));
  return out;
}

// A framework child cursor over the items of one list.
class CQvListChildCursor : public CQvChildCursor {
 public:
  // The items are fixed when the cursor is made; later changes to the named list do not show in
  // it.
  explicit CQvListChildCursor(std::vector<CQvRef<CQvObject>> items) : m_items(std::move(items)) {}
  void Reset() override { m_pos = 0; }
  int16_t More() const override { return m_pos < m_items.size() ? 1 : 0; }
  // Past the end, or on an empty list, this gives null instead of reading beyond the vector, and
  // Next stays where it is.
  CQvObject* Current() const override {
    return m_pos < m_items.size() ? m_items[m_pos].get() : nullptr;
  }
  void Next() override {
    if (m_pos < m_items.size()) ++m_pos;
  }

 private:
  std::vector<CQvRef<CQvObject>> m_items;
  size_t m_pos = 0;
};

// Walk callbacks raise into the caller after being reported once.
template <class Fn>
int16_t Guarded(Fn fn) {
  try {
    return fn();
  } catch (CException& e) {
    // The bare throw passes on the same exception object with its real type, so a caller can still
    // catch a specific class.
    QvReportException(&e, -1, -1);
    throw;
  } catch (...) {
    QvReportException(std::current_exception(), -1, -1);
    throw;
  }
}

}  // namespace

// ---------------------------------------------------------------- life

CQvGraphObjectContainer::CQvGraphObjectContainer()
    : m_lists(new CQvYamYam), m_coords(new CQvCoordSystem2D) {}

// The children are not copied here: the new container starts empty with a coordinate system of its
// own, and CopyFrom does the duplicating.
CQvGraphObjectContainer::CQvGraphObjectContainer(const CQvGraphObjectContainer& other)
    : CQvGraphDocObject(other), m_lists(new CQvYamYam), m_coords(new CQvCoordSystem2D) {}

CQvGraphObjectContainer::~CQvGraphObjectContainer() {
  // A container that goes while it still names a parent (a document that
  // closes, a file that fails half-way) has nothing left to tell the
  // document: it leaves the tree first.
  StoreParent(nullptr);
  // Each child leaves through its own SetParent, which asks this container
  // to take it out of its lists: walk a copy of the list, not the list.
  for (CQvRef<CQvObject>& child : Snapshot(m_children))
    if (auto* c = dynamic_cast<CQvGraphDocObject*>(child.get()); c && c->GetParent() == this)
      c->SetParent(nullptr);
  // The lists may go only now, because the removals set off by the loop above still search them.
  m_coords = nullptr;
  m_children.RemoveAll();
  m_lists = nullptr;
}

// ---------------------------------------------------------------- the document

void CQvGraphObjectContainer::AnnounceAdded(CQvObject* child) {
  // A container outside a document announces nothing. Additions are announced after the child's
  // SetParent, removals before RemoveChild clears the parent with StoreParent.
  if (CQvGraphDocument* doc = GetDocument()) doc->AnnounceChildAdded(child);
}

void CQvGraphObjectContainer::AnnounceRemoved(CQvObject* child) {
  if (CQvGraphDocument* doc = GetDocument()) doc->AnnounceChildRemoved(child);
}

// ---------------------------------------------------------------- named lists

int16_t CQvGraphObjectContainer::GetChildName(const char* list, CQvObject* child,
                                              std::string& name) {
  return list && m_lists->GetNameOf(list, child, name) ? 1 : 0;
}
int16_t CQvGraphObjectContainer::GetChildNameAt(const char* list, int16_t index,
                                                std::string& name) {
  return list && m_lists->GetNameAt(list, index, name) ? 1 : 0;
}
int16_t CQvGraphObjectContainer::GetChildCount(const char* list, int16_t& count) {
  int n = 0;
  if (!list || !m_lists->GetSize(list, n)) return 0;
  // The narrowing fits lists filled through SetChildAt and InsertChild, which stop at slot 16000,
  // below the int16_t limit of 32767. On a 0 result count keeps its old value; the index queries
  // below work the same way.
  count = static_cast<int16_t>(n);
  return 1;
}
int16_t CQvGraphObjectContainer::GetNamedChildCount(const char* list, int16_t& count) {
  int n = 0;
  if (!list || !m_lists->GetNameCount(list, n)) return 0;
  count = static_cast<int16_t>(n);
  return 1;
}
int16_t CQvGraphObjectContainer::GetFirstChildIndex(const char* list, int16_t& index) {
  int n = 0;
  if (!list || !m_lists->GetFirstIndex(list, n)) return 0;
  index = static_cast<int16_t>(n);
  return 1;
}
int16_t CQvGraphObjectContainer::GetLastChildIndex(const char* list, int16_t& index) {
  int n = 0;
  if (!list || !m_lists->GetLastIndex(list, n)) return 0;
  index = static_cast<int16_t>(n);
  return 1;
}
int16_t CQvGraphObjectContainer::GetFreeChildIndex(const char* list, int16_t& index) {
  int n = 0;
  if (!list || !m_lists->FindFreeIndex(list, n)) return 0;
  index = static_cast<int16_t>(n);
  return 1;
}
int16_t CQvGraphObjectContainer::FindChild(const char* list, const char* name,
                                           CQvObject*& child) {
  // Succeeds only with a child that is not null. GetChildAt makes no such test, so its callers
  // must check the pointer themselves, as RemoveChildAt does.
  return list && name && m_lists->Lookup(list, name, child) && child ? 1 : 0;
}
int16_t CQvGraphObjectContainer::GetChildAt(const char* list, int16_t index, CQvObject*& child) {
  return list && m_lists->GetAt(list, index, child) ? 1 : 0;
}
int16_t CQvGraphObjectContainer::IndexOfChild(const char* list, CQvObject* child,
                                              int16_t& index) {
  int n = 0;
  if (!list || !m_lists->IndexOfItem(list, child, n)) return 0;
  index = static_cast<int16_t>(n);
  return 1;
}
int16_t CQvGraphObjectContainer::IndexOfNamedChild(const char* list, const char* name,
                                                   int16_t& index) {
  int n = 0;
  if (!list || !name || !m_lists->IndexOfName(list, name, n)) return 0;
  index = static_cast<int16_t>(n);
  return 1;
}
int16_t CQvGraphObjectContainer::RenameChild(const char* list, const char* oldName,
                                             const char* newName) {
  return list && oldName && newName && m_lists->Rename(list, oldName, newName) ? 1 : 0;
}
int16_t CQvGraphObjectContainer::SetChildNameAt(const char* list, int16_t index,
                                                const char* name) {
  // A null name is stored as an empty one, as in SetChildAt and InsertChild.
  return list && m_lists->SetNameAt(list, index, name ? name : "") ? 1 : 0;
}

int16_t CQvGraphObjectContainer::CreateListNameCursor(CQvRef<CQvYamCursor>& cursor) {
  CQvYamCursor* cell = nullptr;
  // On failure the caller's cursor is left as it was; the three cursor makers below keep to this
  // too.
  if (!m_lists->NewYamCursor(&cell)) return 0;
  cursor = Take(cell);
  return 1;
}
int16_t CQvGraphObjectContainer::CreateChildItemCursor(const char* list,
                                                       CQvRef<CQvYamCursor>& cursor) {
  CQvYamCursor* cell = nullptr;
  if (!list || !m_lists->NewItemCursor(list, &cell)) return 0;
  cursor = Take(cell);
  return 1;
}
int16_t CQvGraphObjectContainer::CreateChildNameCursor(const char* list,
                                                       CQvRef<CQvYamCursor>& cursor) {
  CQvYamCursor* cell = nullptr;
  if (!list || !m_lists->NewNameCursor(list, &cell)) return 0;
  cursor = Take(cell);
  return 1;
}
int16_t CQvGraphObjectContainer::CreateChildCursor(const char* list,
                                                   CQvRef<CQvYamCursor>& cursor) {
  CQvYamCursor* cell = nullptr;
  if (!list || !m_lists->NewIndexCursor(list, &cell)) return 0;
  cursor = Take(cell);
  return 1;
}

bool CQvGraphObjectContainer::FindListOf(const CQvObject* child, std::string& list) const {
  int index;
  // The child's own type list first: that is where AddChild files it.
  if (auto* a = dynamic_cast<const CQvAttrObject*>(child)) {
    const std::string type = a->GetTypeName();
    if (!type.empty() && m_lists->IndexOfItem(type, child, index)) {
      list = type;
      return true;
    }
  }
  // SetChildAt and InsertChild accept any list name, so a child may stand outside its type's list.
  // The first list that holds it wins; with no hit, list stays unchanged.
  for (const std::string& name : GetChildTypes())
    if (m_lists->IndexOfItem(name, child, index)) {
      list = name;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- adding and removing

namespace {
// A named list holds at most 16000 slots, from 1.
bool ValidIndex(int16_t index) { return index >= 1 && index <= 16000; }
}  // namespace

// Puts child into a numbered slot and sends away whoever was there. The order matters: both
// structures are changed first, then the old occupant is announced and loses its parent, and last
// the new child gets its parent and is announced.
int16_t CQvGraphObjectContainer::SetChildAt(const char* list, int16_t index, CQvObject* child,
                                            const char* name) {
  auto* c = dynamic_cast<CQvGraphDocObject*>(child);
  if (!list || !c || !ValidIndex(index)) return 0;
  // Keeps a child that nobody else holds alive through the call, even if a list takes it and lets
  // it go again.
  QvPin pin(child);
  // The occupant is held for the whole call: both lists let go of it
  // before it is told that it left.
  CQvObject* raw = nullptr;
  m_lists->GetAt(list, index, raw);
  CQvRef<CQvObject> occupant(raw);
  // Setting a child into the slot it already fills returns 0 and changes nothing, not even its
  // name.
  if (occupant.get() == child) return 0;
  if (!m_lists->SetAt(list, index, child, name ? name : "")) return 0;
  // The newcomer inherits the occupant's place in the walk order: with children A, B, C, replacing
  // B by D gives A, D, C. Into an empty slot, D goes to the head: D, A, B, C.
  POSITION at = occupant ? m_children.Find(occupant.get()) : nullptr;
  if (at) m_children.SetAt(at, child);
  else m_children.AddHead(child);
  if (auto* o = dynamic_cast<CQvGraphDocObject*>(occupant.get())) {
    AnnounceRemoved(o);
    // StoreParent is enough, as the lists have already dropped the occupant; SetParent would ask
    // this container to remove it once more. An occupant that names another parent by now keeps
    // it.
    if (o->GetParent() == this) o->StoreParent(nullptr);
  }
  c->SetParent(this);
  AnnounceAdded(child);
  return 1;
}

int16_t CQvGraphObjectContainer::InsertChild(const char* list, int16_t index, CQvObject* child,
                                             const char* name) {
  auto* c = dynamic_cast<CQvGraphDocObject*>(child);
  int size = 0;
  // A list that does not exist yet has no size, so the limit is not applied and the insertion may
  // go ahead. Unlike SetChildAt, no occupant is told to leave.
  if (!list || !c || !ValidIndex(index) || (m_lists->GetSize(list, size) && size >= 16000))
    return 0;
  QvPin pin(child);
  if (!m_lists->InsertAt(list, index, child, name ? name : "")) return 0;
  m_children.AddHead(child);
  c->SetParent(this);
  AnnounceAdded(child);
  return 1;
}

// Takes child out of the named list that FindListOf reports and out of m_children. A flag of 1
// uses RemoveAt on the slot, other values ClearAt; the calls in this file pass 1. A child in no
// named list gives 0 and stays in m_children.
int16_t CQvGraphObjectContainer::RemoveChild(CQvObject* child, int16_t flag) {
  auto* c = dynamic_cast<CQvGraphDocObject*>(child);
  std::string list;
  if (!c || !FindListOf(child, list)) return 0;
  // Both structures are about to drop their references, yet the child is still needed for the
  // announcement and the parent check.
  CQvRef<CQvObject> hold(child);
  int index = 0;
  m_lists->IndexOfItem(list, child, index);
  if (flag == 1) m_lists->RemoveAt(list, index);
  else m_lists->ClearAt(list, index);
  if (POSITION at = m_children.Find(child)) m_children.RemoveAt(at);
  AnnounceRemoved(child);
  // StoreParent rather than SetParent, which would come back here for a child that has already
  // left. A child that names another parent keeps it.
  if (c->GetParent() == this) c->StoreParent(nullptr);
  return 1;
}

int16_t CQvGraphObjectContainer::AddChild(CQvObject* child) {
  auto* c = dynamic_cast<CQvGraphDocObject*>(child);
  if (!c) return 0;
  const std::string type = c->GetTypeName();
  int index;
  // A child already in its type's list is refused, so a repeated call cannot file it twice. An
  // object without a type name has no list to go to.
  if (type.empty() || m_lists->IndexOfItem(type, child, index)) return 0;
  int last = 0;
  // The new child goes behind the last index, and gaps are not reused: with slots 1 and 4 filled
  // it gets 5, and in a new list 1. After 16000 the next index is 16001, which SetChildAt refuses.
  const int16_t next = m_lists->GetLastIndex(type, last) ? static_cast<int16_t>(last + 1) : 1;
  return SetChildAt(type.c_str(), next, child, c->GetName().c_str());
}

int16_t CQvGraphObjectContainer::DetachChild(CQvObject* child) { return RemoveChild(child, 1); }

void CQvGraphObjectContainer::RemoveAllChildren() {
  std::vector<CQvRef<CQvObject>> children = Snapshot(m_children);
  // Children leave from tail to head, the direction of walk order 0. New children enter at the
  // head, so without reordering the oldest leaves first.
  std::reverse(children.begin(), children.end());
  for (CQvRef<CQvObject>& child : children) RemoveChild(child.get(), 1);
  // Whatever no named list held.
  m_children.RemoveAll();
  // A fresh object also drops the list names themselves, which would otherwise remain as empty
  // lists.
  m_lists = new CQvYamYam;
}

// ---------------------------------------------------------------- order

int16_t CQvGraphObjectContainer::MoveChildToHead(CQvObject* child) {
  // The four moves change the walk order in m_children only; slots and names in the named lists
  // stay as they are. A child not found there returns 0.
  POSITION at = m_children.Find(child);
  if (!at) return 0;
  // Between RemoveAt and AddHead the list holds no reference, so the pin keeps the child from
  // being destroyed there.
  QvPin pin(child);
  m_children.RemoveAt(at);
  m_children.AddHead(child);
  return 1;
}

int16_t CQvGraphObjectContainer::MoveChildToTail(CQvObject* child) {
  POSITION at = m_children.Find(child);
  if (!at) return 0;
  QvPin pin(child);
  m_children.RemoveAt(at);
  m_children.AddTail(child);
  return 1;
}

int16_t CQvGraphObjectContainer::MoveChildTowardHead(CQvObject* child) {
  POSITION at = m_children.Find(child);
  if (!at) return 0;
  POSITION before = at;
  // GetPrev steps the position back and leaves null at the head, where no move is possible. Moving
  // C in A, B, C finds B, and inserting before it gives A, C, B. B's position stays valid when C's
  // is removed.
  m_children.GetPrev(before);
  if (!before) return 0;
  QvPin pin(child);
  m_children.RemoveAt(at);
  m_children.InsertBefore(before, child);
  return 1;
}

int16_t CQvGraphObjectContainer::MoveChildTowardTail(CQvObject* child) {
  POSITION at = m_children.Find(child);
  if (!at) return 0;
  POSITION after = at;
  // The mirror of the move above: moving A in A, B, C finds B and gives B, A, C, while the tail
  // child returns 0.
  m_children.GetNext(after);
  if (!after) return 0;
  QvPin pin(child);
  m_children.RemoveAt(at);
  m_children.InsertAfter(after, child);
  return 1;
}

// ---------------------------------------------------------------- walks

int16_t CQvGraphObjectContainer::ForEachChild(int16_t order, QvChildCallback callback,
                                              void* data) {
  // Order 1 goes from head to tail with descendants before their parent, order 0 from tail to head
  // with the parent first. For children A and B, where A holds A1, order 1 visits A1, A, B and
  // order 0 visits B, A, A1. Order 2 is left to the base class.
  if (order == 2) return CQvAttrObject::ForEachChild(order, callback, data);
  if ((order != 0 && order != 1) || !callback) return 1;
  // A callback may let go of the last outside reference to this container, which must outlast the
  // walk.
  QvPin self(this);
  return Guarded([&]() -> int16_t {
    std::vector<CQvRef<CQvObject>> children = Snapshot(m_children);
    if (order == 0) std::reverse(children.begin(), children.end());
    for (CQvRef<CQvObject>& child : children) {
      auto* a = dynamic_cast<CQvAttrObject*>(child.get());
      if (order == 1) {
        // The nested result is not used: a 0 from a descendant ends the walk at its own level, and
        // this level goes on with the child itself.
        if (a) a->ForEachChild(1, callback, data);
        if (!callback(child.get(), data)) return 0;
      } else {
        const int16_t go = callback(child.get(), data);
        if (a) a->ForEachChild(0, callback, data);
        if (!go) return 0;
      }
    }
    return 1;
  });
}

// Stays at this level and does not descend. Here any order other than 1 means tail to head,
// including 2, which ForEachChild treats differently.
int16_t CQvGraphObjectContainer::ForEachDirectChild(int16_t order, QvChildCallback callback,
                                                    void* data) {
  if (!callback) return 1;
  QvPin self(this);
  return Guarded([&]() -> int16_t {
    std::vector<CQvRef<CQvObject>> children = Snapshot(m_children);
    if (order != 1) std::reverse(children.begin(), children.end());
    for (CQvRef<CQvObject>& child : children)
      if (!callback(child.get(), data)) return 0;
    return 1;
  });
}

// ---------------------------------------------------------------- coordinates

int16_t CQvGraphObjectContainer::SetContainerCoordSystem(CQvCoordSystem2D* system) {
  // Null is ignored but still reported as success, so m_coords is not emptied here and
  // UpdateCoordSystem can use it without a test.
  if (system) m_coords = system;
  return 1;
}

void CQvGraphObjectContainer::UpdateCoordSystem() {
  QvPin self(this);
  CQvRef<CQvCoordTransform> copy;
  if (CQvCoordSystem* system = GetCoordSystem())
    if (CQvCoordTransform* t = system->GetTransform()) {
      // A copy is handed on, so whatever OnChildLayout does to it leaves the source system's own
      // transform alone.
      copy = dynamic_cast<CQvCoordTransform*>(t->CreateCopy());
      if (copy) m_coords->SetTransform(copy.get());
    }
  // The argument is null when there is no coordinate system, no transform or no usable copy, so
  // overrides must allow for that. The children follow afterwards, when the container's own system
  // is up to date.
  OnChildLayout(copy.get());
  ForEachDirectChild(
      0,
      [](CQvObject* child, void* data) -> int16_t {
        return static_cast<CQvGraphObjectContainer*>(data)->OnChildUpdate(child);
      },
      this);
}

int16_t CQvGraphObjectContainer::OnChildUpdate(CQvObject* child) {
  auto* c = dynamic_cast<CQvGraphDocObject*>(child);
  if (!c) return 1;
  // For a child that is itself a container this repeats the whole update one level down. The
  // document is notified afterwards, when the child's coordinates are current. The result is 1 on
  // each path, so one child cannot stop the walk.
  c->UpdateCoordSystem();
  if (CQvGraphDocument* doc = c->GetDocument()) doc->NotifyObjectChange(c);
  return 1;
}

int16_t CQvGraphObjectContainer::OnUpdate(uint32_t hint) {
  // The coordinates of this container and its children are renewed before the base class handles
  // the hint.
  UpdateCoordSystem();
  return CQvGraphDocObject::OnUpdate(hint);
}

// ---------------------------------------------------------------- copy

void CQvGraphObjectContainer::OnCopy(CQvObject* source) { CopyFrom(source); }

void CQvGraphObjectContainer::CopyFrom(CQvObject* source) {
  auto* src = dynamic_cast<CQvGraphObjectContainer*>(source);
  // The type is checked before anything changes, so a wrong source leaves the present children in
  // place.
  if (!src) QvThrowInternalError("a graph container copied from an object that is no container");
  CQvObject::OnCopy(source);
  Guarded([&]() -> int16_t {
    // The old children leave as children do (parent cleared, document told).
    RemoveAllChildren();
    for (CQvRef<CQvObject>& child : Snapshot(src->m_children)) {
      std::string list, name;
      int index = 0;
      if (!src->FindListOf(child.get(), list)) continue;
      // The copy takes the same list, slot and name as the original, so gaps survive: children in
      // slots 1 and 3 are copied to 1 and 3. A source child in no named list was skipped above.
      src->m_lists->IndexOfItem(list, child.get(), index);
      src->m_lists->GetNameOf(list, child.get(), name);
      CQvRef<CQvObject> dup(child->Duplicate());
      auto* d = dynamic_cast<CQvGraphDocObject*>(dup.get());
      if (!d || !m_lists->SetAt(list, index, d, name)) continue;
      // The source is read from head to tail, so adding at the tail keeps its order; AddHead would
      // turn it round.
      m_children.AddTail(d);
      // The copy is already filed in both structures, so just the parent link is stored, without
      // SetParent or an announcement to the document.
      d->StoreParent(this);
    }
    return 1;
  });
}

// ---------------------------------------------------------------- stored form

void CQvGraphObjectContainer::Serialize(CArchive& ar) {
  CQvGraphDocObject::Serialize(ar);
  if (ar.IsStoring()) {
    m_children.Serialize(ar);
    // Loading reads the same sequence: children, named lists, coordinate system. The archive
    // stores repeated objects as references, so the lists lead back to the same children.
    ar << m_lists.get() << m_coords.get();
    return;
  }
  // What is read below may hold this object for a while (a damaged list
  // naming it); letting go again must not destroy it under the archive.
  QvPin pin(this);
  // The children as the object list stores them, each of a graph class.
  CQvObList children(10);
  const uint32_t count = ar.ReadCount();
  // An object takes at least a two-byte tag in the archive, so 1000 children need 2000 bytes. A
  // damaged count fails here before the loop starts. The product is formed in 64 bits, since a
  // count of 0x80000000 would wrap to 0 in 32.
  ar.RequireBytes(static_cast<uint64_t>(count) * 2);
  for (uint32_t i = 0; i < count; ++i) {
    // A child whose loading has not ended would be an ancestor: a cycle.
    auto* child =
        static_cast<CQvObject*>(ar.ReadFinishedObject(RUNTIME_CLASS(CQvGraphDocObject)));
    // A null entry or the same child twice ends the load, so the count compared further down is
    // one of distinct children.
    if (!child || children.Find(child)) AfxThrowArchiveException(CArchiveException::badIndex);
    children.AddTail(child);
  }
  CQvRef<CQvYamYam> lists(
      static_cast<CQvYamYam*>(ar.ReadFinishedObject(RUNTIME_CLASS(CQvYamYam))));
  CQvRef<CQvCoordSystem2D> coords(
      static_cast<CQvCoordSystem2D*>(ar.ReadFinishedObject(RUNTIME_CLASS(CQvCoordSystem2D))));
  if (!lists) AfxThrowArchiveException(CArchiveException::badClass);
  // Every child stands in exactly the lists of the walk and of its name.
  // Lists that do not agree are emptied before they go, so that lists that
  // name each other are freed too.
  struct Breaker {
    CQvYamYam* lists;
    bool armed = true;
    ~Breaker() {
      if (!armed) return;
      // The named lists are held by reference while they are emptied, since clearing one may
      // release another. The breaker is declared after the reference to lists, so it runs before
      // that reference is dropped, also when an exception unwinds.
      std::vector<CQvRef<CQvYam>> yams;
      for (POSITION pos = lists->Map().GetStartPosition(); pos;) {
        std::string key;
        CObject* value;
        lists->Map().GetNextAssoc(pos, key, value);
        if (auto* y = dynamic_cast<CQvYam*>(value)) yams.emplace_back(y);
      }
      for (auto& y : yams) y->RemoveAll();
      lists->RemoveAll();
    }
  } breaker{lists.get()};
  int listed = 0;
  std::vector<std::string> names;
  CQvYamCursor* cell = nullptr;
  if (lists->NewYamCursor(&cell))
    for (CQvRef<CQvYamCursor> c = Take(cell); c->IsValid(); c->Next())
      names.push_back(*static_cast<std::string*>(c->GetCurrent()));
  for (const std::string& name : names) {
    CQvYam* yam = lists->GetYam(name, 0);
    if (!yam) AfxThrowArchiveException(CArchiveException::badIndex);
    for (int i = yam->GetFirstIndex(); i <= yam->GetLastIndex(); ++i) {
      CQvObject* item = yam->GetAt(i);
      if (!item) continue;
      // A slot may name only an object that was read as a child above; empty slots are passed over
      // and not counted.
      if (!children.Find(item)) AfxThrowArchiveException(CArchiveException::badIndex);
      ++listed;
    }
  }
  // Catches children that no slot names: with three children and two filled slots, listed is 2
  // against 3 and the load fails.
  if (listed != children.GetCount()) AfxThrowArchiveException(CArchiveException::badIndex);
  // The checks are done, and only from here on are the container's own lists replaced. A throw
  // before this point leaves m_children and m_lists as they were.
  breaker.armed = false;
  m_children.RemoveAll();
  m_children.AddTailList(&children);
  m_lists = lists;
  // A stored null keeps the present coordinate system, so m_coords does not become null through
  // loading.
  if (coords) m_coords = coords;
  for (POSITION pos = m_children.GetHeadPosition(); pos;)
    static_cast<CQvGraphDocObject*>(m_children.GetNext(pos))->StoreParent(this);
}

// ---------------------------------------------------------------- the framework's interface

int16_t CQvGraphObjectContainer::GetFirstChildIndex(const char* type, int16_t* position) {
  // The pointer forms check their output pointer and pass on to the reference forms above, which
  // test the list name.
  return position ? GetFirstChildIndex(type, *position) : 0;
}
int16_t CQvGraphObjectContainer::GetLastChildIndex(const char* type, int16_t* position) {
  return position ? GetLastChildIndex(type, *position) : 0;
}
int16_t CQvGraphObjectContainer::GetFreeChildIndex(const char* type, int16_t* position) {
  if (!position) return 0;
  if (GetFreeChildIndex(type, *position)) return 1;
  *position = 1;  // a list not made yet starts at 1
  // With a type given, success means the first child can be put at 1. A null or empty type returns
  // 0, although position has been set by then.
  return type && *type ? 1 : 0;
}
int16_t CQvGraphObjectContainer::GetChildByName(const char* type, const char* name,
                                                CQvObject** child) {
  return child ? FindChild(type, name, *child) : 0;
}
int16_t CQvGraphObjectContainer::GetChildByIndex(const char* type, int16_t position,
                                                 CQvObject** child) {
  return child ? GetChildAt(type, position, *child) : 0;
}
int16_t CQvGraphObjectContainer::InsertChildAt(const char* type, int16_t position,
                                               CQvObject* child, const char* name) {
  return InsertChild(type, position, child, name);
}
int16_t CQvGraphObjectContainer::IndexOfChild(const char* type, CQvObject* child,
                                              int16_t* position) {
  return position ? IndexOfChild(type, child, *position) : 0;
}
int16_t CQvGraphObjectContainer::IndexOfChildNamed(const char* type, const char* name,
                                                   int16_t* position) {
  return position ? IndexOfNamedChild(type, name, *position) : 0;
}
int16_t CQvGraphObjectContainer::RemoveChildAt(const char* type, int16_t position,
                                               int16_t release, int16_t) {
  CQvObject* child = nullptr;
  // A slot can exist and be empty, so a successful GetChildAt still needs the null test.
  if (!GetChildAt(type, position, child) || !child) return 0;
  // Without release the caller takes over the list's reference.
  if (!release) child->AddRef();
  // RemoveChild holds the child just for its own run, so the extra reference has to be taken
  // before this call.
  return RemoveChild(child, 1);
}
int16_t CQvGraphObjectContainer::RenameChildAt(const char* type, int16_t position,
                                               const char* name) {
  return SetChildNameAt(type, position, name);
}
int16_t CQvGraphObjectContainer::NewChildCursor(const char* type, CQvRef<CQvChildCursor>& cursor) {
  std::vector<CQvRef<CQvObject>> items;
  // A null or unknown type still returns 1 with an empty cursor, whose More gives 0 at once. Items
  // come in slot order without the empty slots: with 1 and 3 filled, the cursor has two.
  CQvYam* yam = type ? m_lists->GetYam(type, 0) : nullptr;
  if (yam)
    for (int i = yam->GetFirstIndex(); i <= yam->GetLastIndex(); ++i)
      if (CQvObject* item = yam->GetAt(i)) items.emplace_back(item);
  cursor = new CQvListChildCursor(std::move(items));
  return 1;
}
std::vector<std::string> CQvGraphObjectContainer::GetChildTypes() const {
  std::vector<std::string> names;
  CQvYamCursor* cell = nullptr;
  if (m_lists->NewYamCursor(&cell))
    for (CQvRef<CQvYamCursor> c = Take(cell); c->IsValid(); c->Next())
      names.push_back(*static_cast<std::string*>(c->GetCurrent()));
  return names;
}
