// The control driven as a user drives it (keys, clicks) with an owner that
// records what it hears and fills branches on request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "uitree.h"

using vexo::ui::CUiTreeCtrl;
using vexo::ui::CUiTreeOwner;
using vexo::ui::HTREEITEM;
using vexo::ui::UiTreeItemRecord;

namespace {

// One flat colour, so a single pixel is enough to tell which picture an item shows.
QIcon Swatch(Qt::GlobalColor c) {
  QPixmap p(16, 16);
  p.fill(c);
  return QIcon(p);
}
// Reads a pixel from the middle of the 16 by 16 picture.
QRgb ColorOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixel(8, 8); }

// One call to the owner. The flags count for "expand"; the other kinds store 0, and "delete" has
// no item or data either.
struct Heard {
  std::string what;
  HTREEITEM item;
  void* data;
  unsigned flags;
};

class Owner : public CUiTreeOwner {
 public:
  std::vector<Heard> heard;
  // What an expansion inserts: filled by the test.
  std::function<void(CUiTreeCtrl*, HTREEITEM, unsigned)> onExpand;
  void OnTreeExpand(CUiTreeCtrl* tree, HTREEITEM item, void* data, unsigned flags) override {
    // Recorded before onExpand runs, so the request stands ahead of whatever the test's answer
    // sets off.
    heard.push_back({"expand", item, data, flags});
    if (onExpand) onExpand(tree, item, flags);
  }
  void OnTreeOpen(CUiTreeCtrl*, HTREEITEM item, void* data) override {
    heard.push_back({"open", item, data, 0});
  }
  void OnTreeSelect(CUiTreeCtrl*, HTREEITEM item, void* data) override {
    heard.push_back({"select", item, data, 0});
  }
  // True claims the key and keeps the control from acting on it. Arrows and Return get false and
  // go on to the control.
  bool OnTreeKey(CUiTreeCtrl*, int key, Qt::KeyboardModifiers) override {
    if (key != Qt::Key_Delete) return false;
    heard.push_back({"delete", 0, nullptr, 0});
    return true;
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const Heard& h : heard) n += h.what == what;
    // A matching entry adds 1, since the comparison is a bool.
    return n;
  }
};

// The addresses alone matter: each serves as a distinct client pointer to be found again.
int g_data[8];

struct Fixture {
  Owner owner;
  // Declared after the owner it points to, so it is destroyed first.
  CUiTreeCtrl tree{&owner};
  HTREEITEM root = 0, a = 0, b = 0, a1 = 0;
  // Builds Project with DS1 and Graph1 below it, and Temp below DS1. Red marks the closed picture
  // and green the open one.
  Fixture() {
    tree.resize(300, 400);
    tree.show();
    UiTreeItemRecord top{0, &g_data[0], "Project", Swatch(Qt::red), Swatch(Qt::green), true};
    EXPECT_TRUE(tree.InsertChildItems(&top, 1));
    // The field is the parent's handle on the way in and the new item's own on the way out, so
    // each level has to be inserted before the next can name it.
    root = top.item;
    UiTreeItemRecord kids[2] = {{root, &g_data[1], "DS1", Swatch(Qt::red), Swatch(Qt::green), true},
                                {root, &g_data[2], "Graph1", Swatch(Qt::red), Swatch(Qt::green), false}};
    EXPECT_TRUE(tree.InsertChildItems(kids, 2));
    a = kids[0].item;
    b = kids[1].item;
    UiTreeItemRecord grand{a, &g_data[3], "Temp", Swatch(Qt::red), Swatch(Qt::green), false};
    EXPECT_TRUE(tree.InsertChildItems(&grand, 1));
    a1 = grand.item;
    // Whatever was reported while building is dropped, and a test counts its own events from zero.
    owner.heard.clear();
  }
  // In viewport coordinates, so clicks go to tree.viewport() and not to the tree.
  QPoint Centre(HTREEITEM item) { return tree.GetItemRect(item).center(); }
};

TEST(TreeItems, InsertedItemsCarryTheirDataAndTheirParentsShowThem) {
  Fixture f;
  EXPECT_NE(f.root, 0u);
  EXPECT_NE(f.a, f.b);
  EXPECT_EQ(f.tree.GetChildItems(f.root), (std::vector<HTREEITEM>{f.a, f.b}));
  EXPECT_EQ(f.tree.GetParentItem(f.a1), f.a);
  EXPECT_EQ(f.tree.GetItemData(f.b), &g_data[2]);
  EXPECT_EQ(f.tree.GetItemText(f.a1), "Temp");
  // Levels count from 0 at the top: Project 0, DS1 1, Temp 2.
  EXPECT_EQ(f.tree.GetItemLevel(f.a1), 2);
  // A parent with child items is open and shows its open picture; a leaf
  // its closed one.
  EXPECT_TRUE(f.tree.IsItemOpen(f.a));
  EXPECT_EQ(ColorOf(f.tree.GetShownPicture(f.a)), QColor(Qt::green).rgb());
  EXPECT_FALSE(f.tree.IsItemOpen(f.b));
  EXPECT_EQ(ColorOf(f.tree.GetShownPicture(f.b)), QColor(Qt::red).rgb());
  // Nothing the control did itself was told to the owner.
  EXPECT_TRUE(f.owner.heard.empty());
}

TEST(TreeItems, ARecordUnderAnItemThatIsNotThereInsertsNothing) {
  Fixture f;
  // The first record is good and the second names no known item. The batch fails as a whole, and
  // the first record still holds its parent's handle.
  UiTreeItemRecord recs[2] = {{f.root, nullptr, "ok"}, {987654, nullptr, "orphan"}};
  EXPECT_FALSE(f.tree.InsertChildItems(recs, 2));
  EXPECT_EQ(f.tree.GetChildItems(f.root).size(), 2u);
  EXPECT_EQ(recs[0].item, f.root);
}

TEST(TreeItems, DeletedItemsAndTheirChildrenAreGoneForGood) {
  Fixture f;
  EXPECT_TRUE(f.tree.DeleteItem(f.a));
  EXPECT_FALSE(f.tree.HasItem(f.a));
  // Deleting the branch also ends the handles below it. Later calls with either handle return
  // false.
  EXPECT_FALSE(f.tree.HasItem(f.a1));
  EXPECT_FALSE(f.tree.SetItemText(f.a1, "x"));
  EXPECT_FALSE(f.tree.SetItemPictures(f.a, QIcon(), QIcon()));
  EXPECT_FALSE(f.tree.DeleteItem(f.a));
  EXPECT_EQ(f.tree.GetChildItems(f.root), (std::vector<HTREEITEM>{f.b}));
  // A new item never takes an old item's handle.
  UiTreeItemRecord again{f.root, nullptr, "DS2"};
  ASSERT_TRUE(f.tree.InsertChildItems(&again, 1));
  EXPECT_NE(again.item, f.a);
  EXPECT_NE(again.item, f.a1);
}

TEST(TreeItems, TextsPicturesAndLevelColoursChange) {
  Fixture f;
  EXPECT_TRUE(f.tree.SetItemText(f.b, "Graph One"));
  EXPECT_EQ(f.tree.GetItemText(f.b), "Graph One");
  EXPECT_TRUE(f.tree.SetItemPictures(f.b, Swatch(Qt::blue), Swatch(Qt::yellow)));
  EXPECT_EQ(ColorOf(f.tree.GetShownPicture(f.b)), QColor(Qt::blue).rgb());
  EXPECT_TRUE(f.tree.SetLevelTextColor(0, QColor(Qt::darkRed)));
  EXPECT_TRUE(f.tree.SetLevelTextColor(1, QColor(Qt::darkBlue)));
  EXPECT_FALSE(f.tree.SetLevelTextColor(-1, QColor(Qt::black)));
  // Finds the widget item by its text, which works because no two items here share one.
  auto colourOf = [&](HTREEITEM h) {
    for (QTreeWidgetItemIterator it(&f.tree); *it; ++it)
      if ((*it)->text(0).toStdString() == f.tree.GetItemText(h)) return (*it)->foreground(0).color();
    return QColor();
  };
  EXPECT_EQ(colourOf(f.root), QColor(Qt::darkRed));
  EXPECT_EQ(colourOf(f.a), QColor(Qt::darkBlue));
  // Deeper levels take the deepest colour set.
  EXPECT_EQ(colourOf(f.a1), QColor(Qt::darkBlue));
  EXPECT_TRUE(f.tree.SetSpacing(24, 24));
  EXPECT_EQ(f.tree.indentation(), 24);
  EXPECT_EQ(f.tree.GetItemRect(f.a).height(), 24);
}

TEST(TreeUser, ClosingABranchAsksTheOwnerWhoDeletesItsItemsAndOpeningAsksAgain) {
  Fixture f;
  f.owner.onExpand = [&](CUiTreeCtrl* tree, HTREEITEM item, unsigned flags) {
    if (flags & vexo::ui::UI_TREE_COLLAPSING) {
      // The owner deletes the children while it is still being told of the collapse, so the
      // control has to bear changes to the branch during the call.
      tree->DeleteChildItems(item);
      return;
    }
    UiTreeItemRecord r{item, &g_data[4], "Temp again"};
    tree->InsertChildItems(&r, 1);
  };
  f.tree.setFocus();
  f.tree.SelectItem(f.a);
  // Drops the "select" report that SelectItem has just caused, so that heard[0] is the expansion.
  f.owner.heard.clear();
  // Left closes an open branch; Right, further down, opens it again.
  QTest::keyClick(&f.tree, Qt::Key_Left);
  ASSERT_EQ(f.owner.Count("expand"), 1);
  EXPECT_EQ(f.owner.heard[0].item, f.a);
  EXPECT_EQ(f.owner.heard[0].data, &g_data[1]);
  EXPECT_EQ(f.owner.heard[0].flags, vexo::ui::UI_TREE_COLLAPSING);
  EXPECT_TRUE(f.tree.GetChildItems(f.a).empty());
  EXPECT_FALSE(f.tree.HasItem(f.a1));
  // Still openable: the children are read anew.
  QTest::keyClick(&f.tree, Qt::Key_Right);
  ASSERT_EQ(f.owner.Count("expand"), 2);
  EXPECT_EQ(f.owner.heard.back().flags, 0u);
  ASSERT_EQ(f.tree.GetChildItems(f.a).size(), 1u);
  EXPECT_EQ(f.tree.GetItemText(f.tree.GetChildItems(f.a)[0]), "Temp again");
  EXPECT_TRUE(f.tree.IsItemOpen(f.a));
}

TEST(TreeUser, OpeningAnItemTheOwnerFindsEmptyTakesAwayItsExpander) {
  Fixture f;
  // The last field promises children, so an expander is drawn though there are none. onExpand is
  // not set, so the owner adds nothing when asked.
  UiTreeItemRecord maybe{f.root, &g_data[5], "Script1", QIcon(), QIcon(), true};
  ASSERT_TRUE(f.tree.InsertChildItems(&maybe, 1));
  f.owner.heard.clear();
  // A click on the expander left of the item.
  QRect r = f.tree.GetItemRect(maybe.item);
  // Half an indentation left of the item's rectangle, the middle of the column the expander is
  // drawn in.
  QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, {},
                    QPoint(r.left() - f.tree.indentation() / 2, r.center().y()));
  ASSERT_EQ(f.owner.Count("expand"), 1);
  EXPECT_EQ(f.owner.heard[0].item, maybe.item);
  EXPECT_FALSE(f.tree.IsItemOpen(maybe.item));
  for (QTreeWidgetItemIterator it(&f.tree); *it; ++it)
    if ((*it)->text(0) == QStringLiteral("Script1")) {
      EXPECT_EQ((*it)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    }
}

TEST(TreeUser, ClicksSelectDoubleClicksAndEnterOpenAndDeleteGoesToTheOwner) {
  Fixture f;
  QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, {}, f.Centre(f.b));
  ASSERT_EQ(f.owner.Count("select"), 1);
  EXPECT_EQ(f.owner.heard.back().item, f.b);
  EXPECT_EQ(f.owner.heard.back().data, &g_data[2]);
  EXPECT_EQ(f.tree.GetSelectedItem(), f.b);
  // The same viewport coordinates serve to click an item and to look it up.
  EXPECT_EQ(f.tree.ItemAtPoint(f.Centre(f.a1).x(), f.Centre(f.a1).y()), f.a1);
  // A double click: its first click, then the second.
  QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, {}, f.Centre(f.a1));
  QTest::mouseDClick(f.tree.viewport(), Qt::LeftButton, {}, f.Centre(f.a1));
  ASSERT_EQ(f.owner.Count("open"), 1);
  EXPECT_EQ(f.owner.heard.back().item, f.a1);
  // A double click opens; it does not fold the branch.
  EXPECT_TRUE(f.tree.IsItemOpen(f.a));
  // Return acts on the current item, so DS1 has to be selected first.
  f.tree.SelectItem(f.a);
  QTest::keyClick(&f.tree, Qt::Key_Return);
  EXPECT_EQ(f.owner.Count("open"), 2);
  EXPECT_EQ(f.owner.heard.back().item, f.a);
  // The control hands the key over and deletes nothing by itself.
  QTest::keyClick(&f.tree, Qt::Key_Delete);
  EXPECT_EQ(f.owner.Count("delete"), 1);
  EXPECT_TRUE(f.tree.HasItem(f.a));
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication, which reads it when built. The last argument 0 leaves a
  // platform already set in the environment alone.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
