// The data sheet editor in the program, driven as a user drives it: files
// opened into windows, keys typed into cells, clicks on headers, the
// clipboard, Go To Cell, printing, saving. What the user did is checked in
// the data system's cells and files.
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QFileInfo>
#include <QPointer>
#include <QComboBox>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QFile>
#include <QMessageBox>
#include <QPrinter>
#include <QRadioButton>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QTableView>
#include <bit>
#include <charconv>
#include <cmath>

#include "ded_fixture.h"
#include "messages.h"
#include "modload.h"
#include "qvcommand.h"
#include "qvprintdlg.h"
#include "qvwnddoc.h"
#include "uiclip.h"
#include "uidrag.h"

using vexo::spread::kHeader;
using vexo::ui::testing::AnswerMessageBox;
using vexo::ui::testing::WaitUntil;

// The Go To Cell test clears this list before it provokes a refusal, so an entry found afterwards
// belongs to that refusal.
extern std::vector<std::string> g_reported;

TEST_F(DataEditor, AFileOpensIntoAWindowShowingItsCells) {
  // The outer list holds columns and the inner ones their cells from row 1 down: column 1 gets
  // three values here and column 2 gets two. The cell helpers take column before row as well, so
  // (1, 3) is 3.75.
  const std::string path = WriteSheetFile("cells.zyd", {{1.25f, 2.5f, 3.75f}, {10, 20}});
  CQvDocument* doc = Open(path);
  ASSERT_NE(doc, nullptr);
  auto* g = GridOf(doc);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Shown(g, 1, 1), "1.25");
  EXPECT_EQ(Shown(g, 1, 3), "3.75");
  EXPECT_EQ(Shown(g, 2, 2), "20.00");
  // Column 2 ends at row 2, so the cell under its last value shows an empty text and not a zero.
  EXPECT_EQ(Shown(g, 2, 3), "");
  // kHeader in the row's place addresses the column's header cell, which shows the plain number
  // for this column without a name.
  EXPECT_EQ(Shown(g, 1, kHeader), "1");
}

TEST_F(DataEditor, TypedNumbersAndTextsGoIntoTheCells) {
  CQvDocument* doc = Open(WriteSheetFile("typing.zyd", {{1, 2, 3}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ASSERT_NE(g, nullptr);
  ClickCell(g, 1, 2);
  TypeInto(g, "42.5");
  // The keys go to the in-place editor that typing opened, not to the table: Return has to reach
  // the editor to commit the edit.
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  EXPECT_EQ(Float(s, 1, 2), 42.5f);
  // The cell shows two decimals while the sheet holds 42.5; the stored and the shown value are
  // checked apart because they can differ.
  EXPECT_EQ(Shown(g, 1, 2), "42.50");
  EXPECT_TRUE(doc->IsModified());
  // A new position takes the sheet's default kind; a character column takes text.
  ClickCell(g, 3, 1);
  // The file has one column, so this edit at column 3 also has to make the column it writes into.
  TypeInto(g, "-7e-3");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  EXPECT_EQ(Float(s, 3, 1), -7e-3f);
  ASSERT_EQ(DSCreateColumn(s->GetSheetId(), 2, 'S'), 0);
  // The column was made by a direct data call and not through the view, so queued events get a
  // chance to run before the click and the typing rely on it.
  QApplication::processEvents();
  ClickCell(g, 2, 1);
  TypeInto(g, "hello there");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  EXPECT_EQ(Text(s, 2, 1), "hello there");
  // The character column's header carries a star after its number, where the number column of the
  // first test shows a bare "1".
  EXPECT_EQ(Shown(g, 2, kHeader), "2*");
}

TEST_F(DataEditor, TypedValuesTooWideForTheirCellShowAsHashesOrCutOnTheRight) {
  CQvDocument* doc = Open(WriteSheetFile("wide.zyd", {{1}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ASSERT_EQ(DSCreateColumn(s->GetSheetId(), 2, 'S'), 0);
  QApplication::processEvents();
  ClickCell(g, 1, 1);
  TypeInto(g, "12345678901");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  // There is no click before this typing: Return has moved the active cell from row 1 to row 2,
  // and the number lands there, as the check of cell (1, 2) below needs.
  TypeInto(g, "123456789");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  ClickCell(g, 2, 1);
  TypeInto(g, "delta epsilon gamma");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  // Both sides round to the nearest float, 12345678848, so the comparison is exact although the
  // typed number itself has no float form.
  EXPECT_EQ(Float(s, 1, 1), 12345678901.0f);
  EXPECT_EQ(Text(s, 2, 1), "delta epsilon gamma");
  Shown(g, 1, 1);
  ASSERT_EQ(g->GetColWidth(1), 12) << "the sheet file's default width";
  // With its two decimals the value takes 14 characters (11 digits, the point, two more), too many
  // for a column twelve wide. A number cut short would read as a different number, so hashes stand
  // in its place.
  const QString hashes = g->PaintedText(1, 1);
  // This must come first: an empty text would also pass the next check, which compares the text
  // with a row of hashes of its own length, whatever that length is.
  EXPECT_FALSE(hashes.isEmpty());
  EXPECT_EQ(hashes, QString(hashes.size(), QLatin1Char('#')));
  // The typed 123456789 is stored as 123456792, the nearest float, since floats of this size lie 8
  // apart. Nine digits, the point and two decimals make exactly twelve characters, the widest
  // number that still fits.
  EXPECT_EQ(g->PaintedText(1, 2), "123456792.00") << "twelve characters fit a column twelve wide";
  const QString cut = g->PaintedText(2, 1);
  // Text may be cut where a number may not: it ends in the ellipsis character U+2026. The next
  // check takes that character off and asks that the rest be the start of the full text, wherever
  // the cut fell.
  EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
  EXPECT_TRUE(QString("delta epsilon gamma").startsWith(cut.chopped(1))) << cut.toStdString();
}

TEST_F(DataEditor, ABadNumberIsRefusedWithItsMessageAndTheCellKeepsItsValue) {
  CQvDocument* doc = Open(WriteSheetFile("bad.zyd", {{1, 2, 3}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ClickCell(g, 1, 3);
  std::string message;
  // The answer is armed before the key that raises the box: a modal box runs its own event loop,
  // and the key press would not return until something closed it.
  auto answered = AnswerMessageBox("OK", &message);
  TypeInto(g, "12abc");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  EXPECT_EQ(message, "Please enter a number.");
  // A refused edit stays open with the text as typed, so that the user can correct it and need not
  // type it again.
  EXPECT_TRUE(g->Editor()->isVisible());
  EXPECT_EQ(g->Editor()->text(), "12abc");
  // A number no cell can hold is refused with the range.
  g->Editor()->setText("1e39");
  // 1e39 is a well-formed number but lies above the largest float, about 3.4e38, so the message
  // about the range is expected here and not the one about entering a number.
  g->SetEditText("1e39");
  // Each arming gives a new flag. The old one is already true, and waiting on it would end at once
  // without the second box having been seen.
  answered = AnswerMessageBox("OK", &message);
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  EXPECT_NE(message.find("Please enter a number between"), std::string::npos) << message;
  // Escape gives the edit up. After two refusals and this, the cell must still hold 3 and the
  // document must not count as changed.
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
  // The checks below compare bit patterns, so a value that came back through a rounded text and
  // differed in its last bit would be caught.
  const float old = 0.1f;
  CQvDocument* doc = Open(WriteSheetFile("undo.zyd", {{old, 1234567.0f}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ClickCell(g, 1, 1);
  TypeInto(g, "7654321");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  ASSERT_EQ(Float(s, 1, 1), 7654321.0f);
  ClickCell(g, 1, 2);
  // F2 opens the editor on the present content, where typing on the cell starts a new one. The "8"
  // is therefore appended to 1234567 and gives 12345678, which is below 2^24 and so exact as a
  // float.
  QTest::keyClick(g->Table(), Qt::Key_F2);
  EXPECT_EQ(g->Editor()->text(), "1234567");  // every digit of the float offered
  QTest::keyClicks(g->Editor(), "8");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  ASSERT_EQ(Float(s, 1, 2), 12345678.0f);
  // Undo runs from the newest edit back: this call restores cell (1, 2), the next one cell (1, 1).
  // The single redo further down then repeats the edit undone last, the one in (1, 1).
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
  // Column 2 came from the file with two cells, so this edit lengthens it by one.
  ClickCell(g, 2, 3);
  TypeInto(g, "6.5");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  // Column 4 is made while column 3 does not exist. The gap has to survive the save, which is why
  // the count checked after reopening is 4 although only three columns hold cells.
  ClickCell(g, 4, 2);
  TypeInto(g, "99");
  QTest::keyClick(g->Editor(), Qt::Key_Return);
  EXPECT_EQ(SheetOf(doc)->PeekColumn(3), nullptr);  // looking at nothing made nothing
  ASSERT_TRUE(Command(vexo::ui::ID_FILE_SAVE));
  EXPECT_FALSE(doc->IsModified());
  ASSERT_TRUE(Command(vexo::ui::ID_FILE_CLOSE));
  // The file is opened again only when no document is left, so the values checked below are those
  // written to disk and not those still in memory.
  ASSERT_TRUE(WaitUntil([] { return QvGetOpenDocuments().empty(); }));
  CQvDocument* again = Open(path);
  CQvDataSheet* s = SheetOf(again);
  ASSERT_NE(s, nullptr);
  // The zeros in columns 3 and 4 are fillers: the loop reads columns 1 and 2 only, and column 4 is
  // checked by itself because its untyped cells are missing values, not zeros.
  const float want[4][3] = {{1, 2, 3}, {4, 5, 6.5f}, {0, 0, 0}, {0, 99, 0}};
  EXPECT_EQ(s->GetColumnCount(), 4);
  for (int16_t c = 1; c <= 2; ++c)
    for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(Float(s, c, r), want[c - 1][r - 1]) << c << "," << r;
  EXPECT_EQ(Float(s, 4, 2), 99.0f);
  // Typing in row 2 made row 1 of the new column along with it, and that cell must come back as
  // missing, a value that is not finite.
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
  // Cancel must stop the close itself and not just the save, so the document is still counted as
  // open afterwards.
  auto answered = AnswerMessageBox("Cancel", &question);
  Command(vexo::ui::ID_FILE_CLOSE);
  ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  EXPECT_NE(question.find("Save changes"), std::string::npos) << question;
  EXPECT_EQ(QvGetOpenDocuments().size(), 1u);
  // "No" closes without writing. Opening the same file again then has to give the old 1 and not
  // the typed 5.
  answered = AnswerMessageBox("No");
  Command(vexo::ui::ID_FILE_CLOSE);
  ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  ASSERT_TRUE(WaitUntil([] { return QvGetOpenDocuments().empty(); }));
  CQvDataSheet* s = SheetOf(Open(path));
  EXPECT_EQ(Float(s, 1, 1), 1.0f);  // the change was not saved
}

TEST_F(DataEditor, ABlockCopiesToTheClipboardAsTabTextAndPastesBack) {
  CQvDocument* doc = Open(WriteSheetFile("clip.zyd", {{1, 2, 3}, {10, 20, 30}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ClickCell(g, 1, 2);
  // A Shift click extends the selection from the cell clicked before: columns 1 to 2, rows 2 to 3.
  ClickCell(g, 2, 3, Qt::ShiftModifier);
  ASSERT_TRUE(Command(vexo::ui::ID_EDIT_COPY));
  // Each row becomes a line with tabs between its columns and CR LF at its end, the last row
  // included. The numbers go out as "2" and not as the shown "2.00".
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "2\t20\r\n3\t30\r\n");
  ClickCell(g, 3, 5);
  // The active cell takes the top left of the copied block: 2 goes to (3, 5), and 30, one column
  // right and one row down, to (4, 6). Neither column existed before.
  ASSERT_TRUE(Command(vexo::ui::ID_EDIT_PASTE));
  EXPECT_EQ(Float(s, 3, 5), 2.0f);
  EXPECT_EQ(Float(s, 4, 6), 30.0f);
  EXPECT_EQ(Shown(g, 4, 6), "30.00");
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(DataEditor, TabTextFromAnotherProgramPastesAsCells) {
  CQvDocument* doc = Open(WriteSheetFile("other.zyd", {{1, 2, 3, 4}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  // As a spreadsheet or an editor puts it: LF line ends, a last line without one.
  QApplication::clipboard()->setText("0.5\t-2\n1e3\t7");
  // The text is two rows by two columns and starts at row 2, so it overwrites rows 2 and 3 of
  // column 1, makes column 2 and leaves the 4 in row 4 alone.
  ClickCell(g, 1, 2);
  ASSERT_TRUE(Command(vexo::ui::ID_EDIT_PASTE));
  EXPECT_EQ(Float(s, 1, 2), 0.5f);
  EXPECT_EQ(Float(s, 2, 2), -2.0f);
  EXPECT_EQ(Float(s, 1, 3), 1000.0f);
  EXPECT_EQ(Float(s, 2, 3), 7.0f);
  EXPECT_EQ(Float(s, 1, 4), 4.0f);
  // Insert Paste moves the cells below down and marks the sheet changed.
  doc->SetModifiedFlag(0);
  QApplication::clipboard()->setText("9\n");
  ClickCell(g, 1, 1);
  // This command runs PasteCells with 0 where Paste passes 1. Column 1 held 1, 0.5, 1000, 4; with
  // 9 put in at the top it reads 9, 1, 0.5, 1000, 4, so the old first cell is now in row 2 and the
  // 4 in row 5.
  ASSERT_TRUE(Command(40055));
  EXPECT_EQ(Float(s, 1, 1), 9.0f);
  EXPECT_EQ(Float(s, 1, 2), 1.0f);
  EXPECT_EQ(Float(s, 1, 5), 4.0f);
  // The flag was cleared after the first paste, so it is this second paste that has set it again,
  // in PasteCells.
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(DataEditor, CutLeavesTheTextAndAMissingCellWithItsUndo) {
  CQvDocument* doc = Open(WriteSheetFile("cut.zyd", {{1.5f, 2}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ClickCell(g, 1, 1);
  // CutCells copies first and deletes second. The other way round the clipboard would get the
  // emptied cell and not 1.5.
  ASSERT_TRUE(Command(vexo::ui::ID_EDIT_CUT));
  // A single cell is copied as a full line too, with its line end.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1.5\r\n");
  EXPECT_FALSE(std::isfinite(Float(s, 1, 1)));
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(Float(s, 1, 1), 1.5f);
}

namespace {
// Answers the Go To Cell dialog with a column and a row text and OK.
std::shared_ptr<bool> AnswerGoTo(const QString& col, const QString& row) {
  // The callback runs once the dialog is up, while the command that opened it is still waiting in
  // the dialog's own loop. Arm it first, give the command next, then look at the returned flag.
  return vexo::ui::testing::WhenModal<QDialog>([col, row](QDialog* d) {
    auto boxes = d->findChildren<QComboBox*>();
    // A dialog without the two boxes is closed here; left open, it would keep the command waiting
    // and the test would hang instead of failing.
    if (boxes.size() < 2) return d->reject();
    // The boxes are told apart by their order among the dialog's children: the column comes first,
    // the row second.
    boxes[0]->setEditText(col);
    boxes[1]->setEditText(row);
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "OK") return QTest::mouseClick(b, Qt::LeftButton);
  });
}
std::pair<int32_t, int32_t> Active(vexo::spread::SpreadGrid* g) {
  int32_t c = 0, r = 0;
  g->GetActiveCell(c, r);
  return {c, r};
}
}  // namespace

TEST_F(DataEditor, GoToCellTakesCurrentEndAndNames) {
  // The columns have 5, 3 and 2 cells. The different lengths show which column END was measured in
  // when it is given as a row.
  CQvDocument* doc = Open(WriteSheetFile("goto.zyd", {{1, 2, 3, 4, 5}, {1, 2, 3}, {7, 8}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ASSERT_EQ(DSRenameColumn(s->GetSheetId(), 2, "Y"), 0);
  ClickCell(g, 1, 4);
  auto done = AnswerGoTo("CURRENT", "CURRENT");
  QTest::keyClick(g->Table(), Qt::Key_F5);
  // The command is given only if F5 did not bring up the dialog. Both lead to GoToCell, and the
  // dialog is modal, so an F5 that worked has set the flag by now.
  if (!*done) Command(44076);
  ASSERT_TRUE(WaitUntil([&] { return *done; }));
  EXPECT_EQ(Active(g), std::make_pair(1, 4));
  done = AnswerGoTo("END", "END");
  Command(44076);
  ASSERT_TRUE(WaitUntil([&] { return *done; }));
  // END as a column is the last one, 3, and END as a row is the end of that column: row 2, not row
  // 5 of the longest column.
  EXPECT_EQ(Active(g), std::make_pair(3, 2));
  EXPECT_EQ(s->GetCurrentColumn(), 3);
  EXPECT_EQ(s->GetCurrentRow(), 2);
  done = AnswerGoTo("Y", "END");
  Command(44076);
  ASSERT_TRUE(WaitUntil([&] { return *done; }));
  // The name given to column 2 leads to it, and END now means row 3, the length of the column
  // asked for and not that of the column left behind.
  EXPECT_EQ(Active(g), std::make_pair(2, 3));
  // A name no column has is reported, not taken as the last column.
  g_reported.clear();
  done = AnswerGoTo("NOPE", "1");
  bool cancelled = false;
  QTimer poll;
  poll.setInterval(20);
  // The refused dialog stays open and Command below does not return until it closes, so a timer
  // has to do the closing from inside the dialog's loop.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Once the refusal was reported the dialog is still open: leave it.
    auto* d = dynamic_cast<QDialog*>(QApplication::activeModalWidget());
    // All three conditions are needed: the answer was given, the refusal has been reported, and a
    // dialog is still there to close. Closing it earlier would end the dialog before the name had
    // been judged.
    if (*done && !g_reported.empty() && d) {
      cancelled = true;
      d->reject();
    }
  });
  poll.start();
  Command(44076);
  ASSERT_TRUE(WaitUntil([&] { return *done && cancelled; }));
  EXPECT_FALSE(g_reported.empty());
  // A refused name must leave the active cell where the last good move put it.
  EXPECT_EQ(Active(g), std::make_pair(2, 3));
  EXPECT_EQ(s->GetColumnCount(), 3);  // END looked, made nothing
}

TEST_F(DataEditor, KeysInsertAndDeleteBlocksRowsAndColumns) {
  CQvDocument* doc = Open(WriteSheetFile("keys.zyd", {{1, 2, 3}, {10, 20, 30}, {100, 200, 300}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  // Reads a column down to its present length, so one comparison catches a cell too many or too
  // few as well as a wrong value.
  auto col = [&](int16_t c) {
    std::vector<float> v;
    for (int32_t r = 1; r <= DSGetColumnLength(s->GetSheetId(), c); ++r) v.push_back(Float(s, c, r));
    return v;
  };
  ClickCell(g, 2, 2);
  QTest::keyClick(g->Table(), Qt::Key_Plus, Qt::ControlModifier);  // a block at the current cell
  EXPECT_EQ(col(2).size(), 4u);
  // The 20 that stood in row 2 has moved to row 3, while column 1 keeps its three cells: a block
  // insertion shifts the selected column and not the whole row.
  EXPECT_EQ(Float(s, 2, 3), 20.0f);
  EXPECT_EQ(col(1), (std::vector<float>{1, 2, 3}));
  // The selection still stands on the inserted cell, so the deletion takes just that one and
  // brings the column back.
  QTest::keyClick(g->Table(), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(col(2), (std::vector<float>{10, 20, 30}));
  // Ctrl+Insert is Copy, never a deletion.
  QTest::keyClick(g->Table(), Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(col(2), (std::vector<float>{10, 20, 30}));
  // Rows and columns through their commands on the selection.
  ClickCell(g, kHeader, 2);
  QTest::keyClick(g->Table(), Qt::Key_R, Qt::AltModifier | Qt::ControlModifier);
  // Row 2 was selected through its row number, so the new row goes in across the columns and the 2
  // of column 1 moves down to row 3.
  EXPECT_EQ(Float(s, 1, 3), 2.0f) << "InsertRow";
  QTest::keyClick(g->Table(), Qt::Key_R, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(col(1), (std::vector<float>{1, 2, 3})) << "DeleteRow";
  // The header click selects the whole column. Deleting it moves old column 3 into place 2, and
  // the insertion that follows pushes it back to 3.
  ClickCell(g, 2, kHeader);
  QTest::keyClick(g->Table(), Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(col(2), (std::vector<float>{100, 200, 300})) << "DeleteCol";
  QTest::keyClick(g->Table(), Qt::Key_C, Qt::AltModifier | Qt::ControlModifier);
  EXPECT_EQ(col(3), (std::vector<float>{100, 200, 300})) << "InsertCol";
  // Delete on a block deletes it.
  ClickCell(g, 1, 1);
  ClickCell(g, 1, 2, Qt::ShiftModifier);
  // Rows 1 and 2 of column 1 are selected; they go, and the 3 below them moves up as the column's
  // one remaining cell.
  QTest::keyClick(g->Table(), Qt::Key_Delete);
  EXPECT_EQ(col(1), (std::vector<float>{3})) << "DeleteBlock";
}

// The Delete key on one cell clears it in place (the cells below stay), and
// its one undo record puts back the exact old value or text; a block goes
// through DeleteBlock, whose undo puts the cells back where they were.
TEST_F(DataEditor, TheDeleteKeyClearsTheCellsAndTheirUndoPutsThemBack) {
  CQvDocument* doc = Open(WriteSheetFile("delete.zyd", {{1234567.0f, 2, 3}, {0.1f, 20, 30}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  const int32_t id = s->GetSheetId();
  ASSERT_EQ(DSSetStringCell(id, 3, 1, "Ball"), 0);
  // The text was set by a direct data call, which goes past the view, so the views are told to
  // refresh by hand.
  s->UpdateViews(0, nullptr);
  auto text = [&](int16_t c, int32_t r) {
    char buffer[32] = {};
    DSGetStringCell(id, c, r, buffer);
    return std::string(buffer);
  };
  // The count is taken after the set-up calls, so the difference checked below comes from the two
  // Delete keys alone.
  const int before = QvGetUndoCount();
  ClickCell(g, 1, 1);
  QTest::keyClick(g->Table(), Qt::Key_Delete);
  // The missing value is a NaN, and a NaN is not equal to anything, itself included, so its bits
  // are compared.
  EXPECT_EQ(std::bit_cast<uint32_t>(Float(s, 1, 1)), 0xFFFFFFFFu) << "the missing value";
  EXPECT_EQ(Float(s, 1, 2), 2.0f) << "the cells below stay where they are";
  EXPECT_EQ(DSGetColumnLength(id, 1), 3);
  EXPECT_EQ(Shown(g, 1, 1), "");
  ClickCell(g, 3, 1);
  QTest::keyClick(g->Table(), Qt::Key_Delete);
  EXPECT_EQ(text(3, 1), "");
  ASSERT_EQ(QvGetUndoCount(), before + 2) << "one record a cell";
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(text(3, 1), "Ball");
  EXPECT_EQ(Shown(g, 3, 1), "Ball");
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(std::bit_cast<uint32_t>(Float(s, 1, 1)), std::bit_cast<uint32_t>(1234567.0f))
      << "every digit of the float, not a rounded text";
  EXPECT_EQ(Shown(g, 1, 1), "1234567.00");
  // The last undo put back cell (1, 1), so the redo clears that cell again. The undo after it
  // restores the starting state for the block below.
  ASSERT_EQ(QvRedoLastCommand(1), 1);
  EXPECT_FALSE(std::isfinite(Float(s, 1, 1)));
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  // A block: the cells go, and come back with their values.
  ClickCell(g, 2, 1);
  ClickCell(g, 2, 2, Qt::ShiftModifier);
  QTest::keyClick(g->Table(), Qt::Key_Delete);
  // Unlike a single cell, a block is taken out: the 30 of row 3 moves up to row 1 and the column
  // is one cell long. The undo has to push it back down to row 3.
  EXPECT_EQ(Float(s, 2, 1), 30.0f);
  EXPECT_EQ(DSGetColumnLength(id, 2), 1);
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(std::bit_cast<uint32_t>(Float(s, 2, 1)), std::bit_cast<uint32_t>(0.1f));
  EXPECT_EQ(Float(s, 2, 2), 20.0f);
  EXPECT_EQ(Float(s, 2, 3), 30.0f);
  EXPECT_EQ(Shown(g, 2, 2), "20.00");
  // A whole column: its cells come back in the column's own format.
  CQvRef<CQvDSColumn> column;
  s->GetColumn(2, column);
  // Three decimals differ from the two shown by default, so "20.000" after the undo proves that
  // the column's own format came back and not just its numbers.
  column->SetPrecision(3);
  s->UpdateViews(0, nullptr);
  ASSERT_EQ(Shown(g, 2, 2), "20.000");
  ClickCell(g, 2, kHeader);
  QTest::keyClick(g->Table(), Qt::Key_Delete);
  EXPECT_EQ(DSGetColumnLength(id, 2), 0);
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(Float(s, 2, 2), 20.0f);
  EXPECT_EQ(Shown(g, 2, 2), "20.000");
}

namespace {
// Drags from one client point to another with the left button, through the
// window system as a user's mouse does (the drag runs its own loop, so the
// moves that follow the start are queued before it).
void DragBetween(QWidget* from, QPoint start, QWidget* to, QPoint end, Qt::KeyboardModifiers mods = {}) {
  // The mouse events go to the top-level window and so need its coordinates; both points are
  // therefore mapped from their widgets to the window first.
  QWindow* window = from->window()->windowHandle();
  const QPoint a = from->mapTo(from->window(), start);
  const QPoint b = to->mapTo(to->window(), end);
  QTest::mousePress(window, Qt::LeftButton, {}, a);
  // Once the drag runs, the mouse goes on to the target and lets go there.
  auto* poll = new QTimer;
  poll->setInterval(10);
  // The drag's own loop keeps this timer running. On the first tick that finds a drag under way
  // the timer stops itself, so the moves are queued once, and it is deleted later because it
  // cannot be destroyed inside its own signal.
  QObject::connect(poll, &QTimer::timeout, [poll, window, b, mods] {
    if (!vexo::ui::UiIsDragRunning()) return;
    poll->stop();
    poll->deleteLater();
    // A move just short of the target comes first, so that the pointer arrives there by a real
    // movement before the button is let go.
    QTest::mouseMove(window, b - QPoint(6, 0));
    QTest::mouseMove(window, b);
    QTest::mouseRelease(window, Qt::LeftButton, mods, b);
  });
  poll->start();
  // Twelve pixels from the press are meant as enough movement to start the drag. The timer has to
  // be running by then, since this call may not return until the drag is over.
  QTest::mouseMove(window, a + QPoint(12, 0));
  WaitUntil([] { return !vexo::ui::UiIsDragRunning(); });
}
}  // namespace

TEST_F(DataEditor, ABlockDraggedInTheSheetMovesAndWithCtrlCopies) {
  CQvDocument* doc = Open(WriteSheetFile("drag.zyd", {{1, 2, 3, 4}, {10, 20, 30, 40}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ClickCell(g, 1, 1);
  ClickCell(g, 1, 2, Qt::ShiftModifier);
  // The press is one pixel inside the left edge of the block's first cell, at half its height.
  vexo::spread::GridRect rc = g->GetCellRect(1, 1);
  QPoint grab(rc.left + 1, (rc.top + rc.bottom) / 2);
  // The drop point sits as far from its cell's left edge as the grab did: in a cell 80 pixels wide
  // the centre is at 40, less 39 gives 1.
  DragBetween(g->Client(), grab, g->Client(), CellCenter(g, 3, 5) - QPoint((rc.right - rc.left) / 2 - 1, 0));
  ASSERT_TRUE(WaitUntil([&] { return DSGetColumnLength(s->GetSheetId(), 3) > 0; }));
  EXPECT_EQ(Float(s, 3, 5), 1.0f);
  EXPECT_EQ(Float(s, 3, 6), 2.0f);
  // The check accepts a missing value as well as another number that moved up into the cell; what
  // it rules out is the dragged 1 still being there.
  EXPECT_FALSE(std::isfinite(Float(s, 1, 1)) && Float(s, 1, 1) == 1.0f) << "moved, not copied";
  // With Ctrl held the same sheet copies.
  ClickCell(g, 2, 1);
  ClickCell(g, 2, 2, Qt::ShiftModifier);
  rc = g->GetCellRect(2, 1);
  grab = QPoint(rc.left + 1, (rc.top + rc.bottom) / 2);
  // DragBetween sends the modifier with the release of the button, so Ctrl counts at the drop and
  // not when the block is picked up.
  DragBetween(g->Client(), grab, g->Client(),
              CellCenter(g, 4, 1) - QPoint((rc.right - rc.left) / 2 - 1, 0), Qt::ControlModifier);
  ASSERT_TRUE(WaitUntil([&] { return DSGetColumnLength(s->GetSheetId(), 4) > 0; }));
  EXPECT_EQ(Float(s, 4, 1), 10.0f);
  EXPECT_EQ(Float(s, 4, 2), 20.0f);
  // The source is read as well, since a move would fill column 4 in just the same way.
  EXPECT_EQ(Float(s, 2, 1), 10.0f);
}

TEST_F(DataEditor, ADropOntoItsOwnPlaceOrOverlappingIsRefused) {
  CQvDocument* doc = Open(WriteSheetFile("overlap.zyd", {{1, 2, 3, 4}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ClickCell(g, 1, 1);
  ClickCell(g, 1, 3, Qt::ShiftModifier);
  std::string warning;
  auto answered = AnswerMessageBox("OK", &warning);
  vexo::spread::GridRect rc = g->GetCellRect(1, 1);
  QPoint grab(rc.left + 1, (rc.top + rc.bottom) / 2);
  // The block is rows 1 to 3 and is dropped one row lower, so it would cover rows 2 to 4 and share
  // rows 2 and 3 with its own source.
  DragBetween(g->Client(), grab, g->Client(), QPoint(grab.x(), CellCenter(g, 1, 2).y()));
  ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  EXPECT_NE(warning.find("overlap"), std::string::npos) << warning;
  for (int32_t r = 1; r <= 4; ++r) EXPECT_EQ(Float(s, 1, r), float(r));
}

TEST_F(DataEditor, OnlyTheDragThisProgramRunsIsTakenAsABlock) {
  CQvDocument* doc = Open(WriteSheetFile("forged.zyd", {{1, 2}}));
  auto* g = GridOf(doc);
  // Data under the cell-block type that no drag of this program made: what
  // another program could offer.
  QMimeData forged;
  forged.setData(vexo::ui::UiMimeTypeOfFormat(vexo::ui::UiRegisterClipboardFormat("QVTSYS_16777226")),
                 QByteArray(16, '\x11'));
  // The events are made by hand and sent straight to the control, so no drag of this program is
  // running while it judges them.
  QDragEnterEvent enter(CellCenter(g, 1, 1), Qt::CopyAction | Qt::MoveAction, &forged, Qt::LeftButton, {});
  // sendEvent returns after the event has been handled, so whether it was accepted can be read on
  // the next line.
  QApplication::sendEvent(g->Client(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  QDropEvent drop(QPointF(CellCenter(g, 2, 2)), Qt::CopyAction, &forged, Qt::LeftButton, {});
  QApplication::sendEvent(g->Client(), &drop);
  EXPECT_FALSE(drop.isAccepted());
  QApplication::processEvents();
  // The drop aimed at column 2, so a block that was taken would show as a second column.
  EXPECT_EQ(SheetOf(doc)->GetColumnCount(), 1);
}

TEST_F(DataEditor, ASelectedRangePrintsToAPdfFileWithItsPages) {
  std::vector<float> a(300), b(300), c(300);
  for (int i = 0; i < 300; ++i) a[i] = float(i), b[i] = float(2 * i), c[i] = float(3 * i);
  CQvDocument* doc = Open(WriteSheetFile("print.zyd", {a, b, c}));
  auto* g = GridOf(doc);
  ClickCell(g, 1, 1);
  // Row 250 lies far below the window. It is scrolled into view, and its cells are waited for,
  // before the Shift click that needs a visible place to hit.
  g->ShowCell(2, 250, vexo::spread::kShowInView);
  ASSERT_TRUE(WaitUntil([g] { return !g->HasPendingRequests(); }));
  ClickCell(g, 2, 250, Qt::ShiftModifier);
  const std::string pdf = Path("range.pdf");
  auto answered = vexo::ui::testing::WhenModal<QDialog>([&](QDialog* d) {
    ASSERT_EQ(d->objectName(), QStringLiteral("printDialog"));
    auto* destination = d->findChild<QComboBox*>("destination");
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->currentText(), QStringLiteral("PDF file"));
    if (auto* name = d->findChild<QLineEdit*>("filename")) name->setText(QString::fromStdString(pdf));
    // The choice limits the print to the selected block. Printing the whole sheet would add column
    // 3 and 50 more rows, and the page count would no longer match the plan below.
    if (auto* selection = d->findChild<QRadioButton*>("printSelection")) selection->setChecked(true);
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "Print") QTest::mouseClick(b, Qt::LeftButton);
  });
  Command(vexo::ui::ID_FILE_PRINT);
  ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  // The pages the control plans for rows 1 to 250 of columns 1 and 2 on the
  // document's paper, less its half-inch margins, headings on.
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(dynamic_cast<CQvWndDocument*>(doc)->GetPrinter().pageLayout());
  const double dpi = printer.resolution();
  vexo::spread::GridModel::PrintLayout layout;
  // The scale is printer dots for each screen pixel: at 1200 dots an inch and a screen of 96 it is
  // 12.5.
  layout.scale = dpi / g->Table()->logicalDpiX();
  const QRectF paper = printer.pageLayout().fullRectPixels(int(dpi));
  // One inch in dots, half for each side, is taken off. Letter paper 8.5 inches wide at 1200 dots
  // an inch leaves 10200 - 1200 = 9000.
  layout.pageWidth = int(paper.width() - dpi);
  layout.pageHeight = int(paper.height() - dpi);
  layout.columnHeadings = layout.rowHeadings = true;
  const size_t expected = g->PlanPages(vexo::spread::GridBlock{1, 1, 2, 250}, layout).size();
  // With a plan of just one page the comparison would also pass for a print that stopped after its
  // first page.
  ASSERT_GT(expected, 1u);
  EXPECT_EQ(vexo::ui::testing::PdfPageCount(pdf), int(expected));
  EXPECT_TRUE(DedProgram::Get().frame->isEnabled());
  // The window shows what it showed before the print.
  int32_t top = 0;
  g->GetTopLeft(nullptr, &top);
  // The window had been scrolled to show row 250, so a top row above 200 means that printing did
  // not scroll it back.
  EXPECT_GT(top, 200);
}

namespace {
// The program's Import Data: the dialog answered with a file and a sheet.
int ImportThroughTheDialog(const std::string& file, const std::string& sheet) {
  // The function is fetched from the module by name, so the compiler cannot check the cast: its
  // signature must be kept the same as the exported function's.
  auto run = reinterpret_cast<int (*)(QWidget*)>(
      QvGetProcAddress(DedProgram::Get().qvded, "QvRunImportDataDialog"));
  // -1 keeps a module without this function apart from the results the dialog itself returns.
  if (!run) return -1;
  auto answered = vexo::ui::testing::WhenModal<vexo::ui::CUiDialog>([&](vexo::ui::CUiDialog* d) {
    auto* name = d->Control<QLineEdit>(1152);
    QTest::keyClicks(name, QString::fromStdString(file));
    // A line edit reports the end of editing when it loses the focus. That happens here, before
    // the sheet name is set, so that whatever the dialog does with the file name comes first.
    name->clearFocus();
    if (auto* box = d->Control<QComboBox>(4109)) box->setEditText(QString::fromStdString(sheet));
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "OK") return QTest::mouseClick(b, Qt::LeftButton);
  });
  return run(DedProgram::Get().frame);
}
// The document's Export Data: the dialog answered with a file.
void ExportThroughTheDialog(const std::string& file) {
  auto answered = vexo::ui::testing::WhenModal<vexo::ui::CUiDialog>([&](vexo::ui::CUiDialog* d) {
    auto* name = d->Control<QLineEdit>(1152);
    name->setText(QString::fromStdString(file));
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "OK") return QTest::mouseClick(b, Qt::LeftButton);
  });
  DedProgram::Get().frame->ExecuteCommand(44100);
}
std::string Slurp(const std::string& path) {
  QFile f(QString::fromStdString(path));
  // A file that cannot be opened gives a marker text, which shows up in the failure message, where
  // an empty string could pass for an empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}
}  // namespace

TEST_F(DataEditor, AMillionRowCsvImportsAndExportsToTheSameText) {
  constexpr int kRows = 1000000;
  std::string text;
  text.reserve(kRows * 40);
  char buf[32];
  for (int r = 1; r <= kRows; ++r) {
    // The four columns try different kinds of number: whole ones, quarters, reciprocals that need
    // every digit, and small negatives whose factor runs from 1 to 977 and starts again.
    const float v[4] = {float(r), float(r) * 0.25f, 1.0f / float(r), -float(r % 977 + 1) * 3.5e-7f};
    for (int c = 0; c < 4; ++c) {
      // Without a format, to_chars writes the shortest text that reads back as the same float,
      // such as 0.33333334 for a third and 1e+06 for a million. The export has to choose the same
      // form for the bytes to agree.
      auto e = std::to_chars(buf, buf + sizeof buf, v[c]);
      text.append(buf, e.ptr);
      text += c < 3 ? ',' : '\n';
    }
  }
  const std::string csv = Path("million.csv");
  {
    // The inner block closes the file, and so writes out what is buffered, before the import reads
    // it.
    QFile f(QString::fromStdString(csv));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  ASSERT_EQ(ImportThroughTheDialog(csv, "MILLION"), static_cast<int>(vexo::ui::ID_OK));
  auto* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheet("MILLION"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetColumnCount(), 4);
  EXPECT_EQ(sheet->GetLongestColumnLength(), kRows);
  EXPECT_EQ(Float(sheet, 3, 3), 1.0f / 3.0f);
  // Its window, and Export Data from there.
  CQvDocument* doc = QvFindTemplateByExtension("zyd")->OpenDocumentForObject(sheet, 1);
  // Export Data is a command of the document, so the imported sheet needs an open window before
  // the export can be given from the main frame.
  ASSERT_NE(GridOf(doc), nullptr);
  const std::string out = Path("million.txt");
  ExportThroughTheDialog(out);
  const std::string back = Slurp(out);
  // The texts are compared byte by byte up to the first difference, so that a failure prints some
  // 80 characters around it and not two texts of many megabytes.
  size_t at = 0;
  while (at < back.size() && at < text.size() && back[at] == text[at]) ++at;
  EXPECT_EQ(at, text.size()) << "first difference at byte " << at << ": written \""
                             << text.substr(at > 40 ? at - 40 : 0, 80) << "\" exported \""
                             << back.substr(at > 40 ? at - 40 : 0, 80) << "\"";
  // The check above is also met by an export that holds the whole text and more after it; the
  // equal sizes rule that out.
  EXPECT_EQ(back.size(), text.size());
}

TEST_F(DataEditor, ImportTakesMissingValuesTextsAndBlankLines) {
  const std::string file = Path("mixed.txt");
  {
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1,red,2.5\n,green,3\n\n4,,M\n5,blue,6\n");
  }
  ASSERT_EQ(ImportThroughTheDialog(file, "MIXED"), static_cast<int>(vexo::ui::ID_OK));
  auto* s = dynamic_cast<CQvDataSheet*>(QvFindDataSheet("MIXED"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetColumnType(1), 'F');
  EXPECT_EQ(s->GetColumnType(2), 'S');
  EXPECT_EQ(Float(s, 1, 1), 1.0f);
  EXPECT_FALSE(std::isfinite(Float(s, 1, 2)));
  EXPECT_EQ(Text(s, 2, 2), "green");
  EXPECT_EQ(Float(s, 3, 1), 2.5f);
  // The last line's cells are all there, whatever the blank line became.
  const int32_t n = DSGetColumnLength(s->GetSheetId(), 1);
  // Column 1's length serves as the row of the last line, since it is 4 or 5 depending on whether
  // the blank line became a row.
  EXPECT_EQ(Float(s, 1, n), 5.0f);
  EXPECT_EQ(Text(s, 2, n), "blue");
  EXPECT_EQ(Float(s, 3, n), 6.0f);
  // The row before the last is "4,,M": the M is read as a missing value.
  EXPECT_FALSE(std::isfinite(Float(s, 3, n - 1)));
}

TEST_F(DataEditor, TheViewAnswersTheSmartCursorAndHelpContextMessages) {
  CQvDocument* doc = Open(WriteSheetFile("messages.zyd", {{1, 2, 3}, {4, 5, 6}}));
  auto* g = GridOf(doc);
  ASSERT_NE(g, nullptr);
  QWidget* view = nullptr;
  // The search climbs from the control through its parents to the first widget that is both a
  // message target and a view, since that is the one that answers the registered messages.
  for (QWidget* w = g; w; w = w->parentWidget())
    if (dynamic_cast<vexo::ui::CUiMessageTarget*>(w) && dynamic_cast<vexo::ui::CUiView*>(w)) {
      view = w;
      break;
    }
  ASSERT_NE(view, nullptr);
  // The messages are known by name and get their number when registered. A point travels with x in
  // the first parameter and y in the second.
  auto send = [&](const char* name, int x = 0, int y = 0) {
    return vexo::ui::UiSendMessage(view, vexo::win::RegisterWindowMessage(name),
                                   static_cast<uintptr_t>(x), y);
  };
  ClickCell(g, 2, 2);
  EXPECT_EQ(send("GETSMARTRIGHTCOLMARGINCHK"), 0);
  send("SETSMARTRIGHTCOLMARGINCHK");
  EXPECT_EQ(send("GETSMARTRIGHTCOLMARGINCHK"), 1);
  // Twice with the same active cell: no margin column is left.
  send("SETSMARTRIGHTCOLMARGINCHK");
  EXPECT_EQ(send("GETSMARTRIGHTCOLMARGINCHK"), 0);
  EXPECT_EQ(send("GETSMARTCURSORMODE"), 1);
  // Over the row numbers, and over a cell (points in the view's own terms).
  const QPoint rowNumber = g->Client()->mapTo(view, CellCenter(g, kHeader, 2));
  const QPoint cell = g->Client()->mapTo(view, CellCenter(g, 2, 2));
  // The two answers share the base 0x20000 and differ in the id added to it, which depends on what
  // lies under the point.
  EXPECT_EQ(send("GETOBJECTHELPCONTEXT", rowNumber.x(), rowNumber.y()), 0x20000 + 13393);
  EXPECT_EQ(send("GETOBJECTHELPCONTEXT", cell.x(), cell.y()), 0x20000 + 59393);
}

namespace {
QDialog* ShownDialog(const QString& title) {
  // The list of top-level widgets is searched because the Find and Replace dialogs do not block:
  // Command returns while they stay open. Hidden ones are passed over, so a closed dialog is not
  // found again.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == title) return d;
  return nullptr;
}
void Click(QDialog* d, const QString& text) {
  // The ampersand that marks a button's access key is part of its text and has to go before the
  // comparison.
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->text().remove(QLatin1Char('&')) == text) {
      QTest::mouseClick(b, Qt::LeftButton);
      return;
    }
  ADD_FAILURE() << "no button " << text.toStdString();
}
}  // namespace

TEST_F(DataEditor, SelectAllFindAndReplaceWorkOnTheCells) {
  CQvDocument* doc = Open(WriteSheetFile("find.zyd", {{1.5f, 2.25f, 3}, {10, 22.5f}}));
  auto* g = GridOf(doc);
  CQvDataSheet* s = SheetOf(doc);
  ASSERT_EQ(DSCreateColumn(s->GetSheetId(), 3, 'S'), 0);
  ASSERT_EQ(DSSetStringCell(s->GetSheetId(), 3, 1, "Alpha 2"), 0);
  QApplication::processEvents();
  ClickCell(g, 1, 1);

  // Select All: every cell, and the sheet knows it.
  ASSERT_TRUE(Command(vexo::ui::ID_EDIT_SELECT_ALL));
  int32_t c1, r1, c2, r2;
  g->GetSelection(c1, r1, c2, r2);
  // The control reports the whole sheet as kAll, not as the numbers of the last column and row.
  EXPECT_EQ(c1, vexo::spread::kAll);
  EXPECT_EQ(r1, vexo::spread::kAll);
  std::string cols;
  s->GetSelectedColumnsText(cols, 0);
  EXPECT_EQ(cols, "ALL");
  // Row 1000 lies far below the data and counts as selected all the same.
  EXPECT_TRUE(g->IsSelected(3, 1000));

  // Find: down the columns from the active cell, what the cells show.
  ClickCell(g, 1, 1);
  ASSERT_TRUE(Command(vexo::ui::ID_EDIT_FIND));
  QDialog* find = ShownDialog("Find");
  ASSERT_NE(find, nullptr);
  auto* what = find->findChild<QLineEdit*>("findText");
  ASSERT_NE(what, nullptr);
  // The search reads what the cells show: ".5" is in 1.50 and 22.50 but not in 2.25. It starts
  // after the active cell, so the 1.50 under the cursor is reached last, when the search goes
  // round.
  QTest::keyClicks(what, ".5");
  Click(find, "Find Next");
  int32_t ac = 0, ar = 0;
  g->GetActiveCell(ac, ar);
  EXPECT_EQ(std::make_pair(ac, ar), std::make_pair(2, 2)) << "22.50, after 1.50 itself";
  Click(find, "Find Next");
  g->GetActiveCell(ac, ar);
  EXPECT_EQ(std::make_pair(ac, ar), std::make_pair(1, 1)) << "round to the start";
  what->setText("alpha");
  Click(find, "Find Next");
  g->GetActiveCell(ac, ar);
  EXPECT_EQ(std::make_pair(ac, ar), std::make_pair(3, 1)) << "case is ignored unless asked";
  std::string message;
  auto answered = AnswerMessageBox("OK", &message);
  what->setText("nowhere");
  Click(find, "Find Next");
  ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  EXPECT_EQ(message, "Cannot find \"nowhere\".");
  Click(find, "Cancel");
  EXPECT_EQ(ShownDialog("Find"), nullptr);

  // Replace All: every cell that shows the text, as one undo step.
  ASSERT_TRUE(Command(vexo::ui::ID_EDIT_REPLACE));
  QDialog* replace = ShownDialog("Replace");
  ASSERT_NE(replace, nullptr);
  QTest::keyClicks(replace->findChild<QLineEdit*>("findText"), "2");
  QTest::keyClicks(replace->findChild<QLineEdit*>("replaceText"), "7");
  // The count is taken just before Replace All, so that three changed cells can be seen to add one
  // record.
  const int undoBefore = QvGetUndoCount();
  Click(replace, "Replace All");
  // Every 2 in the shown text is replaced: 2.25 becomes 7.75 and 22.50 becomes 77.50, while 1.50,
  // 3.00 and 10.00 hold no 2 and stay.
  EXPECT_EQ(Float(s, 1, 2), 7.75f);
  EXPECT_EQ(Float(s, 2, 2), 77.5f);
  EXPECT_EQ(Float(s, 1, 1), 1.5f);
  EXPECT_EQ(Text(s, 3, 1), "Alpha 7");
  EXPECT_EQ(Shown(g, 2, 2), "77.50");
  EXPECT_EQ(QvGetUndoCount(), undoBefore + 1);
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(Float(s, 1, 2), 2.25f);
  EXPECT_EQ(Float(s, 2, 2), 22.5f);
  EXPECT_EQ(Text(s, 3, 1), "Alpha 2");
  EXPECT_EQ(Shown(g, 1, 2), "2.25");

  // Replace: the active cell, then the next one found; a number cell takes
  // no text that is no number.
  ClickCell(g, 1, 2);
  // Replace changes the active cell first and then moves on. 3.00 and 10.00 hold no 2, so the next
  // match is the 22.50 in (2, 2), which the refused replacement below works on.
  Click(replace, "Replace");
  EXPECT_EQ(Float(s, 1, 2), 7.75f);
  g->GetActiveCell(ac, ar);
  EXPECT_EQ(std::make_pair(ac, ar), std::make_pair(2, 2));
  // The replacement would turn 22.50 into "xx.50", which a number cell cannot take, so the cell
  // must keep its value.
  replace->findChild<QLineEdit*>("replaceText")->setText("x");
  answered = AnswerMessageBox("OK", &message);
  Click(replace, "Replace");
  ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  EXPECT_EQ(message, "Please enter a number.");
  EXPECT_EQ(Float(s, 2, 2), 22.5f);
  Click(replace, "Cancel");
}

// File > Print Setup... of a data sheet window: the dialog shows the data
// sheet's own template (margins, headings, grid lines) beside the page
// set-up, and what the user sets there is what the dialog shows next time.
TEST_F(DataEditor, PrintSetupShowsTheSheetsMarginsAndHeadingsAndKeepsWhatWasSet) {
  Open(WriteSheetFile("setup.zyd", {{1, 2}}));
  vexo::ui::CUiMainFrame* frame = DedProgram::Get().frame;
  // Holds what the dialog showed before anything in it was touched, so each run reports what the
  // previous one left behind.
  struct Seen {
    std::string top, bottom;
    bool grid = false, group = false;
    std::vector<int> missing;
  };
  // Runs the dialog once: notes what it shows, types the top margin unless it is null, brings the
  // grid lines box to the wanted state and presses OK.
  auto setUp = [frame](Seen& seen, const char* top, bool grid) {
    auto answered = vexo::ui::testing::WhenModal<vexo::ui::CUiDialog>([&](vexo::ui::CUiDialog* d) {
      for (int id = 4000; id <= 4006; ++id)
        if (!d->GetControl(id)) seen.missing.push_back(id);
      for (QGroupBox* g : d->findChildren<QGroupBox*>()) seen.group |= g->title() == "Margins";
      auto* topEdit = d->Control<QLineEdit>(4000);
      auto* gridBox = d->Control<QCheckBox>(4006);
      // Without these controls the dialog is closed, so that the test fails on its checks and does
      // not hang in a modal loop.
      if (!topEdit || !gridBox) return static_cast<QDialog*>(d)->reject();
      seen.top = topEdit->text().toStdString();
      seen.bottom = d->Control<QLineEdit>(4001)->text().toStdString();
      seen.grid = gridBox->isChecked();
      if (top) {
        topEdit->selectAll();
        QTest::keyClicks(topEdit, top);
      }
      // The click goes to the left end, onto the box itself: the middle of a wide check box can
      // lie beyond its label, where a click does nothing.
      if (gridBox->isChecked() != grid) QTest::mouseClick(gridBox, Qt::LeftButton, {}, QPoint(4, gridBox->height() / 2));
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == "OK") return QTest::mouseClick(b, Qt::LeftButton);
    });
    // A disabled action ignores trigger(), so the command states are brought up to date first.
    frame->UpdateCommandUI();
    QAction* action = frame->GetAction(57606);
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_TRUE(*answered);
  };
  Seen first, second;
  setUp(first, "1.5", false);
  EXPECT_TRUE(first.missing.empty()) << "controls of the template: " << first.missing.size() << " missing";
  EXPECT_TRUE(first.group);
  EXPECT_EQ(first.top, "0.5");
  EXPECT_TRUE(first.grid);
  // The second run passes no margin and leaves the box alone, since it is already off, so what it
  // shows is what the first run stored.
  setUp(second, nullptr, false);
  EXPECT_EQ(second.top, "1.5") << "the margin set before";
  EXPECT_EQ(second.bottom, first.bottom);
  EXPECT_FALSE(second.grid) << "grid lines switched off before";
}

// File > Print of a data sheet shows the sheet's margins and print flags
// below the printer and pages (the module's template 4104): what the user
// sets there is the print's, and the document keeps it; Cancel keeps
// nothing and prints nothing.
TEST_F(DataEditor, PrintShowsTheSheetsMarginsAndFlagsAndKeepsWhatThePrintUsed) {
  // One column of 150 rows is enough for the height left on a page to decide the number of pages.
  std::vector<float> a(150);
  for (int i = 0; i < 150; ++i) a[i] = float(i);
  Open(WriteSheetFile("margins.zyd", {a}));
  vexo::ui::CUiMainFrame* frame = DedProgram::Get().frame;
  struct Seen {
    std::string top;
    bool grid = false;
    std::vector<int> missing;
  };
  // Runs File > Print once: notes what the dialog shows, sets the top margin, the grid lines and
  // the PDF's name, then presses Print or Cancel as told.
  auto print = [&](Seen& seen, const std::string& pdf, const char* top, bool grid, bool ok) {
    auto answered = vexo::ui::testing::WhenModal<QDialog>([&](QDialog* d) {
      ASSERT_EQ(d->objectName(), QStringLiteral("printDialog"));
      auto* controls = d->findChild<vexo::ui::CUiDialog*>();
      ASSERT_NE(controls, nullptr) << "the template's controls are in the print dialog";
      for (int id = 4000; id <= 4006; ++id)
        if (!controls->GetControl(id)) seen.missing.push_back(id);
      auto* topEdit = controls->Control<QLineEdit>(4000);
      auto* gridBox = controls->Control<QCheckBox>(4006);
      ASSERT_TRUE(topEdit && gridBox);
      EXPECT_TRUE(topEdit->isVisible());
      seen.top = topEdit->text().toStdString();
      seen.grid = gridBox->isChecked();
      // The old text is selected so that typing replaces it. With an empty text nothing is typed
      // and the margin stays as it was.
      topEdit->selectAll();
      QTest::keyClicks(topEdit, top);
      if (gridBox->isChecked() != grid) QTest::mouseClick(gridBox, Qt::LeftButton, {}, QPoint(4, gridBox->height() / 2));
      d->findChild<QLineEdit*>("filename")->setText(QString::fromStdString(pdf));
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == (ok ? "Print" : "Cancel")) QTest::mouseClick(b, Qt::LeftButton);
    });
    frame->UpdateCommandUI();
    QAction* action = frame->GetAction(vexo::ui::ID_FILE_PRINT);
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_TRUE(WaitUntil([&] { return *answered; }));
  };
  Seen first, second, third, fourth;
  const std::string deep = Path("deep.pdf"), shallow = Path("shallow.pdf"), cancelled = Path("cancelled.pdf");
  // A top margin of five inches leaves fewer rows a page.
  print(first, deep, "5", false, true);
  EXPECT_TRUE(first.missing.empty()) << first.missing.size() << " controls of the template missing";
  EXPECT_EQ(first.top, "0.5");
  EXPECT_TRUE(first.grid);
  print(second, shallow, "0.5", false, true);
  EXPECT_EQ(second.top, "5") << "the margin the print used";
  EXPECT_FALSE(second.grid);
  // The margins differ by 4.5 inches a page, so the same 150 rows must need more pages in the
  // first file.
  EXPECT_GT(vexo::ui::testing::PdfPageCount(deep), vexo::ui::testing::PdfPageCount(shallow));
  EXPECT_GE(vexo::ui::testing::PdfPageCount(shallow), 1);
  // The cancelled run sets both a new margin and the grid lines, so the run after it can show that
  // neither was kept: it has to see 0.5 and no grid from the second print.
  print(third, cancelled, "3", true, false);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(cancelled)));
  print(fourth, cancelled, "", false, false);
  EXPECT_EQ(fourth.top, "0.5") << "Cancel keeps nothing";
  EXPECT_FALSE(fourth.grid);
}

namespace {

// Where the two print dialogs look for a template: the one registered, an
// id the module does not hold, a module that holds none.
struct TemplateCase {
  const char* module;
  uint16_t id;
  // The result expected from LoadTemplate: 1 when the template was found, 0 when it was not.
  int loaded;
};
constexpr TemplateCase kTemplateCases[] = {{"TESTMOD", 4104, 1}, {"TESTMOD", 4105, 0}, {"OTHER", 4104, 0}};

// Module TESTMOD's template 4104: one edit, control 4000.
void RegisterOneEditTemplate() {
  // The function is kept under the module and id and called to fill a dialog. The edit is the
  // dialog's child and is destroyed with it; SetControl is what lets GetControl(4000) find it.
  QvRegisterDialogTemplate("TESTMOD", 4104, [](vexo::ui::CUiDialog* d, QVBoxLayout* layout) {
    auto* e = new QLineEdit(d);
    d->SetControl(4000, e);
    layout->addWidget(e);
  });
}

}  // namespace

// A print dialog shows a template a module registered, once, and frees it
// with itself; an id the module does not hold leaves the dialog as it was.
TEST_F(DataEditor, PrintTemplatesAreFoundByModuleAndId) {
  // The dialog starts with a flag of its own, to show that loading a template adds its bit and
  // keeps this one, and that a failed load changes nothing.
  constexpr uint32_t kNoSelection = 0x4;
  RegisterOneEditTemplate();
  for (const TemplateCase& c : kTemplateCases) {
    CQvPrintDialog dialog(nullptr, kNoSelection, nullptr);
    EXPECT_EQ(dialog.LoadTemplate(c.module, c.id), c.loaded) << c.module << " " << c.id;
    EXPECT_EQ(dialog.GetControl(4000) != nullptr, c.loaded == 1);
    EXPECT_EQ(dialog.GetFlags(), c.loaded ? (kNoSelection | PD_ENABLEPRINTTEMPLATEHANDLE)
                                          : uint32_t(kNoSelection));
    EXPECT_EQ(dialog.GetTemplateId(), c.loaded ? c.id : 0);
    if (c.loaded) {
      // The guarded pointer turns null if its widget is destroyed, so a second load that rebuilt
      // the controls would be noticed here.
      QPointer<QWidget> control(dialog.GetControl(4000));
      EXPECT_EQ(dialog.LoadTemplate(c.module, c.id), 1) << "loaded once";
      EXPECT_EQ(dialog.GetControl(4000), control.data());
    }
  }
  // Declared outside the block so that it outlives the dialog and can tell that the control went
  // with it.
  QPointer<QWidget> gone;
  {
    CQvPrintDialog dialog(nullptr, 0, nullptr);
    ASSERT_EQ(dialog.LoadTemplate("TESTMOD", 4104), 1);
    gone = dialog.GetControl(4000);
  }
  EXPECT_TRUE(gone.isNull()) << "the template goes with its dialog";
  // The registration is shared by the whole program, so it is taken back before the test ends. The
  // load that worked above must now fail and leave the flags at 0.
  QvUnregisterDialogTemplate("TESTMOD", 4104);
  CQvPrintDialog after(nullptr, 0, nullptr);
  EXPECT_EQ(after.LoadTemplate("TESTMOD", 4104), 0);
  EXPECT_EQ(after.GetFlags(), 0u);
}

// A template no module registered is not shown: the dialog stays as it was.
TEST_F(DataEditor, PrintSetupTemplatesAreFoundByModuleAndId) {
  // The template is registered afresh, so this test does not depend on the one before it, which
  // removes its own.
  RegisterOneEditTemplate();
  for (const TemplateCase& c : kTemplateCases) {
    CQvPrintSetupDialog dialog(nullptr, nullptr);
    EXPECT_EQ(dialog.LoadTemplate(c.module, c.id), c.loaded) << c.module << " " << c.id;
    EXPECT_EQ(dialog.GetControl(4000) != nullptr, c.loaded == 1);
    // Just the template's bit is looked at here, since this dialog is not given its starting flags
    // by the test.
    EXPECT_EQ((dialog.GetFlags() & PD_ENABLESETUPTEMPLATEHANDLE) != 0, c.loaded == 1);
    // Loaded twice, the controls come once.
    if (c.loaded) {
      EXPECT_EQ(dialog.LoadTemplate(c.module, c.id), 1);
    }
    // After two loads there must still be one edit. The bound also covers the cases where nothing
    // was loaded and there is none.
    EXPECT_LE(dialog.findChildren<QLineEdit*>().size(), 1);
  }
  // Taken back for the same reason as in the test above, and the load that follows shows that
  // nothing of the template is left.
  QvUnregisterDialogTemplate("TESTMOD", 4104);
  CQvPrintSetupDialog after(nullptr, nullptr);
  EXPECT_EQ(after.LoadTemplate("TESTMOD", 4104), 0);
}
