/*
 * Holds the documents' side of the object tree: typed child lists, observers, locks and window
 * placement, and the one project that contains the documents. A child sits in a slot with a
 * position, a name and a counted reference, and points back through its parent; SetChildAt and
 * RemoveChildAt keep both directions in step. Free functions find, create, insert and close
 * objects by way of the project. The current and selected objects are shared in one State, from
 * which QvCloseObject removes a document before it leaves the project.
 */
#include <algorithm>

#include "qvcmdimpl.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvmetadoc.h"
#include "qvdocument.h"

IMPLEMENT_DYNAMIC(CQvDocumentInfo, CQvObject)
IMPLEMENT_SERIAL(CQvMetaDocument, CQvAttrObject, 0)
IMPLEMENT_DYNAMIC(CQvProject, CQvMetaDocument)

CQvTypeRecord CQvMetaDocument::typeInfo;
CQvTypeRecord CQvProject::typeInfo;
// Compared by address: QvIsDocumentType also accepts a type whose record points to this object,
// even if it does not derive from CQvMetaDocument::typeInfo.
const CQvCommandClass CQvMetaDocument::commandClass = {"Document"};

namespace {

// The current sheet, current object and selection are counted references. graphTarget is a plain
// pointer that must be checked against the project before use. closing is a count because one
// close can set off another.
struct State {
  CQvRef<CQvMetaDocument> currentSheet;
  CQvMetaDocument* graphTarget = nullptr;
  CQvRef<CQvAttrObject> currentObject;
  std::vector<CQvRef<CQvAttrObject>> selection;
  int closing = 0;
  int16_t updatesDelivered = 1;
};
// Never destroyed, for the same reason as the project: the objects it holds
// belong to modules that are gone at exit.
State& S() {
  static State* s = new State;
  return *s;
}

// True only for the data sheet type itself, not for types derived from it, and false when there is
// no such type.
bool IsDataSheet(const CQvMetaDocument* doc) {
  CQvTypeRecord* t = QvGetDataSheetType();
  return doc && t && doc->GetTypeRecord() == t;
}

}  // namespace

// ---------------------------------------------------------------- CQvDocumentInfo

CQvDocumentInfo::CQvDocumentInfo(int16_t hide, int16_t show)
    : m_nHide(hide),
      m_nShow(show),
      m_nLeft(QV_AUTO_PLACEMENT),
      m_nTop(QV_AUTO_PLACEMENT),
      m_nWidth(QV_AUTO_PLACEMENT),
      m_nHeight(QV_AUTO_PLACEMENT) {}

// Returns a record with default values; the source's values come across in OnCopy, so a new field
// has to be added there.
CQvObject* CQvDocumentInfo::CreateCopy() { return new CQvDocumentInfo; }

void CQvDocumentInfo::OnCopy(CQvObject* source) {
  if (auto* s = dynamic_cast<CQvDocumentInfo*>(source)) {
    m_nHide = s->m_nHide;
    m_nShow = s->m_nShow;
    m_nLeft = s->m_nLeft;
    m_nTop = s->m_nTop;
    m_nWidth = s->m_nWidth;
    m_nHeight = s->m_nHeight;
    m_wMarks = s->m_wMarks;
  }
}

void CQvDocumentInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // This order is the record's format and must match the reading branch, which takes two 16-bit
    // values and then four 32-bit ones.
    ar << m_nHide << m_nShow << m_nLeft << m_nTop << m_nWidth << m_nHeight;
  } else {
    // Read whole first: a cut record leaves the window where it was.
    int16_t hide, show;
    int32_t left, top, width, height;
    ar >> hide >> show >> left >> top >> width >> height;
    m_nHide = hide;
    m_nShow = show;
    m_nLeft = left;
    m_nTop = top;
    m_nWidth = width;
    m_nHeight = height;
  }
}

void QvSetDocumentRect(CQvDocumentInfo* info, int32_t left, int32_t top, int32_t width,
                       int32_t height) {
  if (!info) return;
  info->m_nLeft = left;
  info->m_nTop = top;
  info->m_nWidth = width;
  info->m_nHeight = height;
}

// ---------------------------------------------------------------- CQvMetaDocument

namespace {
// Getter and setter ids differ by 10000, as in 17003 and 27003 for the top edge. The entry with a
// null handler ends the table.
const QV_IDMAP_ENTRY kMetaEntries[] = {
    {17075, QV_ATTR_HANDLER(CQvMetaDocument, GetHideAttr)},
    {27075, QV_ATTR_HANDLER(CQvMetaDocument, SetHideAttr)},
    {17002, QV_ATTR_HANDLER(CQvMetaDocument, GetShowAttr)},
    {27002, QV_ATTR_HANDLER(CQvMetaDocument, SetShowAttr)},
    {17003, QV_ATTR_HANDLER(CQvMetaDocument, GetTopAttr)},
    {27003, QV_ATTR_HANDLER(CQvMetaDocument, SetTopAttr)},
    {17004, QV_ATTR_HANDLER(CQvMetaDocument, GetLeftAttr)},
    {27004, QV_ATTR_HANDLER(CQvMetaDocument, SetLeftAttr)},
    {17005, QV_ATTR_HANDLER(CQvMetaDocument, GetWidthAttr)},
    {27005, QV_ATTR_HANDLER(CQvMetaDocument, SetWidthAttr)},
    {17006, QV_ATTR_HANDLER(CQvMetaDocument, GetHeightAttr)},
    {27006, QV_ATTR_HANDLER(CQvMetaDocument, SetHeightAttr)},
    {0, nullptr},
};

// The marker QV_AUTO_PLACEMENT is shown as the word "Auto", and TakePlacement turns the word back
// into the marker, so a value read from one attribute can be written to another.
void PutPlacement(CQvAttrValue* value, int32_t v) {
  if (v == QV_AUTO_PLACEMENT) value->SetString("Auto");
  else value->SetLong(v);
}

int32_t TakePlacement(const CQvAttrValue* value) {
  if (value->GetData().kind == QvValueData::text &&
      QvSameNoCase(QvTrimSpace(value->GetData().strText), "Auto"))
    return QV_AUTO_PLACEMENT;
  return value->GetLong();
}
}  // namespace

const QV_IDMAP CQvMetaDocument::attributeMap = {&CQvAttrObject::attributeMap, kMetaEntries};

CQvMetaDocument::CQvMetaDocument() = default;

// The placement is duplicated, so that moving one document's window does not change the other's
// record. Children, observers and locks are not taken over.
CQvMetaDocument::CQvMetaDocument(const CQvMetaDocument& other)
    : CQvAttrObject(other), m_wFlags(other.m_wFlags), m_strDescription(other.m_strDescription) {
  if (other.m_info) {
    m_info = static_cast<CQvDocumentInfo*>(other.m_info->Duplicate());
  }
}

CQvMetaDocument::~CQvMetaDocument() {
  // Children that outlive the document (held elsewhere) must not point back
  // at it.
  for (ChildList& l : m_children)
    for (auto& [pos, slot] : l.slots)
      if (auto* a = dynamic_cast<CQvAttrObject*>(slot.object.get()); a && a->GetParent() == this)
        a->SetParent(nullptr);
}

void CQvMetaDocument::Serialize(CArchive& ar) { CQvAttrObject::Serialize(ar); }

const QV_IDMAP* CQvMetaDocument::GetAttributeMap() const { return &attributeMap; }

CQvTypeRecord* CQvMetaDocument::GetTypeRecord() const { return m_pType ? m_pType : &typeInfo; }

// A document is its own document, so a change to it marks the document itself and not the project
// that holds it.
CQvMetaDocument* CQvMetaDocument::GetMetaDocument() const {
  return const_cast<CQvMetaDocument*>(this);
}

// The name is kept twice, in the object and in the parent's slot, and lookups compare the slot's
// copy, so both must change together. Within the project, a name used by another document of the
// same type is refused first.
int16_t CQvMetaDocument::SetName(const std::string& name) {
  CQvAttrObject* parent = GetParent();
  if (auto* project = dynamic_cast<CQvProject*>(parent)) {
    CQvMetaDocument* other = project->FindDocument(GetTypeName().c_str(), name.c_str());
    if (other && other != this) return 0;
  }
  if (!CQvAttrObject::SetName(name)) return 0;
  if (auto* container = dynamic_cast<CQvMetaDocument*>(parent)) {
    int16_t pos = 0;
    if (container->IndexOfChild(GetTypeName().c_str(), this, &pos)) {
      container->RenameChildAt(GetTypeName().c_str(), pos, name.c_str());
      // Whoever shows the project (its outline) shows the new name.
      container->Notify(container, QV_NOTIFY_CHILDREN_CHANGED, container);
    }
  }
  return 1;
}

// A nonzero flag skips only the check and report made here; SetName still returns 0 when another
// document of the type has the name.
int16_t CQvMetaDocument::Rename(const std::string& name, int16_t flag, int16_t report) {
  std::string trimmed = QvTrimSpace(name);
  if (trimmed.empty()) return 0;
  if (auto* project = dynamic_cast<CQvProject*>(GetParent())) {
    CQvMetaDocument* other = project->FindDocument(GetTypeName().c_str(), trimmed.c_str());
    if (other && other != this && !flag) {
      if (report) qvcmd::Report(IsDataSheet(this) ? -12 : 9008, trimmed);
      return 0;
    }
  }
  return SetName(trimmed);
}

CQvDocumentInfo* CQvMetaDocument::GetDocumentInfo(bool create) {
  if (!m_info && create) m_info = new CQvDocumentInfo;
  return m_info.get();
}

// Only the new observer is told that it was added. The list holds plain pointers, so an observer
// must remove itself before it is destroyed.
void CQvMetaDocument::AddObserver(CQvObserver* observer) {
  if (!observer || std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
    return;
  m_observers.push_back(observer);
  observer->OnObjectNotify(this, nullptr, QV_NOTIFY_ADDED, nullptr);
}

void CQvMetaDocument::RemoveObserver(CQvObserver* observer) {
  auto it = std::find(m_observers.begin(), m_observers.end(), observer);
  if (it == m_observers.end()) return;
  // Erased before the last notification, so that a handler which sets off another one is not
  // called again by this document.
  m_observers.erase(it);
  observer->OnObjectNotify(this, nullptr, QV_NOTIFY_REMOVED, nullptr);
}

// While updates are held, by this document or by the global switch, only the kind is remembered: 0
// as cells, anything else as layout. The hint is not kept, and the later delivery passes null
// instead.
void CQvMetaDocument::UpdateViews(int16_t kind, CQvObject* hint) {
  if (m_nHold > 0 || !QvAreUpdatesDelivered()) {
    if (kind == 0) m_bHeldCells = true;
    else m_bHeldLayout = true;
    return;
  }
  qvcmd::Pin pin(hint);
  // A handler may add or remove observers, so the loop runs over a copy and skips those no longer
  // registered.
  std::vector<CQvObserver*> observers = m_observers;
  for (CQvObserver* o : observers)
    if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
      o->OnViewUpdate(this, kind, hint);
}

// Holds nest: two disabling calls need two enabling ones. The count stops at zero, so an extra
// enabling call cannot cancel a later hold.
void CQvMetaDocument::EnableViewUpdates(int enable) {
  if (!enable) {
    ++m_nHold;
    return;
  }
  if (m_nHold > 0) --m_nHold;
  if (m_nHold == 0 && QvAreUpdatesDelivered()) DeliverHeldUpdates();
}

void CQvMetaDocument::DeliverHeldUpdates() {
  // Taken and cleared first, so that updates held again during delivery are recorded afresh and
  // not wiped. Held updates shrink to one per kind: five for cells and one for layout give two
  // UpdateViews calls.
  bool cells = m_bHeldCells, layout = m_bHeldLayout;
  m_bHeldCells = m_bHeldLayout = false;
  if (cells) UpdateViews(0, nullptr);
  if (layout) UpdateViews(1, nullptr);
}

int CQvMetaDocument::IsDataSheetDocument() const { return IsDataSheet(this) ? 1 : 0; }

void CQvMetaDocument::Notify(CQvObject* sender, int16_t code, CQvObject* hint) {
  // Pinned because a handler may let go of this document while the loop still reads m_observers.
  // Unlike view updates, notifications are not held back.
  qvcmd::Pin pin(this);
  std::vector<CQvObserver*> observers = m_observers;
  for (CQvObserver* o : observers)
    if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
      o->OnObjectNotify(this, sender, code, hint);
}

// Locks are counted per key. A writer shuts out other keys, but its own key may also read. A
// refused lock throws before any count changes.
void CQvMetaDocument::ReadLock(CQvObject* key) {
  if (m_writer && m_writer != key) throw CQvException(9004, 0, 0, 1, GetName().c_str());
  ++m_readers[key];
}

// Other keys must neither write nor read. The key's own read locks do not stand in the way, and
// repeated write locks by the same key only add depth.
void CQvMetaDocument::WriteLock(CQvObject* key) {
  if (m_writer && m_writer != key) throw CQvException(9004, 0, 0, 1, GetName().c_str());
  for (const auto& [reader, count] : m_readers)
    if (reader != key && count > 0) throw CQvException(9004, 0, 0, 1, GetName().c_str());
  m_writer = key;
  ++m_nWriterDepth;
}

void CQvMetaDocument::Unlock(CQvObject* key) {
  // Write levels go first: after WriteLock, ReadLock and one Unlock with the same key, the read
  // lock is what remains. A key that holds nothing changes nothing.
  if (m_writer == key && m_nWriterDepth > 0) {
    if (--m_nWriterDepth == 0) m_writer = nullptr;
    return;
  }
  auto it = m_readers.find(key);
  if (it != m_readers.end() && --it->second <= 0) m_readers.erase(it);
}

CQvChangeObject* CQvMetaDocument::GetChangeObject(CQvAttrObject* object) {
  return object ? new CQvChangeObject(object) : nullptr;
}

// ---- children

CQvMetaDocument::ChildList* CQvMetaDocument::FindList(const char* type, bool create) {
  if (!type || !*type) return nullptr;
  for (ChildList& l : m_children)
    if (QvSameNoCase(l.type, type)) return &l;
  if (!create) return nullptr;
  // Lists stay in the order in which their types first appeared. RemoveChildAt leaves an emptied
  // list in place, so GetChildTypes can name a type that has no children left.
  m_children.push_back(ChildList{type, {}});
  return &m_children.back();
}

const CQvMetaDocument::ChildList* CQvMetaDocument::FindList(const char* type) const {
  return const_cast<CQvMetaDocument*>(this)->FindList(type, false);
}

// Slots are sorted by position, so the first entry has the lowest one in use, which need not be 1.
// On failure the output is left alone.
int16_t CQvMetaDocument::GetFirstChildIndex(const char* type, int16_t* position) {
  const ChildList* l = FindList(type);
  if (!l || l->slots.empty() || !position) return 0;
  *position = l->slots.begin()->first;
  return 1;
}

int16_t CQvMetaDocument::GetLastChildIndex(const char* type, int16_t* position) {
  const ChildList* l = FindList(type);
  if (!l || l->slots.empty() || !position) return 0;
  *position = l->slots.rbegin()->first;
  return 1;
}

// Gives the lowest unused position: with 1, 2 and 4 taken the answer is 3, and for a type without
// a list it is 1.
int16_t CQvMetaDocument::GetFreeChildIndex(const char* type, int16_t* position) {
  if (!position || !type || !*type) return 0;
  const ChildList* l = FindList(type);
  int16_t p = 1;
  if (l)
    while (l->slots.count(p) && p < INT16_MAX) ++p;
  *position = p;
  return 1;
}

// Compares the slot's name, not the child's own. The pointer handed out is not counted; the slot
// keeps the reference.
int16_t CQvMetaDocument::GetChildByName(const char* type, const char* name, CQvObject** child) {
  const ChildList* l = FindList(type);
  if (!l || !name || !child) return 0;
  for (const auto& [pos, slot] : l->slots)
    if (QvSameNoCase(slot.name, name)) {
      *child = slot.object.get();
      return 1;
    }
  return 0;
}

int16_t CQvMetaDocument::GetChildByIndex(const char* type, int16_t position, CQvObject** child) {
  const ChildList* l = FindList(type);
  if (!l || !child) return 0;
  auto it = l->slots.find(position);
  if (it == l->slots.end()) return 0;
  *child = it->second.object.get();
  return 1;
}

// Replaces whatever is at the position and makes this document the child's parent. Positions start
// at 1 and the list is created on demand. Without a name, the slot takes the child's own.
int16_t CQvMetaDocument::SetChildAt(const char* type, int16_t position, CQvObject* child,
                                    const char* name) {
  if (!child || position < 1) return 0;
  ChildList* l = FindList(type, true);
  if (!l) return 0;
  std::string n = name ? name : "";
  if (n.empty())
    if (auto* a = dynamic_cast<CQvAttrObject*>(child)) n = a->GetName();
  ChildSlot& slot = l->slots[position];
  // Keeps the replaced child alive until its parent pointer has been cleared. Setting the same
  // child again skips that step, so it keeps its parent.
  CQvRef<CQvObject> old = slot.object;
  slot.object = child;
  slot.name = n;
  if (auto* a = dynamic_cast<CQvAttrObject*>(child)) a->SetParent(this);
  if (old && old.get() != child)
    if (auto* a = dynamic_cast<CQvAttrObject*>(old.get()); a && a->GetParent() == this)
      a->SetParent(nullptr);
  return 1;
}

int16_t CQvMetaDocument::InsertChildAt(const char* type, int16_t position, CQvObject* child,
                                       const char* name) {
  if (!child || position < 1) return 0;
  ChildList* l = FindList(type, true);
  if (!l) return 0;
  // Children at or above the position move up by one even where there is a gap: inserting at 2
  // into 1, 2 and 4 leaves them at 1, 3 and 5. A new map is built because keys cannot change in
  // place.
  std::map<int16_t, ChildSlot> shifted;
  for (auto& [pos, slot] : l->slots) {
    if (pos >= position && pos == INT16_MAX) return 0;
    shifted.emplace(pos >= position ? static_cast<int16_t>(pos + 1) : pos, std::move(slot));
  }
  l->slots = std::move(shifted);
  return SetChildAt(type, position, child, name);
}

// Compares pointers, not names. SetName, GetChildName and QvCloseObject rely on it to get from an
// object to its slot.
int16_t CQvMetaDocument::IndexOfChild(const char* type, CQvObject* child, int16_t* position) {
  const ChildList* l = FindList(type);
  if (!l || !child || !position) return 0;
  for (const auto& [pos, slot] : l->slots)
    if (slot.object.get() == child) {
      *position = pos;
      return 1;
    }
  return 0;
}

int16_t CQvMetaDocument::IndexOfChildNamed(const char* type, const char* name,
                                           int16_t* position) {
  const ChildList* l = FindList(type);
  if (!l || !name || !position) return 0;
  for (const auto& [pos, slot] : l->slots)
    if (QvSameNoCase(slot.name, name)) {
      *position = pos;
      return 1;
    }
  return 0;
}

int16_t CQvMetaDocument::RemoveChildAt(const char* type, int16_t position, int16_t release,
                                       int16_t notify) {
  ChildList* l = FindList(type, false);
  if (!l) return 0;
  auto it = l->slots.find(position);
  if (it == l->slots.end()) return 0;
  // Held past the erase, so that the parent can be cleared and observers told even if the slot had
  // the last reference.
  CQvRef<CQvObject> child = it->second.object;
  l->slots.erase(it);
  if (auto* a = dynamic_cast<CQvAttrObject*>(child.get()); a && a->GetParent() == this)
    a->SetParent(nullptr);
  if (notify) Notify(child.get(), QV_NOTIFY_REMOVED, child.get());
  // Without release the caller takes over the list's reference.
  if (!release && child) child->AddRef();
  return 1;
}

// Changes only the slot's name, not the child's; SetName calls it after changing the object
// itself.
int16_t CQvMetaDocument::RenameChildAt(const char* type, int16_t position, const char* name) {
  ChildList* l = FindList(type, false);
  if (!l || !name) return 0;
  auto it = l->slots.find(position);
  if (it == l->slots.end()) return 0;
  it->second.name = name;
  return 1;
}

int16_t CQvMetaDocument::GetChildName(const char* type, CQvObject* child, std::string& name) {
  int16_t pos = 0;
  if (!IndexOfChild(type, child, &pos)) return 0;
  return GetChildNameAt(type, pos, name);
}

int16_t CQvMetaDocument::GetChildNameAt(const char* type, int16_t position, std::string& name) {
  const ChildList* l = FindList(type);
  if (!l) return 0;
  auto it = l->slots.find(position);
  if (it == l->slots.end()) return 0;
  name = it->second.name;
  return 1;
}

namespace {
// A cursor over a snapshot of one child list, holding each child.
class CQvListCursor : public CQvChildCursor {
 public:
  explicit CQvListCursor(std::vector<CQvRef<CQvObject>> items) : m_items(std::move(items)) {}
  void Reset() override { m_pos = 0; }
  int16_t More() const override { return m_pos < m_items.size() ? 1 : 0; }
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
}  // namespace

// The cursor gets its own counted copy of the list, so children may come and go while it is in
// use. A type without a list gives an empty cursor and still returns 1.
int16_t CQvMetaDocument::NewChildCursor(const char* type, CQvRef<CQvChildCursor>& cursor) {
  const ChildList* l = FindList(type);
  std::vector<CQvRef<CQvObject>> items;
  if (l)
    for (const auto& [pos, slot] : l->slots) items.push_back(slot.object);
  cursor = new CQvListCursor(std::move(items));
  return 1;
}

std::vector<std::string> CQvMetaDocument::GetChildTypes() const {
  std::vector<std::string> out;
  for (const ChildList& l : m_children) out.push_back(l.type);
  return out;
}

int CQvMetaDocument::CountChildren(const char* type) const {
  const ChildList* l = FindList(type);
  return l ? static_cast<int>(l->slots.size()) : 0;
}

// The observers are dropped without a QV_NOTIFY_REMOVED call; QvCloseObject has already sent them
// QV_NOTIFY_CLOSING and closed the window.
void CQvMetaDocument::OnClose() {
  m_observers.clear();
  m_attached = nullptr;
  m_pending = nullptr;
}

// ---- window-settings attributes

int16_t CQvMetaDocument::GetHideAttr(CQvAttrValue* v) {
  CQvDocumentInfo* i = GetDocumentInfo();
  v->SetLong(i->m_nHide);
  return 1;
}
int16_t CQvMetaDocument::SetHideAttr(CQvAttrValue* v) {
  GetDocumentInfo()->m_nHide = static_cast<int16_t>(v->GetLong() != 0);
  return 1;
}
int16_t CQvMetaDocument::GetShowAttr(CQvAttrValue* v) {
  v->SetLong(GetDocumentInfo()->m_nShow);
  return 1;
}
int16_t CQvMetaDocument::SetShowAttr(CQvAttrValue* v) {
  int32_t s = v->GetLong();
  // Only 0 to 3 are accepted; otherwise the setting stays as it was and the caller gets 0.
  if (s < 0 || s > 3) return 0;
  GetDocumentInfo()->m_nShow = static_cast<int16_t>(s);
  return 1;
}
int16_t CQvMetaDocument::GetTopAttr(CQvAttrValue* v) {
  PutPlacement(v, GetDocumentInfo()->m_nTop);
  return 1;
}
int16_t CQvMetaDocument::SetTopAttr(CQvAttrValue* v) {
  GetDocumentInfo()->m_nTop = TakePlacement(v);
  return 1;
}
int16_t CQvMetaDocument::GetLeftAttr(CQvAttrValue* v) {
  PutPlacement(v, GetDocumentInfo()->m_nLeft);
  return 1;
}
int16_t CQvMetaDocument::SetLeftAttr(CQvAttrValue* v) {
  GetDocumentInfo()->m_nLeft = TakePlacement(v);
  return 1;
}
int16_t CQvMetaDocument::GetWidthAttr(CQvAttrValue* v) {
  PutPlacement(v, GetDocumentInfo()->m_nWidth);
  return 1;
}
int16_t CQvMetaDocument::SetWidthAttr(CQvAttrValue* v) {
  GetDocumentInfo()->m_nWidth = TakePlacement(v);
  return 1;
}
int16_t CQvMetaDocument::GetHeightAttr(CQvAttrValue* v) {
  PutPlacement(v, GetDocumentInfo()->m_nHeight);
  return 1;
}
int16_t CQvMetaDocument::SetHeightAttr(CQvAttrValue* v) {
  GetDocumentInfo()->m_nHeight = TakePlacement(v);
  return 1;
}

// ---------------------------------------------------------------- CQvProject

CQvProject::CQvProject() { m_pType = &typeInfo; }

CQvProject::~CQvProject() = default;

CQvTypeRecord* CQvProject::GetTypeRecord() const { return &typeInfo; }

// Tries 1, 2, 3 and so on after the prefix until the name is free within the type. Gaps are
// filled: with Data1 and Data3 in use, Data2 is returned.
std::string CQvProject::MakeDefaultName(const char* type, const std::string& prefix) const {
  for (int n = 1;; ++n) {
    std::string name = prefix + std::to_string(n);
    if (!FindDocument(type, name.c_str())) return name;
  }
}

// An empty name gets a default one, and a name already used within the type is refused. quiet
// suppresses only the report, not the refusal. On success the slot holds a counted reference to
// the document.
int16_t CQvProject::AddDocument(CQvMetaDocument* document, const char* name, int16_t quiet) {
  if (!document || document->GetParent() == this) return 0;
  std::string type = document->GetTypeName();
  std::string n = QvTrimSpace(name ? name : "");
  if (n.empty()) n = MakeDefaultName(type.c_str(), document->GetTypePrefix());
  if (FindDocument(type.c_str(), n.c_str())) {
    if (!quiet) qvcmd::Report(IsDataSheet(document) ? -12 : 9008, n);
    return 0;
  }
  // Named before it is placed, so that object and slot start out with the same name.
  if (!document->SetName(n)) {
    if (!quiet) qvcmd::Report(9015, n, "Name");
    return 0;
  }
  int16_t pos = 0;
  GetFreeChildIndex(type.c_str(), &pos);
  if (!SetChildAt(type.c_str(), pos, document, n.c_str())) return 0;
  // The counter only goes up here, so a removed document's number is not handed to a later one,
  // whereas its position can be used again.
  document->SetObjectNumber(m_nNextNumber++);
  // Whoever shows the project (its outline) hears of the new document.
  Notify(document, QV_NOTIFY_CHILD_ADDED, document);
  return 1;
}

int16_t CQvProject::RemoveDocument(CQvMetaDocument* document) {
  int16_t pos = 0;
  if (!document || !IndexOfChild(document->GetTypeName().c_str(), document, &pos)) return 0;
  CQvRef<CQvMetaDocument> keep(document);
  // The general removal notice is switched off, because QV_NOTIFY_CHILD_REMOVED is sent instead.
  // The reference above keeps the document usable for that call.
  if (!RemoveChildAt(document->GetTypeName().c_str(), pos, 1, 0)) return 0;
  Notify(document, QV_NOTIFY_CHILD_REMOVED, document);
  return 1;
}

// A null or empty type searches all lists. AddDocument keeps names apart within a type only, so
// without a type the first match in list order wins.
CQvMetaDocument* CQvProject::FindDocument(const char* type, const char* name) const {
  if (!name) return nullptr;
  for (const ChildList& l : m_children) {
    if (type && *type && !QvSameNoCase(l.type, type)) continue;
    for (const auto& [pos, slot] : l.slots)
      if (QvSameNoCase(slot.name, name)) return dynamic_cast<CQvMetaDocument*>(slot.object.get());
  }
  return nullptr;
}

CQvMetaDocument* CQvProject::FindDocumentByNumber(int32_t number, const char* type) const {
  for (CQvMetaDocument* d : GetDocuments(type))
    if (d->GetObjectNumber() == number) return d;
  return nullptr;
}

std::vector<CQvMetaDocument*> CQvProject::GetDocuments(const char* type) const {
  std::vector<CQvMetaDocument*> out;
  for (const ChildList& l : m_children) {
    if (type && *type && !QvSameNoCase(l.type, type)) continue;
    for (const auto& [pos, slot] : l.slots)
      if (auto* d = dynamic_cast<CQvMetaDocument*>(slot.object.get())) out.push_back(d);
  }
  return out;
}

int32_t CQvProject::FindObjectNumber(const char* type, const char* name) const {
  CQvMetaDocument* d = FindDocument(type, name);
  return d ? d->GetObjectNumber() : -1;
}

void CQvProject::RecordPartnerSheet(int32_t id, uint32_t reference) { m_partners[id] = reference; }
void CQvProject::ForgetPartnerSheet(int32_t id) { m_partners.erase(id); }

void CQvProject::CloseAll() {
  // Closing one document can dispose of others (a plot's computation sheet
  // goes with the plot): each is held while the walk lasts, and one that
  // has left the project already is not closed again.
  std::vector<CQvRef<CQvMetaDocument>> documents;
  for (CQvMetaDocument* d : GetDocuments()) documents.emplace_back(d);
  for (const CQvRef<CQvMetaDocument>& d : documents) {
    const std::vector<CQvMetaDocument*> now = GetDocuments();
    if (std::find(now.begin(), now.end(), d.get()) == now.end()) continue;
    QvCloseObject(d.get(), 1, 2, 0, 2, 0, nullptr, 0);
  }
}

// ---------------------------------------------------------------- project access

CQvProject* QvGetProjectObject() {
  // Made on first use and kept by a reference that is not released, so the project is not
  // destroyed at exit.
  static CQvProject* project = [] {
    auto* p = new CQvProject;
    p->AddRef();
    // The qualified call runs the base version directly and passes over the checks on parent and
    // duplicate names in CQvMetaDocument::SetName.
    p->CQvAttrObject::SetName("Project");
    return p;
  }();
  return project;
}

CQvProject* QvGetProjectRoot() { return QvGetProjectObject(); }
CQvProject* QvGetSecondRoot() { return QvGetProjectObject(); }

bool QvIsDocumentType(const CQvTypeRecord* type) {
  return type && (type->IsDerivedFrom(&CQvMetaDocument::typeInfo) ||
                  type->GetCommandClass() == &CQvMetaDocument::commandClass);
}

CQvTypeRecord* QvGetDataSheetType() { return QvGetType("DataSheet"); }
CQvTypeRecord* QvGetGraphSheetType() { return QvGetType("GraphSheet"); }
CQvTypeRecord* QvGetScriptType() { return QvGetType("Script"); }

// A null type searches every type. work receives the name as the document has it, which can differ
// in case from the one asked for. Bit 0 of flag asks for a report when nothing is found.
CQvMetaDocument* QvFindObject(CQvTypeRecord* type, const char* name, std::string* work,
                              int16_t flag) {
  std::string n = QvTrimSpace(name ? name : "");
  const char* typeName = type ? type->GetTypeName().c_str() : nullptr;
  CQvMetaDocument* d = QvGetProjectObject()->FindDocument(typeName, n.c_str());
  if (d && work) *work = d->GetName();
  if (!d && (flag & 1)) qvcmd::Report(9001, n);
  return d;
}

namespace {
// Containers that have neither a name nor a type of their own (a sheet's
// inner container) are not part of a path.
bool InPath(CQvAttrObject* object) {
  return !object->GetName().empty() || !object->GetTypeName().empty();
}

// The object's part of a path: its name, or, for an object its container
// keeps without one (a graph's axes), its list and its place there
// ("Axis2DX#1").
std::string PathPart(CQvAttrObject* object) {
  std::string name = object->GetName();
  if (!name.empty()) return name;
  CQvAttrObject* parent = object->GetParent();
  if (!parent) return name;
  for (const std::string& list : parent->GetChildTypes()) {
    int16_t position = 0;
    if (parent->IndexOfChild(list.c_str(), object, &position))
      return list + "#" + std::to_string(position);
  }
  return name;
}

// The child of that name in any of the container's lists, or the child at
// a list's place.
CQvAttrObject* ChildNamed(CQvAttrObject* container, const std::string& name) {
  const size_t hash = name.rfind('#');
  // Accepts at most four digits after the mark: in "Axis2DX#1" the size is 9 and the mark is at 7,
  // and 9 - 7 = 2 is below 6. This keeps the number at 9999 or less, within std::stoi and 16 bits.
  // If the place holds no child, the whole text is tried as a name.
  if (hash != std::string::npos && hash + 1 < name.size() &&
      name.find_first_not_of("0123456789", hash + 1) == std::string::npos && name.size() - hash < 6) {
    CQvObject* child = nullptr;
    const auto position = static_cast<int16_t>(std::stoi(name.substr(hash + 1)));
    if (container->GetChildByIndex(name.substr(0, hash).c_str(), position, &child) && child)
      if (auto* a = dynamic_cast<CQvAttrObject*>(child)) return a;
  }
  for (const std::string& list : container->GetChildTypes()) {
    CQvObject* child = nullptr;
    if (container->GetChildByName(list.c_str(), name.c_str(), &child) && child)
      if (auto* a = dynamic_cast<CQvAttrObject*>(child)) return a;
  }
  return nullptr;
}
}  // namespace

// Works outwards from the object and stops at the nearest document, whose name comes first, as in
// "Graph1:Axis2DX#1". A document's path is its name alone, and the project is left out.
std::string QvGetObjectPath(CQvAttrObject* object) {
  if (!object) return std::string();
  if (dynamic_cast<CQvMetaDocument*>(object)) return object->GetName();
  std::string path = PathPart(object);
  for (CQvAttrObject* p = object->GetParent(); p; p = p->GetParent()) {
    if (dynamic_cast<CQvProject*>(p)) break;
    if (auto* doc = dynamic_cast<CQvMetaDocument*>(p)) {
      path = doc->GetName() + ":" + path;
      break;
    }
    if (InPath(p)) path = PathPart(p) + ":" + path;
  }
  return path;
}

namespace {
// Parts are trimmed, and empty ones are kept: "a: b" gives "a" and "b", while "a::b" gives three
// parts, the middle one empty, which QvFindObjectByPath refuses.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    size_t colon = path.find(':', from);
    parts.push_back(QvTrimSpace(path.substr(from, colon == std::string::npos ? colon : colon - from)));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  return parts;
}
}  // namespace

// A single part is a document name, looked up with the type. In a longer path the first part may
// be a document of any type, and each further part is a child of the one before. A step that finds
// nothing ends the walk with null.
CQvAttrObject* QvFindObjectByPath(CQvTypeRecord* type, const char* path, int16_t create) {
  const std::string text = QvTrimSpace(path ? path : "");
  if (text.empty()) return nullptr;
  const std::vector<std::string> parts = SplitPath(text);
  for (const std::string& part : parts)
    if (part.empty()) return nullptr;
  if (parts.size() == 1) return QvFindObject(type, parts[0].c_str());
  CQvAttrObject* object = QvGetProjectObject()->FindDocument(nullptr, parts[0].c_str());
  for (size_t i = 1; object && i < parts.size(); ++i) {
    CQvAttrObject* child = ChildNamed(object, parts[i]);
    // Only the last part can be created, and only for a given type that is not a document type;
    // missing containers further up are not made.
    if (!child && create && i + 1 == parts.size() && type && !QvIsDocumentType(type)) {
      // Holds the new object until the container has taken its own reference. If the insertion
      // fails, this reference is dropped and nothing is returned.
      CQvRef<CQvObject> made(QvNewObjectOfType(type, 1));
      auto* a = dynamic_cast<CQvAttrObject*>(made.get());
      if (a && QvInsertObject(a, object, parts[i].c_str(), -1)) child = ChildNamed(object, parts[i]);
    }
    object = child;
  }
  // An object found by name still has to be of the requested type or derived from it.
  if (object && type && object->GetTypeRecord() && !object->GetTypeRecord()->IsDerivedFrom(type))
    return nullptr;
  return object;
}

// A document bound for the project goes through AddDocument, which numbers it and checks its name;
// other cases go through QvInsertObject. The returned pointer is not counted and relies on the
// container's reference.
CQvAttrObject* QvCreateChildObject(CQvTypeRecord* type, CQvAttrObject* parent,
                                   const char* name) {
  CQvRef<CQvObject> object(QvNewObjectOfType(type, 1));
  auto* a = dynamic_cast<CQvAttrObject*>(object.get());
  if (!a) return nullptr;
  if (!parent) parent = QvGetProjectObject();
  if (auto* project = dynamic_cast<CQvProject*>(parent)) {
    auto* doc = dynamic_cast<CQvMetaDocument*>(a);
    if (doc) return project->AddDocument(doc, name) ? doc : nullptr;
  }
  return QvInsertObject(a, parent, name, -1) ? a : nullptr;
}

// The slot takes the given name, else the object's own, else the type's prefix with the lowest
// free number. The object itself is renamed only if it had no name, so the two can differ.
int16_t QvInsertObject(CQvAttrObject* object, CQvAttrObject* container, const char* name,
                       int16_t position) {
  if (!object || !container) return 0;
  std::string type = object->GetTypeName();
  std::string n = name && *name ? name : object->GetName();
  if (n.empty()) {
    n = object->GetTypePrefix();
    for (int i = 1;; ++i) {
      int16_t p;
      std::string candidate = n + std::to_string(i);
      if (!container->IndexOfChildNamed(type.c_str(), candidate.c_str(), &p)) {
        n = candidate;
        break;
      }
    }
  }
  if (!object->GetName().size()) object->SetName(n);
  // A position below 1 means the end: with 1 and 4 in use, the object goes to 5. Any other
  // position goes through InsertChildAt and moves later children up.
  if (position < 1) {
    int16_t last = 0;
    position = container->GetLastChildIndex(type.c_str(), &last) ? static_cast<int16_t>(last + 1)
                                                                  : 1;
    return container->SetChildAt(type.c_str(), position, object, n.c_str());
  }
  return container->InsertChildAt(type.c_str(), position, object, n.c_str());
}

// ---------------------------------------------------------------- data sheets

CQvMetaDocument* QvCreateDataSheet(const char* name, int32_t* number, int16_t,
                                   CQvDocumentInfo* info) {
  CQvTypeRecord* type = QvGetDataSheetType();
  if (!type) {
    qvcmd::Report(9001, "DataSheet");
    return nullptr;
  }
  CQvRef<CQvObject> object(QvNewObjectOfType(type, 1));
  auto* sheet = dynamic_cast<CQvMetaDocument*>(object.get());
  if (!sheet) return nullptr;
  // Set before the sheet joins the project, so that observers told of the new sheet can already
  // read its placement.
  if (info) sheet->SetDocumentInfo(info);
  if (!QvGetProjectObject()->AddDocument(sheet, name)) return nullptr;
  if (number) *number = sheet->GetObjectNumber();
  return sheet;
}

CQvMetaDocument* QvFindDataSheet(const char* name) {
  CQvTypeRecord* type = QvGetDataSheetType();
  if (!type || !name) return nullptr;
  return QvGetProjectObject()->FindDocument(type->GetTypeName().c_str(),
                                            QvTrimSpace(name).c_str());
}

CQvMetaDocument* QvFindDataSheetById(int32_t id) {
  CQvTypeRecord* type = QvGetDataSheetType();
  if (!type) return nullptr;
  // Only the low 16 bits are compared, so an id that has passed through a 16-bit value still finds
  // its sheet: 65537 matches number 1. If several sheets agree in those bits, the first is
  // returned.
  for (CQvMetaDocument* d : QvGetProjectObject()->GetDocuments(type->GetTypeName().c_str()))
    if ((d->GetObjectNumber() & 0xFFFF) == (id & 0xFFFF)) return d;
  return nullptr;
}

int32_t QvFindDataSheetIdByName(const char* name) {
  CQvMetaDocument* d = QvFindDataSheet(name);
  return d ? d->GetObjectNumber() : -1;
}

CQvMetaDocument* QvFindOrCreateDataSheet(const char* name, int32_t* number) {
  // A null or empty name skips the search, so each such call makes a new sheet with a default
  // name.
  if (CQvMetaDocument* d = name && *name ? QvFindDataSheet(name) : nullptr) {
    if (number) *number = d->GetObjectNumber();
    return d;
  }
  return QvCreateDataSheet(name, number, 0, nullptr);
}

namespace {
// The mark lives in the document's flag word, so code that writes the whole word has to preserve
// this bit.
constexpr uint16_t kTempSheetFlag = 0x8000;
}

CQvMetaDocument* QvNewTempDataSheet(const char* name) {
  CQvMetaDocument* d = QvCreateDataSheet(name, nullptr, 0, nullptr);
  if (d) d->SetFlagWord(d->GetFlagWord() | kTempSheetFlag);
  return d;
}

bool QvIsTempDataSheet(const CQvMetaDocument* sheet) {
  return sheet && (sheet->GetFlagWord() & kTempSheetFlag) != 0;
}

int16_t QvDisposeDataSheet(CQvMetaDocument* sheet) {
  return static_cast<int16_t>(QvCloseObject(sheet, 1, 1, 0, 2, 0, nullptr, 0));
}

CQvMetaDocument* QvGetCurrentDataSheet() {
  // The caller receives a counted reference and has to release it, unlike the plain pointers from
  // QvGetCurrentObject and QvGetSelectedObject.
  CQvMetaDocument* d = S().currentSheet.get();
  if (d) d->AddRef();
  return d;
}

void QvSetCurrentDataSheet(CQvMetaDocument* sheet) { S().currentSheet = sheet; }

CQvMetaDocument* QvGetCurrentGraphTarget() {
  // Only while the project still holds it: a sheet may leave it by ways
  // other than closing.
  CQvMetaDocument* target = S().graphTarget;
  if (!target) return nullptr;
  // The stored pointer is not counted and may have outlived its sheet, so it is compared but not
  // followed until the project's list confirms it.
  for (CQvMetaDocument* d : QvGetProjectObject()->GetDocuments("GraphSheet"))
    if (d == target) return target;
  S().graphTarget = nullptr;
  return nullptr;
}

void QvSetCurrentGraphTarget(CQvMetaDocument* graphSheet) { S().graphTarget = graphSheet; }

// Prefers the window document and falls back to the sheet itself; QvGetDocumentObject turns either
// back into a data object.
CQvObject* QvGetCurrentDataSheetDocument() {
  CQvMetaDocument* d = S().currentSheet.get();
  if (!d) return nullptr;
  if (d->GetDocument()) return d->GetDocument();
  return d;
}

CQvMetaDocument* QvGetDocumentObject(CQvObject* document) {
  if (auto* doc = dynamic_cast<CQvDocument*>(document)) return doc->GetMetaDoc();
  return dynamic_cast<CQvMetaDocument*>(document);
}

// ---------------------------------------------------------------- column references

namespace {
// Names the column by reference number instead of holding it, so it does not keep the column alive
// and has to be resolved again at each use.
class CQvColumnRef : public CQvObject {
 public:
  CQvColumnRef(uint32_t column, uint32_t owner) : m_column(column), m_owner(owner) {}
  uint32_t m_column;
  uint32_t m_owner;
};
}  // namespace

CQvObject* QvMakeColumnRef(CQvAttrObject* column, CQvAttrObject* owner) {
  if (!column) return nullptr;
  return new CQvColumnRef(column->GetReference(), owner ? owner->GetReference() : 0);
}

CQvAttrObject* QvResolveColumnRef(CQvObject*, CQvObject* ref) {
  auto* r = dynamic_cast<CQvColumnRef*>(ref);
  if (!r) return nullptr;
  CQvAttrObject* column = QvObjectFromReference(r->m_column);
  // A column taken out of its sheet no longer stands for the sheet's data.
  return column && column->GetParent() ? column : nullptr;
}

int16_t QvIsColumnRef(CQvObject* ref) { return QvResolveColumnRef(nullptr, ref) ? 1 : 0; }

// ---------------------------------------------------------------- selection

int QvGetSelectionCount() { return static_cast<int>(S().selection.size()); }

CQvAttrObject* QvGetSelectedObject(int index) {
  if (index < 0 || index >= static_cast<int>(S().selection.size())) return nullptr;
  return S().selection[static_cast<size_t>(index)].get();
}

void QvSetSelection(const std::vector<CQvAttrObject*>& objects) {
  // New references are taken before the old ones are released, so an object in both selections is
  // not destroyed in between.
  std::vector<CQvRef<CQvAttrObject>> held(objects.begin(), objects.end());
  S().selection = std::move(held);
}

CQvAttrObject* QvGetCurrentObject() { return S().currentObject.get(); }
void QvSetCurrentObject(CQvAttrObject* object) { S().currentObject = object; }

// ---------------------------------------------------------------- closing

int QvCloseObject(CQvObject* object, int16_t, int16_t, int16_t, int16_t, int16_t,
                  CQvCommand* command, int32_t) {
  // A document held by the project goes through the full closing sequence; anything else is only
  // taken out of the container that lists it. Objects found in neither place give 0.
  auto* a = dynamic_cast<CQvAttrObject*>(object);
  if (!a) return 0;
  auto* doc = dynamic_cast<CQvMetaDocument*>(a);
  CQvProject* project = QvGetProjectObject();
  if (doc && doc->GetParent() == project) {
    // Held by the project: the object goes with its last reference.
    CQvRef<CQvAttrObject> keep(a);
    // Closing the window or telling observers can lead back here; the status bit makes the inner
    // call return at once.
    if (doc->GetStatusWord() & CQvMetaDocument::statusClosing) return 0;
    doc->SetStatusBits(CQvMetaDocument::statusClosing);
    ++S().closing;
    // Lowers the count on every way out, including an exception from an observer, so that
    // QvIsClosing does not stay on.
    struct Leave {
      ~Leave() { --S().closing; }
    } leave;
    // Observers hear of the closing while the document is still complete and in the project; the
    // shared references to it are dropped afterwards.
    doc->Notify(command, QV_NOTIFY_CLOSING, nullptr);
    if (S().currentSheet.get() == doc) S().currentSheet = nullptr;
    if (S().graphTarget == doc) S().graphTarget = nullptr;
    if (S().currentObject.get() == doc) S().currentObject = nullptr;
    auto& sel = S().selection;
    sel.erase(std::remove_if(sel.begin(), sel.end(),
                             [doc](const CQvRef<CQvAttrObject>& r) { return r.get() == doc; }),
              sel.end());
    // Its windows close with it.
    if (CQvDocument* window = doc->GetDocument()) window->OnObjectClosed();
    doc->OnClose();
    QvForgetUndoOf(doc);
    // The project's reference goes only after window, observers and undo data are done with, and
    // keep holds the document for the last status change.
    project->RemoveDocument(doc);
    doc->ClearStatusBits(CQvMetaDocument::statusClosing);
    return 1;
  }
  auto* container = dynamic_cast<CQvMetaDocument*>(a->GetParent());
  if (!container) return 0;
  int16_t pos = 0;
  std::string type = a->GetTypeName();
  // A container may keep kinds of objects under one child type (a sheet's
  // numeric and character columns are its "Column"s).
  bool found = container->IndexOfChild(type.c_str(), a, &pos) != 0;
  for (const std::string& t : container->GetChildTypes()) {
    if (found) break;
    if (container->IndexOfChild(t.c_str(), a, &pos)) {
      type = t;
      found = true;
    }
  }
  if (!found) return 0;
  CQvRef<CQvAttrObject> keep(a);
  return container->RemoveChildAt(type.c_str(), pos, 1, 1);
}

int16_t QvIsClosing() { return S().closing > 0 ? 1 : 0; }

int16_t QvAreUpdatesDelivered() { return S().updatesDelivered; }

void QvSetUpdatesDelivered(int16_t on) {
  int16_t was = S().updatesDelivered;
  S().updatesDelivered = on ? 1 : 0;
  // Only the change from off to on delivers. A document with a hold of its own is passed over and
  // catches up when EnableViewUpdates ends that hold.
  if (on && !was)
    for (CQvMetaDocument* d : QvGetProjectObject()->GetDocuments())
      if (!d->AreViewUpdatesHeld()) d->DeliverHeldUpdates();
}
