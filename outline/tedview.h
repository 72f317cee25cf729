// The project as a tree: the root object at the top and below each object
// its children, as the framework keeps them. Branches are filled when the
// user opens them and emptied when they are closed; the tree follows the
// project's documents as they come and go. Items name their objects by the
// framework's reference numbers, never by pointers, so an object that is
// gone is never touched through its item.
#pragma once

#include <QIcon>
#include <cstdint>
#include <map>

#include "qvwnddoc.h"
#include "uitree.h"

// Hints of OnUpdate.
enum : int32_t {
  QV_OUTLINE_REMOVED = 1,           // the hint object left its parent
  QV_OUTLINE_CHILDREN_CHANGED = 2,  // the hint object's parent has new children
  QV_OUTLINE_RENAMED = 8,           // the hint object's name changed
};

class CQvTreeView : public CQvViewWnd, public vexo::ui::CUiTreeOwner {
  DECLARE_DYNAMIC(CQvTreeView)
 public:
  CQvTreeView();
  ~CQvTreeView() override;

  // The object at the top; none in this class.
  virtual CQvAttrObject* GetRootObject() const { return nullptr; }
  void OnInitialUpdate() override;
  void OnUpdate(CQvView* sender, int32_t hint, CQvObject* object) override;

  vexo::ui::CUiTreeCtrl* GetTree() const { return m_tree; }
  // The item of the object; 0 when it is not shown.
  vexo::ui::HTREEITEM ItemOf(const CQvAttrObject* object) const;
  // The object of the item; null when it has gone.
  CQvAttrObject* ObjectOf(vexo::ui::HTREEITEM item) const;
  const QIcon& FolderOpen() const { return m_folderOpen; }
  const QIcon& FolderClose() const { return m_folderClose; }

  void OnTreeExpand(vexo::ui::CUiTreeCtrl* tree, vexo::ui::HTREEITEM item, void* data,
                    unsigned flags) override;
  void OnTreeOpen(vexo::ui::CUiTreeCtrl* tree, vexo::ui::HTREEITEM item, void* data) override;
  void OnPrint(vexo::ui::CUiDC& dc, vexo::ui::CUiPrintInfo& info) override;
  // The pages as printing would make them, in a preview window.
  void OnFilePrintPreview();

 protected:
  // Drags over the tree are answered "link" and a drop does nothing: the
  // outline takes nothing dropped on it.
  bool eventFilter(QObject* watched, QEvent* event) override;

  // One level: the object's children become items under its item.
  void AddChildren(CQvAttrObject* parent);
  // The object's item, with its parents' when they are not shown yet.
  void MakeItemExist(CQvAttrObject* object);
  void RemoveItemsBelow(CQvAttrObject* object);
  // The object's children changed: an open branch shows them as they are
  // now, keeping the items of those that stayed; a closed one is read when
  // it is opened and offers to open only while there is something in it.
  void FollowChildren(CQvAttrObject* object);
  // Takes the item and everything below it out of the tree; its parent
  // shows a closed folder when it has no child left.
  void DeleteItemOf(vexo::ui::HTREEITEM item);

 private:
  void Fill();
  void ForgetBelow(vexo::ui::HTREEITEM item);

  vexo::ui::CUiTreeCtrl* m_tree;
  std::map<uint32_t, vexo::ui::HTREEITEM> m_itemOfObject;  // by reference number
  QIcon m_folderOpen;
  QIcon m_folderClose;
};

// The outline's view: its root is the project; it keeps the current object
// and removes objects from the project with Delete, after asking.
class CQvToolEdView : public CQvTreeView {
  DECLARE_DYNCREATE(CQvToolEdView)
 public:
  CQvToolEdView();
  ~CQvToolEdView() override;
  CQvAttrObject* GetRootObject() const override;
  void OnInitialUpdate() override;
  // The project's documents coming and going.
  void OnObjectNotify(CQvAttrObject* object, CQvObject* sender, int16_t code,
                      CQvObject* hint) override;

  void OnTreeSelect(vexo::ui::CUiTreeCtrl* tree, vexo::ui::HTREEITEM item, void* data) override;
  bool OnTreeKey(vexo::ui::CUiTreeCtrl* tree, int key, Qt::KeyboardModifiers modifiers) override;
  // The selected object; null when none or it has gone.
  CQvAttrObject* GetSelectedObject() const;
  // Asks, then removes the selected object from the project.
  void RemoveSelectedObject();

 private:
  uint32_t m_dwSelection = 0;  // the reference number of the selected object
  CQvProject* m_pObserved = nullptr;
};
