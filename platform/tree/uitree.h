// The tree control: an outline of items, each with a text, the data its
// owner gave it and two pictures (shown closed and open). The owner fills it
// level by level as the user opens branches: an item shows its children
// while it has child items, and asking to open an item that has none (but
// may have) is a request to the owner to insert them. Everything the user
// does reaches the owner as a notification, synchronously.
#pragma once

#include <QIcon>
#include <QTreeWidget>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vexo::ui {

class CUiTreeCtrl;

// An item of the control; 0 is none (the root level).
using HTREEITEM = uintptr_t;

// One item to insert: the parent (0: the root level) goes in, the new
// item's handle comes back in the same field.
struct UiTreeItemRecord {
  HTREEITEM item = 0;
  void* data = nullptr;
  std::string text;
  QIcon closed{};
  QIcon open{};
  // Shows the expander before any child item is there, so the user can ask
  // for them.
  bool mayHaveChildren = false;
};

// The expand notification's flag: the item is being closed.
enum : unsigned { UI_TREE_COLLAPSING = 0x0001 };

// Whoever fills the control hears what the user does there.
class CUiTreeOwner {
 public:
  virtual ~CUiTreeOwner() = default;
  // The user opened (or, with UI_TREE_COLLAPSING, closed) the item: the
  // owner inserts its child items, or deletes them.
  virtual void OnTreeExpand(CUiTreeCtrl* tree, HTREEITEM item, void* data, unsigned flags) {}
  // The user asked for the item itself (a double click, Enter).
  virtual void OnTreeOpen(CUiTreeCtrl* tree, HTREEITEM item, void* data) {}
  // The current item changed (0: none).
  virtual void OnTreeSelect(CUiTreeCtrl* tree, HTREEITEM item, void* data) {}
  // A key the control does not use for moving; true when the owner took it.
  virtual bool OnTreeKey(CUiTreeCtrl* tree, int key, Qt::KeyboardModifiers modifiers) {
    return false;
  }
};

class CUiTreeCtrl : public QTreeWidget {
 public:
  explicit CUiTreeCtrl(CUiTreeOwner* owner, QWidget* parent = nullptr);
  ~CUiTreeCtrl() override;

  // ---- settings; each answers true when taken
  // The indent of a level and the height of a row, in pixels.
  bool SetSpacing(int indent, int rowHeight);
  bool SetItemFont(const QFont& font);
  // The text colour of the items of a level (0 the top); deeper levels take
  // the deepest colour set.
  bool SetLevelTextColor(int level, const QColor& color);

  // ---- items; each answers false for an item that is not there
  // Inserts the records' items, in order, at the end of their parents'
  // children; a parent with child items shows them. False (nothing
  // inserted) when a parent is not an item.
  bool InsertChildItems(UiTreeItemRecord* records, size_t count);
  bool SetItemPictures(HTREEITEM item, const QIcon& closed, const QIcon& open);
  bool SetItemText(HTREEITEM item, const std::string& text);
  // Deletes the item and everything below it.
  bool DeleteItem(HTREEITEM item);
  // Deletes the items below it; the item stays openable.
  bool DeleteChildItems(HTREEITEM item);
  // Whether an item without child items offers to be opened.
  bool SetItemMayHaveChildren(HTREEITEM item, bool may);
  // The item under the point (viewport coordinates); 0 when none.
  HTREEITEM ItemAtPoint(int x, int y) const;
  bool HasItem(HTREEITEM item) const;
  void* GetItemData(HTREEITEM item) const;
  std::string GetItemText(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  std::vector<HTREEITEM> GetChildItems(HTREEITEM item) const;
  int GetItemLevel(HTREEITEM item) const;
  bool IsItemOpen(HTREEITEM item) const;
  // The icon the item shows now (open while it shows children).
  QIcon GetShownPicture(HTREEITEM item) const;
  HTREEITEM GetSelectedItem() const;
  bool SelectItem(HTREEITEM item);
  // The item's row on the screen, in viewport coordinates.
  QRect GetItemRect(HTREEITEM item) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTreeWidgetItem* Find(HTREEITEM item) const;
  static HTREEITEM HandleOf(const QTreeWidgetItem* item);
  void ShowState(QTreeWidgetItem* item);
  void ApplyLevelColor(QTreeWidgetItem* item);
  void Forget(QTreeWidgetItem* item);
  void OnExpanded(QTreeWidgetItem* item, bool expanding);
  void Open(QTreeWidgetItem* item);

  CUiTreeOwner* m_pOwner;
  std::map<HTREEITEM, QTreeWidgetItem*> m_items;
  std::vector<QColor> m_levelColors;
  HTREEITEM m_nNext = 1;
  int m_nRowHeight = -1;
  // While the control itself opens or closes items, it tells nobody.
  int m_nQuiet = 0;
};

}  // namespace vexo::ui
