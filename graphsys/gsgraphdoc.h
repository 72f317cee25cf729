// The graph sheet half of a graph sheet's window document: what File Open
// and Save read and write (the graph sheet file), what offers the sheet's
// picture to other programs, the registry of data links (one link item per
// distinct link name the plots' data specifications mention) and the
// partner program's state. The document it belongs to is a framework
// document (the window layer's CGraphDoc, graphsys/ui, or a document
// without windows); that document keeps the root object, the graph sheet
// object, as its meta-document, and its views.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qvcmd.h"

class CGraphItem;
class CQvCntrDatumItem;
class CQvGraphSheetObject;
class CQvGraphView;

class CGraphDocCore {
 public:
  // Made by the document it is part of (the partner program's request is
  // taken over here).
  explicit CGraphDocCore(CQvDocument& document);
  virtual ~CGraphDocCore();
  CGraphDocCore(const CGraphDocCore&) = delete;
  CGraphDocCore& operator=(const CGraphDocCore&) = delete;

  // The graph sheet part of a framework document, or null.
  static CGraphDocCore* Of(CQvDocument* document) {
    return dynamic_cast<CGraphDocCore*>(document);
  }
  CQvDocument& GetDocument() const { return m_document; }

  // The document's Serialize: the graph sheet file (OnOpenDocument and
  // OnSaveDocument read and write it whole). A file that cannot be read
  // changes nothing of the document.
  void SerializeSheet(CArchive& ar);
  // The document's DeleteContents: the link items go (the root stays until
  // another replaces it).
  void DeleteSheetContents();
  // The document's destructor, while it is still whole: the partner's
  // temporary sheet, the items and the root go.
  void CloseSheet();
  // The document type of graph sheets (the document's GetType).
  static CQvTypeRecord* GetSheetType();
  // A new document's sheet: an empty graph sheet object that joins the
  // project (under the name given, else the project's next default name)
  // and becomes the root. A document that has a root keeps it. 1 when the
  // document has its root.
  int16_t MakeNewSheet(const std::string& name = std::string());
  // An opened file's sheet joins the project under the file's name, or
  // under the next default name when another object has that name; a file
  // without a sheet gets a new one. 1 when the root is in the project.
  int16_t JoinProject(const char* path);

  // ---- the root object: the document's meta-document
  CQvGraphSheetObject* GetRootObject() const;
  // A graph document or nothing; another object is an internal error. The
  // partner id, if any, is made known to the project.
  virtual void SetRootObject(CQvObject* object);
  bool IsLoading() const { return m_bLoading != 0; }

  // ---- views (the first draws for embedding and takes drops): the
  // document's views that are graph views
  CQvGraphView* GetFirstGraphView() const;
  // The host's names changed: the first view is told.
  virtual void OnSetHostNames(const std::string& host, const std::string& hostObject);

  // ---- the sheet's picture in a file
  // The document's Export: the page at its own size, drawn as it prints,
  // written as PNG, SVG or PDF (the request's type, else the file's
  // extension). A type or extension that is none of these, a missing
  // picture renderer and a file that cannot be written are reported and
  // answer 0; 1 when the file is written.
  int16_t ExportSheet(const QV_EXPORT_REQUEST& request);

  // ---- the server item through which the sheet's picture is offered
  virtual CGraphItem* OnGetEmbeddedItem();
  CGraphItem* GetEmbeddedItem() const { return m_embedded.get(); }

  // ---- data links
  // The names a data specification refers to, synchronised with the
  // registry for the object's attribute; 1 when the text held a reference.
  virtual int16_t RegisterLinks(const std::string& spec, uint32_t objectRef, uint16_t attribute);
  virtual int16_t SyncLinks(const std::vector<std::string>& names, uint32_t objectRef,
                            uint16_t attribute);
  int16_t RenameLink(const std::string& oldName, const std::string& newName);
  int16_t AddLink(const std::string& name, CQvCntrDatumItem* item);
  int16_t FindLink(const std::string& name, CQvCntrDatumItem*& item) const;
  int16_t RemoveLink(const std::string& name);
  int LinkCount() const { return static_cast<int>(m_links.size()); }
  // Items of the document (link items, kept for the file), in order.
  const std::vector<CQvRef<CQvCntrDatumItem>>& GetItems() const { return m_items; }
  void AddItem(CQvCntrDatumItem* item);
  void RemoveItem(CQvCntrDatumItem* item);

  // ---- the partner program
  virtual int16_t PartnerDataUpdate(int32_t partnerId, const char* text);
  int32_t GetPartnerId() const { return m_nPartnerId; }
  void SetPartnerId(int32_t id) { m_nPartnerId = id; }
  const std::string& GetTempSheetName() const { return m_strTempSheet; }
  void SetTempSheetName(const std::string& name) { m_strTempSheet = name; }
  int16_t GetAutoRemove() const { return m_nAutoRemove; }
  void SetAutoRemove(int16_t flag) { m_nAutoRemove = flag; }
  using DeferredCallback = int16_t (*)(void* data, int16_t flag);
  DeferredCallback GetDeferredCallback() const { return m_pfnDeferred; }
  void SetDeferredCallback(DeferredCallback callback, void* data);
  void RunDeferredCallback();
  // The interpreter's partner variables taken over (construction).
  void TakePartnerRequest();
  // The temporary sheet this document made closed when asked (destruction).
  void ReleasePartnerSheet();

 private:
  void ReadFile(CArchive& ar);
  void WriteFile(CArchive& ar);
  // After loading: the data links the plots' specifications name.
  void RegisterAllLinks();

  int32_t m_nPartnerId = 0;
  std::string m_strTempSheet;
  DeferredCallback m_pfnDeferred = nullptr;
  void* m_pDeferredData = nullptr;
  int16_t m_nAutoRemove = 0;
  std::map<std::string, CQvCntrDatumItem*> m_links;  // not counted: items keep themselves
  std::vector<CQvRef<CQvCntrDatumItem>> m_items;
  CQvRef<CGraphItem> m_embedded;
  int16_t m_bLoading = 0;
  bool m_bClosed = false;
  CQvDocument& m_document;
};

// A framework document class (CQvDocument, or the window layer's document
// class) made a graph sheet document: its file is the graph sheet file and
// its type the graph sheet's.
template <class TDocument>
class CGraphDocOf : public TDocument, public CGraphDocCore {
 public:
  CGraphDocOf() : CGraphDocCore(static_cast<CQvDocument&>(*this)) {}
  // The sheet goes while the whole document is still there.
  ~CGraphDocOf() override { CloseSheet(); }
  void Serialize(CArchive& ar) override { SerializeSheet(ar); }
  void DeleteContents() override {
    TDocument::DeleteContents();
    DeleteSheetContents();
  }
  CQvTypeRecord* GetType() const override { return GetSheetType(); }
  std::string GetTypeName() const override { return "GraphSheet"; }
  int16_t OnNewDocument() override { return TDocument::OnNewDocument() ? MakeNewSheet() : 0; }
  int16_t OnOpenDocument(const char* path) override {
    return TDocument::OnOpenDocument(path) ? JoinProject(path) : 0;
  }
  int16_t Export(const QV_EXPORT_REQUEST& request) override { return ExportSheet(request); }
};
