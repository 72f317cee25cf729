/*
 * Reads, writes, exports and tears down the graph sheet held by a framework document, and keeps
 * that sheet's data links. The root object lives in the document as its meta-document, while
 * m_items holds references to the link items and m_links merely points at them by name. Opening a
 * file reads the whole archive first, then clears the document, installs items and root, and
 * registers the links last. Specification text is parsed into link names, which SyncLinks matches
 * against the registry. CloseSheet calls into the document, so it has to run while that document
 * still exists.
 */
#include "gsgraphdoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <set>
#include <strings.h>

#include "gsattr.h"
#include "gsitem.h"
#include "gslinkitem.h"
#include "gslinks.h"
#include "gssheetobj.h"
#include "gsview.h"
#include "qvexcept.h"

namespace {
constexpr char kMagic[4] = {'Z', 'Y', 'G', '\0'};
constexpr float kFileVersion = 4.0f;

// Reports the text first and then raises the "already reported" code. It does not return, so
// callers can go on as if their check had passed.
[[noreturn]] void Damaged() {
  QvReportFormatted("The file is not an Vexo GraphSheet file or has been damaged.\n");
  QvRaiseError(QV_MSG_ALREADY_REPORTED, -1, -1);
}
}  // namespace

CGraphDocCore::CGraphDocCore(CQvDocument& document) : m_document(document) {
  TakePartnerRequest();
}

CGraphDocCore::~CGraphDocCore() { CloseSheet(); }

void CGraphDocCore::CloseSheet() {
  // Runs once: a document class may call this from its own destructor, and the destructor above
  // then finds the work done.
  if (m_bClosed) return;
  m_bClosed = true;
  ReleasePartnerSheet();
  // The items go first: they leave the registry as they go.
  std::vector<CQvRef<CQvCntrDatumItem>> items;
  // With the list swapped out, m_items is already empty while the items let go, so a RemoveItem
  // call from one of them cannot disturb the loop.
  items.swap(m_items);
  for (auto& item : items) item->SetDocument(nullptr);
  items.clear();
  m_links.clear();
  // The item points back without a count, and another holder may outlive this document, so its
  // pointer is cleared before the reference is dropped.
  if (m_embedded) m_embedded->SetDocument(nullptr);
  m_embedded = nullptr;
  m_document.SetMetaDoc(nullptr);
}

// Asked of the document each time, with no pointer kept here; null when there is no meta-document
// or it is another kind of object.
CQvGraphSheetObject* CGraphDocCore::GetRootObject() const {
  return dynamic_cast<CQvGraphSheetObject*>(m_document.GetMetaDoc());
}

CQvTypeRecord* CGraphDocCore::GetSheetType() { return QvGetGraphSheetType(); }

int16_t CGraphDocCore::MakeNewSheet(const std::string& name) {
  if (GetRootObject()) return 1;
  CQvRef<CQvObject> made(QvNewObjectOfType(GetSheetType(), 1));
  auto* root = dynamic_cast<CQvGraphSheetObject*>(made.get());
  if (!root) return 0;
  if (CQvProject* project = QvGetProjectObject()) {
    // A name is tried first; when it is empty or the project refuses it, the second call lets the
    // project choose. Without a project the sheet still becomes the root, belonging to none.
    const bool named = !name.empty() && project->AddDocument(root, name.c_str(), 1);
    if (!named && !project->AddDocument(root, nullptr, 0)) return 0;
  }
  SetRootObject(root);
  return 1;
}

int16_t CGraphDocCore::JoinProject(const char* path) {
  // The stem is the file name without folder and last extension: "/data/Trial.zyg" gives "Trial".
  // A null path gives an empty name, which goes straight to the default one.
  const std::string stem = path ? std::filesystem::path(path).stem().string() : std::string();
  CQvGraphSheetObject* root = GetRootObject();
  if (!root) return MakeNewSheet(stem);
  CQvProject* project = QvGetProjectObject();
  if (!project || root->GetParent() == project) return 1;
  if (!stem.empty() && project->AddDocument(root, stem.c_str(), 1)) return 1;
  return project->AddDocument(root, nullptr, 0);
}

// Root and embedded item stay. The links are cleared after the items are detached, as the registry
// holds plain pointers that must not outlast them.
void CGraphDocCore::DeleteSheetContents() {
  std::vector<CQvRef<CQvCntrDatumItem>> items;
  items.swap(m_items);
  for (auto& item : items) item->SetDocument(nullptr);
  m_links.clear();
}

// ---------------------------------------------------------------- export

namespace {
struct PictureKind {
  const char* name;  // as the export type list and file extensions say it
  const char* mime;
};
constexpr PictureKind kPictureKinds[] = {
    {"PNG", "image/png"}, {"SVG", "image/svg+xml"}, {"PDF", "application/pdf"}};

const PictureKind* PictureKindNamed(const std::string& name) {
  for (const PictureKind& k : kPictureKinds)
    if (strcasecmp(k.name, name.c_str()) == 0) return &k;
  return nullptr;
}

// Written beside the target and renamed over it, so a failed export leaves
// an older file of that name whole.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  // The temporary file is in the target's folder, hence on the same file system, which rename
  // needs.
  const std::string temporary = path + ".part";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; it can also fail
  // itself, when buffered bytes cannot be flushed.
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}
}  // namespace

int16_t CGraphDocCore::ExportSheet(const QV_EXPORT_REQUEST& request) {
  const char* file = request.pszFileName;
  if (!file || QvIsAbsentText(file)) {
    QvReportError(115, "ExportGraph", -1, -1);
    return 0;
  }
  // The type asked for wins; without one the file's extension says it.
  std::string kindName;
  if (request.nType >= 0) {
    // A number past the end of the list leaves the name empty, so the lookup fails and the message
    // below says "this type".
    if (request.nType < QV_EXPORT_TYPE_LIST.nItems) kindName = QV_EXPORT_TYPE_LIST.ppItems[request.nType];
  } else {
    kindName = std::filesystem::path(file).extension().string();
    // Drops the dot: "plot.PNG" yields ".PNG", then "PNG", and the lookup ignores case.
    if (!kindName.empty()) kindName.erase(0, 1);
  }
  const PictureKind* kind = PictureKindNamed(kindName);
  if (!kind && request.nType >= 0) {
    QvReportFormatted("Graph sheets are exported as PNG, SVG or PDF files, not as %s.",
                      kindName.empty() ? "this type" : kindName.c_str());
    return 0;
  }
  if (!kind) {
    QvReportFormatted(
        "Cannot export the graph sheet to \"%s\": graph sheets are exported as PNG, SVG or PDF "
        "files (give an ExportType, or a file name ending in .png, .svg or .pdf).",
        file);
    return 0;
  }
  QvGraphPictureRenderer render = QvGetGraphPictureRenderer();
  CQvGraphSheetObject* root = GetRootObject();
  std::string bytes;
  if (!render) {
    QvReportFormatted("Cannot export the graph sheet: the graph editor is not loaded.");
    return 0;
  }
  // The two zeros stand where CGraphItem::GetPicture passes a width and height in inches. An empty
  // result counts as a failure even if the renderer answered true, so no empty file is written.
  if (!root || !render(root, kind->mime, 0, 0, bytes) || bytes.empty()) {
    QvReportFormatted("Cannot draw the graph sheet as a %s picture.", kind->name);
    return 0;
  }
  if (!WriteWhole(file, bytes)) {
    QvReportError(-24, file, -1, -1);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- the root

void CGraphDocCore::SetRootObject(CQvObject* object) {
  auto* root = dynamic_cast<CQvGraphSheetObject*>(object);
  if (object && !root) QvThrowInternalError("a graph sheet document given a root that is no graph sheet");
  // A null object clears the root. The cast above runs first, so a wrong object raises the error
  // before the document is touched.
  m_document.SetMetaDoc(root);
  if (!root) return;
  root->AttachDocument(&m_document);
  if (m_nPartnerId != 0)
    if (CQvProject* project = QvGetProjectObject())
      project->RecordPartnerSheet(m_nPartnerId, root->GetReference());
}

// ---------------------------------------------------------------- views and items

CQvGraphView* CGraphDocCore::GetFirstGraphView() const {
  for (CQvView* view : m_document.GetViews())
    if (auto* g = dynamic_cast<CQvGraphView*>(view)) return g;
  return nullptr;
}

void CGraphDocCore::OnSetHostNames(const std::string&, const std::string&) {
  if (CQvGraphView* view = GetFirstGraphView()) view->OnHostNamesChanged();
}

CGraphItem* CGraphDocCore::OnGetEmbeddedItem() {
  // Made on first request; GetEmbeddedItem, by contrast, answers null until this has run.
  if (!m_embedded) m_embedded = new CGraphItem(this);
  return m_embedded.get();
}

void CGraphDocCore::AddItem(CQvCntrDatumItem* item) {
  if (!item) return;
  item->SetDocument(this);
  m_items.emplace_back(item);
}

void CGraphDocCore::RemoveItem(CQvCntrDatumItem* item) {
  // Keeps the item alive until the method returns, as erasing may drop the last other reference to
  // it.
  CQvRef<CQvCntrDatumItem> hold(item);
  auto it = std::find_if(m_items.begin(), m_items.end(),
                         [item](const CQvRef<CQvCntrDatumItem>& i) { return i.get() == item; });
  if (it != m_items.end()) m_items.erase(it);
}

// ---------------------------------------------------------------- the link registry

int16_t CGraphDocCore::RenameLink(const std::string& oldName, const std::string& newName) {
  // The old key goes before the new one is set, so renaming a link to its present name keeps the
  // entry. An unknown name answers 0 and changes nothing.
  auto it = m_links.find(oldName);
  if (it == m_links.end()) return 0;
  CQvCntrDatumItem* item = it->second;
  m_links.erase(it);
  m_links[newName] = item;
  return 1;
}

int16_t CGraphDocCore::AddLink(const std::string& name, CQvCntrDatumItem* item) {
  // An existing name keeps its item and the answer is 0, since emplace does not overwrite.
  return m_links.emplace(name, item).second ? 1 : 0;
}

int16_t CGraphDocCore::FindLink(const std::string& name, CQvCntrDatumItem*& item) const {
  auto it = m_links.find(name);
  // An entry holding a null pointer counts as not found, so an answer of 1 guarantees a usable
  // item.
  item = it == m_links.end() ? nullptr : it->second;
  return item ? 1 : 0;
}

int16_t CGraphDocCore::RemoveLink(const std::string& name) { return m_links.erase(name) ? 1 : 0; }

int16_t CGraphDocCore::RegisterLinks(const std::string& spec, uint32_t objectRef, uint16_t attribute) {
  const std::vector<std::string> names = QvParseLinkNames(spec);
  // Called even when no name was found: outside loading, that takes the object's attribute off the
  // links it used before.
  SyncLinks(names, objectRef, attribute);
  return names.empty() ? 0 : 1;
}

// Works in two passes: the first goes through the existing links and subscribes or unsubscribes
// the object by whether each is wanted, the second goes through the wanted names and creates links
// that do not exist yet. While loading, nothing is unsubscribed and no link is created. The answer
// is 0 in every case; the effect is in the registry.
int16_t CGraphDocCore::SyncLinks(const std::vector<std::string>& names, uint32_t objectRef,
                             uint16_t attribute) {
  const std::set<std::string> wanted(names.begin(), names.end());
  // Over a copy: an item that loses its last user leaves the registry.
  std::vector<std::pair<std::string, CQvRef<CQvCntrDatumItem>>> entries;
  for (auto& [name, item] : m_links) entries.emplace_back(name, item);
  for (auto& [name, item] : entries) {
    if (wanted.count(item->GetLinkName())) item->AddSubscriber(objectRef, attribute);
    else if (!m_bLoading) item->RemoveSubscriber(objectRef, attribute);
  }
  for (const std::string& name : names) {
    CQvCntrDatumItem* item = nullptr;
    if (FindLink(name, item)) {
      item->AddSubscriber(objectRef, attribute);
      continue;
    }
    // A file being opened does not reach out to sources on its own.
    if (m_bLoading) continue;
    CQvRef<CQvCntrDatumItem> made(new CQvCntrDatumItem(this));
    // The item joins the document before it connects, and is kept only if the source was reached
    // and the registry then knows the name. Otherwise RemoveItem takes it out again. A name listed
    // twice finds the link the first round made.
    AddItem(made.get());
    if (made->LinkToSource(name) && FindLink(name, item)) item->AddSubscriber(objectRef, attribute);
    else RemoveItem(made.get());
  }
  return 0;
}

// Takes the object's attribute off each link the old text names. It goes from object to graph
// document to window document, and does nothing if one of these steps yields null.
void QvForgetDataLink(CQvAttrObject* object, const std::string& text, uint16_t attribute) {
  auto* g = dynamic_cast<CQvGraphDocObject*>(object);
  CQvGraphDocument* doc = g ? g->GetDocument() : nullptr;
  CGraphDocCore* window = doc ? CGraphDocCore::Of(doc->GetDocument()) : nullptr;
  if (!window) return;
  for (const std::string& name : QvParseLinkNames(text)) {
    CQvCntrDatumItem* item = nullptr;
    if (window->FindLink(name, item)) item->RemoveSubscriber(object->GetReference(), attribute);
  }
}

// ---------------------------------------------------------------- the file

void CGraphDocCore::SerializeSheet(CArchive& ar) {
  if (ar.IsStoring()) WriteFile(ar);
  else ReadFile(ar);
}

// The order is fixed, as ReadFile takes it back the same way: 4 signature bytes, 4 version bytes,
// the item count, the items, then the root, which may be null.
void CGraphDocCore::WriteFile(CArchive& ar) {
  uint8_t header[8];
  std::memcpy(header, kMagic, 4);
  std::memcpy(header + 4, &kFileVersion, 4);
  ar.Write(header, sizeof header);
  ar << static_cast<uint32_t>(m_items.size());
  for (auto& item : m_items) ar << static_cast<const CObject*>(item.get());
  ar << static_cast<const CObject*>(GetRootObject());
}

void CGraphDocCore::ReadFile(CArchive& ar) {
  uint8_t header[8] = {};
  if (ar.Read(header, sizeof header) != sizeof header || std::memcmp(header, kMagic, 4) != 0)
    Damaged();
  float version;
  std::memcpy(&version, header + 4, 4);
  // A version that is no positive number is no version of this file.
  if (!std::isfinite(version) || version <= 0.0f) Damaged();
  // Lower versions pass. A NaN would compare false here and pass too, which is why the finite
  // check comes first.
  if (version > kFileVersion) {
    QvReportFormatted(
        "The GraphSheet file is a later version than the current version of Vexo can read.\n");
    QvRaiseError(QV_MSG_ALREADY_REPORTED, -1, -1);
  }
  // Everything is read before anything of the document changes.
  std::vector<CQvRef<CQvCntrDatumItem>> items;
  CQvRef<CQvGraphSheetObject> root;
  try {
    uint32_t count;
    ar >> count;
    // Checks the count against the bytes left before looping, at two bytes or more an object. The
    // 64-bit product matters: 2147483648 times 2 would wrap to 0 in 32 bits.
    ar.RequireBytes(static_cast<uint64_t>(count) * 2);
    for (uint32_t i = 0; i < count; ++i) {
      auto* item =
          static_cast<CQvCntrDatumItem*>(ar.ReadObject(RUNTIME_CLASS(CQvCntrDatumItem)));
      if (!item) Damaged();
      items.emplace_back(item);
    }
    root = static_cast<CQvGraphSheetObject*>(ar.ReadObject(RUNTIME_CLASS(CQvGraphSheetObject)));
  } catch (CArchiveException&) {
    Damaged();
  } catch (CFileException&) {
    Damaged();
  }
  // The document's own contents go as well (its override calls
  // DeleteSheetContents).
  m_document.DeleteContents();
  m_bLoading = 1;
  // Clears the loading flag on every way out, including the early return for a file without a root
  // and an exception from an update.
  struct Done {
    int16_t& flag;
    ~Done() { flag = 0; }
  } done{m_bLoading};
  for (auto& item : items) AddItem(item.get());
  m_document.SetMetaDoc(root.get());
  if (!root) return;
  root->AttachDocument(&m_document);
  // Loops over a copy, whose references keep the items alive and the iteration valid if an update
  // changes m_items.
  for (auto& item : std::vector<CQvRef<CQvCntrDatumItem>>(m_items)) item->UpdateFromSource();
  // Still under the loading flag, so the plots subscribe to links that came with the file and no
  // new sources are opened.
  RegisterAllLinks();
}

// Visits the root's children and passes each plot data specification to the root for linking. The
// callbacks capture nothing, so the Walk record carries the document and the current child to
// them. Children without attributes are skipped.
void CGraphDocCore::RegisterAllLinks() {
  CQvGraphSheetObject* root = GetRootObject();
  if (!root) return;
  struct Walk {
    CGraphDocCore* doc;
    CQvAttrObject* object;
  } walk{this, nullptr};
  root->ForEachChild(
      2,
      [](CQvObject* child, void* data) -> int16_t {
        auto* w = static_cast<Walk*>(data);
        w->object = dynamic_cast<CQvAttrObject*>(child);
        if (!w->object) return 1;
        w->object->ForEachAttributeValue(
            [](CQvAttrValue* value, void* state) -> int16_t {
              auto* w = static_cast<Walk*>(state);
              const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(value->GetId());
              if (d && d->nKind == QV_KIND_DATA_SPEC && value->GetId() == ATTR_PLOT_DATA)
                w->doc->GetRootObject()->LinkDataSpec(value->GetString(),
                                                      w->object->GetReference(), ATTR_PLOT_DATA);
              return 1;
            },
            w, 1);
        return 1;
      },
      &walk);
}
