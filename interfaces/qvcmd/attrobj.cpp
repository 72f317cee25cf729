/*
 * Reads, writes, stores, copies and lists object attributes through chained tables that map
 * request codes to handlers. A code is the attribute id plus a read or a write base, and
 * QvGetSetAttribute turns one into a dispatched request and announces each successful write.
 * Loading and copying both end in that function, so they run the same handlers and change marks as
 * a direct write. Attributes that can be read but not written are left out of streams and copies.
 * Two process-wide tables stand beside this: live objects by reference number, and saved default
 * texts by type record.
 */
#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <set>

#include "qvcmdimpl.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvmetadoc.h"

IMPLEMENT_SERIAL(CQvAttrObject, CQvObject, 0)
IMPLEMENT_DYNAMIC(CQvDocUpdateRecord, CQvObject)

CQvTypeRecord CQvAttrObject::typeInfo;

namespace {

// The version word of the framework's part of every attribute stream.
constexpr uint16_t kStreamVersion = 1;

// Maps reference numbers to live objects without owning them. Numbers start at 1 and are not
// handed out again short of a wrap of the 32-bit counter, so the number of a destroyed object
// finds nothing.
struct References {
  std::map<uint32_t, CQvAttrObject*> objects;
  uint32_t next = 1;
};
References& Refs() {
  // Created on first use, so an object constructed during static initialization of another source
  // file already finds the table.
  static References r;
  return r;
}

// The get and set ids of the object's map chain, the most derived map first.
void CollectIds(const QV_IDMAP* map, std::vector<uint16_t>* reads, std::set<uint16_t>* writes) {
  // Keeps an id that a derived map overrides to one entry, at its derived position: a derived map
  // reading 5, 1 over a base reading 1, 2 gives 5, 1, 2.
  std::set<uint16_t> seen;
  for (const QV_IDMAP* h = map; h; h = h->pBaseMap) {
    if (!h->pEntries) continue;
    for (const QV_IDMAP_ENTRY* e = h->pEntries; e->nId != 0; ++e) {
      // An entry without a handler does not count, so a base map's handler for the same id is
      // still found further along.
      if (!e->pfnHandler) continue;
      if (e->nId >= QV_IDMAP_READ_BASE && e->nId < QV_IDMAP_WRITE_BASE) {
        auto n = static_cast<uint16_t>(e->nId - QV_IDMAP_READ_BASE);
        if (reads && seen.insert(n).second) reads->push_back(n);
      } else if (e->nId >= QV_IDMAP_WRITE_BASE && writes) {
        writes->insert(static_cast<uint16_t>(e->nId - QV_IDMAP_WRITE_BASE));
      }
    }
  }
}

// The type has a read entry but no write entry, which keeps it out of streams and out of the
// settable ids. The zero id ends the table and must stay last.
const QV_IDMAP_ENTRY kAttrEntries[] = {
    {QV_IDMAP_READ_BASE + QV_ATTR_NAME, QV_ATTR_HANDLER(CQvAttrObject, GetNameAttr)},
    {QV_IDMAP_WRITE_BASE + QV_ATTR_NAME, QV_ATTR_HANDLER(CQvAttrObject, SetNameAttr)},
    {QV_IDMAP_READ_BASE + QV_ATTR_TYPE, QV_ATTR_HANDLER(CQvAttrObject, GetTypeAttr)},
    {0, nullptr},
};


}  // namespace

const QV_IDMAP CQvAttrObject::attributeMap = {&QvEmptyIdMap, kAttrEntries};

// ---------------------------------------------------------------- requests

int16_t CQvAttrRequest::Apply(QvIdHandler handler, CQvObject* target) {
  return handler ? handler(target, this) : 0;
}

uint16_t CQvAttrRequest::GetAttributeId() const {
  if (IsWrite()) return static_cast<uint16_t>(m_nCode - QV_IDMAP_WRITE_BASE);
  if (IsRead()) return static_cast<uint16_t>(m_nCode - QV_IDMAP_READ_BASE);
  return 0;
}

int16_t QvGetSetAttribute(CQvAttrObject* object, CQvAttrValue* value, int16_t read,
                          CQvIdListener* listener) {
  // Id 0 marks the end of tables and streams, and ids from the read base up are request codes
  // themselves, so neither can name an attribute.
  if (!object || !value || value->GetId() == 0 || value->GetId() >= QV_IDMAP_READ_BASE)
    return 0;
  uint16_t id = value->GetId();
  CQvAttrRequest request(read ? QV_IDMAP_READ_BASE + id : QV_IDMAP_WRITE_BASE + id, value,
                         listener);
  // DispatchRequest gets the first chance. The base version answers 0 for attribute requests,
  // which passes them on to GetSetAttribute; an override that answers nonzero ends the search
  // here.
  int16_t r = object->DispatchRequest(&request, listener, 0);
  if (!r) r = object->GetSetAttribute(&request, 0, read ? 1 : 0);
  // Only a write that a handler accepted is announced; a refused value leaves the object and its
  // document unmarked.
  if (r && !read) object->OnAttributeChanged(id);
  return r;
}

bool QvGetAttributeText(CQvAttrObject* object, uint16_t id, std::string& text) {
  CQvAttrValue value(id);
  return value.GetFrom(object) && value.ToText(text);
}

std::vector<uint16_t> QvGetSettableAttributeIds(const CQvAttrObject* object) {
  std::vector<uint16_t> reads, out;
  std::set<uint16_t> writes;
  if (!object) return out;
  CollectIds(object->GetAttributeMap(), &reads, &writes);
  // Puts base attributes before derived ones, and also turns round the order inside each map:
  // derived 7, 8 over base 1, 2 is collected as 7, 8, 1, 2 and becomes 2, 1, 8, 7.
  std::reverse(reads.begin(), reads.end());
  for (uint16_t n : reads)
    if (writes.count(n)) out.push_back(n);
  return out;
}

bool QvSetAttributeText(CQvAttrObject* object, uint16_t id, const char* text) {
  CQvRef<CQvAttrInfo> info(QvFindAttributeInfo(id));
  if (!info || !object) return false;
  CQvAttrValue value(id);
  // Parsing fills a separate value, so text that does not parse is reported and the object stays
  // as it was. An unknown id or a null object fails above without a report.
  if (!info->ParseText(text, value)) {
    qvcmd::Report(9015, text ? text : "", info->GetName());
    return false;
  }
  return value.ApplyTo(nullptr, object, 0) != 0;
}

// ---------------------------------------------------------------- CQvAttrObject

CQvAttrObject::CQvAttrObject(int16_t) : m_dwRef(Refs().next++) { Refs().objects[m_dwRef] = this; }

CQvAttrObject::CQvAttrObject(const CQvAttrObject& other)
    : CQvObject(other), CQvIdMapped(), m_pType(other.m_pType), m_dwRef(Refs().next++) {
  // The copy is registered under a number of its own; with a shared one, destroying either object
  // would remove the other's entry.
  Refs().objects[m_dwRef] = this;
}

// Runs after the destructors of derived classes, so the number still finds the object while those
// are at work.
CQvAttrObject::~CQvAttrObject() { Refs().objects.erase(m_dwRef); }

CQvAttrObject* QvObjectFromReference(uint32_t reference) {
  auto it = Refs().objects.find(reference);
  return it == Refs().objects.end() ? nullptr : it->second;
}

const QV_IDMAP* CQvAttrObject::GetAttributeMap() const { return &attributeMap; }

int16_t CQvAttrObject::DispatchRequest(CQvAttrRequest* request, CQvIdListener* listener,
                                       int16_t flag) {
  // Attribute requests are turned away with 0, the answer that makes QvGetSetAttribute go on to
  // GetSetAttribute.
  if (!request || request->IsAttribute()) return 0;
  return QvDispatchByIdMap(request, listener, flag, this);
}

int16_t CQvAttrObject::GetSetAttribute(CQvAttrRequest* request, int32_t, int16_t) {
  if (!request) return 0;
  return QvDispatchByIdMap(request, request->GetListener(), 0, this);
}

namespace {
// The records of the attribute stream an object is loading, applied only
// once its end mark is read: a damaged stream changes nothing of the object.
struct PendingRecords {
  // The object tells its own records from those of another object loaded meanwhile; outer points
  // to the load that was under way when this one began.
  const CQvAttrObject* object;
  std::list<CQvAttrValue> values;
  PendingRecords* outer;
};
// Null when no load is running on the thread. It points to a local of Serialize, so it must be
// reset on every way out of there.
thread_local PendingRecords* g_pendingRecords = nullptr;
}  // namespace

// The stream is the version word, then pairs of id and value, then a zero id. An object storing
// attributes 3 and 7 in that order writes 1, 3, value, 7, value, 0.
void CQvAttrObject::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kStreamVersion;
    SerializeAttribute(ar, 0);
    ar << static_cast<uint16_t>(0);
    return;
  }
  uint16_t version;
  ar >> version;
  // If OnVersionMismatch returns, as the base version does after its warning, the records are read
  // in the same format regardless.
  if (version != kStreamVersion) OnVersionMismatch(16);
  PendingRecords pending{this, {}, g_pendingRecords};
  g_pendingRecords = &pending;
  try {
    uint16_t id;
    ar >> id;
    while (id != 0) {
      SerializeAttribute(ar, id);
      ar >> id;
    }
  } catch (...) {
    // Without this the pointer would outlive the local it refers to, and a later load would keep
    // it as its outer one.
    g_pendingRecords = pending.outer;
    throw;
  }
  g_pendingRecords = pending.outer;
  // Values go through the normal write path, so each accepted one also marks the object changed.
  // The result is ignored: a record the object does not take is dropped without ending the load.
  for (CQvAttrValue& value : pending.values) QvGetSetAttribute(this, &value, 0);
}

void CQvAttrObject::SerializeAttribute(CArchive& ar, uint16_t id) {
  if (ar.IsStoring()) {
    // While storing, id 0 asks for all attributes; any other id writes nothing.
    if (id == 0) StoreAttributesOf(ar, GetAttributeMap());
    return;
  }
  CQvAttrValue value(id);
  const CQvTypedValue* cls = value.GetTextClass();
  // Without its class a record's length is unknown: the stream cannot go on.
  if (!cls || cls->GetArchiveForm() == CQvTypedValue::formNone)
    AfxThrowArchiveException(CArchiveException::badSchema);
  // The value is read in full even if the object will not accept it, as the next id starts right
  // behind it.
  value.SerializeValue(ar);
  // Within this object's own Serialize the value waits for the end mark; called outside it, the
  // value is applied at once.
  if (g_pendingRecords && g_pendingRecords->object == this) {
    g_pendingRecords->values.push_back(value);
    return;
  }
  QvGetSetAttribute(this, &value, 0);
}

void CQvAttrObject::StoreAttributesOf(CArchive& ar, const QV_IDMAP* map) {
  std::vector<uint16_t> reads;
  std::set<uint16_t> writes;
  CollectIds(map, &reads, &writes);
  // The base's attributes first, as a derived class writes its own after.
  std::reverse(reads.begin(), reads.end());
  for (uint16_t n : reads) {
    if (!writes.count(n)) continue;
    CQvAttrValue value(n);
    const CQvTypedValue* cls = value.GetTextClass();
    // The id must not be written either, because loading throws on an id whose value has no
    // archive form.
    if (!cls || cls->GetArchiveForm() == CQvTypedValue::formNone) continue;
    if (!value.GetFrom(this) || !value.HasValue()) continue;
    // Written only after every check has passed, so no id stands in the stream without its value.
    ar << n;
    value.SerializeValue(ar);
  }
}

int16_t CQvAttrObject::CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) {
  if (!source || !destination || source == destination) return 0;
  std::vector<uint16_t> reads;
  std::set<uint16_t> writes;
  // The ids come from what the source can read and the destination can write, so the two may be of
  // different classes. The answer is 1 even if nothing was copied.
  CollectIds(source->GetAttributeMap(), &reads, nullptr);
  CollectIds(destination->GetAttributeMap(), nullptr, &writes);
  for (uint16_t n : reads) {
    // A copy gets its name where it is inserted.
    if (n == QV_ATTR_NAME || n == QV_ATTR_TYPE || !writes.count(n)) continue;
    CQvAttrValue value(n);
    if (value.GetFrom(source) && value.HasValue()) QvGetSetAttribute(destination, &value, 0);
  }
  return 1;
}

CQvObject* CQvAttrObject::CreateCopy() {
  CRuntimeClass* cls = GetRuntimeClass();
  // A class without dynamic creation has no create function, and the answer is then null.
  if (!cls->m_pfnCreateObject) return nullptr;
  auto* copy = dynamic_cast<CQvAttrObject*>(cls->CreateObject());
  if (!copy) return nullptr;
  // The new object gets only the type here; attribute values follow when OnCopy is called with the
  // source.
  copy->m_pType = m_pType;
  return copy;
}

void CQvAttrObject::OnCopy(CQvObject* source) {
  if (auto* s = dynamic_cast<CQvAttrObject*>(source)) CopyAttributes(s, this);
}

void CQvAttrObject::OnVersionMismatch(int16_t) {
  qvcmd::Warn(13001, GetTypeName());
}

// Objects without a type record of their own share one static record, so they also share the
// defaults SaveAsDefault files under it.
CQvTypeRecord* CQvAttrObject::GetTypeRecord() const { return m_pType ? m_pType : &typeInfo; }

std::string CQvAttrObject::GetTypeName() const {
  CQvTypeRecord* t = GetTypeRecord();
  if (t && !t->GetTypeName().empty()) return t->GetTypeName();
  return GetRuntimeClass()->m_lpszClassName;
}

std::string CQvAttrObject::GetTypePrefix() const {
  std::string name = GetTypeName();
  std::string prefix;
  for (char c : name)
    if (c >= 'A' && c <= 'Z') prefix += c;
  return prefix.empty() ? std::string("Obj") : prefix;
}

int16_t CQvAttrObject::IsValidName(const std::string& name) const {
  // The limit counts bytes, not characters. An empty name passes.
  if (name.size() > 255) return 0;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return 0;
  return 1;
}

int16_t CQvAttrObject::SetName(const std::string& name) {
  if (!IsValidName(name)) return 0;
  m_strName = name;
  return 1;
}

CQvMetaDocument* CQvAttrObject::GetMetaDocument() const {
  // The search begins at the parent, so a document asking this base version gets the document
  // around it, not itself.
  for (CQvAttrObject* p = GetParent(); p; p = p->GetParent())
    if (auto* doc = dynamic_cast<CQvMetaDocument*>(p)) return doc;
  return nullptr;
}

int CQvAttrObject::IsOwnDocument() const {
  return GetMetaDocument() == dynamic_cast<const CQvMetaDocument*>(this) &&
         dynamic_cast<const CQvMetaDocument*>(this) != nullptr;
}

int16_t CQvAttrObject::OnUpdate(uint32_t) {
  int16_t changed = m_nChanges != 0 ? 1 : 0;
  // Asking clears the count: a second call with no change in between answers 0.
  m_nChanges = 0;
  return changed;
}

void CQvAttrObject::OnAttributeChanged(uint16_t) {
  MarkChanged();
  if (CQvMetaDocument* doc = GetMetaDocument()) {
    doc->SetChanged(1);
    doc->SetModified(1);
  }
}

void CQvAttrObject::ReadLock(CQvObject* key) {
  CQvMetaDocument* doc = GetMetaDocument();
  // The comparison stops a document that answers itself as its meta document from calling itself
  // without end. An object outside any document locks nothing.
  if (doc && doc != this) doc->ReadLock(key);
}

void CQvAttrObject::WriteLock(CQvObject* key) {
  CQvMetaDocument* doc = GetMetaDocument();
  if (doc && doc != this) doc->WriteLock(key);
}

void CQvAttrObject::Unlock(CQvObject* key) {
  CQvMetaDocument* doc = GetMetaDocument();
  if (doc && doc != this) doc->Unlock(key);
}

CQvLockDocument* CQvAttrObject::GetLockDocument() { return GetMetaDocument(); }

// The base item has nothing of its own to refresh: it is up to date once it
// has the record.
void CQvAttrObject::ApplyUpdate(CQvUpdateRecord*) { m_nUpdateState = 0; }

namespace {
// Keyed by the address of the type record. An entry stays until QvClearTypeDefaults, so it should
// be cleared before its record goes away, or a new record at that address would take it over.
std::map<const CQvTypeRecord*, std::vector<std::pair<uint16_t, std::string>>>& Defaults() {
  static std::map<const CQvTypeRecord*, std::vector<std::pair<uint16_t, std::string>>> d;
  return d;
}
}  // namespace

int16_t CQvAttrObject::SaveAsDefault() {
  CQvTypeRecord* type = GetTypeRecord();
  if (!type) return 0;
  std::vector<std::pair<uint16_t, std::string>> values;
  for (uint16_t id : type->GetAttributeIds()) {
    std::string text;
    if (id != QV_ATTR_NAME && id != QV_ATTR_TYPE && QvGetAttributeText(this, id, text))
      values.emplace_back(id, text);
  }
  // With nothing to save, the defaults stored earlier stay; otherwise the new set replaces the old
  // one as a whole.
  if (values.empty()) return 0;
  Defaults()[type] = std::move(values);
  return 1;
}

std::vector<std::pair<uint16_t, std::string>> QvGetTypeDefaults(const CQvTypeRecord* type) {
  auto it = Defaults().find(type);
  return it == Defaults().end() ? std::vector<std::pair<uint16_t, std::string>>{} : it->second;
}

void QvClearTypeDefaults(const CQvTypeRecord* type) { Defaults().erase(type); }

int16_t CQvAttrObject::GetNameAttr(CQvAttrValue* value) {
  value->SetString(m_strName);
  return 1;
}

// A refused name makes the write answer 0, so the old name stays and no change is announced.
int16_t CQvAttrObject::SetNameAttr(CQvAttrValue* value) { return SetName(value->GetString()); }

int16_t CQvAttrObject::GetTypeAttr(CQvAttrValue* value) {
  value->SetString(GetTypeName());
  return 1;
}

// ---------------------------------------------------------------- CQvAttrList

IMPLEMENT_DYNAMIC(CQvAttrList, CQvObject)

CQvAttrList::CQvAttrList(CQvTypeRecord* type, uint16_t flags) : m_pType(type), m_wFlags(flags) {
  Build();
}

void CQvAttrList::SetFlags(uint16_t flags) {
  m_wFlags = flags;
  Build();
}

void CQvAttrList::SetType(CQvTypeRecord* type) {
  m_pType = type;
  Build();
}

void CQvAttrList::Build() {
  // With a group 20 whose members are 5 and 6, a type listing 4, 20 gives 4, 5, 6 under
  // expandGroups and 4, 20 without it. Pages depend on expandPages in the same way.
  m_ids.clear();
  if (m_pType) {
    // Members may be groups themselves; a depth limit keeps a table that
    // names itself from looping.
    std::function<void(uint16_t, int)> add = [&](uint16_t id, int depth) {
      const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(id);
      bool page = d && d->nKind == QV_KIND_PAGE;
      bool expand = d && d->values.m_kind == QvValuesSpec::members && d->values.m_pMembers &&
                    depth < 8 &&
                    ((page && (m_wFlags & expandPages)) || (!page && (m_wFlags & expandGroups)));
      // At depth 8 a group is listed as an id instead of being opened, which ends a cycle.
      if (!expand) {
        m_ids.push_back(id);
        return;
      }
      const QV_MEMBER_LIST* m = d->values.m_pMembers;
      for (uint16_t i = 0; i < m->nCount && m->pIds; ++i) add(m->pIds[i], depth + 1);
    };
    for (uint16_t id : m_pType->GetAttributeIds()) add(id, 0);
  }
  Reset(-1, -1);
}

void CQvAttrList::Reset(int first, int last) {
  // Both ends are inclusive, and a negative one means the end of the list. With five ids, (-1, -1)
  // covers 0 to 4 and (1, 3) covers three ids. An empty list gets last -1, so NextAttribute stops
  // at once.
  m_nFirst = first < 0 ? 0 : first;
  m_nLast = last < 0 ? static_cast<int>(m_ids.size()) - 1 : last;
  m_nPos = m_nFirst;
}

// Counts from the start of the range: with first at 2, position 1 is index 3. There is no upper
// check here, as NextAttribute makes one.
void CQvAttrList::SetPosition(int position) { m_nPos = m_nFirst + std::max(position, 0); }

int16_t CQvAttrList::NextAttribute(CQvAttrValue& value, CQvAttrObject* object) {
  // The second test is needed because Reset accepts a last index beyond the list.
  if (m_nPos > m_nLast || m_nPos >= static_cast<int>(m_ids.size())) return 0;
  uint16_t id = m_ids[static_cast<size_t>(m_nPos++)];
  value.ClearValue();
  value.SetId(id);
  // The attribute is read into a value of its own and handed over as text. If it cannot be read,
  // the caller still gets 1 with the id set and the value cleared; with no object, the default
  // text is used instead.
  CQvAttrValue read(id);
  std::string text;
  if (object && read.GetFrom(object) && read.ToText(text)) {
    value.SetString(text);
  } else if (!object && read.GetDefaultText(text)) {
    value.SetString(text);
  }
  return 1;
}

// ---------------------------------------------------------------- walks

int16_t CQvAttrObject::ForEachChild(int16_t order, QvChildCallback callback, void* data) {
  // Any order other than 2 visits nothing and still answers 1, the same as a completed walk.
  if (order != 2 || !callback) return 1;
  qvcmd::Pin pin(this);
  for (const std::string& type : GetChildTypes()) {
    CQvRef<CQvChildCursor> cursor;
    if (!NewChildCursor(type.c_str(), cursor) || !cursor) continue;
    for (cursor->Reset(); cursor->More(); cursor->Next()) {
      CQvRef<CQvObject> child(cursor->Current());
      if (!child) continue;
      // A child is visited before its own children. A zero from the callback ends the whole walk,
      // as each level passes the 0 up.
      if (!callback(child.get(), data)) return 0;
      if (auto* a = dynamic_cast<CQvAttrObject*>(child.get()))
        if (!a->ForEachChild(2, callback, data)) return 0;
    }
  }
  return 1;
}

int16_t CQvAttrObject::ForEachAttributeValue(QvAttrValueCallback callback, void* state,
                                             int16_t flag) {
  if (!callback) return 1;
  qvcmd::Pin pin(this);
  std::vector<uint16_t> reads;
  CollectIds(GetAttributeMap(), &reads, nullptr);
  for (uint16_t n : reads) {
    // Flag 1 leaves out the name and the type, the same two ids CopyAttributes skips.
    if (flag == 1 && (n == QV_ATTR_NAME || n == QV_ATTR_TYPE)) continue;
    CQvRef<CQvAttrInfo> info(QvFindAttributeInfo(n));
    CQvRef<CQvAttrValue> value(info ? info->NewValue() : new CQvAttrValue(n));
    if (!value->GetFrom(this)) continue;
    // An attribute that cannot be read is passed over, but a zero from the callback ends the walk
    // with 0.
    if (!callback(value.get(), state)) return 0;
  }
  return 1;
}
