/*
 * Shows the project's objects as a tree and keeps the tree in step with them. CQvTreeView does the
 * tree work: each item carries its object's reference number and m_itemOfObject maps that number
 * back to the item, so the two have to change together. The initial update fills the first levels,
 * expanding a bare branch reads its children, and collapsing drops them. CQvToolEdView supplies
 * the project root, observes it, turns its notifications into OnUpdate or FollowChildren calls,
 * and handles selection and removal by the Delete key.
 */
#include "tedview.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "qvcmd.h"
#include "qvexcept.h"
#include "qvinit.h"
#include "uicmd.h"
#include "uidc.h"
#include "uimsgbox.h"
#include "uiprint.h"

IMPLEMENT_DYNAMIC(CQvTreeView, CQvViewWnd)
IMPLEMENT_DYNCREATE(CQvToolEdView, CQvTreeView)

using vexo::ui::CUiTreeCtrl;
using vexo::ui::HTREEITEM;
using vexo::ui::UiTreeItemRecord;

namespace {

// The levels below the root that the tree holds when it opens.
constexpr int kFillDepth = 5;
// The outline's Print Preview command.
constexpr unsigned kPrintPreview = 57608;

// The children in the framework's order: by child type, then by position.
std::vector<CQvAttrObject*> ChildrenOf(CQvAttrObject* object) {
  std::vector<CQvAttrObject*> out;
  if (!object) return out;
  for (const std::string& type : object->GetChildTypes()) {
    int16_t first = 0, last = 0;
    if (!object->GetFirstChildIndex(type.c_str(), &first) ||
        !object->GetLastChildIndex(type.c_str(), &last))
      continue;
    // Positions count from 1, so a first index of 0 is raised: first 0 and last 3 visit 1, 2 and
    // 3, while 0 and 0 visit nothing. The counter is 32 bits wide so that it can pass a last index
    // of 32767 and end the loop.
    for (int32_t pos = std::max<int16_t>(first, 1); pos <= last; ++pos) {
      CQvObject* child = nullptr;
      if (object->GetChildByIndex(type.c_str(), static_cast<int16_t>(pos), &child))
        if (auto* a = dynamic_cast<CQvAttrObject*>(child)) out.push_back(a);
    }
  }
  return out;
}

// An object without a name is shown by its kind.
std::string ShownName(const CQvAttrObject* object) {
  std::string name = object->GetName();
  return name.empty() ? object->GetTypeName() : name;
}

// The item data is the reference number cast to a pointer, not an address, so it must not be
// dereferenced. Code that reads it casts it back to 32 bits.
void* DataOf(const CQvAttrObject* object) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(object->GetReference()));
}

}  // namespace

// ---------------------------------------------------------------- CQvTreeView

CQvTreeView::CQvTreeView() : m_tree(new CUiTreeCtrl(this, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tree);
  setFocusProxy(m_tree);
  m_folderOpen = style()->standardIcon(QStyle::SP_DirOpenIcon);
  m_folderClose = style()->standardIcon(QStyle::SP_DirClosedIcon);
  // Nothing of the outline is saved.
  MapUpdate(vexo::ui::ID_FILE_SAVE, [](vexo::ui::CUiCmdUI& ui) { ui.Enable(false); });
  MapCommand(kPrintPreview, [this] { OnFilePrintPreview(); });
  m_tree->setAcceptDrops(true);
  m_tree->viewport()->setAcceptDrops(true);
  // Qt delivers a scroll area's drag events to its viewport, so the filter sits there and not on
  // the tree itself.
  m_tree->viewport()->installEventFilter(this);
}

CQvTreeView::~CQvTreeView() { m_itemOfObject.clear(); }

HTREEITEM CQvTreeView::ItemOf(const CQvAttrObject* object) const {
  if (!object) return 0;
  auto it = m_itemOfObject.find(object->GetReference());
  return it == m_itemOfObject.end() ? 0 : it->second;
}

// Null means that the tree lacks the item or that its reference leads to no object. The expand and
// open handlers take null as a stale item and delete it.
CQvAttrObject* CQvTreeView::ObjectOf(HTREEITEM item) const {
  if (!m_tree->HasItem(item)) return nullptr;
  auto ref = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_tree->GetItemData(item)));
  return QvObjectFromReference(ref);
}

void CQvTreeView::OnInitialUpdate() {
  m_tree->SetSpacing(24, 24);
  QFont font = m_tree->font();
  font.setPointSize(9);
  m_tree->SetItemFont(font);
  QColor text = palette().color(QPalette::WindowText);
  for (int level = 0; level <= 2; ++level)
    if (!m_tree->SetLevelTextColor(level, text)) break;
  Fill();
}

// Goes down level by level, parents before children, because AddChildren throws when a parent with
// children has no item. Depth 0 adds the root's children and depth 4 the fifth level below it;
// deeper objects wait until their branch is expanded. Without a root the tree stays empty.
void CQvTreeView::Fill() {
  CQvAttrObject* root = GetRootObject();
  if (!root) return;
  UiTreeItemRecord record{0, DataOf(root), ShownName(root), m_folderClose, m_folderClose,
                          !ChildrenOf(root).empty()};
  if (!m_tree->InsertChildItems(&record, 1)) QvThrowInternalError("the outline's root item cannot be made");
  m_itemOfObject[root->GetReference()] = record.item;
  std::vector<CQvAttrObject*> level{root};
  for (int depth = 0; depth < kFillDepth && !level.empty(); ++depth) {
    std::vector<CQvAttrObject*> next;
    for (CQvAttrObject* o : level) {
      AddChildren(o);
      for (CQvAttrObject* c : ChildrenOf(o)) next.push_back(c);
    }
    level = std::move(next);
  }
}

// Adds only the children that have no item yet, behind those already there. It is therefore
// harmless to call twice, but a new child that belongs between two others needs the branch emptied
// first.
void CQvTreeView::AddChildren(CQvAttrObject* parent) {
  std::vector<CQvAttrObject*> children = ChildrenOf(parent);
  if (children.empty()) return;
  HTREEITEM parentItem = ItemOf(parent);
  if (!parentItem) QvThrowInternalError("an outline object's parent is not in the tree");
  std::vector<UiTreeItemRecord> records;
  for (CQvAttrObject* c : children) {
    if (ItemOf(c)) continue;
    records.push_back({parentItem, DataOf(c), ShownName(c), m_folderClose, m_folderClose,
                       !ChildrenOf(c).empty()});
  }
  if (records.empty()) return;
  m_tree->SetItemPictures(parentItem, m_folderOpen, m_folderOpen);
  if (!m_tree->InsertChildItems(records.data(), records.size())) throw CMemoryException();
  // InsertChildItems has put the new handles into the records; the map is keyed by the reference
  // each record carries as its data.
  for (const UiTreeItemRecord& r : records)
    m_itemOfObject[static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r.data))] = r.item;
}

// Climbs until it meets an ancestor that has an item, then adds children on the way back down, so
// siblings along the path appear too. An object without a parent that is not the root is left out
// silently; a root without an item throws.
void CQvTreeView::MakeItemExist(CQvAttrObject* object) {
  if (!object || ItemOf(object)) return;
  if (object != GetRootObject()) {
    CQvAttrObject* parent = object->GetParent();
    if (!parent) return;
    MakeItemExist(parent);
    AddChildren(parent);
  }
  if (!ItemOf(object)) QvThrowInternalError("an outline object has no item");
}

// Clears only the map, deepest entries first, and leaves the items alone. It has to run before the
// tree deletes them, since the references are read from the items' data.
void CQvTreeView::ForgetBelow(HTREEITEM item) {
  for (HTREEITEM child : m_tree->GetChildItems(item)) {
    ForgetBelow(child);
    auto ref = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_tree->GetItemData(child)));
    m_itemOfObject.erase(ref);
  }
}

void CQvTreeView::RemoveItemsBelow(CQvAttrObject* object) {
  HTREEITEM item = ItemOf(object);
  if (!item) return;
  ForgetBelow(item);
  m_tree->SetItemPictures(item, m_folderClose, m_folderClose);
  if (!m_tree->DeleteChildItems(item)) QvThrowInternalError("the outline's child items cannot be removed");
}

// Brings one branch in line with its object's present children while keeping the items that can
// stay, and so whatever is expanded below them. A branch that is not open only gets its
// may-have-children mark updated.
void CQvTreeView::FollowChildren(CQvAttrObject* object) {
  HTREEITEM item = ItemOf(object);
  if (!item) return;
  std::vector<CQvAttrObject*> now = ChildrenOf(object);
  if (!m_tree->IsItemOpen(item)) {
    m_tree->SetItemMayHaveChildren(item, !now.empty());
    return;
  }
  std::vector<uint32_t> wanted;
  for (CQvAttrObject* c : now) wanted.push_back(c->GetReference());
  for (HTREEITEM child : m_tree->GetChildItems(item)) {
    auto ref = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_tree->GetItemData(child)));
    if (std::find(wanted.begin(), wanted.end(), ref) == wanted.end()) DeleteItemOf(child);
  }
  // Items only join at the end of a branch: when those that stayed are not
  // the first of the children in order, the branch is filled anew.
  std::vector<HTREEITEM> kept = m_tree->GetChildItems(item);
  // With children now A, C, D and kept items A, C, the kept ones are the first in order and D is
  // simply appended. With A, B, C now and A, C kept, the second item differs from B, so the branch
  // is emptied and AddChildren below refills it.
  bool inOrder = kept.size() <= wanted.size();
  for (size_t k = 0; inOrder && k < kept.size(); ++k)
    inOrder = reinterpret_cast<uintptr_t>(m_tree->GetItemData(kept[k])) == wanted[k];
  if (!inOrder) {
    RemoveItemsBelow(object);
  } else {
    // An object that stayed may have been renamed meanwhile.
    for (size_t k = 0; k < kept.size(); ++k) m_tree->SetItemText(kept[k], ShownName(now[k]));
  }
  if (now.empty()) {
    m_tree->SetItemMayHaveChildren(item, false);
    return;
  }
  AddChildren(object);
}

// An item the tree no longer has is ignored, so a caller may pass one that an earlier notification
// already removed. The map entries and the parent are read before DeleteItem, as they cannot be
// had from the item afterwards.
void CQvTreeView::DeleteItemOf(HTREEITEM item) {
  if (!m_tree->HasItem(item)) return;
  ForgetBelow(item);
  m_itemOfObject.erase(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_tree->GetItemData(item))));
  HTREEITEM parent = m_tree->GetParentItem(item);
  if (!m_tree->DeleteItem(item)) QvThrowInternalError("an outline item cannot be removed");
  // The parent stays: it is still there, only without this child.
  if (parent && m_tree->GetChildItems(parent).empty())
    m_tree->SetItemPictures(parent, m_folderClose, m_folderClose);
}

void CQvTreeView::OnTreeExpand(CUiTreeCtrl*, HTREEITEM item, void*, unsigned flags) {
  CQvAttrObject* object = ObjectOf(item);
  if (!object) {
    DeleteItemOf(item);
    return;
  }
  if (flags & vexo::ui::UI_TREE_COLLAPSING) {
    RemoveItemsBelow(object);
    return;
  }
  // Branches that the initial fill already loaded are left as they are; only bare ones are read
  // from the project.
  if (m_tree->GetChildItems(item).empty()) AddChildren(object);
}

void CQvTreeView::OnTreeOpen(CUiTreeCtrl*, HTREEITEM item, void*) {
  CQvAttrObject* object = ObjectOf(item);
  if (!object) {
    DeleteItemOf(item);
    return;
  }
  if (object == GetRootObject()) return;
  if (CQvMetaDocument* doc = object->GetMetaDocument()) QvShowObjectFrame(doc, nullptr, 0);
}

void CQvTreeView::OnUpdate(CQvView*, int32_t hint, CQvObject* hintObject) {
  auto* object = dynamic_cast<CQvAttrObject*>(hintObject);
  if (!object) return;
  switch (hint) {
    case QV_OUTLINE_REMOVED:
      DeleteItemOf(ItemOf(object));
      return;
    case QV_OUTLINE_CHILDREN_CHANGED: {
      // The hint object is the child, and its parent's branch is rebuilt whole so that the child
      // lands in its ordered place and not at the end.
      CQvAttrObject* parent = object->GetParent();
      if (!parent) return;
      if (ItemOf(parent)) {
        RemoveItemsBelow(parent);
      } else {
        // The parent has no item yet. Emptying the grandparent's branch first lets MakeItemExist
        // add the parent in order among its siblings instead of behind them.
        if (CQvAttrObject* grand = parent->GetParent(); grand && ItemOf(grand)) RemoveItemsBelow(grand);
        MakeItemExist(parent);
      }
      AddChildren(parent);
      return;
    }
    case QV_OUTLINE_RENAMED:
      if (HTREEITEM item = ItemOf(object)) m_tree->SetItemText(item, ShownName(object));
      return;
    default:
      return;
  }
}

void CQvTreeView::OnPrint(vexo::ui::CUiDC& dc, vexo::ui::CUiPrintInfo& info) {
  QPainter* p = dc.GetPainter();
  if (!p || !p->device()) return;
  // The tree as the screen shows it, at the printer's resolution.
  double scale = static_cast<double>(p->device()->logicalDpiX()) / std::max(1, m_tree->logicalDpiX());
  p->save();
  p->translate(info.drawRect.topLeft());
  p->scale(scale, scale);
  m_tree->render(p);
  p->restore();
}

void CQvTreeView::OnFilePrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  if (auto* doc = dynamic_cast<CQvWndDocument*>(GetDocument()))
    printer.setPageLayout(doc->GetPrinter().pageLayout());
  QPrintPreviewDialog preview(&printer, QvGetMainFrame());
  preview.setWindowTitle(QStringLiteral("Print Preview"));
  // The pages are painted while exec runs, each time the dialog asks for them. The printer is
  // declared before the dialog because the dialog uses it until it is destroyed.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [this](QPrinter* p) {
    vexo::ui::CUiPrintInfo info;
    vexo::ui::UiPrintView(this, info, *p);
  });
  preview.exec();
}

bool CQvTreeView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_tree->viewport()) {
    switch (event->type()) {
      // A drag enter event derives from the drag move event, so one cast serves both. Drags over
      // the tree show as a link, but a drop is ignored and changes nothing; returning true keeps
      // these events from the tree.
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        e->setDropAction(Qt::LinkAction);
        e->accept();
        return true;
      }
      case QEvent::DragLeave:
        return true;
      case QEvent::Drop:
        static_cast<QDropEvent*>(event)->ignore();
        return true;
      default:
        break;
    }
  }
  return CQvViewWnd::eventFilter(watched, event);
}

// ---------------------------------------------------------------- CQvToolEdView

CQvToolEdView::CQvToolEdView() = default;

CQvToolEdView::~CQvToolEdView() {
  // Leaves the root that was remembered when observing began, not whatever QvGetProjectRoot
  // answers now, so the registration is undone on the same object.
  if (m_pObserved) m_pObserved->RemoveObserver(this);
}

CQvAttrObject* CQvToolEdView::GetRootObject() const { return QvGetProjectRoot(); }

void CQvToolEdView::OnInitialUpdate() {
  CQvTreeView::OnInitialUpdate();
  // Registers once, even if the initial update runs again; without a project root a later call
  // tries again.
  if (!m_pObserved) {
    m_pObserved = QvGetProjectRoot();
    if (m_pObserved) m_pObserved->AddObserver(this);
  }
}

// For an added or removed child the sender is the child itself, but for changed children it is the
// parent whose branch is to be followed.
void CQvToolEdView::OnObjectNotify(CQvAttrObject*, CQvObject* sender, int16_t code, CQvObject*) {
  if (!sender) return;
  if (code == QV_NOTIFY_CHILD_ADDED) OnUpdate(nullptr, QV_OUTLINE_CHILDREN_CHANGED, sender);
  if (code == QV_NOTIFY_CHILD_REMOVED) OnUpdate(nullptr, QV_OUTLINE_REMOVED, sender);
  if (code == QV_NOTIFY_CHILDREN_CHANGED)
    if (auto* object = dynamic_cast<CQvAttrObject*>(sender)) FollowChildren(object);
}

void CQvToolEdView::OnTreeSelect(CUiTreeCtrl*, HTREEITEM item, void*) {
  CQvAttrObject* object = ObjectOf(item);
  // The selection is kept as a reference, 0 for none, and looked up again at each use, so no
  // pointer to a removed object is held. The root can be selected but never becomes the current
  // object.
  m_dwSelection = object ? object->GetReference() : 0;
  if (object && object != GetRootObject()) QvSetCurrentObject(object);
}

CQvAttrObject* CQvToolEdView::GetSelectedObject() const {
  return m_dwSelection ? QvObjectFromReference(m_dwSelection) : nullptr;
}

bool CQvToolEdView::OnTreeKey(CUiTreeCtrl*, int key, Qt::KeyboardModifiers) {
  if (key == Qt::Key_Delete) RemoveSelectedObject();
  return false;
}

void CQvToolEdView::RemoveSelectedObject() {
  CQvAttrObject* object = GetSelectedObject();
  if (object && object != GetRootObject()) {
    // Always asked, named or not: the object leaves the project for good.
    std::string question = "Remove the object: " + ShownName(object) + " from your project?";
    int answer = vexo::ui::UiMessageBox(QvGetMainFrame(), question, "", vexo::ui::MB_OKCANCEL);
    if (answer == static_cast<int>(vexo::ui::ID_OK)) {
      // The reference keeps the object alive through its closing. Its item and number are taken
      // beforehand, because notifications during the close may already erase the map entry.
      CQvRef<CQvAttrObject> keep(object);
      HTREEITEM item = ItemOf(object);
      const uint32_t removed = object->GetReference();
      if (QvCloseObject(object, 1, 2, 0, 0, 1, nullptr, 0)) {
        // The tree may have followed the removal already and picked the
        // next item meanwhile.
        if (m_dwSelection == removed) m_dwSelection = 0;
        DeleteItemOf(item);
      }
    }
  }
  QvSetIdleUpdatePending(1);
}
