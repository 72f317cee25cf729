/*
 * Drives data sheets through the exported functions and their own methods, then checks the cells,
 * selections, undo list and reported messages that result. A test makes a sheet by name and works
 * on it both by id and by pointer; the two reach the same object, so a cell written by id changes
 * what the pointer's methods answer. The undo tests either let the sheet write its own record and
 * undo it, or fill a record by hand and pass it to CELLEDITUNDOREDO, whose first argument is 1 for
 * undo and 0 for redo. Exported functions answer with a code, while methods raise exceptions that
 * RaisedId turns into a number.
 */
#include <bit>
#include <cstring>

#include "cellparse.h"
#include "qvcommand.h"
#include "sheet_fixture.h"

namespace {

// The missing value has all bits set, which is a NaN and compares unequal even to itself, so tests
// for it must compare bits.
uint32_t BitsOf(float f) { return std::bit_cast<uint32_t>(f); }

TEST_F(SheetTest, NewSheetState) {
  CQvDataSheet* s = Sheet(NewSheet("New1"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetColumnCount(), 0);
  EXPECT_EQ(s->GetCurrentColumn(), 1);
  EXPECT_EQ(s->GetCurrentRow(), 1);
  std::string t;
  s->GetSelectedColumnsText(t, 0);
  EXPECT_EQ(t, "1");
  s->GetSelectedRowsText(t);
  EXPECT_EQ(t, "1");
  EXPECT_EQ(s->GetRowHeight(), 13);
  EXPECT_EQ(s->GetFormatNumber(), 401);
  CQvRef<CQvDSColumn> d;
  s->GetDefaultColumn(d);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->GetDataType(), 'F');
  EXPECT_EQ(d->GetJustification(), 'R');
  EXPECT_EQ(s->GetTypeName(), "DataSheet");
  EXPECT_EQ(s->GetParentKind(), "Project");
}

TEST_F(SheetTest, GetColumnCreatesOnlyThePosition) {
  CQvDataSheet* s = Sheet(NewSheet("G1"));
  CQvRef<CQvDSColumn> c;
  // Asking for position 5 raises the count to 5, but positions 1 to 4 stay empty: a count says how
  // far the positions reach, not how many columns exist.
  s->GetColumn(5, c);
  EXPECT_EQ(s->HasColumn(5), 1);
  EXPECT_EQ(s->HasColumn(3), 0);
  EXPECT_EQ(s->GetColumnCount(), 5);
  EXPECT_EQ(c->GetColumnNumber(), 5);
  // The two numbers just outside the valid range 1..16000. Zero gets the same message as 16001,
  // although its text speaks only of a greater index.
  for (int16_t bad : {int16_t{0}, int16_t{16001}}) {
    // Emptied in each round so that the text found below comes from this call and not from the
    // round before.
    output_->texts.clear();
    EXPECT_EQ(RaisedId([&] { s->GetColumn(bad, c); }), QV_MSG_ALREADY_REPORTED);
    ASSERT_FALSE(output_->texts.empty());
    EXPECT_NE(output_->texts.back().find(
                  "Attempting to create a column with an index greater than 16000."),
              std::string::npos);
  }
}

TEST_F(SheetTest, DefaultsOfZeroAreDefaults) {
  int32_t id = NewSheet("Def1");
  CQvDataSheet* s = Sheet(id);
  EXPECT_EQ(s->GetDefaultJustification(), 'R');  // the default column's
  // Here -1 means "not given" and leaves a setting alone, so 0 has to be stored as a real width
  // and precision rather than taken for an absent one.
  ASSERT_EQ(DSSetSheetDefaults(id, static_cast<char>(-1), 'C', 0, static_cast<char>(-1), 0), 0);
  EXPECT_EQ(s->GetDefaultJustification(), 'C');
  EXPECT_EQ(s->GetDefaultColumnWidth(), 0);
  EXPECT_EQ(s->GetDefaultPrecision(), 0);
  // The kind goes through its setter: the default column follows.
  ASSERT_EQ(DSSetSheetDefaults(id, 'S', -1, -1, -1, -1), 0);
  CQvRef<CQvDSColumn> d;
  s->GetDefaultColumn(d);
  EXPECT_EQ(d->GetDataType(), 'S');
  // Column 7 was not made; its type is answered from the default column.
  EXPECT_EQ(s->GetColumnType(7), 'S');
}

TEST_F(SheetTest, HeldViewUpdatesBecomeOneBlock) {
  // Notes each view update as its kind, followed by "first column,first row-last column,last row"
  // when the hint is a cell block. A null hint leaves the bare kind.
  struct Views : CQvObserver {
    std::vector<std::string> seen;
    void OnObjectNotify(CQvAttrObject*, CQvObject*, int16_t, CQvObject*) override {}
    void OnViewUpdate(CQvMetaDocument*, int16_t kind, CQvObject* hint) override {
      auto* b = dynamic_cast<CQvDSCellBlock*>(hint);
      seen.push_back(std::to_string(kind) + (b ? ":" + std::to_string(b->GetFirstColumn()) + "," +
                                                     std::to_string(b->GetFirstRow()) + "-" +
                                                     std::to_string(b->GetLastColumn()) + "," +
                                                     std::to_string(b->GetLastRow())
                                               : ""));
    }
  } views;
  CQvDataSheet* s = Sheet(NewSheet("V1"));
  s->AddObserver(&views);
  s->EnableViewUpdates(0);
  // The temporary reference to the block ends with this statement, so a held update cannot count
  // on the caller to keep the block alive.
  s->UpdateViews(0, CQvDataSheet::NewBlock(1, 1, 1, 1).get());
  s->UpdateViews(0, CQvDataSheet::NewBlock(3, 5, 3, 5).get());
  s->UpdateViews(0, CQvDataSheet::NewBlock(2, 2, 2, 2).get());
  s->UpdateViews(1, nullptr);
  EXPECT_TRUE(views.seen.empty());
  s->EnableViewUpdates(1);
  // The three blocks of kind 0 merge into the smallest one around them: columns 1 to 3 and rows 1
  // to 5. Kind 1 is kept apart and follows as its own update.
  EXPECT_EQ(views.seen, (std::vector<std::string>{"0:1,1-3,5", "1"}));
  views.seen.clear();
  s->EnableViewUpdates(0);
  s->UpdateViews(0, CQvDataSheet::NewBlock(2, 2, 2, 2).get());
  s->UpdateViews(0, nullptr);
  s->EnableViewUpdates(1);
  // An update without a hint concerns the whole sheet, so it swallows the block 2,2 held before
  // it; the merged block then has -1 in all four places.
  EXPECT_EQ(views.seen, (std::vector<std::string>{"0:-1,-1--1,-1"}));
  // The observer lives on this test's stack while the sheet stays open until TearDown, so it must
  // be taken off before the function ends.
  s->RemoveObserver(&views);
}

TEST_F(SheetTest, References) {
  CQvDataSheet* s = Sheet(NewSheet("R1"));
  s->CreateColumn(3, "Time", 'F', nullptr);
  EXPECT_EQ(s->ParseColumnRef("Time"), 3);
  EXPECT_EQ(s->ParseColumnRef("time"), 3);
  // END is a keyword here and gives the marker -1, not a column number; an unknown name raises -13
  // with that name as the insert.
  EXPECT_EQ(s->ParseColumnRef("END"), -1);
  std::string insert;
  EXPECT_EQ(RaisedId([&] { s->ParseColumnRef("Tmie"); }, &insert), -13);
  EXPECT_EQ(insert, "Tmie");
  // Rows have no names: a text that is valid as a column reference still raises 124 as a row
  // reference.
  EXPECT_EQ(RaisedId([&] { s->ParseRowRef("Time"); }), 124);
}

TEST_F(SheetTest, SelectionTexts) {
  CQvDataSheet* s = Sheet(NewSheet("Sel1"));
  s->CreateColumn(1, "Time", 'F', nullptr);
  s->CreateColumn(3, "Temp", 'F', nullptr);
  // Made without a name, so texts by name have to fall back on its number, as the "2" below shows.
  s->CreateColumn(2, nullptr, 'F', nullptr);
  std::string byName, byNumber, rows;
  // The ends are given backwards on purpose; the selection puts them in order and reports 1 to 3.
  s->SelectColumns(3, 1, 0);
  int16_t a, b;
  s->GetSelectedColumnRange(&a, &b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  s->GetSelectedColumnsText(byName, 0);
  s->GetSelectedColumnsText(byNumber, 1);
  EXPECT_EQ(byName, "Time..Temp");
  EXPECT_EQ(byNumber, "1..3");
  s->SelectColumns(2, 2, 0);
  s->GetSelectedColumnsText(byName, 0);
  EXPECT_EQ(byName, "2");
  s->SelectColumns(1, 3, 0);
  // A last argument of 1 adds to the selection instead of replacing it. The two columns 5 and 6
  // are listed singly, while the three from 1 to 3 are joined by "..", and the selected range
  // afterwards is that of the latest addition.
  s->SelectColumns(5, 6, 1);
  s->GetSelectedColumnsText(byNumber, 1);
  EXPECT_EQ(byNumber, "1..3,5,6");
  s->GetSelectedColumnRange(&a, &b);
  EXPECT_EQ(a, 5);
  // Extending an "all" selection: each text loses its own "ALL,".
  s->SelectColumns(-2, -2, 0);
  s->SelectColumns(3, 3, 1);
  s->GetSelectedColumnsText(byName, 0);
  s->GetSelectedColumnsText(byNumber, 1);
  EXPECT_EQ(byName, "Temp");
  EXPECT_EQ(byNumber, "3");
  // A first row of -2 selects all rows whatever the second number is, so the 7 has no effect.
  s->SelectRows(-2, 7, 0);
  s->GetSelectedRowsText(rows);
  EXPECT_EQ(rows, "ALL");
  int32_t r1, r2;
  s->GetSelectedRowRange(&r1, &r2);
  EXPECT_EQ(r1, -2);
  // Gives the sheet a row 9 for the next selection: a last row of -1 means the end of the data and
  // is resolved to 9 in the text.
  DSSetFloatCell(s->GetSheetId(), 1, 9, 1.0f);
  s->SelectRows(2, -1, 0);
  s->GetSelectedRowsText(rows);
  EXPECT_EQ(rows, "2..9");
}

TEST_F(SheetTest, ClearUndoRestoresTheExactValue) {
  int32_t id = NewSheet("Clr1");
  CQvDataSheet* s = Sheet(id);
  // Seven significant digits, one more than "%g" prints, so an undo that went through a short text
  // would show.
  ASSERT_EQ(DSSetFloatCell(id, 2, 7, 1234567.0f), 0);
  s->SetCurrentColumn(2);
  s->SetCurrentRow(7);
  s->SelectColumns(2, 2, 0);
  s->SelectRows(7, 7, 0);
  int before = QvGetUndoCount();
  s->Clear();
  float v = 0;
  DSGetFloatCell(id, 2, 7, &v);
  EXPECT_EQ(BitsOf(v), 0xFFFFFFFFu);
  ASSERT_EQ(QvGetUndoCount(), before + 1);
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  DSGetFloatCell(id, 2, 7, &v);
  EXPECT_EQ(v, 1234567.0f);  // "%g" would give back 1234570
  ASSERT_EQ(QvRedoLastCommand(1), 1);
  DSGetFloatCell(id, 2, 7, &v);
  EXPECT_EQ(BitsOf(v), 0xFFFFFFFFu);
}

namespace {
// What the last cell-edit record handed to the handler held.
std::vector<std::string> g_recordTexts;
uint16_t g_recordFlags = 0;
// Copies the record's texts and flags, then hands it on to the real function, so the undo under
// test still restores the cell.
int32_t RecordingHandler(int16_t undo, CQvCellEditRecord* record) {
  g_recordTexts.clear();
  for (int i = 0; i < record->GetTextCount(); ++i) g_recordTexts.push_back(record->GetText(i));
  g_recordFlags = record->m_wObjectFlags;
  return CELLEDITUNDOREDO(undo, record);
}
}  // namespace

// Clear and the editor's Delete write one record: the six texts, a missing
// number as "MISSING", and the deletion flag on character cells (on every
// cell for Delete).
TEST_F(SheetTest, ClearedCellsRecordTheirSixTextsAndTheDeletionFlag) {
  int32_t id = NewSheet("Clr2");
  CQvDataSheet* s = Sheet(id);
  ASSERT_EQ(DSSetFloatCell(id, 1, 2, 0.1f), 0);
  ASSERT_EQ(DSSetFloatCell(id, 1, 3, std::bit_cast<float>(0xFFFFFFFFu)), 0);
  ASSERT_EQ(DSSetStringCell(id, 2, 1, "abc"), 0);
  // The texts are, in order, sheet name, column, row, new text, old text and the column's length
  // before the edit. Column 1 has rows 2 and 3 filled, hence the length "3". The float 0.1 is
  // written with nine significant digits, enough to read back the very same float.
  struct Case {
    int16_t c;
    int32_t r;
    bool deletion;
    std::vector<std::string> texts;
    uint16_t flags;
  } cases[] = {
      {1, 2, false, {"Clr2", "1", "2", "MISSING", "0.100000001", "3"}, 0},
      {1, 3, false, {"Clr2", "1", "3", "MISSING", "MISSING", "3"}, 0},
      {1, 5, false, {"Clr2", "1", "5", "MISSING", "", "3"}, 0},  // past the end: nothing old
      {2, 1, false, {"Clr2", "2", "1", "", "abc", "1"}, 0x4000},
      {1, 2, true, {"Clr2", "1", "2", "MISSING", "0.100000001", "3"}, 0x4000},
  };
  CQvCellEditRecord::Handler old = QvSetCellEditHandler(RecordingHandler);
  for (const Case& c : cases) {
    // Delete names its cell directly; Clear works on the selection, which therefore has to be
    // narrowed to the one cell first.
    if (c.deletion) {
      s->ClearCellWithUndo(c.c, c.r, true);
    } else {
      s->SetCurrentColumn(c.c);
      s->SetCurrentRow(c.r);
      s->SelectColumns(c.c, c.c, 0);
      s->SelectRows(c.r, c.r, 0);
      ASSERT_TRUE(s->IsOneCellSelected());
      s->Clear();
    }
    g_recordTexts.clear();
    // Each case is undone before the next starts. The last case relies on this: it uses cell 1,2
    // again and expects the old 0.100000001 that the first case cleared.
    ASSERT_EQ(QvUndoLastCommand(1), 1);
    EXPECT_EQ(g_recordTexts, c.texts) << c.c << "," << c.r;
    EXPECT_EQ(g_recordFlags & 0x4000, c.flags) << c.c << "," << c.r;
  }
  QvSetCellEditHandler(old);
  float v = 0;
  DSGetFloatCell(id, 1, 2, &v);
  EXPECT_EQ(v, 0.1f);
  char text[32] = {};
  DSGetStringCell(id, 2, 1, text);
  EXPECT_STREQ(text, "abc");
  s->SelectRows(1, 2, 0);
  EXPECT_FALSE(s->IsOneCellSelected());
  // Both ends are equal here, yet -2 stands for all rows, so equal ends alone do not make one
  // cell.
  s->SelectRows(-2, -2, 0);
  EXPECT_FALSE(s->IsOneCellSelected()) << "ALL";
}

TEST_F(SheetTest, UndoOfAnEditThatLengthenedShortensOnlyThisColumn) {
  int32_t id = NewSheet("Und1");
  CQvDataSheet* s = Sheet(id);
  for (int32_t r = 1; r <= 10; ++r) DSSetFloatCell(id, 1, r, static_cast<float>(r));
  s->CopyColumn(1, 2, 1);  // column 2 shares the vector of column 1
  ASSERT_EQ(DSSetFloatCell(id, 1, 11, 11.0f), 0);
  CQvRef<CQvCellEditRecord> record(QvNewUndoRecord());
  // Describes the write to row 11: new text "11", nothing before it, and a length of 10 to go back
  // to.
  QvSetUndoTexts(record.get(), "Und1", "1", "11", "11", "", "10");
  CELLEDITUNDOREDO(1, record.get());
  EXPECT_EQ(DSGetColumnLength(id, 1), 10);
  EXPECT_EQ(DSGetColumnLength(id, 2), 10);
  // Both columns share one vector again; undo must not shorten the other.
  CQvRef<CQvCellEditRecord> again(QvNewUndoRecord());
  // An old length of 5 below row 6 makes the undo cut column 1 from 10 rows to 5, while column 2
  // must keep its 10.
  QvSetUndoTexts(again.get(), "Und1", "1", "6", "x", "", "5");
  CELLEDITUNDOREDO(1, again.get());
  EXPECT_EQ(DSGetColumnLength(id, 1), 5);
  EXPECT_EQ(DSGetColumnLength(id, 2), 10);
  // A record naming a sheet that is gone does nothing and raises nothing.
  CQvRef<CQvCellEditRecord> gone(QvNewUndoRecord());
  QvSetUndoTexts(gone.get(), "NoSuch", "1", "1", "1", "", "0");
  EXPECT_EQ(RaisedId([&] { CELLEDITUNDOREDO(0, gone.get()); }), 0);
}

TEST_F(SheetTest, RedoInACharacterColumnWritesTheTextUnchanged) {
  int32_t id = NewSheet("Und2");
  DSSetStringCell(id, 1, 1, "a");
  CQvRef<CQvCellEditRecord> record(QvNewUndoRecord());
  // The text in row 1 made this a character column. Read as a number and printed again, "12.50"
  // would lose its last zero.
  QvSetUndoTexts(record.get(), "Und2", "1", "2", "12.50", "", "1");
  CELLEDITUNDOREDO(0, record.get());
  char text[32];
  DSGetStringCell(id, 1, 2, text);
  EXPECT_STREQ(text, "12.50");
}

TEST_F(SheetTest, RedoOfANumberNoFloatHoldsWritesTheMissingValue) {
  int32_t id = NewSheet("Und3");
  DSSetFloatCell(id, 1, 1, 1.0f);
  // The largest float is about 3.4e38, so 1e39 fits a double but no float, and 1e999 overflows the
  // double too. All three must end as the missing value, not as an infinity.
  for (const char* text : {"1e39", "-1e39", "1e999"}) {
    SCOPED_TRACE(text);
    CQvRef<CQvCellEditRecord> record(QvNewUndoRecord());
    QvSetUndoTexts(record.get(), "Und3", "1", "1", text, "1", "1");
    CELLEDITUNDOREDO(0, record.get());
    float v = 0;
    DSGetFloatCell(id, 1, 1, &v);
    EXPECT_EQ(BitsOf(v), 0xFFFFFFFFu);
  }
}

TEST_F(SheetTest, CopiesAndNames) {
  int32_t id = NewSheet("Cp1");
  CQvDataSheet* s = Sheet(id);
  s->SetCurrentColumn(3);
  s->SelectColumns(2, 4, 0);
  DSSetFloatCell(id, 1, 1, 1.0f);
  CQvRef<CQvObject> made(s->CreateCopy());
  auto* copy = dynamic_cast<CQvDataSheet*>(made.get());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetColumnCount(), 0);
  EXPECT_NE(copy->GetSheetId(), s->GetSheetId());  // the copy is another document
  std::string t;
  // No sheet has been made current yet; creating one does not do that, so asking for the name
  // raises an error until the next line sets it.
  EXPECT_EQ(RaisedId([&] { GetCurrentDataSheetNameText(t); }), QV_MSG_INTERNAL_ERROR);
  GetDsysContext()->SetCurrentDataSheet(s);
  EXPECT_EQ(GetCurrentDataSheetNameText(t), "Cp1");
  EXPECT_EQ(INITIALIZEDATASHEET(copy, "Stored"), 1);
  EXPECT_STREQ(copy->GetStoredName(), "Stored");
  EXPECT_EQ(copy->GetNameText(), "Stored");
  DSSetStringCell(id, 2, 1, "x");
  EXPECT_EQ(s->GetColumnKindRecord(2)->GetTypeName(), "STRINGCOL");
  // Column 9 does not exist and answers with the kind of the numeric default column.
  EXPECT_EQ(s->GetColumnKindRecord(9)->GetTypeName(), "FLOATCOL");
  EXPECT_EQ(RaisedId([&] { s->GetColumnKindRecordNamed("none"); }), -13);
}

TEST_F(SheetTest, GraphFromSelectionWithoutAGraphSystem) {
  CQvDataSheet* s = Sheet(NewSheet("Gr1"));
  // The flag starts at -1, a value the calls do not give, so the 1 and 0 below prove that it is
  // set even though no graph is made.
  int16_t kind = 2, flag = -1;
  s->SelectColumns(1, 3, 0);
  EXPECT_EQ(s->CreateGraphFromSelection(28100, "", &kind, &flag), 0);
  EXPECT_EQ(flag, 1);  // "1..3" names a block
  s->SelectColumns(2, 2, 0);
  s->SelectRows(4, 4, 0);
  EXPECT_EQ(s->CreateGraphFromSelection(28100, "", &kind, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(s->RefreshDependentPlots(), 1);
}

}  // namespace
