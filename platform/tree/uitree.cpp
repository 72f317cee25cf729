/*
 * Puts numeric handles and an owner interface in front of a QTreeWidget, so callers do not hold
 * item pointers. m_items maps each live handle to its widget item, while the item's data roles
 * carry the handle, the client pointer, both pictures and whether it may have children; inserting
 * and deleting keep the two in step. A user's expanding or collapsing goes through OnExpanded to
 * the owner, who may fill or empty the branch before the call returns. While m_nQuiet is above
 * zero those reports are held back, and ShowState then brings picture and expander up to date.
 */
#include "uitree.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace vexo::ui {

namespace {
// Kept on column 0, starting above Qt::UserRole so as not to collide with the roles Qt uses
// itself.
enum Role : int {
  kHandleRole = Qt::UserRole + 1,
  kDataRole,
  kClosedRole,
  kOpenRole,
  kMayRole,
};

// Opening and closing that the control does itself is nobody's request.
struct Quiet {
  // A counter and not a flag, so scopes can nest: when an inner one ends the depth falls from 2 to
  // 1 and reports stay off.
  int& depth;
  explicit Quiet(int& d) : depth(d) { ++depth; }
  ~Quiet() { --depth; }
};
}  // namespace

CUiTreeCtrl::CUiTreeCtrl(CUiTreeOwner* owner, QWidget* parent) : QTreeWidget(parent), m_pOwner(owner) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  // A double click opens the item through Open, so it must not fold the branch as well.
  setExpandsOnDoubleClick(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  QObject::connect(this, &QTreeWidget::itemExpanded, this,
                   [this](QTreeWidgetItem* item) { OnExpanded(item, true); });
  QObject::connect(this, &QTreeWidget::itemCollapsed, this,
                   [this](QTreeWidgetItem* item) { OnExpanded(item, false); });
  QObject::connect(this, &QTreeWidget::itemDoubleClicked, this,
                   [this](QTreeWidgetItem* item, int) { Open(item); });
  QObject::connect(this, &QTreeWidget::currentItemChanged, this,
                   [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                     // Also when a deletion moved it: the owner's selection follows.
                     if (!m_pOwner) return;
                     // The current item is null once the tree is empty; the owner then gets handle
                     // 0 and null data.
                     HTREEITEM h = HandleOf(current);
                     m_pOwner->OnTreeSelect(this, h, GetItemData(h));
                   });
}

CUiTreeCtrl::~CUiTreeCtrl() {
  // The items go with the widget; nobody is told.
  ++m_nQuiet;
  m_pOwner = nullptr;
}

// Gives 0 for no item, which callers use for an empty spot, a top-level item's parent or no
// selection.
HTREEITEM CUiTreeCtrl::HandleOf(const QTreeWidgetItem* item) {
  return item ? static_cast<HTREEITEM>(item->data(0, kHandleRole).toULongLong()) : 0;
}

// Handles from outside are looked up here. A deleted item's handle gives null, because Forget
// takes it out of the map before the item is freed.
QTreeWidgetItem* CUiTreeCtrl::Find(HTREEITEM item) const {
  auto it = m_items.find(item);
  return it == m_items.end() ? nullptr : it->second;
}

bool CUiTreeCtrl::HasItem(HTREEITEM item) const { return Find(item) != nullptr; }

bool CUiTreeCtrl::SetSpacing(int indent, int rowHeight) {
  if (indent < 0) return false;
  setIndentation(indent);
  // Zero or less goes back to the natural row height: -1 is stored and the items get an invalid
  // size hint.
  m_nRowHeight = rowHeight > 0 ? rowHeight : -1;
  // A size hint needs a valid width to count; the rows fill the width anyway.
  for (auto& [h, item] : m_items) item->setSizeHint(0, m_nRowHeight > 0 ? QSize(1, m_nRowHeight) : QSize());
  doItemsLayout();
  return true;
}

bool CUiTreeCtrl::SetItemFont(const QFont& font) {
  setFont(font);
  return true;
}

bool CUiTreeCtrl::SetLevelTextColor(int level, const QColor& color) {
  if (level < 0 || !color.isValid()) return false;
  // Setting level 3 first leaves levels 0 to 2 as invalid colours, which ApplyLevelColor skips.
  if (static_cast<size_t>(level) >= m_levelColors.size())
    m_levelColors.resize(static_cast<size_t>(level) + 1);
  m_levelColors[static_cast<size_t>(level)] = color;
  for (auto& [h, item] : m_items) ApplyLevelColor(item);
  return true;
}

// Takes the colour of the item's own level or else of the nearest level above it that has one. If
// none has, the item's colour is left as it is.
void CUiTreeCtrl::ApplyLevelColor(QTreeWidgetItem* item) {
  if (m_levelColors.empty()) return;
  size_t level = static_cast<size_t>(GetItemLevel(HandleOf(item)));
  QColor c;
  // Counts down without an unsigned index wrapping below 0. With colours for levels 0 and 1, an
  // item at level 2 starts at index 1 and takes that colour.
  for (size_t l = std::min(level, m_levelColors.size() - 1) + 1; l-- > 0;)
    if (m_levelColors[l].isValid()) {
      c = m_levelColors[l];
      break;
    }
  if (c.isValid()) item->setForeground(0, c);
}

// Called after a change to an item's children, pictures or expansion. The open picture needs
// children as well as the expanded state, while the expander also appears on a promise of
// children.
void CUiTreeCtrl::ShowState(QTreeWidgetItem* item) {
  bool open = item->isExpanded() && item->childCount() > 0;
  item->setIcon(0, item->data(0, open ? kOpenRole : kClosedRole).value<QIcon>());
  bool may = item->childCount() > 0 || item->data(0, kMayRole).toBool();
  item->setChildIndicatorPolicy(may ? QTreeWidgetItem::ShowIndicator
                                    : QTreeWidgetItem::DontShowIndicator);
}

bool CUiTreeCtrl::InsertChildItems(UiTreeItemRecord* records, size_t count) {
  // Checks each parent before creating anything, so a failed call changes nothing. It also means
  // that a record cannot name an item made by the same call.
  for (size_t i = 0; i < count; ++i)
    if (records[i].item && !Find(records[i].item)) return false;
  Quiet quiet(m_nQuiet);
  std::vector<QTreeWidgetItem*> parents;
  for (size_t i = 0; i < count; ++i) {
    UiTreeItemRecord& r = records[i];
    QTreeWidgetItem* parent = r.item ? Find(r.item) : nullptr;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    // Counts up and is not set back on deletion, so an old handle does not come to mean a new
    // item.
    HTREEITEM h = m_nNext++;
    item->setData(0, kHandleRole, static_cast<qulonglong>(h));
    item->setData(0, kDataRole, static_cast<qulonglong>(reinterpret_cast<uintptr_t>(r.data)));
    item->setData(0, kClosedRole, r.closed);
    item->setData(0, kOpenRole, r.open);
    item->setData(0, kMayRole, r.mayHaveChildren);
    item->setText(0, QString::fromStdString(r.text));
    if (m_nRowHeight > 0) item->setSizeHint(0, QSize(1, m_nRowHeight));
    // Before ApplyLevelColor, which finds the item's level by looking its handle up in this map.
    m_items[h] = item;
    ApplyLevelColor(item);
    ShowState(item);
    if (parent) parents.push_back(parent);
    r.item = h;
  }
  // Done once all the children are in. ShowState is called by hand because OnExpanded returns
  // early while Quiet is in force.
  for (QTreeWidgetItem* p : parents) {
    p->setExpanded(true);
    ShowState(p);
  }
  return true;
}

bool CUiTreeCtrl::SetItemPictures(HTREEITEM item, const QIcon& closed, const QIcon& open) {
  QTreeWidgetItem* i = Find(item);
  if (!i) return false;
  i->setData(0, kClosedRole, closed);
  i->setData(0, kOpenRole, open);
  ShowState(i);
  return true;
}

bool CUiTreeCtrl::SetItemText(HTREEITEM item, const std::string& text) {
  QTreeWidgetItem* i = Find(item);
  if (!i) return false;
  i->setText(0, QString::fromStdString(text));
  return true;
}

// Walks the whole branch, because deleting a widget item also frees its children and would leave
// their handles pointing at freed memory.
void CUiTreeCtrl::Forget(QTreeWidgetItem* item) {
  for (int k = 0; k < item->childCount(); ++k) Forget(item->child(k));
  m_items.erase(HandleOf(item));
}

bool CUiTreeCtrl::DeleteItem(HTREEITEM item) {
  QTreeWidgetItem* i = Find(item);
  if (!i) return false;
  Quiet quiet(m_nQuiet);
  // Read before the delete. A parent that loses its last child goes back to its closed picture,
  // and loses its expander unless it may still have children.
  QTreeWidgetItem* parent = i->parent();
  Forget(i);
  delete i;
  if (parent) ShowState(parent);
  return true;
}

bool CUiTreeCtrl::DeleteChildItems(HTREEITEM item) {
  QTreeWidgetItem* i = Find(item);
  if (!i) return false;
  Quiet quiet(m_nQuiet);
  bool had = i->childCount() > 0;
  // takeChildren detaches them all and returns its own list, so the loop does not run over a list
  // that the deletes change.
  for (QTreeWidgetItem* c : i->takeChildren()) {
    Forget(c);
    delete c;
  }
  i->setExpanded(false);
  // A branch that had children stays openable, so the owner can be asked to fill it again. One
  // that was already empty keeps its earlier setting.
  if (had) i->setData(0, kMayRole, true);
  ShowState(i);
  return true;
}

bool CUiTreeCtrl::SetItemMayHaveChildren(HTREEITEM item, bool may) {
  QTreeWidgetItem* i = Find(item);
  if (!i) return false;
  i->setData(0, kMayRole, may);
  ShowState(i);
  return true;
}

HTREEITEM CUiTreeCtrl::ItemAtPoint(int x, int y) const { return HandleOf(itemAt(x, y)); }

void* CUiTreeCtrl::GetItemData(HTREEITEM item) const {
  QTreeWidgetItem* i = Find(item);
  return i ? reinterpret_cast<void*>(static_cast<uintptr_t>(i->data(0, kDataRole).toULongLong()))
           : nullptr;
}

std::string CUiTreeCtrl::GetItemText(HTREEITEM item) const {
  QTreeWidgetItem* i = Find(item);
  return i ? i->text(0).toStdString() : std::string();
}

// The result 0 stands both for a top-level item and for an unknown handle.
HTREEITEM CUiTreeCtrl::GetParentItem(HTREEITEM item) const {
  QTreeWidgetItem* i = Find(item);
  return i ? HandleOf(i->parent()) : 0;
}

std::vector<HTREEITEM> CUiTreeCtrl::GetChildItems(HTREEITEM item) const {
  std::vector<HTREEITEM> out;
  // Handle 0 lists the top-level items; an unknown handle gives an empty list.
  if (!item) {
    for (int k = 0; k < topLevelItemCount(); ++k) out.push_back(HandleOf(topLevelItem(k)));
    return out;
  }
  if (QTreeWidgetItem* i = Find(item))
    for (int k = 0; k < i->childCount(); ++k) out.push_back(HandleOf(i->child(k)));
  return out;
}

// Counts the steps up to the top: 0 for a top-level item, 2 for a grandchild, -1 for an unknown
// handle.
int CUiTreeCtrl::GetItemLevel(HTREEITEM item) const {
  int level = -1;
  for (QTreeWidgetItem* i = Find(item); i; i = i->parent()) ++level;
  return level;
}

bool CUiTreeCtrl::IsItemOpen(HTREEITEM item) const {
  QTreeWidgetItem* i = Find(item);
  return i && i->isExpanded() && i->childCount() > 0;
}

QIcon CUiTreeCtrl::GetShownPicture(HTREEITEM item) const {
  QTreeWidgetItem* i = Find(item);
  return i ? i->icon(0) : QIcon();
}

HTREEITEM CUiTreeCtrl::GetSelectedItem() const { return HandleOf(currentItem()); }

bool CUiTreeCtrl::SelectItem(HTREEITEM item) {
  QTreeWidgetItem* i = Find(item);
  if (!i) return false;
  // Not under Quiet: if the current item changes, the owner gets OnTreeSelect, just as after a
  // click.
  setCurrentItem(i);
  return true;
}

QRect CUiTreeCtrl::GetItemRect(HTREEITEM item) const {
  QTreeWidgetItem* i = Find(item);
  return i ? visualItemRect(i) : QRect();
}

void CUiTreeCtrl::Open(QTreeWidgetItem* item) {
  // The item can be null here, when Enter is pressed with nothing current.
  if (m_pOwner && item) m_pOwner->OnTreeOpen(this, HandleOf(item), GetItemData(HandleOf(item)));
}

void CUiTreeCtrl::keyPressEvent(QKeyEvent* event) {
  // The owner is asked first, so by returning true it can take even Enter or the arrow keys away
  // from the control.
  if (m_pOwner && m_pOwner->OnTreeKey(this, event->key(), event->modifiers())) {
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Open(currentItem());
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void CUiTreeCtrl::OnExpanded(QTreeWidgetItem* item, bool expanding) {
  // Skips what the control does itself, such as the setExpanded calls in inserting and deleting.
  if (m_nQuiet || !item) return;
  HTREEITEM h = HandleOf(item);
  if (m_pOwner) m_pOwner->OnTreeExpand(this, h, GetItemData(h), expanding ? 0u : unsigned{UI_TREE_COLLAPSING});
  // The owner may have deleted the item meanwhile.
  QTreeWidgetItem* still = Find(h);
  if (!still) return;
  // The setExpanded(false) below sends its own collapse signal, which would otherwise reach the
  // owner as a second request.
  Quiet quiet(m_nQuiet);
  // Counted after the owner's answer, so children it has just inserted keep the item open.
  if (expanding && still->childCount() == 0) {
    // Nothing to show: the item is no longer offered for opening.
    still->setData(0, kMayRole, false);
    still->setExpanded(false);
  }
  ShowState(still);
}

}  // namespace vexo::ui
