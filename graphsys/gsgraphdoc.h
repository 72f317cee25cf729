// The window document of a graph sheet: what a graph sheet window shows,
// File Open and Save read and write (the graph sheet file), and what offers
// the sheet's picture to other programs. It holds the root object (the
// graph sheet object), the registry of data links (one link item per
// distinct link name the plots' data specifications mention), its views
// and the partner program's state.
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

class CGraphDoc : public CQvDocument {
  DECLARE_DYNCREATE(CGraphDoc)
 public:
  CGraphDoc();
  ~CGraphDoc() override;
  CGraphDoc(const CGraphDoc&) = delete;
  CGraphDoc& operator=(const CGraphDoc&) = delete;

  // The graph sheet file. A file that cannot be read changes nothing of
  // the document.
  void Serialize(CArchive& ar) override;
  // The file at path, read or written whole (a failed save leaves the old
  // file as it was).
  void LoadFile(const std::string& path);
  void SaveFile(const std::string& path);
  // The link items go (the others with the document).
  virtual void DeleteContents();

  // ---- the root object
  CQvGraphSheetObject* GetRootObject() const { return m_root.get(); }
  // A graph document or nothing; another object is an internal error. The
  // partner id, if any, is made known to the project.
  virtual void SetRootObject(CQvObject* object);
  CQvTypeRecord* GetType() const override;
  std::string GetTypeName() const override { return "GraphSheet"; }
  bool IsLoading() const { return m_bLoading != 0; }

  // ---- views (the first draws for embedding and takes drops)
  void AddView(CQvGraphView* view);
  void RemoveView(CQvGraphView* view);
  CQvGraphView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
  // The host's names changed: the first view is told.
  virtual void OnSetHostNames(const std::string& host, const std::string& hostObject);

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

  CQvRef<CQvGraphSheetObject> m_root;
  int32_t m_nPartnerId = 0;
  std::string m_strTempSheet;
  DeferredCallback m_pfnDeferred = nullptr;
  void* m_pDeferredData = nullptr;
  int16_t m_nAutoRemove = 0;
  std::map<std::string, CQvCntrDatumItem*> m_links;  // not counted: items keep themselves
  std::vector<CQvRef<CQvCntrDatumItem>> m_items;
  std::vector<CQvGraphView*> m_views;
  CQvRef<CGraphItem> m_embedded;
  int16_t m_bLoading = 0;
};
