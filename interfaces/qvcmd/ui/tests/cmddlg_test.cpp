/*
 * Checks how CQvCommandDialog builds its fields from a command's attribute descriptors and how the
 * entered values get back into the command. The tests share one small attribute table and two
 * command types, which a Registered object enters for the length of a test; the tall dialog brings
 * its own table and type. A test makes a command by its type name, puts a dialog on it and then
 * inspects the widgets or works them with key presses and clicks.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "qvcmd.h"
#include "qvcmddlg.h"
#include "tests/ui_test_support.h"
#include "uicmd.h"

extern std::vector<std::string> g_reported;

using vexo::ui::testing::WhenModal;

namespace {

// These stay below 9920, where the eighty ids of the tall dialog begin.
enum : uint16_t { kGrid = 9901, kCount = 9902, kSide = 9903, kPage = 9904, kNote = 9905, kGroup = 9906, kHidden = 9907, kWord = 9908 };

// The refused-value test types 11, just past the upper end, and then 7, which is inside.
const QV_RANGE_DATA kCountRange = {1, 10};
const char* const kSides[] = {"Left", "Center", "Right"};
const QV_CHOICE_LIST kSideList = {3, 3, kSides, nullptr};
const uint16_t kPageMembers[] = {kNote};
const QV_MEMBER_LIST kPageList = {1, kPageMembers};
const uint16_t kGroupMembers[] = {kCount, kSide};
const QV_MEMBER_LIST kGroupList = {2, kGroupMembers};

// The third column holds the default text that the first test finds in the widgets: "1" checks the
// Grid box, "3" fills Count and "Center" is selected for Side. kGroup and kPage only point to
// lists of members. The row with QV_ATTR_TABLE_END closes the table and must stay last, as the
// tall dialog copies it from there.
const QV_ATTR_DESCRIPTOR kTable[] = {
    {kGrid, "Grid", "1", QV_KIND_INTEGER, 2, 0, 0, 0, nullptr, "Show &Grid", 2, "",
     RUNTIME_CLASS(CQvIntValue)},
    {kCount, "Count", "3", QV_KIND_INTEGER, 2, 0, 0, 0, &kCountRange, "&Count:", 4, "",
     RUNTIME_CLASS(CQvIntValue)},
    {kSide, "Side", "Center", QV_KIND_CHOICE, 2, 0, 0, 0, &kSideList, "&Side:", 0, "",
     RUNTIME_CLASS(CQvChoiceValue)},
    {kGroup, "", {}, 0, 1, 0, 2, 0, &kGroupList, "Layout", 0, "", RUNTIME_CLASS(CQvNameValue)},
    {kPage, "", {}, QV_KIND_PAGE, 0, 0, 0, 0, &kPageList, "&Notes", 23, "", QV_PAGE_VALUE_TYPE},
    {kNote, "Note", "", QV_KIND_TEXT, 8, 0, 0, 0, nullptr, "&Note:", 4, "",
     RUNTIME_CLASS(CQvTextValue)},
    {kHidden, "Hidden", "", QV_KIND_TEXT, 8, 0, 0, 0, nullptr, "", 3, "",
     RUNTIME_CLASS(CQvTextValue)},
    {kWord, "from", "", 0, 1, 0, 2048, 0, nullptr, "&From:", 0, "", RUNTIME_CLASS(CQvNameValue)},
    {QV_ATTR_TABLE_END, "", "", 0, 1, 0, 0, 0, nullptr, "", 0, "", RUNTIME_CLASS(CQvIntValue)},
};

// Sets the order of the fields: the group gives way to Count and Side, kHidden gets no field and
// the page brings Note, which makes Grid, Count, Side, Note. The closing 0 is included in the
// count of 5.
const uint16_t kArgs[] = {kGrid, kGroup, kHidden, kPage, 0};
const QV_ATTR_ID_LIST kArgList = {5, kArgs};
// Registered hands out this record's address and needs it again to unregister, so it lives at file
// scope.
CQvTypeRecord g_type;
// The script form's word, and a page's field named loose as well.
const uint16_t kPagedArgs[] = {kWord, kNote, kGrid, kPage, 0};
const QV_ATTR_ID_LIST kPagedArgList = {5, kPagedArgs};
CQvTypeRecord g_pagedType;

// The table goes in before the types whose argument lists use its ids, and everything comes out in
// reverse order. Declare it first in a test, so that the command and dialog are destroyed before
// their type is unregistered.
struct Registered {
  Registered() {
    QvRegisterAttributeTable(kTable);
    QvRegisterType(&g_type, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, &CQvCommand::typeInfo,
                   &kArgList, "LayoutDialog", "LayoutDialog");
    QvRegisterType(&g_pagedType, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, &CQvCommand::typeInfo,
                   &kPagedArgList, "PagedDialog", "PagedDialog");
  }
  ~Registered() {
    QvUnregisterType(&g_pagedType);
    QvUnregisterType(&g_type);
    QvUnregisterAttributeTable(kTable);
  }
};

// Empties the field by key events before typing, so that "7" typed over the default "3" gives "7"
// and not "37".
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

}  // namespace

TEST(CommandDialog, FieldsFollowTheDescriptors) {
  Registered r;
  CQvRef<CQvCommand> command(QvCreateCommandByName("LayoutDialog"));
  ASSERT_TRUE(command);
  CQvCommandDialog dialog(command.get(), nullptr, nullptr);
  EXPECT_EQ(dialog.GetFieldIds(), (std::vector<uint16_t>{kGrid, kCount, kSide, kNote}));
  auto* grid = dynamic_cast<QCheckBox*>(dialog.GetField(kGrid));
  auto* count = dynamic_cast<QLineEdit*>(dialog.GetField(kCount));
  auto* side = dynamic_cast<QComboBox*>(dialog.GetField(kSide));
  // A field of another widget class casts to null, and the test stops here before using it.
  ASSERT_TRUE(grid && count && side);
  EXPECT_TRUE(grid->isChecked());
  EXPECT_EQ(count->text(), QStringLiteral("3"));
  EXPECT_EQ(side->count(), 3);
  EXPECT_EQ(side->currentText(), QStringLiteral("Center"));
  EXPECT_EQ(dialog.GetPageCaptions(), (std::vector<std::string>{"Notes"}));
  EXPECT_EQ(dialog.GetField(kHidden), nullptr);
}

TEST(CommandDialog, TheFirstFieldHasTheFocusWhenTheDialogOpens) {
  Registered r;
  CQvRef<CQvCommand> command(QvCreateCommandByName("LayoutDialog"));
  ASSERT_TRUE(command);
  CQvCommandDialog dialog(command.get(), nullptr, nullptr);
  QWidget* focused = nullptr;
  // DoModal blocks, so this callback does its work while the dialog is open. It has to close the
  // dialog, or DoModal would not return.
  WhenModal<CQvCommandDialog>([&](CQvCommandDialog* d) {
    // Asks the dialog for its own focus widget, which Qt knows even when the window is not the
    // active one.
    focused = d->focusWidget();
    QTest::mouseClick(d->Control<QPushButton>(vexo::ui::ID_CANCEL), Qt::LeftButton);
  });
  dialog.DoModal();
  EXPECT_EQ(focused, dialog.GetField(kGrid));
}

// One callback presses OK twice: first with 11, which must be refused, then with 7, which must end
// the dialog.
TEST(CommandDialog, ARefusedValueKeepsTheDialogOpenAndChangesNothing) {
  Registered r;
  CQvRef<CQvCommand> command(QvCreateCommandByName("LayoutDialog"));
  ASSERT_TRUE(command);
  g_reported.clear();
  CQvCommandDialog dialog(command.get(), nullptr, nullptr);
  int steps = 0;
  WhenModal<CQvCommandDialog>([&](CQvCommandDialog* d) {
    auto* count = dynamic_cast<QLineEdit*>(d->GetField(kCount));
    TypeInto(count, QStringLiteral("11"));
    QTest::mouseClick(d->Control<QPushButton>(vexo::ui::ID_OK), Qt::LeftButton);
    ++steps;
    // After the refusal the dialog is still open, the cursor is back in the faulty field and the
    // command has received nothing for Count.
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(count->hasFocus());
    EXPECT_EQ(command->GetArgumentText(kCount), nullptr);
    TypeInto(count, QStringLiteral("7"));
    d->Control<QComboBox>(kSide)->setCurrentIndex(2);
    // Space turns the box off from its default of 1, hence the "0" expected below.
    QTest::keyClick(d->Control<QCheckBox>(kGrid), Qt::Key_Space);
    // The comma is there for the round trip at the end: the text must come back from the script
    // form as one value.
    TypeInto(dynamic_cast<QLineEdit*>(d->GetField(kNote)), QStringLiteral("a, b"));
    QTest::mouseClick(d->Control<QPushButton>(vexo::ui::ID_OK), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.DoModal(), static_cast<int>(vexo::ui::ID_OK));
  // Shows that the callback ran; otherwise its own checks would be missed without a failure.
  EXPECT_EQ(steps, 1);
  // One message in all, so the second OK raised none.
  ASSERT_EQ(g_reported.size(), 1u);
  EXPECT_NE(g_reported[0].find("The value \"11\" is not valid for Count."), std::string::npos)
      << g_reported[0];
  EXPECT_STREQ(command->GetArgumentText(kCount), "7");
  EXPECT_STREQ(command->GetArgumentText(kSide), "Right");
  EXPECT_STREQ(command->GetArgumentText(kGrid), "0");
  EXPECT_STREQ(command->GetArgumentText(kNote), "a, b");
  // The command's text reads back to the same values.
  std::string text = command->GetScriptText();
  std::string error;
  CQvRef<CQvCommand> again(QvCommandFromText(text, &error));
  ASSERT_TRUE(again) << error;
  EXPECT_STREQ(again->GetArgumentText(kNote), "a, b");
}

// Note stands in the argument list both loose, ahead of Grid, and through its page. It must appear
// once, inside the tab, and so comes after Grid in the list of fields.
TEST(CommandDialog, AFieldOfAPageShowsOnlyThereAndTheScriptWordsShowNone) {
  Registered r;
  CQvRef<CQvCommand> command(QvCreateCommandByName("PagedDialog"));
  ASSERT_TRUE(command);
  CQvCommandDialog dialog(command.get(), nullptr, nullptr);
  EXPECT_EQ(dialog.GetFieldIds(), (std::vector<uint16_t>{kGrid, kNote}));
  EXPECT_EQ(dialog.GetField(kWord), nullptr);
  auto* tabs = dialog.findChild<QTabWidget*>();
  ASSERT_TRUE(tabs);
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_TRUE(tabs->widget(0)->isAncestorOf(dialog.GetField(kNote)));
  EXPECT_FALSE(tabs->isAncestorOf(dialog.GetField(kGrid)));
  for (QLabel* l : dialog.findChildren<QLabel*>()) EXPECT_NE(l->text(), QStringLiteral("&From"));
}

TEST(CommandDialog, ADialogTallerThanTheScreenScrollsItsFieldsAndKeepsItsButtons) {
  // Eighty check boxes: many times the height of any screen.
  static std::vector<std::string> labels;
  static std::vector<QV_ATTR_DESCRIPTOR> table;
  static std::vector<uint16_t> ids;
  if (table.empty()) {
    // All labels are made before the first c_str() is taken, because a growing vector moves its
    // strings and would leave earlier pointers dangling. The vectors are static and filled once,
    // so a repeated run reuses them.
    for (uint16_t k = 0; k < 80; ++k) labels.push_back("Option " + std::to_string(k));
    for (uint16_t k = 0; k < 80; ++k) {
      table.push_back({static_cast<uint16_t>(9920 + k), "", "0", QV_KIND_INTEGER, 2, 0, 0, 0, nullptr,
                       labels[k].c_str(), 2, "", RUNTIME_CLASS(CQvIntValue)});
      ids.push_back(static_cast<uint16_t>(9920 + k));
    }
    table.push_back(kTable[std::size(kTable) - 1]);
    // The list then has 81 entries for 80 fields.
    ids.push_back(0);
  }
  ASSERT_EQ(QvRegisterAttributeTable(table.data()), 1);
  const QV_ATTR_ID_LIST list = {static_cast<uint16_t>(ids.size()), ids.data()};
  CQvTypeRecord type;
  QvRegisterType(&type, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, &CQvCommand::typeInfo, &list,
                 "TallDialog", "TallDialog");
  {
    // The inner scope ends the dialog and the command before their type and table are
    // unregistered.
    CQvRef<CQvCommand> command(QvCreateCommandByName("TallDialog"));
    ASSERT_TRUE(command);
    CQvCommandDialog dialog(command.get(), nullptr, nullptr);
    EXPECT_EQ(dialog.GetFieldIds().size(), 80u);
    dialog.show();
    // Lets Qt carry out the show and the layout, so that the sizes read next are real.
    QApplication::processEvents();
    const QRect screen = dialog.screen()->availableGeometry();
    EXPECT_LE(dialog.frameGeometry().height(), screen.height());
    auto* fields = dialog.findChild<QScrollArea*>("vexoCommandFields");
    ASSERT_TRUE(fields);
    EXPECT_TRUE(fields->verticalScrollBar()->isVisible());
    auto* ok = dialog.Control<QPushButton>(vexo::ui::ID_OK);
    EXPECT_TRUE(ok->isVisible());
    // The button's lower edge, in the dialog's coordinates, must lie inside the dialog: the
    // buttons stay in view while the fields scroll.
    EXPECT_LE(ok->mapTo(&dialog, QPoint(0, ok->height())).y(), dialog.height());
    dialog.hide();
  }
  QvUnregisterType(&type);
  QvUnregisterAttributeTable(table.data());
}
