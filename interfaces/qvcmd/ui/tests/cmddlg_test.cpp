#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "qvcmd.h"
#include "qvcmddlg.h"
#include "tests/ui_test_support.h"
#include "uicmd.h"

extern std::vector<std::string> g_reported;

using vexo::ui::testing::WhenModal;

namespace {

enum : uint16_t { kGrid = 9901, kCount = 9902, kSide = 9903, kPage = 9904, kNote = 9905, kGroup = 9906, kHidden = 9907 };

const QV_RANGE_DATA kCountRange = {1, 10};
const char* const kSides[] = {"Left", "Center", "Right"};
const QV_CHOICE_LIST kSideList = {3, 3, kSides, nullptr};
const uint16_t kPageMembers[] = {kNote};
const QV_MEMBER_LIST kPageList = {1, kPageMembers};
const uint16_t kGroupMembers[] = {kCount, kSide};
const QV_MEMBER_LIST kGroupList = {2, kGroupMembers};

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
    {QV_ATTR_TABLE_END, "", "", 0, 1, 0, 0, 0, nullptr, "", 0, "", RUNTIME_CLASS(CQvIntValue)},
};

const uint16_t kArgs[] = {kGrid, kGroup, kHidden, kPage, 0};
const QV_ATTR_ID_LIST kArgList = {5, kArgs};
CQvTypeRecord g_type;

struct Registered {
  Registered() {
    QvRegisterAttributeTable(kTable);
    QvRegisterType(&g_type, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, &CQvCommand::typeInfo,
                   &kArgList, "LayoutDialog", "LayoutDialog");
  }
  ~Registered() {
    QvUnregisterType(&g_type);
    QvUnregisterAttributeTable(kTable);
  }
};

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
  ASSERT_TRUE(grid && count && side);
  EXPECT_TRUE(grid->isChecked());
  EXPECT_EQ(count->text(), QStringLiteral("3"));
  EXPECT_EQ(side->count(), 3);
  EXPECT_EQ(side->currentText(), QStringLiteral("Center"));
  EXPECT_EQ(dialog.GetPageCaptions(), (std::vector<std::string>{"Notes"}));
  EXPECT_EQ(dialog.GetField(kHidden), nullptr);
}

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
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(count->hasFocus());
    EXPECT_EQ(command->GetArgumentText(kCount), nullptr);
    TypeInto(count, QStringLiteral("7"));
    d->Control<QComboBox>(kSide)->setCurrentIndex(2);
    QTest::keyClick(d->Control<QCheckBox>(kGrid), Qt::Key_Space);
    TypeInto(dynamic_cast<QLineEdit*>(d->GetField(kNote)), QStringLiteral("a, b"));
    QTest::mouseClick(d->Control<QPushButton>(vexo::ui::ID_OK), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.DoModal(), static_cast<int>(vexo::ui::ID_OK));
  EXPECT_EQ(steps, 1);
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
