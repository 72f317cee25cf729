/*
 * Keeps counted objects in an ordered array with an optional name for each, and groups such arrays
 * under names of their own. In CQvYam each filled cell of the vector owns one reference, while the
 * name map beside it holds bare pointers and owns nothing, so removing an item must also drop its
 * name. CQvYamYam looks a collection up by name and forwards the call to it; its map and its order
 * list must hold the same keys. Cursors take a reference to what they walk, so that object must
 * live by its count. Loading first drops the former contents and reports damage by throwing.
 */
#include "qvyam.h"

#include <algorithm>

#include <exception>
#include <utility>

#include "qvexcept.h"

IMPLEMENT_SERIAL(CQvYam, CQvObject, 0)
IMPLEMENT_SERIAL(CQvYamYam, CQvObject, 0)

namespace {
constexpr int kMaximumSize = 16000;
}  // namespace

// ---------------------------------------------------------------- CQvYam

CQvYam::CQvYam() = default;

// The vector is emptied before its references are given up, so a release that reaches back here
// finds no items. ReleaseItem is not used on this path.
CQvYam::~CQvYam() { QvReleaseObjects(std::exchange(m_items, {})); }

int CQvYam::GetSize() const { return Count(); }
int CQvYam::GetNameCount() const { return m_names.GetCount(); }
int CQvYam::GetMaximumSize() const { return kMaximumSize; }
int CQvYam::GetFirstIndex() const { return 1; }
// Equal to the size only because the base is 1: three cells are indexes 1 to 3. A subclass with
// another base has to override this together with GetFirstIndex and GetIndexBase.
int CQvYam::GetLastIndex() const { return GetSize(); }
int CQvYam::GetMaximumIndex() const { return GetMaximumSize(); }
int CQvYam::GetIndexBase() const { return 1; }

// Looks for items, not cells: a collection of size 3 whose cells have all been cleared is empty.
int CQvYam::IsEmpty() const {
  int first = GetFirstIndex();
  for (int i = first; i < first + GetSize(); ++i)
    if (GetAt(i)) return 0;
  return 1;
}

// Answers the first hole, or the index just past the end, which SetAt accepts by growing. With an
// item at 3 only it gives 1; with cells 1 and 2 filled and no more it gives 3.
int CQvYam::FindFreeIndex() const {
  int first = GetFirstIndex();
  for (int i = first; i < first + GetSize(); ++i)
    if (!GetAt(i)) return i;
  return GetLastIndex() + 1;
}

int CQvYam::HasItemAt(int index) const { return GetAt(index) ? 1 : 0; }

int CQvYam::HasItemNamed(const std::string& name) const {
  void* v;
  // The false asks for a match without regard to case; v only receives a value that is not used.
  return m_names.Lookup(name, v, false);
}

int CQvYam::GetNameAt(int index, std::string& name) const {
  CQvObject* item = GetAt(index);
  return item ? GetNameOf(item, name) : 0;
}

// The map is keyed by name, so finding the name of an item means walking the entries. The name
// argument is written only on success.
int CQvYam::GetNameOf(const CQvObject* item, std::string& name) const {
  if (!item) return 0;
  for (POSITION pos = m_names.GetStartPosition(); pos;) {
    std::string key;
    void* value;
    m_names.GetNextAssoc(pos, key, value);
    if (value == item) {
      name = key;
      return 1;
    }
  }
  return 0;
}

// RemoveKey matches letters exactly, so the key is first fetched as it is stored. A name belongs
// to the item and not to a cell: an item held at two indexes loses it when either one is cleared.
void CQvYam::Unname(const CQvObject* item) {
  std::string key;
  if (GetNameOf(item, key)) m_names.RemoveKey(key);
}

// An empty new name removes the name and counts as success. A change of case alone, such as "A" to
// "a", answers 0, because HasItemNamed finds the item's own entry.
int CQvYam::Rename(const std::string& oldName, const std::string& newName) {
  unsigned bucket;
  CQvMapStringToPtr::CAssoc* a = m_names.GetAssocAt(oldName, bucket, false);
  if (!a) return 0;
  if (newName == a->key) return 1;
  if (!newName.empty() && HasItemNamed(newName)) return 0;
  // Read before the removal, after which the entry must not be used.
  void* item = a->value;
  m_names.RemoveKey(a->key);
  if (!newName.empty()) m_names.SetAt(newName, item, false);
  return 1;
}

// A named item goes through Rename, so an empty name takes its name away and answers 1. An item
// without a name has nothing to lose, and an empty name answers 0.
int CQvYam::SetNameAt(int index, const std::string& name) {
  CQvObject* item = GetAt(index);
  if (!item) return 0;
  std::string current;
  if (GetNameOf(item, current)) return Rename(current, name);
  if (name.empty() || HasItemNamed(name)) return 0;
  m_names.SetAt(name, item, false);
  return 1;
}

int CQvYam::IndexOfName(const std::string& name, int& index) const {
  CQvObject* item = Lookup(name);
  return item ? IndexOfItem(item, index) : 0;
}

// Compares pointers from the first index up, so an item held twice gives its lowest index, and a
// null item matches the first empty cell. The index argument is untouched when nothing matches.
int CQvYam::IndexOfItem(const CQvObject* item, int& index) const {
  for (int i = GetFirstIndex(); i <= GetLastIndex(); ++i)
    if (GetAt(i) == item) {
      index = i;
      return 1;
    }
  return 0;
}

// Replaces what is at the index, growing the array when needed. The refusals come before the first
// change, so a 0 leaves both array and names as they were.
int CQvYam::SetAt(int index, CQvObject* item, const std::string& name) {
  int pos = Position(index);
  if (pos < 0) return 0;
  // Clearing the old occupant can release the last other reference to the new item; this one keeps
  // it alive until its cell owns it.
  CQvRef<CQvObject> hold(item);
  CQvObject* old = GetAt(index);
  bool naming = !name.empty() && item;
  if (naming) {
    CQvObject* named = Lookup(name);
    // The name may already belong to the old occupant, which is about to give it up, or to the
    // item itself. Any third holder means refusal.
    if (named && named != old && named != item) return 0;
  }
  // The old occupant goes first, so that its name is free and the new item's
  // name survives even when it replaces itself.
  if (old && old != item) ClearAt(index, 1);
  if (naming) {
    std::string current;
    // A name that differs only in case needs no removal, since the SetAt below finds the same
    // entry without regard to case.
    if (GetNameOf(item, current) && !CQvMapStringToPtr::EqualNoCase(current, name))
      m_names.RemoveKey(current);
    m_names.SetAt(name, item, false);
  }
  // An item set over itself keeps its cell and its reference; a second AddRef here would never be
  // matched by a release.
  if (old != item) {
    // The new cells are null. Index 3 in an empty collection is position 2, so the size becomes 3
    // with holes at 1 and 2.
    if (pos >= Count()) m_items.resize(static_cast<size_t>(pos) + 1);
    m_items[pos] = item;
    if (item) item->AddRef();
  }
  return 1;
}

int CQvYam::InsertAt(int index, CQvObject* item, const std::string& name) {
  int pos = Position(index);
  if (pos < 0) return 0;
  CQvRef<CQvObject> hold(item);
  bool naming = !name.empty() && item;
  // Stricter than SetAt: a known name is refused even when it already names this very item.
  if (naming && HasItemNamed(name)) return 0;
  if (naming) {
    Unname(item);  // an item has one name at most
    m_names.SetAt(name, item, false);
  }
  // Only a gap is filled here, as the insert adds the last cell. Index 4 in an empty collection
  // gives position 3: three null cells, then the item, size 4.
  if (pos > Count()) m_items.resize(static_cast<size_t>(pos));
  m_items.insert(m_items.begin() + pos, item);
  if (item) item->AddRef();
  return 1;
}

CQvObject* CQvYam::Lookup(const std::string& name) const {
  void* value = nullptr;
  // The cast is right only because entries are stored from a CQvObject pointer; storing a pointer
  // to another class type could break it. The caller gets no reference of its own.
  return m_names.Lookup(name, value, false) ? static_cast<CQvObject*>(value) : nullptr;
}

// Null stands both for an empty cell and for an index out of range; callers that must tell them
// apart need the bounds as well.
CQvObject* CQvYam::GetAt(int index) const {
  int pos = Position(index);
  if (pos < 0 || pos >= Count()) return nullptr;
  return m_items[pos];
}

void CQvYam::RemoveAll() {
  m_names.RemoveAll();
  std::vector<CQvObject*> items;
  // The items move to a local list first, so that whatever a release sets off sees an empty
  // collection and cannot disturb this loop.
  items.swap(m_items);
  for (CQvObject* item : items)
    if (item) ReleaseItem(item);
}

void CQvYam::RemoveNamed(const std::string& name) {
  int index;
  if (IndexOfName(name, index)) RemoveAt(index, 1);
}

void CQvYam::RemoveAt(int index, int count) {
  int pos = Position(index);
  if (pos < 0 || pos >= Count() || count <= 0) return;
  // Cuts the count to what exists: with size 2, index 2 and count 99 the position is 1 and one
  // cell goes.
  count = std::min(count, Count() - pos);
  std::vector<CQvObject*> removed(m_items.begin() + pos, m_items.begin() + pos + count);
  // The range is closed up before any release, so the loop below works on its own copy and not on
  // cells that may change.
  m_items.erase(m_items.begin() + pos, m_items.begin() + pos + count);
  for (CQvObject* item : removed)
    if (item) {
      Unname(item);
      ReleaseItem(item);
    }
}

// Drops items and names but keeps the cells, so the size stays; RemoveAll is the one that brings
// it to 0.
void CQvYam::EmptyAll() {
  m_names.RemoveAll();
  for (CQvObject*& cell : m_items)
    if (cell) {
      CQvObject* item = cell;
      // The cell is nulled before the release, so that it does not point to an object already
      // gone.
      cell = nullptr;
      ReleaseItem(item);
    }
}

void CQvYam::ClearNamed(const std::string& name) {
  int index;
  if (IndexOfName(name, index)) ClearAt(index, 1);
}

// Unlike RemoveAt this leaves null cells behind, and later items keep their indexes.
void CQvYam::ClearAt(int index, int count) {
  int pos = Position(index);
  if (pos < 0 || pos >= Count() || count <= 0) return;
  count = std::min(count, Count() - pos);
  for (int i = pos; i < pos + count; ++i) {
    CQvObject* item = m_items[i];
    if (!item) continue;
    m_items[i] = nullptr;
    Unname(item);
    ReleaseItem(item);
  }
}

// Cuts null cells at the end only, since dropping an inner hole would shift indexes. An item at 3
// alone keeps the size at 3; once it is cleared the size falls to 0.
void CQvYam::FreeExtra() {
  int n = Count();
  while (n > 0 && !m_items[n - 1]) --n;
  m_items.resize(static_cast<size_t>(n));
  m_items.shrink_to_fit();
}

CQvObject* CQvYam::GetNamed(const std::string& name) { return Lookup(name); }
CQvObject* CQvYam::GetItem(int index) { return GetAt(index); }

namespace {
int PutCursor(CQvYamCursor** cell, CQvYamCursor* cursor) {
  if (!cell) {
    // Nothing has counted the new cursor yet, so it is deleted directly; its destructor gives back
    // the collection.
    delete cursor;
    return 0;
  }
  // Store releases the cursor the cell held before, so the cell must be null or hold a live cursor
  // on entry.
  CQvRef<CQvYamCursor>::Store(*cell, cursor);
  return 1;
}
}  // namespace

int CQvYam::NewItemCursor(CQvYamCursor** cell) { return PutCursor(cell, new CQvYamItemCursor(this)); }
int CQvYam::NewNameCursor(CQvYamCursor** cell) { return PutCursor(cell, new CQvYamNameCursor(this)); }
int CQvYam::NewIndexCursor(CQvYamCursor** cell) { return PutCursor(cell, new CQvYamIndexCursor(this)); }

// The single place where removing, clearing and emptying give up an item, virtual so that a
// subclass can step in. Those callers skip null cells first.
void CQvYam::ReleaseItem(CQvObject* item) {
  if (!item) QvThrowInternalError("a null item was released from a named collection");
  item->Release();
}

// A shallow copy: both collections hold the same items, each with a reference of its own. The copy
// is returned without a reference taken for the caller.
CQvObject* CQvYam::Duplicate() {
  CQvObject* made = CreateCopy();
  CQvYam* copy = made ? static_cast<CQvYam*>(made) : new CQvYam;
  copy->m_items.resize(m_items.size());
  for (int i = 0; i < Count(); ++i) {
    copy->m_items[i] = m_items[i];
    if (m_items[i]) m_items[i]->AddRef();
  }
  for (POSITION pos = m_names.GetStartPosition(); pos;) {
    std::string key;
    void* value;
    m_names.GetNextAssoc(pos, key, value);
    // An exact match is enough, as the names come from a map where they are already unique without
    // regard to case.
    copy->m_names.SetAt(key, value, true);
  }
  return copy;
}

void CQvYam::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(Count()));
    for (CQvObject* item : m_items) ar << item;
    for (POSITION pos = m_names.GetStartPosition(); pos;) {
      std::string key;
      void* value;
      m_names.GetNextAssoc(pos, key, value);
      ar << static_cast<CObject*>(static_cast<CQvObject*>(value));
      ar << key;
    }
    // The null ends the list of pairs, which is stored without a count; the reading loop stops on
    // it.
    ar << static_cast<const CObject*>(nullptr);
    return;
  }
  try {
    RemoveAll();
    uint32_t count = ar.ReadCount();
    // Tests the count against the stream before memory is set aside for it. The product is taken
    // in 64 bits, as 0x80000000 times 2 would wrap to 0 in 32.
    ar.RequireBytes(static_cast<uint64_t>(count) * 2);
    m_items.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      auto* item = static_cast<CQvObject*>(ar.ReadFinishedObject(RUNTIME_CLASS(CQvObject)));
      // Counted at once, so that a throw later in the loop leaves every filled cell owning its
      // item.
      if (item) item->AddRef();
      m_items[i] = item;
    }
    for (;;) {
      // A name belongs to an item read above: a new object here would be one
      // that nothing holds, and a name for an object that is not an item
      // would keep a pointer nobody owns; either is damage.
      auto* item = static_cast<CQvObject*>(ar.ReadObjectReference(RUNTIME_CLASS(CQvObject)));
      if (!item) break;
      std::string name;
      ar >> name;
      int index;
      if (!IndexOfItem(item, index)) AfxThrowArchiveException(CArchiveException::badIndex);
      // If the stream names one item twice, the later name replaces the earlier, which keeps one
      // name per item.
      Unname(item);
      m_names.SetAt(name, item, false);
    }
  } catch (...) {
    QvReportException(std::current_exception(), -1, -1);
    throw;
  }
}

// ---------------------------------------------------------------- cursors

CQvYamIndexCursor::CQvYamIndexCursor(CQvYam* yam)
    : m_nFirst(yam ? yam->GetFirstIndex() : 1), m_nLast(yam ? yam->GetLastIndex() : 0),
      m_nCurrent(m_nFirst),
      m_pYam(yam) {
  if (m_pYam) m_pYam->AddRef();
  // The bounds were taken once, above, so indexes added past the end later are not visited.
  // Without a collection they are 1 and 0, which is never valid.
  First();
}

CQvYamIndexCursor::~CQvYamIndexCursor() {
  if (m_pYam) m_pYam->Release();
}

// Stops on an item or one past the last index. With items at 2 and 4, First lands on 2, Next steps
// over 3 to 4, and another Next ends at 5.
void CQvYamIndexCursor::SkipForward() {
  while (m_pYam && m_nCurrent <= m_nLast && !m_pYam->HasItemAt(m_nCurrent)) ++m_nCurrent;
}
void CQvYamIndexCursor::SkipBackward() {
  while (m_pYam && m_nCurrent >= m_nFirst && !m_pYam->HasItemAt(m_nCurrent)) --m_nCurrent;
}
void CQvYamIndexCursor::First() {
  m_nCurrent = m_nFirst;
  SkipForward();
}
void CQvYamIndexCursor::Last() {
  m_nCurrent = m_nLast;
  SkipBackward();
}
void CQvYamIndexCursor::Next() {
  ++m_nCurrent;
  SkipForward();
}
void CQvYamIndexCursor::Prev() {
  --m_nCurrent;
  SkipBackward();
}
// Asks for the item again, since the cell may have been cleared after the cursor stopped there.
int CQvYamIndexCursor::IsValid() {
  return m_pYam && m_nFirst <= m_nCurrent && m_nCurrent <= m_nLast && m_pYam->HasItemAt(m_nCurrent);
}

void* CQvYamItemCursor::GetCurrent() { return IsValid() ? m_pYam->GetAt(m_nCurrent) : nullptr; }

CQvYamNameCursor::CQvYamNameCursor(CQvYam* yam) : m_pYam(yam) {
  if (m_pYam) m_pYam->AddRef();
  First();
}
CQvYamNameCursor::~CQvYamNameCursor() {
  if (m_pYam) m_pYam->Release();
}
void CQvYamNameCursor::First() { m_pos = m_pYam ? m_pYam->Names().GetStartPosition() : nullptr; }
void CQvYamNameCursor::Next() {
  if (!m_pos) return;
  std::string key;
  void* value;
  // Called only for its side effect of moving m_pos on, to null after the last entry.
  m_pYam->Names().GetNextAssoc(m_pos, key, value);
}
void* CQvYamNameCursor::GetCurrent() {
  if (!m_pos) return nullptr;
  // GetNextAssoc advances the position it is given, so a copy is passed and the cursor stays put.
  // The result points into m_strCurrent, which the next call overwrites.
  POSITION at = m_pos;
  void* value;
  m_pYam->Names().GetNextAssoc(at, m_strCurrent, value);
  return &m_strCurrent;
}

// ---------------------------------------------------------------- CQvYamYam

CQvYamYam::CQvYamYam() = default;
CQvYamYam::~CQvYamYam() { RemoveAll(); }

CQvYam* CQvYamYam::GetYam(const std::string& yam, int create) {
  if (yam.empty()) return nullptr;
  try {
    CObject* found = nullptr;
    if (m_map.Lookup(yam, found)) return static_cast<CQvYam*>(found);
    if (!create) return nullptr;
    auto* made = new CQvYam;
    made->AddRef();
    // Room in the order list is made before the map changes, so that push_back need not grow the
    // array after the map has its entry.
    m_order.reserve(m_order.size() + 1);
    m_map.SetAt(yam, made);
    m_order.push_back(yam);
    return made;
  } catch (const CException&) {
    // A failure to make the collection becomes null, and SetAt and InsertAt turn that into 0.
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Declares y and leaves the calling method when the collection is absent, with its out argument
// untouched. Passing 0 keeps queries from making collections.
#define QV_YAM_OR(ret)            \
  CQvYam* y = GetYam(yam, 0);     \
  if (!y) return ret

int CQvYamYam::GetSize(const std::string& yam, int& out) { QV_YAM_OR(0); out = y->GetSize(); return 1; }
int CQvYamYam::GetNameCount(const std::string& yam, int& out) { QV_YAM_OR(0); out = y->GetNameCount(); return 1; }
int CQvYamYam::GetFirstIndex(const std::string& yam, int& out) { QV_YAM_OR(0); out = y->GetFirstIndex(); return 1; }
int CQvYamYam::GetLastIndex(const std::string& yam, int& out) { QV_YAM_OR(0); out = y->GetLastIndex(); return 1; }
int CQvYamYam::FindFreeIndex(const std::string& yam, int& out) { QV_YAM_OR(0); out = y->FindFreeIndex(); return 1; }
int CQvYamYam::Lookup(const std::string& yam, const std::string& name, CQvObject*& out) {
  QV_YAM_OR(0);
  out = y->Lookup(name);
  // Both failures answer 0, but a missing item also sets out to null, while a missing collection
  // does not touch it.
  return out ? 1 : 0;
}
int CQvYamYam::GetAt(const std::string& yam, int index, CQvObject*& out) {
  QV_YAM_OR(0);
  out = y->GetAt(index);
  return out ? 1 : 0;
}
int CQvYamYam::SetAt(const std::string& yam, int index, CQvObject* item, const std::string& name) {
  CQvYam* y = GetYam(yam, 1);
  return y ? y->SetAt(index, item, name) : 0;
}
int CQvYamYam::InsertAt(const std::string& yam, int index, CQvObject* item, const std::string& name) {
  CQvYam* y = GetYam(yam, 1);
  return y ? y->InsertAt(index, item, name) : 0;
}
int CQvYamYam::IndexOfItem(const std::string& yam, const CQvObject* item, int& index) { QV_YAM_OR(0); return y->IndexOfItem(item, index); }
int CQvYamYam::IndexOfName(const std::string& yam, const std::string& name, int& index) { QV_YAM_OR(0); return y->IndexOfName(name, index); }
int CQvYamYam::GetNameOf(const std::string& yam, const CQvObject* item, std::string& name) { QV_YAM_OR(0); return y->GetNameOf(item, name); }
int CQvYamYam::GetNameAt(const std::string& yam, int index, std::string& name) { QV_YAM_OR(0); return y->GetNameAt(index, name); }
int CQvYamYam::Rename(const std::string& yam, const std::string& o, const std::string& n) { QV_YAM_OR(0); return y->Rename(o, n); }
int CQvYamYam::SetNameAt(const std::string& yam, int index, const std::string& name) { QV_YAM_OR(0); return y->SetNameAt(index, name); }

void CQvYamYam::RemoveAll() {
  // Every value is a referenced collection: checked and referenced as it
  // arrived (Serialize) or made here (GetYam).
  std::vector<CQvObject*> yams;
  for (POSITION pos = m_map.GetStartPosition(); pos;) {
    std::string key;
    CObject* value;
    m_map.GetNextAssoc(pos, key, value);
    yams.push_back(static_cast<CQvYam*>(value));
  }
  // Map and order list are emptied together and before the releases, so code run by a release
  // finds a consistent, empty set.
  m_map.RemoveAll();
  m_order.clear();
  QvReleaseObjects(std::move(yams));
}

void CQvYamYam::RemoveYam(const std::string& yam) {
  CObject* found = nullptr;
  if (!m_map.Lookup(yam, found)) return;
  m_map.RemoveKey(yam);
  m_order.erase(std::remove(m_order.begin(), m_order.end(), yam), m_order.end());
  if (found) static_cast<CQvYam*>(found)->Release();
}

int CQvYamYam::AfterRemoval(const std::string& yam, CQvYam* y) {
  // Read before RemoveYam, which may destroy y. Size counts cells, so a collection of cleared
  // cells stays in the set.
  int size = y->GetSize();
  if (size == 0) RemoveYam(yam);
  return size;
}

// A 0 means either that no such collection exists or that this removal emptied it.
int CQvYamYam::RemoveNamed(const std::string& yam, const std::string& name) {
  QV_YAM_OR(0);
  y->RemoveNamed(name);
  return AfterRemoval(yam, y);
}
int CQvYamYam::RemoveAt(const std::string& yam, int index) {
  QV_YAM_OR(0);
  y->RemoveAt(index, 1);
  return AfterRemoval(yam, y);
}

void CQvYamYam::EmptyAll() {
  for (POSITION pos = m_map.GetStartPosition(); pos;) {
    std::string key;
    CObject* value;
    m_map.GetNextAssoc(pos, key, value);
    if (value) static_cast<CQvYam*>(value)->EmptyAll();
  }
}
int CQvYamYam::EmptyAll(const std::string& yam) { QV_YAM_OR(0); y->EmptyAll(); return 1; }
int CQvYamYam::ClearNamed(const std::string& yam, const std::string& name) { QV_YAM_OR(0); y->ClearNamed(name); return 1; }
int CQvYamYam::ClearAt(const std::string& yam, int index) { QV_YAM_OR(0); y->ClearAt(index, 1); return 1; }
int CQvYamYam::NewYamCursor(CQvYamCursor** cell) { return PutCursor(cell, new CQvYamYamCursor(this)); }
int CQvYamYam::NewItemCursor(const std::string& yam, CQvYamCursor** cell) { QV_YAM_OR(0); return y->NewItemCursor(cell); }
int CQvYamYam::NewNameCursor(const std::string& yam, CQvYamCursor** cell) { QV_YAM_OR(0); return y->NewNameCursor(cell); }
int CQvYamYam::NewIndexCursor(const std::string& yam, CQvYamCursor** cell) { QV_YAM_OR(0); return y->NewIndexCursor(cell); }
#undef QV_YAM_OR

// Copies each collection but shares the items in them. Walking m_order gives the copy the same
// stored order.
CQvObject* CQvYamYam::Duplicate() {
  CQvObject* made = CreateCopy();
  CQvYamYam* copy = made ? static_cast<CQvYamYam*>(made) : new CQvYamYam;
  for (const std::string& key : m_order) {
    CObject* value = nullptr;
    m_map.Lookup(key, value);
    CQvObject* dup = value ? static_cast<CQvYam*>(value)->Duplicate() : nullptr;
    // Duplicate returns the copy uncounted, so the reference the set owns is taken here.
    if (dup) dup->AddRef();
    copy->m_map.SetAt(key, dup);
    copy->m_order.push_back(key);
  }
  return copy;
}

void CQvYamYam::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The map's own form, in the order the names were made or read.
    ar.WriteCount(static_cast<uint32_t>(m_order.size()));
    for (const std::string& key : m_order) {
      CObject* value = nullptr;
      m_map.Lookup(key, value);
      ar << key << value;
    }
    return;
  }
  // The map's own form, read here so that each value is checked to be a
  // collection and referenced as it arrives: a damaged stream leaves nothing
  // unowned or of the wrong class behind.
  // A collection may hold this set (a back reference); releasing it below
  // must not free the set while its read still runs.
  CQvLoadHold hold(this);
  RemoveAll();
  try {
    uint32_t count = ar.ReadCount();
    ar.RequireBytes(static_cast<uint64_t>(count) * 3);
    for (; count; --count) {
      std::string key;
      ar >> key;
      CObject* known = nullptr;
      // A repeated key would overwrite the first collection's pointer in the map and lose its
      // reference.
      if (m_map.Lookup(key, known)) AfxThrowArchiveException(CArchiveException::badIndex);
      auto* yam = static_cast<CQvYam*>(ar.ReadFinishedObject(RUNTIME_CLASS(CQvYam)));
      // Owns the collection until map and order list both have it; Detach then leaves that
      // reference to the map.
      CQvRef<CQvYam> held(yam);
      m_order.reserve(m_order.size() + 1);
      m_map.SetAt(key, yam);
      m_order.push_back(key);
      held.Detach();
    }
  } catch (...) {
    // A failed load leaves the set empty, not half filled.
    RemoveAll();
    throw;
  }
}

CQvYamYamCursor::CQvYamYamCursor(CQvYamYam* set) : m_pSet(set) {
  if (m_pSet) m_pSet->AddRef();
  First();
}
CQvYamYamCursor::~CQvYamYamCursor() {
  if (m_pSet) m_pSet->Release();
}
// Follows the map, so names come in its hash order and not in that of m_order.
void CQvYamYamCursor::First() { m_pos = m_pSet ? m_pSet->Map().GetStartPosition() : nullptr; }
void CQvYamYamCursor::Next() {
  if (!m_pos) return;
  std::string key;
  CObject* value;
  m_pSet->Map().GetNextAssoc(m_pos, key, value);
}
void* CQvYamYamCursor::GetCurrent() {
  if (!m_pos) return nullptr;
  // A copy again, so that reading the current name does not move the cursor.
  POSITION at = m_pos;
  CObject* value;
  m_pSet->Map().GetNextAssoc(at, m_strCurrent, value);
  return &m_strCurrent;
}
