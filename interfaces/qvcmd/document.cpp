/*
 * Connects data objects to windows. A CQvDocument ties a CQvMetaDocument, which holds the data, to
 * its views and through them to frames; a CQvDocTemplate makes such documents, keeps a counted
 * reference to each and matches files by extension. The free functions at the end use the list of
 * templates to find or make an object's window document before they save, print, export or show
 * it. Closing may start at the window or at the data object, and both ways end with the template
 * dropping its reference.
 */
#include <algorithm>
#include <filesystem>
#include <memory>

#include "file.h"
#include "safesave.h"
#include "qvcmdimpl.h"
#include "qvcommand.h"
#include "qvdocument.h"
#include "qvexcept.h"
#include "qvreport.h"

IMPLEMENT_DYNAMIC(CQvDocument, CQvObject)
IMPLEMENT_DYNAMIC(CQvDocTemplate, CQvObject)
IMPLEMENT_DYNAMIC(CQvFrameState, CQvObject)
IMPLEMENT_DYNAMIC(CQvFrame, CQvObject)
IMPLEMENT_DYNAMIC(CQvView, CQvAttrObject)

namespace {

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char above 127 can have, hence
  // the cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Gives paths one spelling, so that MatchDocType and QvFindDocumentByPath can compare them as
// plain strings. With /data as the current directory, "plots/../a.dsf" becomes "/data/a.dsf".
// Symbolic links are not resolved, and the file need not exist.
std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return p.lexically_normal().string();
}

}  // namespace

namespace {

struct Templates {
  std::vector<CQvDocTemplate*> list;  // counted
};
// Built on first use, so templates can be added from static initializers elsewhere. The vector
// holds plain pointers: references taken by QvAddDocTemplate must be given back through one of the
// remove functions.
Templates& T() {
  static Templates t;
  return t;
}

}  // namespace

// ---------------------------------------------------------------- CQvDocument

CQvDocument::~CQvDocument() {
  for (CQvView* v : m_views) v->SetDocument(nullptr);
  SetMetaDoc(nullptr);
}

// m_pMeta changes before the observers move, so a view that reacts to being added already sees the
// new object. The views follow from m_views, which AddView and RemoveView therefore have to keep
// complete.
void CQvDocument::SetMetaDoc(CQvMetaDocument* meta) {
  if (meta == m_pMeta) return;
  CQvMetaDocument* old = m_pMeta;
  m_pMeta = meta;
  if (meta) {
    meta->AddRef();
    meta->SetDocument(this);
    for (CQvView* v : m_views) meta->AddObserver(v);
  }
  if (old) {
    for (CQvView* v : m_views) old->RemoveObserver(v);
    // The old object may have been attached to another document since; only a back pointer that
    // still leads here is cleared.
    if (old->GetDocument() == this) old->SetDocument(nullptr);
    old->Release();
  }
}

CQvTypeRecord* CQvDocument::GetType() const { return m_pMeta ? m_pMeta->GetTypeRecord() : nullptr; }

std::string CQvDocument::GetTypeName() const {
  return m_pMeta ? m_pMeta->GetTypeName() : std::string();
}

void CQvDocument::SetTitle(const std::string& title) {
  m_strTitle = title;
  for (CQvFrame* f : GetFrames()) f->SetFrameTitle(title);
}

// Also titles the document with the last component, so "/data/plots/a.dsf" gives "a.dsf". An empty
// path clears the stored one but leaves the title alone.
void CQvDocument::SetPathName(const std::string& path) {
  m_strPathName = path.empty() ? std::string() : AbsolutePath(path);
  if (!m_strPathName.empty()) SetTitle(std::filesystem::path(m_strPathName).filename().string());
}

int16_t CQvDocument::IsModified() const { return m_pMeta ? m_pMeta->IsModified() : m_bModified; }

// Both copies are written because IsModified asks the data object when there is one and falls back
// to m_bModified when there is none.
void CQvDocument::SetModifiedFlag(int16_t modified) {
  m_bModified = modified ? 1 : 0;
  if (m_pMeta) m_pMeta->SetModified(modified);
}

// CQvView::SetDocument calls this after setting the view's own pointer; a direct call would leave
// that pointer unset. Null and already listed views are ignored.
void CQvDocument::AddView(CQvView* view) {
  if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
  m_views.push_back(view);
  if (m_pMeta) m_pMeta->AddObserver(view);
}

void CQvDocument::RemoveView(CQvView* view) {
  auto it = std::find(m_views.begin(), m_views.end(), view);
  if (it == m_views.end()) return;
  m_views.erase(it);
  if (m_pMeta) m_pMeta->RemoveObserver(view);
}

void CQvDocument::UpdateAllViews(CQvView* sender, int32_t hint, CQvObject* object) {
  // OnUpdate may add or remove views, so the loop walks a copy. The second search skips a view
  // that has left meanwhile, whose pointer may no longer be valid.
  std::vector<CQvView*> views = m_views;
  for (CQvView* v : views)
    if (v != sender && std::find(m_views.begin(), m_views.end(), v) != m_views.end())
      v->OnUpdate(sender, hint, object);
}

std::vector<CQvFrame*> CQvDocument::GetFrames() const {
  std::vector<CQvFrame*> frames;
  for (CQvView* v : m_views)
    if (CQvFrame* f = v->GetViewFrame())
      if (std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
  return frames;
}

bool CQvDocument::IsHidden() const {
  for (CQvFrame* f : GetFrames())
    if (f->IsFrameVisible()) return false;
  return true;
}

int16_t CQvDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.clear();
  SetModifiedFlag(0);
  return 1;
}

void CQvDocument::Serialize(CArchive& ar) {
  if (m_pMeta) m_pMeta->Serialize(ar);
}

int16_t CQvDocument::OnOpenDocument(const char* path) {
  try {
    CFile file;
    CFileException fe;
    // Opened before the contents are dropped, so a file that cannot be opened leaves the document
    // as it was.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &fe)) {
      QvReportException(&fe, -1, -1);
      return 0;
    }
    DeleteContents();
    CArchive ar(&file, CArchive::load);
    Serialize(ar);
    ar.Close();
    file.Close();
  } catch (...) {
    // Reading may have stopped halfway, so the contents are dropped again rather than left partly
    // loaded.
    DeleteContents();
    QvReportException(std::current_exception(), -1, -1);
    return 0;
  }
  SetModifiedFlag(0);
  return 1;
}

int16_t CQvDocument::OnSaveDocument(const char* path) {
  if (!path || !*path) return 0;
  try {
    // The archive is closed inside the callback, so that its buffered data reaches the file before
    // SaveFileAtomically carries on. If anything throws, the modified flag is left as it was.
    SaveFileAtomically(path, [&](CFile& out) {
      CArchive ar(&out, CArchive::store);
      Serialize(ar);
      ar.Close();
    });
  } catch (...) {
    QvReportException(std::current_exception(), -1, -1);
    return 0;
  }
  SetModifiedFlag(0);
  return 1;
}

// Closing from the window side. QvCloseObject calls OnObjectClosed on the object's window
// document, and m_bClosing makes that inner call return at once instead of closing everything a
// second time.
void CQvDocument::OnCloseDocument() {
  if (m_bClosing) return;
  m_bClosing = true;
  // RemoveDocument may release the last other reference; without this one, the write to m_bClosing
  // at the end could touch a destroyed object.
  CQvRef<CQvDocument> keep(this);
  for (CQvFrame* f : GetFrames()) f->CloseFrame();
  if (m_pMeta) QvCloseObject(m_pMeta, 1, 2, 0, 0, 1, nullptr, 0);
  if (m_pTemplate) m_pTemplate->RemoveDocument(this);
  m_bClosing = false;
}

// The counterpart for a close that starts at the data object, which is why that object is not
// closed here. OpenDocumentFile also uses it to discard a document that failed to load.
void CQvDocument::OnObjectClosed() {
  if (m_bClosing) return;
  m_bClosing = true;
  CQvRef<CQvDocument> keep(this);
  for (CQvFrame* f : GetFrames()) f->CloseFrame();
  if (m_pTemplate) m_pTemplate->RemoveDocument(this);
  m_bClosing = false;
}

int16_t CQvDocument::SaveModified() { return 1; }

// While another visible frame shows the document, this one may close without further questions.
// SaveModified decides only when no other visible frame is left.
int16_t CQvDocument::CanCloseFrame(CQvFrame* frame) {
  std::vector<CQvFrame*> frames = GetFrames();
  for (CQvFrame* f : frames)
    if (f != frame && f->IsFrameVisible()) return 1;
  return SaveModified();
}

int16_t CQvDocument::DoFileSave() {
  if (m_strPathName.empty()) return DoSave(nullptr, 1);
  return DoSave(m_strPathName.c_str(), 1);
}

namespace {
QvDocumentSavedHook g_savedHook = nullptr;
}  // namespace

void QvSetDocumentSavedHook(QvDocumentSavedHook hook) { g_savedHook = hook; }

// Without a path the user is asked, starting from the current path or, failing that, the title.
// Only with replace set does the document take over the new path and title and is the saved hook
// called.
int16_t CQvDocument::DoSave(const char* path, int16_t replace) {
  std::string name = path ? path : "";
  if (name.empty()) {
    name = m_strPathName.empty() ? m_strTitle : m_strPathName;
    if (!PromptForFileName(name, true)) return 0;
  }
  if (!OnSaveDocument(name.c_str())) return 0;
  if (replace) SetPathName(name);
  if (replace && g_savedHook) g_savedHook(name);
  return 1;
}

// Takes the given name, else the current path, else the title. A name without an extension gets
// the template's first one: "run" under a filter of ".zyd;*.dsf" becomes "run.zyd".
int16_t CQvDocument::SaveAs(const char* fileName, const char* newName, CQvCommand*) {
  std::string name = fileName && !QvIsAbsentText(fileName) ? fileName : m_strPathName;
  if (name.empty()) name = m_strTitle;
  if (std::filesystem::path(name).extension().empty() && m_pTemplate) {
    std::vector<std::string> exts = m_pTemplate->GetExtensions();
    if (!exts.empty()) name += "." + exts.front();
  }
  if (newName && !QvIsAbsentText(newName) && m_pMeta) m_pMeta->SetName(newName);
  return DoSave(name.c_str(), 1);
}

int16_t CQvDocument::ShowFrames(int16_t visible, CQvDocumentInfo* placement) {
  std::vector<CQvFrame*> frames = GetFrames();
  if (frames.empty() && m_pTemplate) {
    CQvFrame* f = m_pTemplate->CreateNewFrame(this, nullptr);
    if (!f) return 0;
    m_pTemplate->InitialUpdateFrame(f, this, visible);
    frames.push_back(f);
  }
  for (CQvFrame* f : frames) f->ShowFrame(visible, placement);
  return frames.empty() ? 0 : 1;
}

// ---------------------------------------------------------------- CQvDocTemplate

CQvDocTemplate::CQvDocTemplate(uint16_t resourceId, CRuntimeClass* documentClass,
                               CRuntimeClass* frameClass, CRuntimeClass* viewClass)
    : m_nResourceId(resourceId),
      m_pDocClass(documentClass),
      m_pFrameClass(frameClass),
      m_pViewClass(viewClass) {}

CQvDocTemplate::~CQvDocTemplate() {
  std::vector<CQvDocument*> docs;
  // Emptied first, so that a RemoveDocument call made while documents are being released finds
  // nothing and cannot release one twice.
  docs.swap(m_docs);
  for (CQvDocument* d : docs) {
    if (d->GetDocTemplate() == this) d->SetDocTemplate(nullptr);
    d->Release();
  }
}

// Fields are separated by newlines and counted from 0, so in a string with the lines a, b and c,
// index 1 gives b. Missing and empty fields both return false.
bool CQvDocTemplate::GetDocString(std::string& text, int index) const {
  text.clear();
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    size_t nl = m_strDocString.find('\n', start);
    if (nl == std::string::npos) return false;
    start = nl + 1;
  }
  size_t end = m_strDocString.find('\n', start);
  text = m_strDocString.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return !text.empty();
}

// Keeps what follows the last dot of each pattern: ".zyd;*.dsf" gives "zyd" and "dsf". Patterns
// with nothing after a dot are skipped, including the empty piece after a trailing semicolon.
std::vector<std::string> CQvDocTemplate::GetExtensions() const {
  std::vector<std::string> out;
  std::string ext;
  if (!GetDocString(ext, filterExt)) return out;
  size_t start = 0;
  while (start <= ext.size()) {
    size_t semi = ext.find(';', start);
    std::string part = ext.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    size_t dot = part.rfind('.');
    if (dot != std::string::npos && dot + 1 < part.size()) out.push_back(part.substr(dot + 1));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return out;
}

std::string CQvDocTemplate::GetKindName() const {
  std::string name;
  GetDocString(name, fileNewName);
  return name;
}

int16_t CQvDocTemplate::ClaimsObject(CQvObject* object) const {
  if (!m_pDocType) return 0;
  CQvMetaDocument* meta = QvGetDocumentObject(object);
  if (!meta) return 0;
  CQvTypeRecord* type = meta->GetTypeRecord();
  return type && type->IsDerivedFrom(m_pDocType) ? 1 : 0;
}

void CQvDocTemplate::AddDocument(CQvDocument* doc) {
  if (!doc || std::find(m_docs.begin(), m_docs.end(), doc) != m_docs.end()) return;
  doc->AddRef();
  m_docs.push_back(doc);
  doc->SetDocTemplate(this);
}

void CQvDocTemplate::RemoveDocument(CQvDocument* doc) {
  auto it = std::find(m_docs.begin(), m_docs.end(), doc);
  if (it == m_docs.end()) return;
  m_docs.erase(it);
  doc->Release();
}

namespace {
// Objects of the template's type with no window document: what scripts and
// links made without showing.
std::vector<CQvMetaDocument*> WindowlessObjects(const CQvDocTemplate* t) {
  std::vector<CQvMetaDocument*> out;
  if (!t->GetDocumentType()) return out;
  for (CQvMetaDocument* d : QvGetProjectObject()->GetDocuments())
    if (!d->GetDocument() && t->ClaimsObject(d)) out.push_back(d);
  return out;
}
}  // namespace

// Adds documents with no visible frame to objects that have no window document at all, and caps
// the sum at 32767 to fit the return type.
int16_t CQvDocTemplate::CountHiddenDocuments() const {
  int n = 0;
  for (CQvDocument* d : m_docs)
    if (d->IsHidden()) ++n;
  n += static_cast<int>(WindowlessObjects(this).size());
  return static_cast<int16_t>(std::min(n, 32767));
}

void CQvDocTemplate::EnumDocuments(EnumFn fn, void* user) const {
  if (!fn) return;
  // Each document is held while the callbacks run, since one may close documents and so change
  // m_docs. A callback returning 0 ends the enumeration.
  std::vector<CQvRef<CQvDocument>> docs(m_docs.begin(), m_docs.end());
  for (auto& d : docs)
    if (!fn(const_cast<CQvDocTemplate*>(this), d->GetTitle().c_str(), d->IsHidden() ? 1 : 0, user))
      return;
  for (CQvMetaDocument* m : WindowlessObjects(this)) {
    std::string name = m->GetName();
    if (!fn(const_cast<CQvDocTemplate*>(this), name.c_str(), 1, user)) return;
  }
}

int16_t CQvDocTemplate::ShowDocumentNamed(const char* name, int16_t, int16_t visible) {
  if (!name) return 0;
  for (CQvDocument* d : m_docs)
    if (d->GetTitle() == name || (d->GetMetaDoc() && d->GetMetaDoc()->GetName() == name)) {
      CQvRef<CQvDocument> keep(d);
      d->ShowFrames(visible);
      if (visible) d->Activate(1);
      return 1;
    }
  for (CQvMetaDocument* m : WindowlessObjects(this))
    if (m->GetName() == name) return OpenDocumentForObject(m, visible) ? 1 : 0;
  return 0;
}

void CQvDocTemplate::AppendFileFilter(
    std::vector<std::pair<std::string, std::string>>& filters) const {
  std::string description, ext;
  if (!GetDocString(description, filterName) || !GetDocString(ext, filterExt)) return;
  // ".zyd;*.dsf": the first pattern lacks its star.
  std::string patterns = ext[0] == '.' ? "*" + ext : ext;
  filters.emplace_back(description, patterns);
}

// An open file outranks the extension: normalized paths are compared first. Otherwise extensions
// are compared without case or dot, so "A.ZYD" matches "*.zyd".
CQvDocTemplate::Confidence CQvDocTemplate::MatchDocType(const char* path, CQvDocument** open) const {
  if (open) *open = nullptr;
  if (!path || !*path) return noAttempt;
  std::string abs = AbsolutePath(path);
  for (CQvDocument* d : m_docs)
    if (!d->GetPathName().empty() && d->GetPathName() == abs) {
      if (open) *open = d;
      return yesAlreadyOpen;
    }
  std::string ext = Lower(std::filesystem::path(abs).extension().string());
  if (!ext.empty()) ext.erase(0, 1);
  for (const std::string& e : GetExtensions())
    if (Lower(e) == ext) return yesAttemptNative;
  return noAttempt;
}

CQvDocument* CQvDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  CObject* obj = m_pDocClass->CreateObject();
  auto* doc = dynamic_cast<CQvDocument*>(obj);
  if (!doc) {
    delete obj;
    return nullptr;
  }
  AddDocument(doc);
  return doc;
}

CQvDocument* CQvDocTemplate::OpenDocumentFile(const char* path, int16_t visible) {
  CQvDocument* open = nullptr;
  if (path && *path && MatchDocType(path, &open) == yesAlreadyOpen) {
    // One file, one document: a file already open is shown, not read again.
    open->ShowFrames(visible ? 1 : 0);
    if (visible) open->Activate(1);
    return open;
  }
  CQvDocument* doc = CreateNewDocument();
  if (!doc) {
    QvReportFormatted("%s", "Failed to create empty document.");
    return nullptr;
  }
  // Needed when loading fails: OnObjectClosed makes the template drop its reference, yet the
  // document is still asked for its data object afterwards.
  CQvRef<CQvDocument> keep(doc);
  bool ok = path && *path ? doc->OnOpenDocument(path) != 0 : doc->OnNewDocument() != 0;
  if (!ok) {
    doc->OnObjectClosed();
    if (doc->GetMetaDoc()) QvCloseObject(doc->GetMetaDoc(), 1, 2, 0, 0, 0, nullptr, 0);
    return nullptr;
  }
  if (path && *path) {
    doc->SetPathName(path);
  } else if (doc->GetTitle().empty()) {
    std::string title = doc->GetMetaDoc() ? doc->GetMetaDoc()->GetName() : std::string();
    if (title.empty()) GetDocString(title, docName);
    doc->SetTitle(title);
  }
  CQvFrame* frame = CreateNewFrame(doc, nullptr);
  if (frame) InitialUpdateFrame(frame, doc, visible);
  return doc;
}

CQvDocument* CQvDocTemplate::OpenDocumentForObject(CQvMetaDocument* object, int16_t visible) {
  if (!object) return nullptr;
  if (CQvDocument* own = object->GetDocument()) {
    own->ShowFrames(visible ? 1 : 0);
    return own;
  }
  CQvDocument* doc = CreateNewDocument();
  if (!doc) return nullptr;
  doc->SetMetaDoc(object);
  doc->SetTitle(object->GetName());
  CQvFrame* frame = CreateNewFrame(doc, nullptr);
  if (frame) InitialUpdateFrame(frame, doc, visible);
  return doc;
}

// ---------------------------------------------------------------- CQvView

CQvView::~CQvView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

// The way to attach a view, or with null to detach it. The pointer changes before either document
// is told, so a repeated call for the same document stops at the first test.
void CQvView::SetDocument(CQvDocument* document) {
  if (document == m_pDocument) return;
  CQvDocument* old = m_pDocument;
  m_pDocument = document;
  if (old) old->RemoveView(this);
  if (document) document->AddView(this);
}

// ---------------------------------------------------------------- the template list

void QvAddDocTemplate(CQvDocTemplate* t) {
  if (!t || std::find(T().list.begin(), T().list.end(), t) != T().list.end()) return;
  t->AddRef();
  T().list.push_back(t);
}

void QvRemoveDocTemplate(CQvDocTemplate* t) {
  auto& list = T().list;
  auto it = std::find(list.begin(), list.end(), t);
  if (it == list.end()) return;
  list.erase(it);
  t->Release();
}

const std::vector<CQvDocTemplate*>& QvGetDocTemplates() { return T().list; }

void QvRemoveAllDocTemplates() {
  // Reads the list afresh each round and erases before releasing, because destroying a template
  // can run code that changes the list.
  while (!T().list.empty()) {
    CQvDocTemplate* t = T().list.front();
    T().list.erase(T().list.begin());
    t->Release();
  }
}

CQvDocTemplate* QvFindTemplateByExtension(const char* extension) {
  if (!extension) return nullptr;
  std::string ext = Lower(extension);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext.empty()) return nullptr;
  for (CQvDocTemplate* t : T().list)
    for (const std::string& e : t->GetExtensions())
      if (Lower(e) == ext) return t;
  return nullptr;
}

CQvDocTemplate* QvFindTemplateForObject(CQvObject* object) {
  if (!object) return nullptr;
  for (CQvDocTemplate* t : T().list)
    if (t->ClaimsObject(object)) return t;
  return nullptr;
}

CQvDocTemplate* QvFindTemplateForType(CQvTypeRecord* type) {
  if (!type) return nullptr;
  for (CQvDocTemplate* t : T().list)
    if (t->GetDocumentType() && type->IsDerivedFrom(t->GetDocumentType())) return t;
  return nullptr;
}

std::vector<CQvDocument*> QvGetOpenDocuments() {
  std::vector<CQvDocument*> out;
  for (CQvDocTemplate* t : T().list)
    for (CQvDocument* d : t->GetDocuments()) out.push_back(d);
  return out;
}

CQvDocument* QvFindDocumentByPath(const char* path) {
  if (!path || !*path) return nullptr;
  std::string abs = AbsolutePath(path);
  for (CQvDocument* d : QvGetOpenDocuments())
    if (d->GetPathName() == abs) return d;
  return nullptr;
}

// With create, an object that has no window document gets one from the template that claims its
// type, with visible 0, so it can be saved or printed without being shown. The result is not
// counted; callers that run an operation on it take their own reference.
CQvDocument* QvGetWindowDocument(CQvObject* object, bool create) {
  if (auto* d = dynamic_cast<CQvDocument*>(object)) return d;
  CQvMetaDocument* meta = QvGetDocumentObject(object);
  if (!meta) return nullptr;
  if (meta->GetDocument()) return meta->GetDocument();
  if (!create) return nullptr;
  CQvDocTemplate* t = QvFindTemplateForObject(meta);
  return t ? t->OpenDocumentForObject(meta, 0) : nullptr;
}

// ---------------------------------------------------------------- document operations

int16_t QvSaveObject(CQvObject* object, const char* fileName, const char* newName,
                     CQvCommand* command) {
  CQvDocument* doc = QvGetWindowDocument(object, true);
  if (!doc) return 0;
  CQvRef<CQvDocument> keep(doc);
  return doc->SaveAs(fileName, newName, command);
}

int16_t QvPrintObject(CQvObject* object, const QV_PRINT_REQUEST& request) {
  CQvDocument* doc = QvGetWindowDocument(object, true);
  if (!doc) return 0;
  CQvRef<CQvDocument> keep(doc);
  return doc->Print(request);
}

int16_t QvExportObject(CQvObject* object, const QV_EXPORT_REQUEST& request) {
  CQvDocument* doc = QvGetWindowDocument(object, true);
  if (!doc) return 0;
  CQvRef<CQvDocument> keep(doc);
  return doc->Export(request);
}

int16_t QvShowObjectFrame(CQvObject* object, CQvDocumentInfo* placement, int16_t hide) {
  CQvDocument* doc = QvGetWindowDocument(object, true);
  if (!doc) return 0;
  CQvRef<CQvDocument> keep(doc);
  // Either the argument or the placement can ask for hiding. QvGetWindowDocument makes missing
  // windows hidden, so the ShowFrames call is what brings a new one into view.
  bool hidden = hide || (placement && placement->m_nHide);
  return doc->ShowFrames(hidden ? 0 : 1, placement);
}

int16_t QvActivateDocument(CQvObject* object, int16_t on) {
  CQvDocument* doc = QvGetWindowDocument(object, false);
  return doc ? doc->Activate(on) : 0;
}

// ---------------------------------------------------------------- dialogs

namespace {
QvCommandDialogFn g_commandDialog = nullptr;
QvPropertiesDialogFn g_propertiesDialog = nullptr;
}  // namespace

void QvSetCommandDialogFunctions(QvCommandDialogFn dialog, QvPropertiesDialogFn properties) {
  g_commandDialog = dialog;
  g_propertiesDialog = properties;
}

int16_t QvHasCommandDialog() { return g_commandDialog ? 1 : 0; }

int16_t CQvCommand::RunDialog(uint16_t helpId, int32_t, int32_t, int32_t, int32_t) {
  if (!g_commandDialog) return 0;
  CQvRef<CQvCommand> keep(this);
  return g_commandDialog(this, helpId);
}

int16_t QvShowObjectProperties(CQvAttrObject* object, int16_t, int16_t, int16_t) {
  if (!g_propertiesDialog || !object) return 0;
  CQvRef<CQvAttrObject> keep(object);
  return g_propertiesDialog(object);
}
