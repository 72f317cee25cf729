// Attribute objects: the base of every object whose properties are numbered
// attributes (sheets, columns, graph objects, options, commands). Attribute
// n is read through request 10000 + n and written through 20000 + n; a
// class's id map binds those requests to small handlers that call the
// class's own virtual accessors, so a derived class can override one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvlock.h"
#include "qvobject.h"
#include "qvtype.h"
#include "qvvalue.h"

class CQvMetaDocument;
class CQvAttrObject;
class QMimeData;

// Child cursors over an object's children of one type.
class CQvChildCursor : public CQvObject {
 public:
  virtual void Reset() = 0;
  virtual int16_t More() const = 0;
  virtual CQvObject* Current() const = 0;
  virtual void Next() = 0;
};

// Called for each child of a walk; 0 stops the walk.
using QvChildCallback = int16_t (*)(CQvObject* child, void* data);
// Called for each attribute value of an object's walk; 0 stops the walk.
using QvAttrValueCallback = int16_t (*)(CQvAttrValue* value, void* state);

// A numbered request: a read or write of one attribute, or (below 10000)
// another numbered operation, carrying the value it reads into or writes
// from. Handlers receive it and take its value.
class CQvAttrRequest : public CQvIdRequest {
 public:
  CQvAttrRequest(int32_t code, CQvAttrValue* value, CQvIdListener* listener = nullptr)
      : m_nCode(code), m_pValue(value), m_pListener(listener) {}
  static CQvAttrRequest Read(CQvAttrValue* value) {
    return CQvAttrRequest(QV_IDMAP_READ_BASE + value->GetId(), value);
  }
  static CQvAttrRequest Write(CQvAttrValue* value) {
    return CQvAttrRequest(QV_IDMAP_WRITE_BASE + value->GetId(), value);
  }

  int32_t GetRequestId() const override { return m_nCode; }
  // handler(target, this).
  int16_t Apply(QvIdHandler handler, CQvObject* target) override;

  bool IsRead() const { return m_nCode >= QV_IDMAP_READ_BASE && m_nCode < QV_IDMAP_WRITE_BASE; }
  bool IsWrite() const { return m_nCode >= QV_IDMAP_WRITE_BASE; }
  bool IsAttribute() const { return m_nCode >= QV_IDMAP_READ_BASE; }
  // The attribute number n of a read or write; 0 for other requests.
  uint16_t GetAttributeId() const;
  CQvAttrValue* GetValue() const { return m_pValue; }
  CQvIdListener* GetListener() const { return m_pListener; }

 private:
  int32_t m_nCode;
  CQvAttrValue* m_pValue;
  CQvIdListener* m_pListener;
};

// Handlers for id maps: read and write entries that call a virtual accessor
// taking the request's value and answering 1 when it handled it.
#define QV_ATTR_HANDLER(cls, accessor)                                                    \
  [](CQvObject* target, CQvIdRequest* request) -> int16_t {                               \
    return static_cast<int16_t>(static_cast<cls*>(static_cast<CQvAttrObject*>(            \
        dynamic_cast<CQvAttrObject*>(target)))->accessor(                                 \
        static_cast<CQvAttrRequest*>(request)->GetValue()));                              \
  }

// A document's pending update record: what it hands its attached object
// (its editor) when its pending changes are delivered.
class CQvDocUpdateRecord : public CQvObject, public CQvUpdateRecord {
  DECLARE_DYNAMIC(CQvDocUpdateRecord)
 public:
  enum : uint16_t { kindLayout = 0x02 };
  explicit CQvDocUpdateRecord(uint16_t kind = 0) : m_wKind(kind) {}
  uint16_t GetKindBits() const override { return m_wKind; }
  void SetOrigin(int16_t origin) override { m_nOrigin = origin; }
  uint16_t m_wKind;
  int16_t m_nOrigin = 0;  // 2 when a script's changes are handed on
  CQvRef<CQvObject> m_hint;
};

// Lock tables call OnUpdate(int) without an answer; attribute objects answer
// whether something changed, so the lock table's form is routed here.
class CQvLockableBase : public CQvLockable {
 public:
  void OnUpdate(int hint) final { LockTableUpdate(hint); }

 protected:
  virtual void LockTableUpdate(int hint) = 0;
  ~CQvLockableBase() = default;
};

class CQvAttrObject : public CQvObject,
                      public CQvIdMapped,
                      public CQvLockableBase,
                      public CQvAttachedObject {
  DECLARE_SERIAL(CQvAttrObject)
 public:
  // The root type record of attribute objects.
  static CQvTypeRecord typeInfo;

  // flag 1: an object that is part of another (a column of a sheet); no
  // difference in behaviour, kept for its constructors' callers.
  explicit CQvAttrObject(int16_t flag = 0);
  CQvAttrObject(const CQvAttrObject& other);
  ~CQvAttrObject() override;

  // Stores or loads the version word of the type record, then the tagged
  // attribute stream (SerializeAttributes).
  void Serialize(CArchive& ar) override;
  CQvObject* CreateCopy() override;
  void OnCopy(CQvObject* source) override;

  // ---- id maps
  const QV_IDMAP* GetIdMap() const final { return GetAttributeMap(); }
  // The class's id map; the framework's own map (name and owner attributes)
  // for the base.
  virtual const QV_IDMAP* GetAttributeMap() const;
  static const QV_IDMAP attributeMap;

  // ---- numbered requests
  // The first word on a request: the base routes requests below 10000
  // through the id maps and leaves attribute requests (answer 0) to
  // GetSetAttribute.
  virtual int16_t DispatchRequest(CQvAttrRequest* request, CQvIdListener* listener, int16_t flag);
  // Attribute requests: the ids a class handles itself, then the base,
  // which dispatches through the id maps. read is nonzero for a read.
  virtual int16_t GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read);
  // Loading: called once for every record the stream holds, with its id;
  // the base reads a framework value and writes it through the id map.
  // Storing with id 0: the base writes every attribute its id maps can read;
  // a derived class writes its own records after the base's.
  virtual void SerializeAttribute(CArchive& ar, uint16_t id);
  // Copies every attribute the source's maps read and the destination's
  // write, in map order (derived maps first).
  virtual int16_t CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination);
  // A version word that differs on load: code 16. The base reports the
  // mismatch as a warning and loading continues.
  virtual void OnVersionMismatch(int16_t code);

  // ---- type
  virtual CQvTypeRecord* GetTypeRecord() const;
  // The registered type name; the record's, or the class name.
  virtual std::string GetTypeName() const;
  virtual std::string GetRegisteredName() const { return GetTypeName(); }
  // The type name of the parent kind a new object of this kind goes into.
  virtual std::string GetParentKind() const { return std::string(); }
  // Two-letter prefix of default names ("DS" gives "DS1", "DS2" ...).
  virtual std::string GetTypePrefix() const;
  void SetTypeRecord(CQvTypeRecord* type) { m_pType = type; }

  // ---- names, owners, parents
  const std::string& GetName() const { return m_strName; }
  // Refuses (answers 0) names the object's kind does not take.
  virtual int16_t SetName(const std::string& name);
  virtual int16_t IsValidName(const std::string& name) const;
  virtual std::string GetNameText() const { return m_strName; }
  virtual CQvAttrObject* GetParent() const { return m_pParent; }
  virtual void SetParent(CQvAttrObject* parent) { m_pParent = parent; }
  virtual CQvAttrObject* GetOwner() const { return GetParent(); }
  // The meta-document the object belongs to: itself for a document; the
  // nearest one up the parents otherwise.
  virtual CQvMetaDocument* GetMetaDocument() const;
  int IsOwnDocument() const override;
  int IsCommand() const override { return 0; }

  // ---- children by type name, positions from 1. An object without
  // children answers 0 (no list of that type); documents and graph
  // containers keep them.
  virtual int16_t GetFirstChildIndex(const char* type, int16_t* position) { return 0; }
  virtual int16_t GetLastChildIndex(const char* type, int16_t* position) { return 0; }
  virtual int16_t GetFreeChildIndex(const char* type, int16_t* position) { return 0; }
  virtual int16_t GetChildByName(const char* type, const char* name, CQvObject** child) {
    return 0;
  }
  virtual int16_t GetChildByIndex(const char* type, int16_t position, CQvObject** child) {
    return 0;
  }
  virtual int16_t SetChildAt(const char* type, int16_t position, CQvObject* child,
                             const char* name) {
    return 0;
  }
  virtual int16_t InsertChildAt(const char* type, int16_t position, CQvObject* child,
                                const char* name) {
    return 0;
  }
  virtual int16_t IndexOfChild(const char* type, CQvObject* child, int16_t* position) {
    return 0;
  }
  virtual int16_t IndexOfChildNamed(const char* type, const char* name, int16_t* position) {
    return 0;
  }
  // Removes the child at position; with release the list's reference is
  // dropped, with notify the child is told it leaves.
  virtual int16_t RemoveChildAt(const char* type, int16_t position, int16_t release = 1,
                                int16_t notify = 1) {
    return 0;
  }
  virtual int16_t RenameChildAt(const char* type, int16_t position, const char* name) {
    return 0;
  }
  virtual int16_t GetChildName(const char* type, CQvObject* child, std::string& name) {
    return 0;
  }
  virtual int16_t GetChildNameAt(const char* type, int16_t position, std::string& name) {
    return 0;
  }
  // A cursor over the children of a type, count 0; 1 when one was made.
  virtual int16_t NewChildCursor(const char* type, CQvRef<CQvChildCursor>& cursor) { return 0; }
  // The type names of the children, in the order first added.
  virtual std::vector<std::string> GetChildTypes() const { return {}; }
  // The framework's walk (order 2): every object below this one, each
  // before its own children, by child type and position; the callback's 0
  // ends the walk. Answers 0 when it was ended, 1 when it ran through. Other
  // orders belong to the classes that keep an order of their own.
  virtual int16_t ForEachChild(int16_t order, QvChildCallback callback, void* data);
  // Each attribute the object's maps read, as a value of its descriptor's
  // class, handed to the callback with state; flag 1 skips the framework's
  // own attributes (name, type). Answers 0 when the callback ended the walk.
  virtual int16_t ForEachAttributeValue(QvAttrValueCallback callback, void* state, int16_t flag);

  // ---- changes
  // Nonzero when the object has changes not yet handed to OnUpdate.
  virtual int16_t NeedsUpdate() const { return m_nChanges != 0 ? 1 : 0; }
  // Hands the changes on; nonzero when something changed.
  virtual int16_t OnUpdate(uint32_t hint);
  int HasChanged() override { return NeedsUpdate(); }
  // Called after an accessor wrote attribute id (also while undoing).
  virtual void OnAttributeChanged(uint16_t id);
  void MarkChanged() {
    ++m_nChanges;
    CountChange();
  }
  // The change counter: raised by every change and never reset (it wraps at
  // 16 bits), so a holder that kept a value of it sees whether the object
  // changed since. Objects whose contents change outside their attributes
  // (a column's cells) raise it themselves.
  void CountChange() { ++m_wChangeCounter; }
  uint16_t GetChangeCounter() const { return m_wChangeCounter; }
  void ForgetChanges() { m_nChanges = 0; }
  // Makes the object's present values (of its type's attribute list) the
  // values new objects of its type start with. 1 when something was kept.
  virtual int16_t SaveAsDefault();
  uint16_t GetChangeCount() const { return m_nChanges; }
  uint16_t m_wState = 0;  // 1 while a change is being made

  // ---- references
  // A process-unique number; QvObjectFromReference finds the object while it
  // lives.
  uint32_t GetReference() const { return m_dwRef; }

  // ---- fixed answers of the placement, editing and graph protocols
  virtual int16_t ActivateObject(int16_t arg) { return 1; }
  virtual int16_t ScaleBy(double factor, int16_t direction) { return 0; }
  virtual int16_t GetDropEffect(int32_t keyState) const { return 0; }
  virtual int16_t AcceptDroppedData(CQvObject* data) { return 0; }
  // Takes what makes another object of its kind what it is (a palette
  // tool's new object applied to this one), as undoable changes: the object
  // that took it, or null when this object takes nothing from that one.
  virtual CQvAttrObject* ApplySettingsFrom(CQvAttrObject* source) { return nullptr; }
  virtual CQvAttrObject* GetHostObject() const { return nullptr; }
  virtual uint16_t GetCreationCommandId() const { return 59393; }
  virtual void SetObjectPointer(void* pointer) { m_pObjectField = pointer; }
  virtual void SetFlagField(int16_t value) { m_nFlagField = value; }
  virtual int16_t ApplyFlag(int16_t flag) { return 1; }
  // Edit verbs and data offers; an object without them answers 0.
  virtual int16_t Cut() { return 0; }
  virtual int16_t Copy() { return 0; }
  virtual int16_t Paste() { return 0; }
  virtual int16_t Clear() { return 0; }
  // Whether the object takes what a drop or a paste offers (the dragged or
  // the clipboard's data); a window of the object asks before it inserts.
  virtual int16_t CanAcceptData(const QMimeData* data) const { return 0; }
  // The adapter an editor (asker) uses for a part of the object; none.
  virtual CQvObject* GetEditorAdapter(CQvObject* asker, CQvObject* part) { return nullptr; }

  // ---- locks (the utility library's lock tables call these)
  // Refusals raise CQvException. The base takes locks on its meta-document.
  void ReadLock(CQvObject* key) override;
  void WriteLock(CQvObject* key) override;
  void Unlock(CQvObject* key) override;
  CQvLockDocument* GetLockDocument() override;

  // ---- as a document's attached object: applies its update records
  void ApplyUpdate(CQvUpdateRecord* record) override;
  int16_t GetUpdateState() const override { return m_nUpdateState; }
  void SetUpdateState(int16_t state) override { m_nUpdateState = state; }

  // ---- the framework's own attributes
  virtual int16_t GetNameAttr(CQvAttrValue* value);
  virtual int16_t SetNameAttr(CQvAttrValue* value);
  virtual int16_t GetTypeAttr(CQvAttrValue* value);

 protected:
  std::string m_strName;
  CQvAttrObject* m_pParent = nullptr;  // not counted: parents hold children
  CQvTypeRecord* m_pType = nullptr;
  uint16_t m_nChanges = 0;
  uint16_t m_wChangeCounter = 0;
  void* m_pObjectField = nullptr;
  int16_t m_nFlagField = 0;
  int16_t m_nUpdateState = 0;
  void LockTableUpdate(int hint) override { OnUpdate(static_cast<uint32_t>(hint)); }
  // Stores the records of the attributes that the map chain from map on
  // reads and writes (base maps first): what SerializeAttribute(ar, 0)
  // writes for the object's own map. A class that writes its own records in
  // a fixed form stores the framework's part with its base class's map.
  void StoreAttributesOf(CArchive& ar, const QV_IDMAP* map);

 private:
  uint32_t m_dwRef;
};

// The object with that reference, null when it is gone.
CQvAttrObject* QvObjectFromReference(uint32_t reference);

// The framework's own attributes of every object: its name and (read only)
// its type name. Commands that name an object carry them as arguments.
enum : uint16_t { QV_ATTR_NAME = 7100, QV_ATTR_TYPE = 7101 };

// The values saved as defaults of the type (id, text), in list order.
std::vector<std::pair<uint16_t, std::string>> QvGetTypeDefaults(const CQvTypeRecord* type);
void QvClearTypeDefaults(const CQvTypeRecord* type);

// Reads (read nonzero) or writes one attribute of the object through its
// request path: DispatchRequest, then GetSetAttribute. Writes tell the
// object (OnAttributeChanged). Answers the object's answer.
int16_t QvGetSetAttribute(CQvAttrObject* object, CQvAttrValue* value, int16_t read,
                          CQvIdListener* listener = nullptr);
// An attribute as text through its descriptor's value class.
bool QvGetAttributeText(CQvAttrObject* object, uint16_t id, std::string& text);
// The attributes the object's map both reads and writes, the base's first:
// the state a copy or a setting command carries.
std::vector<uint16_t> QvGetSettableAttributeIds(const CQvAttrObject* object);
// Parses text under the attribute's descriptor and writes it as one
// undoable change. false when the id is unknown, the text is no value of it
// or the object refused it; nothing changes then.
bool QvSetAttributeText(CQvAttrObject* object, uint16_t id, const char* text);

// A pass over the attributes a type shows: its attribute-id list, with the
// members of group headings (flag 8) and of tab pages (flag 16) in their
// place when those flags are set. Dialogs, records and option objects walk
// it to read or store every attribute.
class CQvAttrList : public CQvObject {
  DECLARE_DYNAMIC(CQvAttrList)
 public:
  enum : uint16_t { expandGroups = 8, expandPages = 16 };
  explicit CQvAttrList(CQvTypeRecord* type = nullptr, uint16_t flags = expandGroups | expandPages);
  uint16_t GetFlags() const { return m_wFlags; }
  void SetFlags(uint16_t flags);
  void SetType(CQvTypeRecord* type);
  // Limits the pass to positions first..last of the list (-1: from the
  // start, to the end) and rewinds.
  void Reset(int first, int last);
  void SetPosition(int position);
  void Rewind() { m_nPos = m_nFirst; }
  // The next attribute: value takes its id, and its text as the object
  // answers it (or the descriptor's default without an object). 1 while
  // items remain; 0 at the end, value untouched.
  int16_t NextAttribute(CQvAttrValue& value, CQvAttrObject* object = nullptr);
  const std::vector<uint16_t>& GetIds() const { return m_ids; }

 private:
  void Build();
  CQvTypeRecord* m_pType;
  uint16_t m_wFlags;
  std::vector<uint16_t> m_ids;
  int m_nFirst = 0;
  int m_nLast = -1;
  int m_nPos = 0;
};
