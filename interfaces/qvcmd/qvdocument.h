// Documents, document templates, frames and views: the model half. A
// template makes and opens the documents of one kind (its document string
// names the kind, its filter and its extensions); a document holds its file
// name, its meta-document (the data) and its views; the framework's
// document operations (open, save, print, export, show, close) run on them,
// from menus and from scripts alike. The windows themselves come from the
// window half (interfaces/qvcmd/ui), which overrides the frame and printing
// operations; without it documents live without windows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qvmetadoc.h"

class CQvCommand;
class CQvDocTemplate;
class CQvFrame;
class CQvView;

// What the framework's print operation is asked.
struct QV_PRINT_REQUEST {
  const char* pszDocName = nullptr;     // null: the document's own title
  const char* pszOutputFile = nullptr;  // a PDF file instead of a printer
  int16_t nCopies = 1;
  int32_t dwReserved = 0;
  // Show the print dialog first (the menu command); scripts print directly.
  bool bInteractive = false;
};

// What the framework's export operation is asked.
struct QV_EXPORT_REQUEST {
  const char* pszSheetName = nullptr;
  const char* pszFileName = nullptr;
  int16_t nType = -1;  // position in the export type list; -1 unknown
  int32_t dwReserved = 0;
};

class CQvDocument : public CQvObject {
  DECLARE_DYNAMIC(CQvDocument)
 public:
  CQvDocument() = default;
  ~CQvDocument() override;

  // ---- the data: held counted while the document lives
  virtual CQvMetaDocument* GetMetaDoc() const { return m_pMeta; }
  virtual void SetMetaDoc(CQvMetaDocument* meta);
  virtual CQvTypeRecord* GetType() const;
  virtual std::string GetTypeName() const;

  // ---- title, file and template
  const std::string& GetTitle() const { return m_strTitle; }
  // The frames show the new title.
  virtual void SetTitle(const std::string& title);
  const std::string& GetPathName() const { return m_strPathName; }
  // Keeps the absolute path; the title becomes the file's name.
  virtual void SetPathName(const std::string& path);
  CQvDocTemplate* GetDocTemplate() const { return m_pTemplate; }
  void SetDocTemplate(CQvDocTemplate* t) { m_pTemplate = t; }

  uint16_t GetDocFlags() const { return m_wDocFlags; }
  void SetDocFlags(uint16_t flags) { m_wDocFlags = flags; }
  void AddDocFlags(uint16_t flags) { m_wDocFlags |= flags; }
  void RemoveDocFlags(uint16_t flags) { m_wDocFlags &= static_cast<uint16_t>(~flags); }

  // Modified: shared with the meta-document when there is one.
  virtual int16_t IsModified() const;
  virtual void SetModifiedFlag(int16_t modified = 1);

  // ---- views (not counted: they belong to their frames)
  void AddView(CQvView* view);
  void RemoveView(CQvView* view);
  const std::vector<CQvView*>& GetViews() const { return m_views; }
  CQvView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
  // Tells every view but the sender (OnUpdate).
  virtual void UpdateAllViews(CQvView* sender, int32_t hint = 0, CQvObject* object = nullptr);
  // The distinct frames of the views.
  std::vector<CQvFrame*> GetFrames() const;
  // No frame of the document is shown.
  virtual bool IsHidden() const;

  // ---- life cycle
  // A new, empty document; 1 on success.
  virtual int16_t OnNewDocument();
  // Reads the file through Serialize; a failure is reported and answers 0.
  virtual int16_t OnOpenDocument(const char* path);
  // Writes the file through Serialize into a temporary file beside it that
  // is then renamed over it, so a failed save leaves the old file whole; a
  // failure is reported and answers 0.
  virtual int16_t OnSaveDocument(const char* path);
  // Closes the frames, closes the meta-document in the project and leaves
  // the template.
  virtual void OnCloseDocument();
  virtual void DeleteContents() {}
  // The file's contents: the base has the meta-document serialize itself.
  void Serialize(CArchive& ar) override;

  // ---- asking the user (the window half shows dialogs; the model answers
  // as a program without windows)
  // 1 when the document may be discarded: not modified, saved, or the user
  // said No; 0 when the user cancelled.
  virtual int16_t SaveModified();
  // 1 when the frame may close (the last frame of a modified document asks).
  virtual int16_t CanCloseFrame(CQvFrame* frame);
  // A file name for Save As / Open; false when the user cancelled.
  virtual bool PromptForFileName(std::string& path, bool save) { return false; }
  // Save: to the document's file, or through Save As without one.
  virtual int16_t DoFileSave();
  // Saves under path (null or empty: ask); with replace the document takes
  // the new name.
  virtual int16_t DoSave(const char* path, int16_t replace = 1);

  // ---- the framework's operations
  // Save Object: the file (its directory and extension completed from the
  // document kind), a new object name when given.
  virtual int16_t SaveAs(const char* fileName, const char* newName, CQvCommand* command);
  // 1 when printed. The base prints nothing (no window layer).
  virtual int16_t Print(const QV_PRINT_REQUEST& request) { return 0; }
  virtual int16_t PrintSetup() { return 0; }
  virtual int16_t Export(const QV_EXPORT_REQUEST& request) { return 0; }
  // Shows (visible 1) or hides (0) the frames, making one when there is
  // none; the placement, when given, is applied. 1 when done.
  virtual int16_t ShowFrames(int16_t visible, CQvDocumentInfo* placement = nullptr);
  // Makes the document the active one (its frame in front).
  virtual int16_t Activate(int16_t on) { return 1; }

  // Called when the meta-document is closed in the project.
  virtual void OnObjectClosed();

 protected:
  CQvMetaDocument* m_pMeta = nullptr;  // counted
  CQvDocTemplate* m_pTemplate = nullptr;
  std::string m_strTitle;
  std::string m_strPathName;
  uint16_t m_wDocFlags = 0;
  int16_t m_bModified = 0;  // without a meta-document
  bool m_bClosing = false;
  std::vector<CQvView*> m_views;
};

// A document kind: the classes of its document, frame and view, its document
// string, and the documents it opened.
class CQvDocTemplate : public CQvObject {
  DECLARE_DYNAMIC(CQvDocTemplate)
 public:
  CQvDocTemplate(uint16_t resourceId, CRuntimeClass* documentClass, CRuntimeClass* frameClass,
                 CRuntimeClass* viewClass);
  ~CQvDocTemplate() override;

  uint16_t GetResourceId() const { return m_nResourceId; }
  CRuntimeClass* GetDocumentClass() const { return m_pDocClass; }
  CRuntimeClass* GetFrameClass() const { return m_pFrameClass; }
  CRuntimeClass* GetViewClass() const { return m_pViewClass; }

  // ---- the document string: seven fields separated by newlines (window
  // title, document name, new-file name, filter name, filter extensions
  // such as ".zyd;*.dsf", file type id, file type name)
  enum DocStringIndex {
    windowTitle = 0,
    docName = 1,
    fileNewName = 2,
    filterName = 3,
    filterExt = 4,
    regFileTypeId = 5,
    regFileTypeName = 6,
  };
  void SetDocString(const std::string& text) { m_strDocString = text; }
  virtual bool GetDocString(std::string& text, int index) const;
  // The filter's extensions without dots, in order ("zyd", "dsf").
  std::vector<std::string> GetExtensions() const;
  virtual std::string GetKindName() const;
  // The settings section of the kind ("Data Sheets").
  virtual std::string GetSettingsSection() const { return m_strSettingsSection; }
  void SetSettingsSection(const std::string& section) { m_strSettingsSection = section; }

  // ---- the objects the kind shows
  void SetDocumentType(CQvTypeRecord* type) { m_pDocType = type; }
  CQvTypeRecord* GetDocumentType() const { return m_pDocType; }
  // Whether documents of the template show the object: the base claims
  // meta-documents of its document type (or a type derived from it).
  virtual int16_t ClaimsObject(CQvObject* object) const;

  // ---- its documents (counted)
  const std::vector<CQvDocument*>& GetDocuments() const { return m_docs; }
  virtual void AddDocument(CQvDocument* doc);
  virtual void RemoveDocument(CQvDocument* doc);
  // Documents of the kind without a shown window: documents whose frames are
  // hidden and objects of the document type that have no window document.
  virtual int16_t CountHiddenDocuments() const;
  // Calls fn for every document of the kind (the hidden objects too) with
  // (template, title, hidden flag, user); stops when fn answers 0.
  using EnumFn = int16_t (*)(CQvDocTemplate* t, const char* title, int16_t hidden, void* user);
  virtual void EnumDocuments(EnumFn fn, void* user) const;
  // Shows the document of that title (making its window when it has none);
  // 1 when found and shown.
  virtual int16_t ShowDocumentNamed(const char* name, int16_t fallback, int16_t visible);
  // The File Open filter pairs (description, patterns) of the kind.
  virtual void AppendFileFilter(std::vector<std::pair<std::string, std::string>>& filters) const;

  // ---- opening
  enum Confidence {
    noAttempt = 0,
    maybeAttemptForeign = 1,
    maybeAttemptNative = 2,
    yesAttemptForeign = 3,
    yesAttemptNative = 4,
    yesAlreadyOpen = 5,
  };
  // yesAlreadyOpen with the document when the path is open already,
  // yesAttemptNative when its extension is the kind's, else noAttempt.
  virtual Confidence MatchDocType(const char* path, CQvDocument** open) const;
  // A new document of the document class, count 0; null when none can be
  // made.
  virtual CQvDocument* CreateNewDocument();
  // Opens the file (a null path: a new untitled document) and makes its
  // frame. A file that is open already is shown, not read again. Null on
  // failure (reported).
  virtual CQvDocument* OpenDocumentFile(const char* path, int16_t visible);
  // A window document for an object that has none (a sheet a script made),
  // with its frame shown or hidden; the object's own when it has one.
  virtual CQvDocument* OpenDocumentForObject(CQvMetaDocument* object, int16_t visible);

  // ---- windows: the window half makes the frames
  virtual CQvFrame* CreateNewFrame(CQvDocument* doc, CQvFrame* other) { return nullptr; }
  virtual void InitialUpdateFrame(CQvFrame* frame, CQvDocument* doc, int16_t visible) {}

  // Offered every command the application does not take; nonzero when the
  // template handled it (update non-null: an update query).
  virtual int16_t OnCmdMsg(unsigned id, int code, void* extra, void* handlerInfo) { return 0; }

 protected:
  uint16_t m_nResourceId;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
  std::string m_strDocString;
  std::string m_strSettingsSection;
  CQvTypeRecord* m_pDocType = nullptr;
  std::vector<CQvDocument*> m_docs;
};

class CQvFrameState : public CQvObject {
  DECLARE_DYNAMIC(CQvFrameState)
 public:
  // 1 when the key (2: the document tool bar) has a tool bar.
  virtual int16_t MatchKey(int16_t key, uint16_t* bitmapId, const uint16_t** buttons,
                           int16_t* count) {
    return 0;
  }
};

// A document window. The window half's frames derive from it.
class CQvFrame : public CQvObject {
  DECLARE_DYNAMIC(CQvFrame)
 public:
  CQvFrameState* GetFrameState() const { return m_state.get(); }
  void SetFrameState(CQvFrameState* state) { m_state = state; }
  CQvDocument* GetFrameDocument() const { return m_pDocument; }
  void SetFrameDocument(CQvDocument* doc) { m_pDocument = doc; }
  virtual CQvView* GetActiveFrameView() const { return nullptr; }
  virtual bool IsFrameVisible() const { return false; }
  virtual void ShowFrame(int16_t visible, CQvDocumentInfo* placement) {}
  // The frame's placement now (show mode, left, top, width, height).
  virtual bool GetFramePlacement(CQvDocumentInfo& info) const { return false; }
  virtual void CloseFrame() {}
  virtual void SetFrameTitle(const std::string& title) {}
  virtual void ActivateFrame() {}

 protected:
  CQvRef<CQvFrameState> m_state;
  CQvDocument* m_pDocument = nullptr;
};

// Views observe their document's meta-document.
class CQvView : public CQvAttrObject, public CQvObserver {
  DECLARE_DYNAMIC(CQvView)
 public:
  CQvView() = default;
  ~CQvView() override;
  void OnObjectNotify(CQvAttrObject* object, CQvObject* sender, int16_t code,
                      CQvObject* hint) override {}
  CQvDocument* GetDocument() const { return m_pDocument; }
  // Joins the document's views (and its meta-document's observers).
  void SetDocument(CQvDocument* document);
  virtual CQvFrame* GetViewFrame() const { return nullptr; }
  // Once, when its frame is first shown.
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  // The document changed (UpdateAllViews).
  virtual void OnUpdate(CQvView* sender, int32_t hint, CQvObject* object) {}
  void OnViewUpdate(CQvMetaDocument* document, int16_t kind, CQvObject* hint) override {
    OnUpdate(nullptr, kind, hint);
  }

 protected:
  CQvDocument* m_pDocument = nullptr;
};

// ---------------------------------------------------------------- the template list

// The application's templates in the order added (counted). Removing
// releases.
void QvAddDocTemplate(CQvDocTemplate* t);
void QvRemoveDocTemplate(CQvDocTemplate* t);
const std::vector<CQvDocTemplate*>& QvGetDocTemplates();
// Removes and releases every template, head first.
void QvRemoveAllDocTemplates();
// The template whose filter holds the extension (with or without its dot,
// letter case ignored); null when none.
CQvDocTemplate* QvFindTemplateByExtension(const char* extension);
// The first template that claims the object; null when none.
CQvDocTemplate* QvFindTemplateForObject(CQvObject* object);
// The first template whose document type is the type (or a parent of it).
CQvDocTemplate* QvFindTemplateForType(CQvTypeRecord* type);
// Every open window document, template by template.
std::vector<CQvDocument*> QvGetOpenDocuments();
// The open document of that file (the absolute path compared), or null.
CQvDocument* QvFindDocumentByPath(const char* path);
// The window document of an object (itself, its meta-document's); with
// create, one is made through the object's template (hidden).
CQvDocument* QvGetWindowDocument(CQvObject* object, bool create);

// ---------------------------------------------------------------- document operations

// Each finds the object's window document (making a hidden one when the
// object has none) and runs the operation; 0 when the object has no
// template.
int16_t QvSaveObject(CQvObject* object, const char* fileName, const char* newName,
                     CQvCommand* command);
int16_t QvPrintObject(CQvObject* object, const QV_PRINT_REQUEST& request);
// Told of every document saved under a name of its own (the program keeps
// its recent files with it).
using QvDocumentSavedHook = void (*)(const std::string& path);
void QvSetDocumentSavedHook(QvDocumentSavedHook hook);
int16_t QvExportObject(CQvObject* object, const QV_EXPORT_REQUEST& request);
int16_t QvShowObjectFrame(CQvObject* object, CQvDocumentInfo* placement, int16_t hide);
int16_t QvActivateDocument(CQvObject* object, int16_t on);

// ---------------------------------------------------------------- projects

// The project file's text: a script of one Open statement per document that
// has a file, with its window placement, in the project's order. Documents
// without a file cannot be opened again and are left out; their titles go
// to *left when given.
std::string QvBuildProjectText(std::vector<std::string>* left = nullptr);
// Writes the text through a temporary file renamed over the old one; 1 on
// success, 0 (reported) when the file cannot be written.
int16_t QvWriteProjectFile(const char* path, const std::string& text);
enum : int16_t { QV_PROJECT_QUIET = 1 };
// Builds and writes the project file. Unless quiet, documents left out for
// want of a file are reported. 1 on success.
int16_t QvSaveProject(const char* path, int16_t flags);
// The project outline window (a module of its own registers it).
using QvOutlineFinder = CQvObject* (*)();
void QvSetProjectOutlineFinder(QvOutlineFinder finder);
CQvObject* QvFindProjectOutline();
int16_t QvShowProjectOutline(int16_t a, int16_t b);

// ---------------------------------------------------------------- event log

// Writes a window message (its number and name) into the event log when the
// log is on.
void QvLogWindowMessage(unsigned message, int32_t flags, const char* name = nullptr);
// Writes a document event (kind 8: a project merged) with the path.
void QvLogDocument(const char* path, int16_t a, int16_t kind);
