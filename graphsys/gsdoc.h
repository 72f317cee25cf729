// The graph document: the meta-document of one graph sheet. It owns the
// sheet container (the tree of graphs and drawing objects), hands the
// container operations to it, turns the tree's change notices into
// notifications for its observers (held back in order while updates are
// off), and refreshes plots whose data changed.
#pragma once

#include <cstdint>
#include <string>

#include "gsgraph.h"
#include "qvcmd.h"

class CQvGraphEditor;

class CQvGraphDocument : public CQvMetaDocument {
  DECLARE_SERIAL(CQvGraphDocument)
 public:
  CQvGraphDocument();
  // The copying constructor of derived objects: an empty sheet container.
  CQvGraphDocument(const CQvGraphDocument& other);
  ~CQvGraphDocument() override;

  // The framework's meta-document data, then the sheet container as an
  // object (a CQvGraphSheet or none).
  void Serialize(CArchive& ar) override;
  virtual CQvGraphDocument* CreateInstance() const;
  // The sheet container becomes a duplicate of the source's (the source
  // must be a graph document).
  virtual void CopyFrom(CQvObject* source);

  // ---- the window document and the sheet container
  // Shown in the window document; the sheet container is made when there
  // is none.
  virtual void AttachDocument(CQvDocument* document);
  virtual void SetSheetContainer(CQvGraphSheet* sheet);
  CQvGraphSheet* GetSheetContainer() const { return m_sheet.get(); }
  // The first observer, when it is an editor.
  CQvGraphEditor* GetActiveEditor() const;

  // ---- change notices
  // The framework's update first; on a change the sheet container's
  // coordinate update, then every view redrawn.
  int16_t OnUpdate(uint32_t hint) override;
  // Delivered now, or queued while updates are off.
  virtual int16_t NotifyObjectChange(CQvObject* object);
  virtual int16_t NotifyChange(uint16_t hint, CQvObject* object);
  // Switches the framework's delivery; going from off to on replays what
  // was queued, oldest first, each once. Answers the state after.
  virtual int16_t SetUpdatesOn(int16_t on);
  int PendingCount() const { return m_pending ? m_pending->GetCount() : 0; }
  // The plot's data may have changed: its data references are checked now
  // (a change is announced to the observers), or when updates come on.
  virtual int16_t RefreshPlot(CQvObject* plot);

  // ---- the tree announced to the observers (kept apart from the
  // container's AddChild and DetachChild, which file and remove)
  // The object (without a parent it gets the sheet container) and its
  // subtree, each before its children.
  virtual int16_t AnnounceChildAdded(CQvObject* object);
  // The subtree first, each after its children; the object's item leaves
  // and an axis's parent updates its coordinates.
  virtual int16_t AnnounceChildRemoved(CQvObject* object);

  // ---- order: through the object's parent, then the reorder notice
  virtual int16_t MoveChildToHead(CQvObject* object);
  virtual int16_t MoveChildToTail(CQvObject* object);
  virtual int16_t MoveChildTowardHead(CQvObject* object);
  virtual int16_t MoveChildTowardTail(CQvObject* object);

  // ---- the framework's child interface, handed to the sheet container
  // (0 or null without one)
  int16_t ForEachChild(int16_t order, QvChildCallback callback, void* data) override;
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

  // ---- paste and drop (the data is a CQvTransferData, gstransfer.h)
  // Graph objects of the data that can be read; else CanPasteOleItem.
  virtual int16_t CanPaste(CQvObject* data);
  // The graph objects of the data, inserted into the sheet; without any,
  // the data goes to the active editor's current object when that is a
  // plot (which counts as pasted). 1 when pasted.
  virtual int16_t Paste(CQvObject* data);
  using CQvMetaDocument::Paste;
  // Items of other programs (embedded or linked documents) do not exist on
  // Linux: 0.
  virtual int16_t CanPasteOleItem(CQvObject* data) { return 0; }
  virtual int16_t PasteSpecial(CQvObject* data) { return 0; }
  // The active editor's drop at (0, 0); 0 without data or editor.
  virtual int16_t DropData(CQvObject* data);

  // ---- document operations
  // The framework's mark; a change also tells the sheet's server item, so
  // that other programs' copies of the picture are redrawn.
  void SetModified(int16_t modified) override;
  // Handed to the window document's link registration; 0 without one.
  virtual int16_t LinkDataSpec(const std::string& text, uint32_t objectRef, uint16_t attribute);
  virtual int16_t GetStatusText(std::string& text) const;
  uint16_t GetStateFlags() const { return m_wStateFlags; }
  void SetStateFlags(uint16_t flags) { m_wStateFlags = flags; }
  void AddStateFlags(uint16_t bits) { m_wStateFlags |= bits; }
  void ClearStateFlags(uint16_t bits) { m_wStateFlags &= static_cast<uint16_t>(~bits); }

 protected:
  void Queue(CQvObject* record);
  // The sheet container, made when the document has none yet: a graph
  // sheet made by a script or a palette before its window takes objects.
  void EnsureSheet();

  CQvRef<CQvGraphSheet> m_sheet;
  CQvRef<CQvObList> m_pending;
  uint16_t m_wStateFlags = 0;
};
