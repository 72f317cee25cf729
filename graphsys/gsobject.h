// The graph object model's base: every object inside a graph sheet (the
// sheet-level container, graphs, axes, plots, data objects and every drawing
// object of the plug-ins) is a CQvGraphDocObject; those that hold others are
// CQvGraphObjectContainer.
//
// Ownership: a container holds its children counted, twice (in the named
// list of the child's type and in the ordered list that fixes the walk and
// drawing order). A child's parent is not counted; it is kept as the
// parent's framework reference, so a parent that is gone reads as none.
#pragma once

#include <cstdint>
#include <string>

#include "gscoordsys.h"
#include "qvcmd.h"
#include "qvyam.h"

class CQvGraphDocument;
class CQvGraphObject;
class CQvGraphObjectContainer;

class CQvGraphDocObject : public CQvAttrObject {
  DECLARE_SERIAL(CQvGraphDocObject)
 public:
  static CQvTypeRecord typeInfo;
  static const QV_IDMAP attributeMap;

  CQvGraphDocObject();
  CQvGraphDocObject(const CQvGraphDocObject& other);
  ~CQvGraphDocObject() override;

  // The framework's attribute data, then the parent as a reference to an
  // object already in the archive (none when it is not).
  void Serialize(CArchive& ar) override;
  // Graph objects tell their data type (the transfer of graph objects,
  // QV_TYPE_GRAPH_OBJECTS), so that a drag of one (a palette tool's new
  // plot) carries it to the graph sheet it is dropped on.
  HRESULT QueryInterface(REFIID iid, void** ppv) override;
  const QV_IDMAP* GetAttributeMap() const override { return &attributeMap; }
  CQvTypeRecord* GetTypeRecord() const override;
  std::string GetTypeName() const override { return std::string(); }

  // ---- parent and document
  CQvAttrObject* GetParent() const override;
  // Leaves the current parent's lists (DetachChild) when the parent
  // changes; setting the same parent again does nothing.
  void SetParent(CQvAttrObject* parent) override;
  // The parent's parent for an object placed on the sheet (the document);
  // otherwise the parent.
  CQvAttrObject* GetOwner() const override;
  // Up through the containers to the graph document; null off the tree.
  virtual CQvGraphDocument* GetDocument() const;
  // Moves the object into the document: the sheet container becomes the
  // document's, any other object goes into the document's sheet container.
  // 0 when it is there already or the document cannot take it.
  virtual int16_t AttachToDocument(CQvAttrObject* document);
  // The parent pointer without any detach (loading, copies, the sheet).
  void StoreParent(CQvAttrObject* parent);

  // A text that tells about the object where the pointer rests on it (a
  // fitted plot's equation); 0 when it has none.
  virtual int16_t GetInfoText(std::string& text) { return 0; }

  // ---- sizes and units
  // A position on the 11 x 8.5 inch page to the parent's size; 0 without a
  // parent, a document or a parent size.
  virtual int16_t PageToParent(float& x, float& y) const;
  // One page unit in inches (toInches nonzero) or one inch in page units;
  // 0 with 1.0 for inches or without a document.
  virtual int16_t GetUnitScale(float& factor, int16_t toInches) const;
  // The object's width and height in its parent's units; 0 when it has no
  // size (the base).
  virtual int16_t GetObjectSize(float& width, float& height) const { return 0; }

  // ---- coordinates
  // The system the object's coordinates are given in: the parent graph's
  // axis system for an object in graph units, else the parent container's.
  virtual CQvCoordSystem* GetCoordSystem() const;
  // The document's sheet container's system (page coordinates).
  virtual CQvCoordSystem* GetPageCoordSystem() const;
  virtual int16_t QueryDrawingFlag(int16_t value) const { return 0; }
  virtual void UpdateCoordSystem() {}
  // Tells the parent which axes the object uses.
  virtual void NotifyAxesUse();
  virtual int16_t GetInGraphUnits(int16_t& flag) const;
  virtual int16_t GetXAxisIndex(int16_t& index) const;
  virtual int16_t GetYAxisIndex(int16_t& index) const;
  virtual int16_t GetZAxisIndex(int16_t& index) const;
  virtual int16_t GetAltAxisIndex(int16_t& index) const;
  virtual int16_t GetAltAxisLock(int16_t& flag) const;
  virtual int16_t OnAxisChange(CQvObject* axis) { return 0; }

  // ---- paste and drop (the data is a CQvTransferData, gstransfer.h)
  // Whether the data holds graph objects of which at least one may be
  // this object's child (its type's parent kind is this object's kind).
  virtual int16_t CanPaste(CQvObject* data);
  // Reads and inserts every acceptable object in order (an object that
  // cannot be read ends the walk; one the framework refuses goes); 1 when
  // at least one was inserted.
  virtual int16_t Paste(CQvObject* data);
  using CQvAttrObject::Paste;
  // Objects of other programs are pasted by the graph document only.
  virtual int16_t CanPasteOleItem(CQvObject* data) { return 0; }
  virtual int16_t PasteSpecial(CQvObject* data) { return 0; }
  // Hands the data and this object to the first graph view of the window
  // document; 0 without data, document, window document or view.
  virtual int16_t DropData(CQvObject* data);
  // The kind the parent kinds of this object's children name: its type
  // name ("GraphSheet" for the sheet container).
  virtual std::string GetChildKind() const { return GetTypeName(); }

  // The type a class-module type writes as its version word (the most
  // derived registered class's), 1 for an unregistered class.
  uint16_t GetVersionWord() const;
  // The class-module form of the version word: stores it, or reads it and
  // reports a difference (status 16); a word newer than this program knows
  // is refused.
  void SerializeVersionWord(CArchive& ar);

 private:
  uint32_t m_dwParent = 0;  // the parent's framework reference
};

// The framework's get of a framework value of an object: 1 when read.
int16_t QvReadPageUnit(CQvAttrObject* object, struct QvPageUnit& unit);

class CQvGraphObjectContainer : public CQvGraphDocObject {
  DECLARE_SERIAL(CQvGraphObjectContainer)
 public:
  CQvGraphObjectContainer();
  // The same empty state as a new container; CopyFrom copies the content.
  CQvGraphObjectContainer(const CQvGraphObjectContainer& other);
  ~CQvGraphObjectContainer() override;

  // The base part, then the ordered child list, the named lists and the
  // coordinate system.
  void Serialize(CArchive& ar) override;
  // Replaces the content by duplicates of the source's children (the
  // source must be a container); the coordinate system is not copied.
  virtual void CopyFrom(CQvObject* source);
  void OnCopy(CQvObject* source) override;
  // The coordinate update, then the framework's.
  int16_t OnUpdate(uint32_t hint) override;

  // ---- named child lists (the list name first; 0 or null without it)
  int16_t GetChildName(const char* list, CQvObject* child, std::string& name) override;
  int16_t GetChildNameAt(const char* list, int16_t index, std::string& name) override;
  virtual int16_t GetChildCount(const char* list, int16_t& count);
  virtual int16_t GetNamedChildCount(const char* list, int16_t& count);
  virtual int16_t GetFirstChildIndex(const char* list, int16_t& index);
  virtual int16_t GetLastChildIndex(const char* list, int16_t& index);
  virtual int16_t GetFreeChildIndex(const char* list, int16_t& index);
  virtual int16_t FindChild(const char* list, const char* name, CQvObject*& child);
  virtual int16_t GetChildAt(const char* list, int16_t index, CQvObject*& child);
  // Puts the child at the index in place of the occupant, which leaves
  // (its parent cleared, the document told); 0 when the occupant is the
  // child or the list refuses (index out of range, name taken).
  int16_t SetChildAt(const char* list, int16_t index, CQvObject* child,
                     const char* name) override;
  // Inserts, shifting the later entries up.
  virtual int16_t InsertChild(const char* list, int16_t index, CQvObject* child,
                              const char* name);
  virtual int16_t IndexOfChild(const char* list, CQvObject* child, int16_t& index);
  virtual int16_t IndexOfNamedChild(const char* list, const char* name, int16_t& index);
  virtual int16_t RenameChild(const char* list, const char* oldName, const char* newName);
  virtual int16_t SetChildNameAt(const char* list, int16_t index, const char* name);
  virtual int16_t CreateListNameCursor(CQvRef<CQvYamCursor>& cursor);
  virtual int16_t CreateChildItemCursor(const char* list, CQvRef<CQvYamCursor>& cursor);
  virtual int16_t CreateChildNameCursor(const char* list, CQvRef<CQvYamCursor>& cursor);
  virtual int16_t CreateChildCursor(const char* list, CQvRef<CQvYamCursor>& cursor);
  // Takes the child out of whichever named list holds it: flag 1 shifts the
  // later entries down (an emptied list is dropped), another flag empties
  // the slot; then out of the ordered list, the document told, the parent
  // cleared.
  virtual int16_t RemoveChild(CQvObject* child, int16_t flag);
  // Files the child under its type name at the next index.
  virtual int16_t AddChild(CQvObject* child);
  // RemoveChild(child, 1): what a child's SetParent asks of its old parent.
  virtual int16_t DetachChild(CQvObject* child);
  virtual int16_t MoveChildToHead(CQvObject* child);
  virtual int16_t MoveChildToTail(CQvObject* child);
  virtual int16_t MoveChildTowardHead(CQvObject* child);
  virtual int16_t MoveChildTowardTail(CQvObject* child);

  // ---- walks (the callback's 0 stops the walk)
  // Order 1: children head to tail, each after its own subtree; order 0:
  // tail to head, each before its subtree; order 2: the framework's walk.
  int16_t ForEachChild(int16_t order, QvChildCallback callback, void* data) override;
  // Without recursion: order 1 head to tail, any other tail to head.
  virtual int16_t ForEachDirectChild(int16_t order, QvChildCallback callback, void* data);

  // ---- coordinates
  void UpdateCoordSystem() override;
  virtual CQvCoordSystem2D* GetContainerCoordSystem() const { return m_coords.get(); }
  virtual int16_t SetContainerCoordSystem(CQvCoordSystem2D* system);
  virtual int16_t OnChildUpdate(CQvObject* child);
  virtual void OnChildLayout(CQvCoordTransform* transform) {}
  virtual void OnChildAxesUsed(CQvGraphDocObject* child) {}

  // ---- the framework's child interface, over the lists above
  int16_t GetFirstChildIndex(const char* type, int16_t* position) override;
  int16_t GetLastChildIndex(const char* type, int16_t* position) override;
  int16_t GetFreeChildIndex(const char* type, int16_t* position) override;
  int16_t GetChildByName(const char* type, const char* name, CQvObject** child) override;
  int16_t GetChildByIndex(const char* type, int16_t position, CQvObject** child) override;
  int16_t InsertChildAt(const char* type, int16_t position, CQvObject* child,
                        const char* name) override;
  int16_t IndexOfChild(const char* type, CQvObject* child, int16_t* position) override;
  int16_t IndexOfChildNamed(const char* type, const char* name, int16_t* position) override;
  int16_t RemoveChildAt(const char* type, int16_t position, int16_t release,
                        int16_t notify) override;
  int16_t RenameChildAt(const char* type, int16_t position, const char* name) override;
  int16_t NewChildCursor(const char* type, CQvRef<CQvChildCursor>& cursor) override;
  std::vector<std::string> GetChildTypes() const override;

  // The ordered list, head first.
  const CQvObList& GetOrderedChildren() const { return m_children; }

 protected:
  // The document is told that the child (and its subtree) came or went.
  void AnnounceAdded(CQvObject* child);
  void AnnounceRemoved(CQvObject* child);
  // The name of the list that holds the child; false when none does.
  bool FindListOf(const CQvObject* child, std::string& list) const;
  // Drops every child as RemoveChild does, tail to head.
  void RemoveAllChildren();

  CQvRef<CQvYamYam> m_lists;
  CQvObList m_children{10};
  CQvRef<CQvCoordSystem2D> m_coords;
};
