// Meta-documents and the project. A meta-document is the model of one
// document (a data sheet, a graph sheet, a script): it has a name and an
// object number in the project, children by type name, observers (its views
// and editors) that receive its updates, changed and modified marks, and a
// window-settings record. The project is the root: it holds the documents
// by type, names new ones, and knows the current data sheet and the
// selection.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qvattrobj.h"

class CQvCommand;
class CQvDocument;
class CQvDocTemplate;
class CQvProject;

// The window-settings record of a document: the hide flag, the show mode
// (0 Normal, 1 Maximized, 2 Minimized, 3 FullScreen) and the placement;
// "Auto" placement values are QV_AUTO_PLACEMENT.
class CQvDocumentInfo : public CQvObject {
  DECLARE_DYNAMIC(CQvDocumentInfo)
 public:
  CQvDocumentInfo(int16_t hide = 0, int16_t show = 0);
  CQvObject* CreateCopy() override;
  void OnCopy(CQvObject* source) override;
  void Serialize(CArchive& ar) override;

  int16_t m_nHide;
  int16_t m_nShow;
  int32_t m_nLeft;
  int32_t m_nTop;
  int32_t m_nWidth;
  int32_t m_nHeight;
  // Items set by the document commands (8, 16, 32); a mark, not shown.
  uint16_t m_wMarks = 0;
};
inline constexpr int32_t QV_AUTO_PLACEMENT = INT32_MIN;
void QvSetDocumentRect(CQvDocumentInfo* info, int32_t left, int32_t top, int32_t width,
                       int32_t height);


// Observer notification codes.
enum : int16_t {
  QV_NOTIFY_VIEWS = 0,        // view update (kind, hint)
  QV_NOTIFY_CLOSING = 8,      // the object is about to be closed
  QV_NOTIFY_CELL_EDIT = 17,   // cells edited (the record is object and sender)
  QV_NOTIFY_CHANGED = 20,     // the object changed
  QV_NOTIFY_ADDED = 21,       // an observer was added
  QV_NOTIFY_REMOVED = 22,     // an observer was removed
  QV_NOTIFY_ATTRIBUTE = 23,   // an attribute of the object (the sender) changed; the
                              // hint is a value of that attribute as it is now
  QV_NOTIFY_CHILD_ADDED = 24,    // the object (the sender) joined the document's tree
  QV_NOTIFY_CHILD_REMOVED = 25,  // the object (the sender) left it
  QV_NOTIFY_REORDERED = 26,      // the object (the sender) moved in its container's order
  // Children of the sender joined, left, moved or were renamed: a sheet's
  // columns (its parent's observers hear it, as they hear of documents
  // coming and going), or the project's documents (its own observers).
  QV_NOTIFY_CHILDREN_CHANGED = 27,
};

// What observers of a document implement (views, editors, outlines).
class CQvObserver {
 public:
  virtual ~CQvObserver() = default;
  virtual void OnObjectNotify(CQvAttrObject* object, CQvObject* sender, int16_t code,
                              CQvObject* hint) = 0;
  // A view update of the document: kind 0 contents (hint: what changed,
  // null for everything), kind 1 layout.
  virtual void OnViewUpdate(CQvMetaDocument* document, int16_t kind, CQvObject* hint) {}
};

class CQvMetaDocument : public CQvAttrObject, public CQvLockDocument {
  DECLARE_SERIAL(CQvMetaDocument)
 public:
  static CQvTypeRecord typeInfo;
  static const CQvCommandClass commandClass;

  CQvMetaDocument();
  CQvMetaDocument(const CQvMetaDocument& other);
  ~CQvMetaDocument() override;

  void Serialize(CArchive& ar) override;
  const QV_IDMAP* GetAttributeMap() const override;
  static const QV_IDMAP attributeMap;
  CQvTypeRecord* GetTypeRecord() const override;
  CQvMetaDocument* GetMetaDocument() const override;
  std::string GetParentKind() const override { return "Project"; }

  // ---- number and name
  int32_t GetObjectNumber() const { return m_nObjectNumber; }
  void SetObjectNumber(int32_t number) { m_nObjectNumber = number; }
  // Renames; refuses a name another document of the same type has in the
  // project (report and 0) unless flag is set.
  virtual int16_t Rename(const std::string& name, int16_t flag, int16_t report);
  int16_t SetName(const std::string& name) override;

  // ---- window document, template, attached object
  CQvDocument* GetDocument() const { return m_pDocument; }
  virtual void SetDocument(CQvDocument* document) { m_pDocument = document; }
  virtual CQvDocTemplate* GetDocTemplate() const { return nullptr; }
  // The editor item updates are handed to; held counted.
  CQvAttrObject* GetAttachedObject() override { return m_attached.get(); }
  void SetAttachedObject(CQvAttrObject* object) { m_attached = object; }
  int ShouldMakeAttachedObject() override { return 0; }
  // Makes the attached object when ShouldMakeAttachedObject asks for one.
  void MakeAttachedObject() override {}
  // The update record waiting for the attached object; null when none.
  CQvDocUpdateRecord* GetPendingUpdate() override { return m_pending.get(); }
  void SetPendingUpdate(CQvDocUpdateRecord* record) { m_pending = record; }
  int IsDataSheetDocument() const override;

  // ---- status, flags, marks
  uint16_t GetStatusWord() const override { return m_wStatus; }
  void SetStatusBits(uint16_t bits) override { m_wStatus |= bits; }
  void ClearStatusBits(uint16_t bits) override { m_wStatus &= static_cast<uint16_t>(~bits); }
  enum : uint16_t { statusWait = 2, statusClosing = 4 };
  uint16_t GetFlagWord() const { return m_wFlags; }
  void SetFlagWord(uint16_t flags) { m_wFlags = flags; }
  // Changed: the views must be refreshed; modified: the file must be saved.
  int16_t IsChanged() const { return m_bChanged; }
  void SetChanged(int16_t changed) { m_bChanged = changed ? 1 : 0; }
  int16_t IsModified() const { return m_bModified; }
  virtual void SetModified(int16_t modified) { m_bModified = modified ? 1 : 0; }
  // What the document holds, as its kind counts it (the sheets: columns).
  uint16_t GetContentWord() const { return m_wContent; }
  void SetContentWord(uint16_t content) { m_wContent = content; }
  const std::string& GetDescription() const { return m_strDescription; }
  void SetDescription(const std::string& text) { m_strDescription = text; }

  // ---- window settings (created on first use; shared by reference)
  CQvDocumentInfo* GetDocumentInfo(bool create = true);
  void SetDocumentInfo(CQvDocumentInfo* info) { m_info = info; }

  // ---- observers and views
  // The first observer is the active editor.
  void AddObserver(CQvObserver* observer);
  void RemoveObserver(CQvObserver* observer);
  const std::vector<CQvObserver*>& GetObservers() const { return m_observers; }
  // Delivers a view update now, or collects it while updates are held.
  virtual void UpdateViews(int16_t kind, CQvObject* hint);
  // 0 holds updates, 1 delivers what was collected; nested holds count.
  void EnableViewUpdates(int enable) override;
  int16_t AreViewUpdatesHeld() const { return m_nHold > 0 ? 1 : 0; }
  // Delivers a held update; the base sends one update of kind 0 without hint
  // (everything) and one of kind 1 when layout updates were collected.
  virtual void DeliverHeldUpdates();
  void Notify(CQvObject* sender, int16_t code, CQvObject* hint);

  // ---- locks between tasks
  void ReadLock(CQvObject* key) override;
  void WriteLock(CQvObject* key) override;
  void Unlock(CQvObject* key) override;
  int16_t IsBusy() const { return m_writer || !m_readers.empty() ? 1 : 0; }

  // ---- children by type name, positions from 1 (the child interface of
  // every attribute object)
  int16_t GetFirstChildIndex(const char* type, int16_t* position) override;
  int16_t GetLastChildIndex(const char* type, int16_t* position) override;
  int16_t GetFreeChildIndex(const char* type, int16_t* position) override;
  int16_t GetChildByName(const char* type, const char* name, CQvObject** child) override;
  int16_t GetChildByIndex(const char* type, int16_t position, CQvObject** child) override;
  int16_t SetChildAt(const char* type, int16_t position, CQvObject* child,
                     const char* name) override;
  int16_t InsertChildAt(const char* type, int16_t position, CQvObject* child,
                        const char* name) override;
  int16_t IndexOfChild(const char* type, CQvObject* child, int16_t* position) override;
  int16_t IndexOfChildNamed(const char* type, const char* name, int16_t* position) override;
  int16_t RemoveChildAt(const char* type, int16_t position, int16_t release = 1,
                        int16_t notify = 1) override;
  int16_t RenameChildAt(const char* type, int16_t position, const char* name) override;
  int16_t GetChildName(const char* type, CQvObject* child, std::string& name) override;
  int16_t GetChildNameAt(const char* type, int16_t position, std::string& name) override;
  int16_t NewChildCursor(const char* type, CQvRef<CQvChildCursor>& cursor) override;
  std::vector<std::string> GetChildTypes() const override;
  int CountChildren(const char* type) const;
  // Refresh of objects that depend on this document; 1.
  virtual int16_t RefreshDependents() { return 1; }

  // A change object for an object of this document (count 0), through
  // which code changes it as one undo step; null when it cannot be had.
  virtual class CQvChangeObject* GetChangeObject(CQvAttrObject* object);

  // ---- command protocol
  virtual void OnCommandBegin(CQvCommand* command) {}
  virtual void OnCommandSucceeded(CQvCommand* command) {}
  virtual void OnCommandFailed(CQvCommand* command) {}

  // Called when the project closes the document; the base lets go of its
  // observers and attached object.
  virtual void OnClose();

  // ---- window-settings attributes (7075 Hide, 7002 Show, 7003 Top, 7004
  // Left, 7005 Width, 7006 Height); "Auto" placement reads as the text
  virtual int16_t GetHideAttr(CQvAttrValue* value);
  virtual int16_t SetHideAttr(CQvAttrValue* value);
  virtual int16_t GetShowAttr(CQvAttrValue* value);
  virtual int16_t SetShowAttr(CQvAttrValue* value);
  virtual int16_t GetTopAttr(CQvAttrValue* value);
  virtual int16_t SetTopAttr(CQvAttrValue* value);
  virtual int16_t GetLeftAttr(CQvAttrValue* value);
  virtual int16_t SetLeftAttr(CQvAttrValue* value);
  virtual int16_t GetWidthAttr(CQvAttrValue* value);
  virtual int16_t SetWidthAttr(CQvAttrValue* value);
  virtual int16_t GetHeightAttr(CQvAttrValue* value);
  virtual int16_t SetHeightAttr(CQvAttrValue* value);

 protected:
  struct ChildSlot {
    std::string name;
    CQvRef<CQvObject> object;
  };
  struct ChildList {
    std::string type;
    std::map<int16_t, ChildSlot> slots;
  };
  ChildList* FindList(const char* type, bool create);
  const ChildList* FindList(const char* type) const;

  int32_t m_nObjectNumber = 0;
  CQvDocument* m_pDocument = nullptr;
  CQvRef<CQvAttrObject> m_attached;
  CQvRef<CQvDocUpdateRecord> m_pending;
  CQvRef<CQvDocumentInfo> m_info;
  uint16_t m_wStatus = 0;
  uint16_t m_wFlags = 0;
  uint16_t m_wContent = 0;
  int16_t m_bChanged = 0;
  int16_t m_bModified = 0;
  std::string m_strDescription;
  std::vector<CQvObserver*> m_observers;
  int m_nHold = 0;
  bool m_bHeldCells = false;
  bool m_bHeldLayout = false;
  CQvObject* m_writer = nullptr;
  int m_nWriterDepth = 0;
  std::map<CQvObject*, int> m_readers;
  std::vector<ChildList> m_children;
};

// The project: the root of the object tree. Its children are the documents
// by type name ("DataSheet", "GraphSheet", "Script", ...).
class CQvProject : public CQvMetaDocument {
  DECLARE_DYNAMIC(CQvProject)
 public:
  CQvProject();
  ~CQvProject() override;
  std::string GetParentKind() const override { return std::string(); }
  CQvTypeRecord* GetTypeRecord() const override;
  static CQvTypeRecord typeInfo;

  // Adds a document under its type name: gives it the next object number
  // and, when it has no name, the default name (prefix and the lowest free
  // number: "DS1", "DS2"). A name another document of the type has is
  // refused (0, reported unless quiet).
  // The project's observers hear of documents added (QV_NOTIFY_CHILD_ADDED)
  // and taken out (QV_NOTIFY_CHILD_REMOVED), the document as the sender.
  int16_t AddDocument(CQvMetaDocument* document, const char* name, int16_t quiet = 0);
  // Takes the document out (its number is not reused).
  int16_t RemoveDocument(CQvMetaDocument* document);
  CQvMetaDocument* FindDocument(const char* type, const char* name) const;
  CQvMetaDocument* FindDocumentByNumber(int32_t number, const char* type = nullptr) const;
  std::vector<CQvMetaDocument*> GetDocuments(const char* type = nullptr) const;
  // The default name for a new document of the type: prefix + lowest free n.
  std::string MakeDefaultName(const char* type, const std::string& prefix) const;
  // -1 when no document of the type has the name.
  int32_t FindObjectNumber(const char* type, const char* name) const;

  // Partner sheets (graph sheets bound to an outside program's sheet).
  void RecordPartnerSheet(int32_t id, uint32_t reference);
  void ForgetPartnerSheet(int32_t id);
  int CountPartnerSheets() const { return static_cast<int>(m_partners.size()); }
  // The partner references, by sheet number.
  const std::map<int32_t, uint32_t>& GetPartnerSheets() const { return m_partners; }

  // Closes every document; used at shut-down and by tests.
  void CloseAll();

 private:
  int32_t m_nNextNumber = 1;
  std::map<int32_t, uint32_t> m_partners;
};

// ---------------------------------------------------------------- project access

CQvProject* QvGetProjectObject();
CQvProject* QvGetProjectRoot();
// The root the data system's further contexts use: they share the sheets of
// the main one, so it is the project as well.
CQvProject* QvGetSecondRoot();
// Finds a document by type and name; the work string receives the name as
// found. flag 1: a name not found is reported.
CQvMetaDocument* QvFindObject(CQvTypeRecord* type, const char* name, std::string* work = nullptr,
                              int16_t flag = 0);
// An object as scripts name it: a document by its name, an object inside a
// document by its containers' names and its own joined by colons
// ("GS1:Graph1:Plot1"; containers without a name are left out).
std::string QvGetObjectPath(CQvAttrObject* object);
// The object a path names, of the type (or one derived from it) when a type
// is given. With create, a missing last object of a type that is no
// document is made in its container under its name (the container must be
// there). Null when there is none.
CQvAttrObject* QvFindObjectByPath(CQvTypeRecord* type, const char* path, int16_t create);
// A type whose objects are documents: derived from the meta-document type
// or registered with the meta-document command class.
bool QvIsDocumentType(const CQvTypeRecord* type);
CQvTypeRecord* QvGetDataSheetType();
CQvTypeRecord* QvGetGraphSheetType();
CQvTypeRecord* QvGetScriptType();
// A new object of the type as a child of the parent (the project when null),
// named name or by default. Answers the child, count held by the parent;
// null (reported) when the type cannot be made or the name is refused.
CQvAttrObject* QvCreateChildObject(CQvTypeRecord* type, CQvAttrObject* parent,
                                   const char* name);
// Inserts an object into a container under its own type name at position
// (-1 the end) with name (empty: its own). 1 on success.
int16_t QvInsertObject(CQvAttrObject* object, CQvAttrObject* container, const char* name,
                       int16_t position);

// ---------------------------------------------------------------- data sheets

// Creates a data sheet in the project (an empty name gives the default
// name); the object number goes to *number. option and info are kept for
// the window layer. Null, reported, when the name is taken or no data sheet
// type is registered.
CQvMetaDocument* QvCreateDataSheet(const char* name, int32_t* number, int16_t option,
                                   CQvDocumentInfo* info);
CQvMetaDocument* QvFindDataSheet(const char* name);
// By object number; only the low 16 bits count (sheet ids come widened).
CQvMetaDocument* QvFindDataSheetById(int32_t id);
// The object number, -1 when no open sheet has the name.
int32_t QvFindDataSheetIdByName(const char* name);
CQvMetaDocument* QvFindOrCreateDataSheet(const char* name, int32_t* number);
// A temporary sheet: created like any other, marked so the interpreter can
// dispose of it.
CQvMetaDocument* QvNewTempDataSheet(const char* name);
int16_t QvDisposeDataSheet(CQvMetaDocument* sheet);
// Whether the sheet was made by QvNewTempDataSheet.
bool QvIsTempDataSheet(const CQvMetaDocument* sheet);

// The current data sheet with one reference added for the caller; null when
// none.
CQvMetaDocument* QvGetCurrentDataSheet();
void QvSetCurrentDataSheet(CQvMetaDocument* sheet);
// The graph sheet the user worked in last (its window was the active one
// last among graph sheets), not counted; null when none is open.
CQvMetaDocument* QvGetCurrentGraphTarget();
void QvSetCurrentGraphTarget(CQvMetaDocument* graphSheet);
// The current data sheet's document: its window document when it has one,
// else the sheet itself; null when there is no current sheet.
CQvObject* QvGetCurrentDataSheetDocument();
// The meta-document of a document (a window document's, or the
// meta-document itself); null for null.
CQvMetaDocument* QvGetDocumentObject(CQvObject* document);

// ---------------------------------------------------------------- column references

// A counted reference (count 0) that a graph object keeps to a column of a
// data sheet. It does not keep the column alive: it resolves while the
// column lives in a sheet.
CQvObject* QvMakeColumnRef(CQvAttrObject* column, CQvAttrObject* owner);
int16_t QvIsColumnRef(CQvObject* ref);
// The column of the reference; null when it no longer resolves. The sheet
// argument is the object the reference serves and is not compared.
CQvAttrObject* QvResolveColumnRef(CQvObject* sheet, CQvObject* ref);

// ---------------------------------------------------------------- selection

// Negative when nothing can be selected, else the count.
int QvGetSelectionCount();
CQvAttrObject* QvGetSelectedObject(int index);
void QvSetSelection(const std::vector<CQvAttrObject*>& objects);
CQvAttrObject* QvGetCurrentObject();
void QvSetCurrentObject(CQvAttrObject* object);

// ---------------------------------------------------------------- closing

// Closes an object: a document leaves the project (observers told, current
// sheet cleared, the project's reference released); a child leaves its
// parent. discard: close without asking to save; mode: who closes (1 a
// temporary or pasted sheet, 2 a command or the data system, 3 a lock's
// release); kind and notify are kept for the window layer; command: the
// command that closes it, or null. Answers 1 when the object was closed, 0
// when it was not open (or is being closed already).
extern "C" int QvCloseObject(CQvObject* object, int16_t discard, int16_t mode, int16_t reserved1,
                             int16_t kind, int16_t notify, CQvCommand* command,
                             int32_t reserved2);
int16_t QvIsClosing();

// Window documents, templates, frames and views: qvdocument.h.
