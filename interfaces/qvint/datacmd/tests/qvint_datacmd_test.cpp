// The block, column, row, sheet, fill, conversion and sort commands as a
// script runs them: a table of sheets before, statements and sheets after
// (missing values, character columns, the 16000-column edge), each success
// undone and redone as one step, each failure leaving every sheet as it was
// and reporting its message.
#include "datacmd_fixture.h"

namespace {

// Checks the data sheet commands by running statements, or commands built by hand, and comparing
// the sheets, messages and undo steps that result with expected ones. A table of cases drives one
// test that puts each statement through run, undo and redo from a fresh start; the other tests
// cover the column limit, whole sheets, writing statements back to text, dialog forms, a large
// sort and tool bar formatting. Within those tests later steps build on the sheets and undo steps
// that earlier ones leave, so their order matters.
const char kSheet[] =
    "1 A F 1,2,M,4\n"
    "2 B F 5,6,7,8\n"
    "3 T S x,,y,z\n";

// One statement run with kSheet as DS1. A failing case leaves the sheet texts null, since a
// failure must change nothing; a successful one leaves after null when only DS2 changes. An empty
// other means that there is no DS2 at all.
struct Case {
  const char* statement;
  const char* after;       // DS1 afterwards; null: as before
  int error = 0;           // the message a failure reports
  const char* other = "";  // DS2 before
  // Null means that DS2 stays as it was.
  const char* otherAfter = nullptr;
};

// Some rules the rows fix: missing numbers sort last even in descending order (4,2,1,M), and
// cumsum steps over them (1,3,M,7). The condition "if (@A > 1)" does not pick the row where A is
// missing. The addseq arguments are count, start, step and repeats, and the count includes the
// repeats: "4, 10, 5, 2" gives 10,10,15,15. Without Overwrite, CopyBlock pushes the cells below
// down, so 5,6,7,8 becomes 5,6,1,2,7,8.
const Case kCases[] = {
    // columns
    {"DeleteCol 54=B", "1 A F 1,2,M,4\n2 T S x,,y,z\n"},
    {"DeleteCol 54=\"A,T\"", "1 B F 5,6,7,8\n"},
    {"ClearCol 54=A", "1 A F\n2 B F 5,6,7,8\n3 T S x,,y,z\n"},
    {"RemoveCol 54=B", "1 A F 1,2,M,4\n3 T S x,,y,z\n"},
    {"PackCol 54=\"A,T\"", "1 A F 1,2,4\n2 B F 5,6,7,8\n3 T S x,y,z\n"},
    {"InsertCol Column=2, NewColName=N, FormatType=Character",
     "1 A F 1,2,M,4\n2 N S\n3 B F 5,6,7,8\n4 T S x,,y,z\n"},
    {"InsertCol Column=2, NewColName=A", nullptr, -15},
    {"InsertCol Column=2, NewColName=9x", nullptr, 70},
    {"ModifyColSpecs Column=B, NewColName=C", "1 A F 1,2,M,4\n2 C F 5,6,7,8\n3 T S x,,y,z\n"},
    {"ModifyColSpecs Column=B, FormatType=Character", nullptr, -225},
    {"ModifyColSpecs Column=B, Width=40", nullptr, 543},
    {"AppendCol 54=B, 60=A", "1 A F 1,2,M,4,5,6,7,8\n2 B F 5,6,7,8\n3 T S x,,y,z\n"},
    {"AppendCol 54=T, 60=A", nullptr, 97},
    {"AppendCol 54=\"A,B\", 60=\"T,A,B\"", nullptr, 547},
    {"CopyCol 54=A, 60=5", "1 A F 1,2,M,4\n2 B F 5,6,7,8\n3 T S x,,y,z\n5 - F 1,2,M,4\n"},
    {"CopyCol 54=A, 60=NewA", "1 A F 1,2,M,4\n2 B F 5,6,7,8\n3 T S x,,y,z\n4 NewA F 1,2,M,4\n"},
    {"CopyCol 54=T, 60=B", "1 A F 1,2,M,4\n2 B S x,,y,z\n3 T S x,,y,z\n"},
    {"CopyCol 54=\"A,B\", 60=D, 15=DS2", nullptr, 0, "1 Q F 9\n",
     "1 Q F 9\n2 D F 1,2,M,4\n3 - F 5,6,7,8\n"},
    {"MoveCol 54=A, 60=5", "1 B F 5,6,7,8\n2 T S x,,y,z\n4 A F 1,2,M,4\n"},
    {"MoveCol 54=A, 60=5, ShiftLeft=0", "2 B F 5,6,7,8\n3 T S x,,y,z\n5 A F 1,2,M,4\n"},
    {"MoveCol 54=T, 60=1, 15=DS2", "1 A F 1,2,M,4\n2 B F 5,6,7,8\n", 0, "1 Q F 9\n",
     "1 T S x,,y,z\n"},
    {"ExchangeCol 54=A, 60=B", "1 B F 5,6,7,8\n2 A F 1,2,M,4\n3 T S x,,y,z\n"},
    {"StackCol 54=\"A,B\", 60=C",
     "1 A F 1,2,M,4\n2 B F 5,6,7,8\n3 T S x,,y,z\n4 C F 1,2,M,4,5,6,7,8\n"},
    {"StackCol 54=\"A,T\", 60=C", nullptr, 97},
    {"UnstackCol Column=B, 60=5, Lengths=2",
     "1 A F 1,2,M,4\n2 B F 5,6,7,8\n3 T S x,,y,z\n5 - F 5,6\n6 - F 7,8\n"},
    {"UnstackCol Column=B, 60=\"5,6\", Lengths=\"1,1,2\"", nullptr, 547},
    {"TransposeCol 54=\"A,B\", 150=DS2", nullptr, 0, "1 Q F 9\n",
     "1 Q F 1,5\n2 - F 2,6\n3 - F M,7\n4 - F 4,8\n"},
    {"TransposeCol 54=\"A,T\", 150=DS2", nullptr, 97, "1 Q F 9\n"},
    {"FormatCol 54=A, Width=2, Precision=9", nullptr, 543},
    // rows
    {"InsertRow 73=2", "1 A F 1,M,2,M,4\n2 B F 5,M,6,7,8\n3 T S x,,,y,z\n"},
    // ALL and END are the rows in use, not every row a sheet may have.
    {"InsertRow 73=ALL", "1 A F M,M,M,M,1,2,M,4\n2 B F M,M,M,M,5,6,7,8\n3 T S ,,,,x,,y,z\n"},
    {"InsertRow 73=END", "1 A F 1,2,M,M,4\n2 B F 5,6,7,M,8\n3 T S x,,y,,z\n"},
    {"DeleteRow 73=\"if (@A > 1)\"", "1 A F 1,M\n2 B F 5,7\n3 T S x,y\n"},
    {"DeleteRow 73=\"1..x\"", nullptr, 533},
    {"CopyRow 73=1, Row=6", "1 A F 1,2,M,4,M,1\n2 B F 5,6,7,8,M,5\n3 T S x,,y,z,,x\n"},
    {"MoveRow 73=1, Row=3", "1 A F 2,M,1,4\n2 B F 6,7,5,8\n3 T S ,y,x,z\n"},
    {"ExchangeRow 71=1, 79=4", "1 A F 4,2,M,1\n2 B F 8,6,7,5\n3 T S z,,y,x\n"},
    {"ExchangeRow 71=\"1,2\", 79=4", nullptr, 547},
    {"TransposeRow 71=\"1,2\", 152=5", nullptr, 97},
    {"TransposeRow 71=1, DataSheet=DS2, 152=3, 150=DS2", nullptr, 0, "1 Q F 9,8\n2 R F 3,4\n",
     "1 Q F 9,8\n2 R F 3,4\n3 - F 9,3\n"},
    // blocks
    {"CopyBlock Columns=A, Rows=1..2, StartColumn=B, StartRow=3, Overwrite=1",
     "1 A F 1,2,M,4\n2 B F 5,6,1,2\n3 T S x,,y,z\n"},
    {"CopyBlock Columns=A, Rows=1..2, StartColumn=B, StartRow=3",
     "1 A F 1,2,M,4\n2 B F 5,6,1,2,7,8\n3 T S x,,y,z\n"},
    {"CopyBlock Columns=A, Rows=1..2, StartColumn=T, StartRow=1", nullptr, 537},
    {"CopyBlock Columns=T, Rows=\"if (@B > 6)\", StartColumn=1, StartRow=1, Overwrite=1, 15=DS2",
     nullptr, 0, "1 Q S a,b,c\n", "1 Q S y,z,c\n"},
    {"MoveBlock Columns=A, Rows=1..2, StartColumn=5, StartRow=1",
     "1 A F M,4\n2 B F 5,6,7,8\n3 T S x,,y,z\n5 - F 1,2\n"},
    {"DeleteBlock Columns=\"A,B\", Rows=2..3", "1 A F 1,4\n2 B F 5,8\n3 T S x,,y,z\n"},
    {"InsertBlock Columns=B, Rows=2", "1 A F 1,2,M,4\n2 B F 5,M,6,7,8\n3 T S x,,y,z\n"},
    {"TransposeBlock Columns=\"A,B\", Rows=1..2, StartColumn=5, StartRow=1",
     "1 A F 1,2,M,4\n2 B F 5,6,7,8\n3 T S x,,y,z\n5 - F 1,5\n6 - F 2,6\n"},
    {"TransposeBlock Columns=\"A,T\", Rows=1..2", nullptr, 97},
    {"DeleteBlock Columns=\"A..\", Rows=1", nullptr, 532},
    // fill, convert, sort
    {"FillNumCol 54=C, 114=addseq, Args=\"4, 10, 5, 2\"",
     "1 A F 1,2,M,4\n2 B F 5,6,7,8\n3 T S x,,y,z\n4 C F 10,10,15,15\n"},
    {"FillNumCol 54=B, 114=missings, Args=3", "1 A F 1,2,M,4\n2 B F M,M,M\n3 T S x,,y,z\n"},
    {"FillNumCol 54=B, 114=addseq, Args=\"-1, 0, 0.5\"",
     "1 A F 1,2,M,4\n2 B F 0,0.5,1,1.5\n3 T S x,,y,z\n"},
    {"FillNumCol 54=T, 114=addseq", nullptr, 537},
    {"FillNumCol 54=B, 114=fibonacci", nullptr, 544},
    {"Convert 54=A, 112=multiply, Args=10", "1 A F 10,20,M,40\n2 B F 5,6,7,8\n3 T S x,,y,z\n"},
    {"Convert 54=A, 112=ftos, Args=1", "1 A S 1.0,2.0,,4.0\n2 B F 5,6,7,8\n3 T S x,,y,z\n"},
    {"Convert 54=T, 112=stof", "1 A F 1,2,M,4\n2 B F 5,6,7,8\n3 T F M,M,M,M\n"},
    {"Convert 54=\"A,B\", 112=cumsum", "1 A F 1,3,M,7\n2 B F 5,11,18,26\n3 T S x,,y,z\n"},
    {"Convert 54=A, 112=nosuch", nullptr, 544},
    {"Convert 54=A, 112=add", nullptr, 543},
    {"Sort 66=ALL, DescendingBy=A", "1 A F 4,2,1,M\n2 B F 8,6,5,7\n3 T S z,,x,y\n"},
    {"Sort 66=ALL, AscendingBy=T", "1 A F 1,M,4,2\n2 B F 5,7,8,6\n3 T S x,y,z,\n"},
    {"Sort 66=\"A,B\", AscendingBy=B, DescendingBy=A",
     "1 A F 1,2,M,4\n2 B F 5,6,7,8\n3 T S x,,y,z\n"},
    {"Sort 66=B, DescendingBy=B, StartColumn=5",
     "1 A F 1,2,M,4\n2 B F 5,6,7,8\n3 T S x,,y,z\n5 - F 8,7,6,5\n"},
    // sheets
    {"ClearDS 20=DS1", "1 A F\n2 B F\n3 T S\n"},
    {"DeleteCol 54=B, DataSheet=NoSuch", nullptr, 534},
};

// Every case starts with all sheets closed and no undo steps, so the undo count checked below is
// the statement's own. A failing case ends after the checks of its message; a successful one goes
// on to undo and redo.
TEST_F(DataCommands, TableOfCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    QvGetProjectObject()->CloseAll();
    QvClearUndo();
    const int32_t ds1 = NewSheet("DS1", kSheet);
    const int32_t ds2 = *c.other ? NewSheet("DS2", c.other) : -1;
    QvSetContextDataSheet(ds1);
    // The earlier state is taken from Dump and not from the case's text, so undo is compared with
    // what the sheet really held.
    const std::string before1 = Dump(ds1), before2 = ds2 >= 0 ? Dump(ds2) : "";
    int16_t sheets = 0;
    DSGetSheetCount(context, &sheets);
    const bool ran = Run(c.statement);
    const std::string after1 = c.after ? c.after : before1;
    const std::string after2 = c.otherAfter ? c.otherAfter : before2;
    EXPECT_EQ(Dump(ds1), after1);
    if (ds2 >= 0) {
      EXPECT_EQ(Dump(ds2), after2);
    }
    int16_t now = 0;
    DSGetSheetCount(context, &now);
    // No statement in the table may add or remove a sheet, whether it fails or not.
    EXPECT_EQ(now, sheets);
    if (c.error) {
      EXPECT_FALSE(ran);
      EXPECT_NE(std::find(Ids().begin(), Ids().end(), c.error), Ids().end()) << Reports();
      // A refused statement must not leave a step for undo to take back.
      EXPECT_EQ(QvGetUndoCount(), 0);
      continue;
    }
    ASSERT_TRUE(ran) << Reports();
    // One step back and forth.
    ASSERT_EQ(QvGetUndoCount(), 1);
    ASSERT_EQ(QvUndoLastCommand(1), 1);
    EXPECT_EQ(Dump(ds1), before1);
    if (ds2 >= 0) {
      EXPECT_EQ(Dump(ds2), before2);
    }
    ASSERT_EQ(QvRedoLastCommand(1), 1);
    EXPECT_EQ(Dump(ds1), after1);
    if (ds2 >= 0) {
      EXPECT_EQ(Dump(ds2), after2);
    }
  }
}

TEST_F(DataCommands, TheLastColumnPosition) {
  // Columns stand at 1 and 16000 with nothing between, so inserting at 1 would push Z to 16001.
  const int32_t id = NewSheet("DS1", "1 A F 1,2\n16000 Z F 3\n");
  QvSetContextDataSheet(id);
  const std::string before = Dump(id);
  // Nothing may be pushed past position 16000.
  EXPECT_FALSE(Run("InsertCol Column=1"));
  EXPECT_EQ(Ids(), std::vector<int>{545});
  EXPECT_EQ(Dump(id), before);
  // Two columns from 16000 on would need position 16001.
  EXPECT_FALSE(Run("CopyCol 54=\"A,Z\", 60=16000"));
  EXPECT_EQ(Ids(), std::vector<int>{545});
  EXPECT_EQ(Dump(id), before);
  EXPECT_FALSE(Run("TransposeRow 71=\"1,2\", 152=16000"));
  EXPECT_EQ(Ids(), std::vector<int>{545});
  // Within the limit it works, at the last position too.
  ASSERT_TRUE(Run("CopyCol 54=A, 60=16000")) << Reports();
  // The copy replaces Z's cells, 3 giving way to 1,2, but Z keeps its name.
  EXPECT_EQ(Dump(id), "1 A F 1,2\n16000 Z F 1,2\n");
  // Deleting a column moves the later ones down, so Z goes from 16000 to 15999.
  ASSERT_TRUE(Run("DeleteCol 54=1")) << Reports();
  EXPECT_EQ(Dump(id), "15999 Z F 1,2\n");
  // A 16000-column sheet transposed row by row fits exactly.
  QvGetProjectObject()->CloseAll();
  const int32_t wide = NewSheet("Wide");
  QvSetContextDataSheet(wide);
  ASSERT_TRUE(Run("FillNumCol 54=1, 114=addseq, Args=\"16000, 1, 1\"")) << Reports();
  // Cell k of column 1 goes to column k, row 2, of the same sheet, so the last value, 16000, ends
  // up in column 16000.
  ASSERT_TRUE(Run("TransposeCol 54=1, 150=Wide, 148=2")) << Reports();
  EXPECT_EQ(DSGetColumnCount(wide), 16000);
  float f = 0;
  DSGetFloatCell(wide, 16000, 2, &f);
  // A float holds whole numbers of this size exactly, so plain equality will do.
  EXPECT_EQ(f, 16000.0f);
  // 16001 rows no longer fit as columns.
  ASSERT_TRUE(Run("FillNumCol 54=1, 114=addseq, Args=\"16001, 1, 1\", DataSheet=Wide"))
      << Reports();
  EXPECT_FALSE(Run("TransposeCol 54=1, 150=Wide, 148=3"));
  EXPECT_EQ(Ids(), std::vector<int>{545});
}

TEST_F(DataCommands, SheetCommands) {
  const int32_t id = NewSheet("DS1", kSheet);
  NewSheet("DS2", "1 Q F 9\n");
  QvSetContextDataSheet(id);
  ASSERT_TRUE(Run("RenameDS OldName=DS1, NewName=Data")) << Reports();
  // Sheet answers -1 for a name that no sheet has. The id stays the same through the rename.
  EXPECT_EQ(Sheet("DS1"), -1);
  EXPECT_EQ(Sheet("Data"), id);
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(Sheet("DS1"), id);
  EXPECT_FALSE(Run("RenameDS OldName=DS1, NewName=DS2"));
  EXPECT_EQ(Sheet("DS1"), id);

  ASSERT_TRUE(Run("DeleteDS 20=DS2")) << Reports();
  EXPECT_EQ(Sheet("DS2"), -1);
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  ASSERT_GE(Sheet("DS2"), 0);
  EXPECT_EQ(Dump(Sheet("DS2")), "1 Q F 9\n");
  ASSERT_EQ(QvRedoLastCommand(1), 1);
  EXPECT_EQ(Sheet("DS2"), -1);

  ASSERT_TRUE(Run("CurrentDS 16=DS1")) << Reports();
  CQvMetaDocument* current = QvGetCurrentDataSheet();  // with a reference for us
  EXPECT_EQ(current, QvFindDataSheet("DS1"));
  if (current) current->Release();

  // Run does not clear the recorded texts, so without this the check for silence below would see
  // earlier output.
  out->texts.clear();
  // The second statement names no sheet and goes to the one the first made current. The two count
  // as separate undo steps.
  ASSERT_TRUE(Run("OpenDS 20=\"Fresh\"\n@A = replicate(7, 2)")) << Reports();
  ASSERT_GE(Sheet("Fresh"), 0);
  EXPECT_TRUE(reporter->reports.empty()) << "no file of the name is no error: " << Reports();
  EXPECT_TRUE(out->texts.empty()) << Reports();
  current = QvGetCurrentDataSheet();
  EXPECT_EQ(current, QvFindDataSheet("Fresh")) << "the new sheet is the current one";
  if (current) current->Release();
  EXPECT_EQ(Dump(Sheet("Fresh")), "1 A F 7,7\n") << "the script goes on in it";
  // The assignment did not go to the sheet that was current before.
  EXPECT_EQ(Dump(id), kSheet);
  ASSERT_EQ(QvUndoLastCommand(1), 1);  // the column
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(Sheet("Fresh"), -1);

  // The sheet made current went with the undo: the script names the next.
  ASSERT_TRUE(Run("CurrentDS 16=DS1")) << Reports();
  ASSERT_TRUE(Run("DefaultFormatDS Width=20, FormatType=Scientific, NumCols=5")) << Reports();
  uint8_t width = 0, precision = 0;
  char type = 0, justification = 0, format = 0;
  // DS1 has columns 1 to 3 only, so position 5 answers with the new default.
  ASSERT_EQ(DSGetColumnFormat(id, 5, &width, &justification, &format, &precision), 0);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(format, 'S');
  ASSERT_EQ(DSGetColumnFormat(id, 1, &width, &justification, &format, &precision), 0);
  EXPECT_EQ(width, 12);  // columns that were there keep theirs
  ASSERT_TRUE(Run("FormatCol 54=\"A,B\", Width=7, Justification=Left, Formattype=Financial"))
      << Reports();
  ASSERT_EQ(DSGetColumnFormat(id, 2, &width, &justification, &format, &precision), 0);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(justification, 'L');
  EXPECT_EQ(format, 'F');
  // Undo brings back the width the column had before FormatCol, 12, and not the new default of 20.
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  ASSERT_EQ(DSGetColumnFormat(id, 2, &width, &justification, &format, &precision), 0);
  EXPECT_EQ(width, 12);
  (void)type;
}

// Each text is turned into a command, written out and read back. The first writing may differ from
// the given text, so the two writings are compared with each other and not with the text.
TEST_F(DataCommands, StatementsReadBackIntoTheSameArguments) {
  // Arguments inside groups are named as the dialog shows them; a name two
  // members share is written by number.
  for (const char* text :
       {"CopyBlock Columns=A, DataSheet=DS1, StartColumn=B, 15=DS2, Overwrite=1",
        "Stats 54=\"A..B\", DataSheet=DS1, Median=0, ConfidenceInterval=0.9, OutputDS=Out",
        "NonlinLS DataSheet=DS1, DependentVariable=Y, Model=\"a*x\", Parameters=\"a=1\", "
        "IndependentVariable=x, Predicted=1"}) {
    std::string error;
    CQvRef<CQvCommand> c(QvCommandFromText(text, &error));
    ASSERT_TRUE(c) << text << ": " << error;
    const std::string written = c->GetScriptText();
    CQvRef<CQvCommand> again(QvCommandFromText(written, &error));
    ASSERT_TRUE(again) << written << ": " << error;
    EXPECT_EQ(again->GetScriptText(), written);
    EXPECT_STREQ(again->GetArgumentText(14), "DS1") << written;
  }
  // Arguments given by name must be found under their numbers, 7054 for Predicted and 1271 for
  // Model.
  CQvRef<CQvCommand> nl(QvCommandFromText("NonlinLS Predicted=1, Model=x", nullptr));
  ASSERT_TRUE(nl);
  EXPECT_STREQ(nl->GetArgumentText(7054), "1");
  EXPECT_STREQ(nl->GetArgumentText(1271), "x");
}

}  // namespace

namespace {

// A dialog form gives each value its own argument, while the script form collects them in Args.
// Both must have the same effect, and the history must keep the script form.
TEST_F(DataCommands, DialogFormsRunAsTheirScriptForms) {
  const int32_t id = NewSheet("DS1", kSheet);
  QvSetContextDataSheet(id);
  ASSERT_TRUE(Run("FillNumColDialog 7067=D, 7007=3, 114=Sequence, 7009=5")) << Reports();
  // D is a new column and goes after the three of kSheet, to position 4. Three values in steps of
  // 5 are 1, 6 and 11.
  EXPECT_EQ(Floats(id, 4), (std::vector<float>{1, 6, 11})) << "the start left out is 1";
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  // The first fill is undone and the history emptied, so the counts below cover just the commands
  // that follow.
  QvClearHistory(-1);
  ASSERT_TRUE(Run("FillNumColDialog 7067=C, 7007=5, 114=Sequence, 7008=2, 7009=3")) << Reports();
  EXPECT_EQ(Floats(id, 4), (std::vector<float>{2, 5, 8, 11, 14}));
  ASSERT_TRUE(Run("ConvertDialog 54=A, 112=add, 7014=10")) << Reports();
  // The first 17 characters are column A's line with its newline. 10 is added to 1, 2 and 4, and
  // the missing cell stays missing.
  EXPECT_EQ(Dump(id).substr(0, 17), "1 A F 11,12,M,14\n");
  EXPECT_FALSE(Run("ConvertDialog 54=A, 112=sqrtt"));
  // The unknown conversion counts neither as an undo step nor, below, as a history entry.
  EXPECT_EQ(QvGetUndoCount(), 2);
  // The history holds the script forms, which run again to the same effect.
  ASSERT_EQ(QvGetHistoryCount(), 2);
  EXPECT_EQ(QvGetHistoryEntry(0).rfind("FillNumCol ", 0), 0u) << QvGetHistoryEntry(0);
  EXPECT_EQ(QvGetHistoryEntry(1).rfind("Convert ", 0), 0u) << QvGetHistoryEntry(1);
  // As the framework writes them: arguments only, no connecting words and no
  // no-change markers (replications were left out).
  EXPECT_EQ(QvGetHistoryEntry(0), "FillNumCol 54=C, 114=addseq, Args=\"5, 2, 3\"");
  EXPECT_EQ(QvGetHistoryEntry(1), "Convert 54=A, 112=add, Args=10");
  const std::string convert = QvGetHistoryEntry(1);
  ASSERT_TRUE(Run(convert)) << convert << "\n" << Reports();
  // Running the history entry adds 10 a second time, so 11 becomes 21.
  EXPECT_EQ(Dump(id).substr(0, 17), "1 A F 21,22,M,24\n");

  ASSERT_TRUE(Run("FuncEvalDialog 7033=x, 7035=3, 7036=1, 7037=1, 7031=\"y = x*x\", 15=E"))
      << Reports();
  // The left side of "y = x*x" names the result column.
  EXPECT_EQ(Dump(Sheet("E")), "1 x F 1,2,3\n2 y F 1,4,9\n");
  ASSERT_TRUE(
      Run("FuncEval 7033=x, 7036=0, 7064=1, 7035=2, 7034=t, 7039=10, 7040=5, 7038=2, "
          "7032=1, 7031=\"x + t\", 15=G"))
      << Reports();
  // Two values of x by two of t give four rows. x runs fastest: 0 and 1 at t = 10, then 0 and 1 at
  // t = 15. An expression without a left side leaves its column unnamed, shown as -.
  EXPECT_EQ(Dump(Sheet("G")), "1 x F 0,1,0,1\n2 t F 10,10,15,15\n3 - F 10,11,15,16\n");
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(Sheet("G"), -1);

  ASSERT_TRUE(
      Run("NonlinLSDialog DependentVariable=B, Model=\"k*A + c\", Parameters=\"k=1, c=0\", "
          "IndependentVariable=A, OutputDS=Fit"))
      << Reports();
  // Parameters are listed in the order given, k and then c, so c stands in row 2.
  EXPECT_EQ(TextCell(Sheet("Fit"), 1, 2), "c");
  EXPECT_EQ(QvGetHistoryEntry(QvGetHistoryCount() - 1).rfind("NonlinLS ", 0), 0u);
}

}  // namespace

namespace {

// Sort against std::stable_sort of the same rows: 50,000 rows of four
// columns, an ascending key with ties and missing values, a descending key
// with ties, a text column and the row number, so the order and its
// stability show in every cell.
TEST_F(DataCommands, SortMatchesAStableSortOfTheSameKeys) {
  // With 50 values of K1 and 7 of K2, over a hundred rows share both keys on average, so a sort
  // that mixes up ties shows.
  constexpr int32_t kRows = 50000;
  const int32_t id = NewSheet("DS1");
  QvSetContextDataSheet(id);
  const char* names[] = {"K1", "K2", "T", "Row"};
  for (int16_t c = 1; c <= 4; ++c) {
    ASSERT_EQ(DSCreateColumn(id, c, c == 3 ? 'S' : 'F'), 0);
    ASSERT_EQ(DSRenameColumn(id, c, names[c - 1]), 0);
  }
  struct Row {
    float k1, k2;
    std::string t;
    float row;
  };
  std::vector<Row> rows;
  uint32_t seed = 12345;
  // The comma first steps the generator, whose arithmetic wraps at 32 bits, then yields bits 8 to
  // 23. The lowest bits, which repeat after few steps in a generator of this kind, are left out.
  // The fixed seed gives the same rows on every run.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  for (int32_t r = 1; r <= kRows; ++r) {
    Row x;
    x.k1 = next() % 20 == 0 ? std::bit_cast<float>(0xFFFFFFFFu) : static_cast<float>(next() % 50);
    x.k2 = static_cast<float>(next() % 7) * 0.5f;
    x.t = "t" + std::to_string(next() % 30);
    x.row = static_cast<float>(r);
    rows.push_back(x);
    ASSERT_EQ(DSSetFloatCell(id, 1, r, x.k1), 0);
    ASSERT_EQ(DSSetFloatCell(id, 2, r, x.k2), 0);
    ASSERT_EQ(DSSetStringCell(id, 3, r, x.t.c_str()), 0);
    ASSERT_EQ(DSSetFloatCell(id, 4, r, x.row), 0);
  }
  std::vector<Row> expected = rows;
  std::stable_sort(expected.begin(), expected.end(), [](const Row& a, const Row& b) {
    // When just one key is missing, a comes first only if the missing one is b, so missing keys
    // follow all numbers. Two missing keys tie and are ordered by K2. Comparing a NaN directly
    // would break the ordering that stable_sort needs.
    const bool am = !std::isfinite(a.k1), bm = !std::isfinite(b.k1);
    if (am != bm) return bm;
    if (!am && a.k1 != b.k1) return a.k1 < b.k1;
    // The strict comparison makes rows with equal keys equivalent, so stable_sort leaves them in
    // row order.
    return a.k2 > b.k2;
  });
  ASSERT_TRUE(Run("Sort 66=ALL, AscendingBy=K1, DescendingBy=K2")) << Reports();
  const std::vector<float> k1 = Floats(id, 1), k2 = Floats(id, 2), row = Floats(id, 4);
  ASSERT_EQ(row.size(), static_cast<size_t>(kRows));
  for (int32_t r = 0; r < kRows; ++r) {
    // Row numbers are unique, so this shows which row came here and that ties kept their order.
    ASSERT_EQ(row[r], expected[r].row) << r;
    // Compared as bits, since a NaN is not equal to itself; the missing value's pattern must come
    // through unchanged too.
    ASSERT_EQ(std::bit_cast<uint32_t>(k1[r]), std::bit_cast<uint32_t>(expected[r].k1)) << r;
    ASSERT_EQ(k2[r], expected[r].k2) << r;
  }
  EXPECT_EQ(TextCell(id, 3, 1), expected[0].t);
  EXPECT_EQ(TextCell(id, 3, kRows), expected[kRows - 1].t);
  // Sorting by the text orders by its bytes: "t10" before "t2".
  ASSERT_TRUE(Run("Sort 66=ALL, AscendingBy=T")) << Reports();
  EXPECT_EQ(TextCell(id, 3, 1), "t0");
  // The texts run from t0 to t29, and t9 comes last because its 9 is greater than the 2 of t29.
  EXPECT_EQ(TextCell(id, 3, kRows), "t9");
  // One call takes back both sorts and still answers 1, so the answer means success and is not the
  // number of steps.
  ASSERT_EQ(QvUndoLastCommand(2), 1);
  EXPECT_EQ(Floats(id, 4)[0], 1.0f);
}

}  // namespace

// The data sheet's tool bar fills FormatCol's sub-commands itself: letters
// for the justification, steps for width and precision, and the no-change
// marker for what the button leaves alone. Each press is one undo step.
TEST_F(DataCommands, FormatColTakesTheToolBarsLettersStepsAndNoChangeMarkers) {
  // The third number and the second text are the widest in their columns, which the @Auto steps
  // below depend on.
  const int32_t id = NewSheet("DS1", "1 A F 1,2,12345.678\n2 T S x,a longer text\n");
  QvSetContextDataSheet(id);  // the sheet whose window the buttons belong to
  const std::string keep = QV_NO_CHANGE;
  // Of the four format arguments only the one numbered sub gets the value; the others get the
  // marker. In the steps below 39 changes the justification, 41 the width and 42 the precision,
  // while 54 names the columns.
  auto press = [&](const char* columns, uint16_t sub, const char* value) {
    CQvRef<CQvCommand> c(QvCreateCommandByName("FormatCol"));
    if (!c) return false;
    c->SetSubCommand(54, columns);
    for (uint16_t s : {39, 41, 42, 146}) c->SetSubCommand(s, s == sub ? value : keep.c_str());
    reporter->reports.clear();
    // Nonzero is success here, whereas QvExecuteScriptText answers 0 for it.
    return QvExecuteCommand(c.get(), 1, 0) != 0;
  };
  struct Format {
    uint8_t width = 0, precision = 0;
    char justification = 0, format = 0;
    bool operator==(const Format&) const = default;
  };
  auto format = [&](int16_t n) {
    Format f;
    EXPECT_EQ(DSGetColumnFormat(id, n, &f.width, &f.justification, &f.format, &f.precision), 0);
    return f;
  };
  const Format before = format(1);
  // The widths and precisions expected below count from these two numbers.
  ASSERT_EQ(before.width, 12);
  ASSERT_EQ(before.precision, 2);
  // One press and the full format expected after it. The steps build on each other: column 1's
  // width goes 12, 11, 9, 10, and its precision stays 3 once raised. @Auto gives 9 because
  // 12345.678 has nine characters at three decimals, and 13 for the thirteen characters of the
  // text in column 2.
  struct Step {
    const char* columns;
    uint16_t sub;
    const char* value;
    int16_t column;
    Format after;
  } steps[] = {
      {"1", 39, "L", 1, {12, 2, 'L', 'D'}},
      {"1", 39, "C", 1, {12, 2, 'C', 'D'}},
      {"1", 42, "@+1", 1, {12, 3, 'C', 'D'}},
      {"1", 41, "@-1", 1, {11, 3, 'C', 'D'}},
      {"1", 41, "@Auto", 1, {9, 3, 'C', 'D'}},  // "12345.678" is the widest
      {"2", 41, "@Auto", 2, {13, 2, 'R', 'C'}},  // "a longer text"
      {"1", 41, "@+1", 1, {10, 3, 'C', 'D'}},
  };
  int undo = 0;
  for (const Step& s : steps) {
    ASSERT_TRUE(press(s.columns, s.sub, s.value)) << s.value << ": " << Reports();
    ++undo;
    const Format f = format(s.column);
    EXPECT_EQ(f.width, s.after.width) << s.value;
    EXPECT_EQ(f.precision, s.after.precision) << s.value;
    EXPECT_EQ(f.justification, s.after.justification) << s.value;
    EXPECT_EQ(f.format, s.after.format) << s.value;
  }
  // The precision of 3 belongs to the format only; the stored number keeps its digits.
  EXPECT_EQ(Dump(id), "1 A F 1,2,12345.6777\n2 T S x,a longer text\n") << "no cell changed";
  // One press, one undo step: undoing them all gives the first format back.
  for (int i = 0; i < undo; ++i) ASSERT_EQ(QvUndoLastCommand(1), 1) << i;
  EXPECT_TRUE(format(1) == before);
  EXPECT_EQ(format(2).width, 12);
  // Steps stop at the ends of the ranges instead of failing there.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(press("1", 42, "@+1")) << Reports();
  EXPECT_EQ(format(1).precision, 7);
  // From 12, fourteen steps down would lead to -2, but the width stops at 1. The forty steps up
  // that follow would lead to 41, but it stops at 31.
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(press("1", 41, "@-1")) << Reports();
  EXPECT_EQ(format(1).width, 1);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(press("1", 41, "@+1")) << Reports();
  EXPECT_EQ(format(1).width, 31);
  EXPECT_FALSE(press("1", 41, "@x")) << "a step that is none is refused";
  EXPECT_EQ(Ids(), std::vector<int>{543});
}
