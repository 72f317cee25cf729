// The data sheet editor in the program, driven as a user drives it: files
// opened into windows, keys typed into cells, clicks on headers, the
// clipboard, Go To Cell, printing, saving. What the user did is checked in
// the data system's cells and files.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <bit>
#include <cmath>

#include "ded_fixture.h"
#include "qvcommand.h"

using vexo::spread::kHeader;
using vexo::ui::testing::AnswerMessageBox;
using vexo::ui::testing::WaitUntil;

extern std::vector<std::string> g_reported;

TEST_F(DataEditor, AFileOpensIntoAWindowShowingItsCells) {
  const std::string path = WriteSheetFile("cells.zyd", {{1.25f, 2.5f, 3.75f}, {10, 20}});
  CQvDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  auto* g = GridOf(doc);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Shown(g, 1, 1), "1.25");
  EXPECT_EQ(Shown(g, 1, 3), "3.75");
  EXPECT_EQ(Shown(g, 2, 2), "20.00");
  EXPECT_EQ(Shown(g, 2, 3), "");
  EXPECT_EQ(Shown(g, 1, kHeader), "1");
}

TEST_F(DataEditor, TypedNumbersAndTextsGoIntoTheCells) {
  CQvDocument* doc = Open(WriteSheetFile("typing.zyd", {{1, 2, 3}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ASSERT_NE(g, nullptr);
  ClickCell(g, 1, 2);
  TypeInto(g, "42.5");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  EXPECT_EQ(Float(s, 1, 2), 42.5f);
  EXPECT_EQ(Shown(g, 1, 2), "42.50");
  EXPECT_TRUE(doc->IsModified());
  // A new position takes the sheet's default kind; a character column takes text.
  ClickCell(g, 3, 1);
  TypeInto(g, "-7e-3");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  EXPECT_EQ(Float(s, 3, 1), -7e-3f);
  ASSERT_EQ(DSCreateColumn(s->GetSheetId(), 2, 'S'), 0);
  QApplication::processEvents();
  ClickCell(g, 2, 1);
  TypeInto(g, "hello there");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  EXPECT_EQ(Text(s, 2, 1), "hello there");
  EXPECT_EQ(Shown(g, 2, kHeader), "2*");
}

TEST_F(DataEditor, ABadNumberIsRefusedWithItsMessageAndTheCellKeepsItsValue) {
  CQvDocument* doc = Open(WriteSheetFile("bad.zyd", {{1, 2, 3}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ClickCell(g, 1, 3);
  std::string message;
  auto answered = AnswerMessageBox("OK", &message);
  TypeInto(g, "12abc");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  EXPECT_EQ(message, "Please enter a number.");
  EXPECT_TRUE(g->Editor()->isVisible());
  EXPECT_EQ(g->Editor()->text(), "12abc");
  // A number no cell can hold is refused with the range.
  g->Editor()->setText("1e39");
  g->SetEditText("1e39");
  answered = AnswerMessageBox("OK", &message);
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  EXPECT_NE(message.find("Please enter a number between"), std::string::npos) << message;
  QTest::keyClick(g->Editor(), Qt::Key_Escape);
  EXPECT_FALSE(g->Editor()->isVisible());
  EXPECT_EQ(Float(s, 1, 3), 3.0f);
  EXPECT_FALSE(doc->IsModified());
  // "." alone means the missing value, as the sheet's texts say.
  ClickCell(g, 1, 1);
  TypeInto(g, ".");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  EXPECT_TRUE(std::isnan(Float(s, 1, 1)) || Float(s, 1, 1) != 1.0f);
}

TEST_F(DataEditor, UndoBringsBackTheExactOldValueAndRedoTheNewOne) {
  const float old = 0.1f;
  CQvDocument* doc = Open(WriteSheetFile("undo.zyd", {{old, 1234567.0f}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ClickCell(g, 1, 1);
  TypeInto(g, "7654321");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  ASSERT_EQ(Float(s, 1, 1), 7654321.0f);
  ClickCell(g, 1, 2);
  QTest::keyClick(g->Table(), Qt::Key_F2);
  EXPECT_EQ(g->Editor()->text(), "1234567");  // every digit of the float offered
  QTest::keyClicks(g->Editor(), "8");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  ASSERT_EQ(Float(s, 1, 2), 12345678.0f);
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(std::bit_cast<uint32_t>(Float(s, 1, 2)), std::bit_cast<uint32_t>(1234567.0f));
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(std::bit_cast<uint32_t>(Float(s, 1, 1)), std::bit_cast<uint32_t>(old));
  EXPECT_EQ(Shown(g, 1, 1), "0.10");
  ASSERT_EQ(QvRedoLastCommand(1), 1);
  EXPECT_EQ(Float(s, 1, 1), 7654321.0f);
  EXPECT_EQ(Shown(g, 1, 1), "7654321.00");
}

TEST_F(DataEditor, SavedClosedAndReopenedTheSheetIsTheSame) {
  const std::string path = WriteSheetFile("save.zyd", {{1, 2, 3}, {4, 5}});
  CQvDocument* doc = Open(path);
  auto* g = GridOf(doc);
  ClickCell(g, 2, 3);
  TypeInto(g, "6.5");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  ClickCell(g, 4, 2);
  TypeInto(g, "99");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  EXPECT_EQ(SheetOf(doc)->PeekColumn(3), nullptr);  // looking at nothing made nothing
  ASSERT_TRUE(Command(vexo::ui::ID_FILE_SAVE));
  EXPECT_FALSE(doc->IsModified());
  ASSERT_TRUE(Command(vexo::ui::ID_FILE_CLOSE));
  ASSERT_TRUE(WaitUntil([] { return QvGetOpenDocuments().empty(); }));
  CQvDocument* again = Open(path);
  CQvDataSheet* s = SheetOf(again);
  ASSERT_NE(s, nullptr);
  const float want[4][3] = {{1, 2, 3}, {4, 5, 6.5f}, {0, 0, 0}, {0, 99, 0}};
  EXPECT_EQ(s->GetColumnCount(), 4);
  for (int16_t c = 1; c <= 2; ++c)
    for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(Float(s, c, r), want[c - 1][r - 1]) << c << "," << r;
  EXPECT_EQ(Float(s, 4, 2), 99.0f);
  EXPECT_TRUE(std::isnan(Float(s, 4, 1)) || !std::isfinite(Float(s, 4, 1)));
  EXPECT_EQ(Shown(GridOf(again), 2, 3), "6.50");
}

TEST_F(DataEditor, ClosingWithUnsavedChangesAsksFirst) {
  const std::string path = WriteSheetFile("ask.zyd", {{1, 2}});
  CQvDocument* doc = Open(path);
  auto* g = GridOf(doc);
  ClickCell(g, 1, 1);
  TypeInto(g, "5");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  std::string question;
  auto answered = AnswerMessageBox("Cancel", &question);
  Command(vexo::ui::ID_FILE_CLOSE);
  ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  EXPECT_NE(question.find("Save changes"), std::string::npos) << question;
  EXPECT_EQ(QvGetOpenDocuments().size(), 1u);
  answered = AnswerMessageBox("No");
  Command(vexo::ui::ID_FILE_CLOSE);
  ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  ASSERT_TRUE(WaitUntil([] { return QvGetOpenDocuments().empty(); }));
  CQvDataSheet* s = SheetOf(Open(path));
  EXPECT_EQ(Float(s, 1, 1), 1.0f);  // the change was not saved
}
