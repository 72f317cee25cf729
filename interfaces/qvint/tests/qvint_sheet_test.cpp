// Scripts and list texts against real data sheets: the data system starts
// (and so hands the interpreter its functions), scripts read and write
// columns, the list language selects columns and rows, and blocks go out as
// delimited text and come back.
#include "qvint_sheet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "dscontext.h"
#include "dsexports.h"
#include "dsnames.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "dsvector.h"
#include "qvint.h"
#include "qvmetadoc.h"
#include "qvreport.h"
#include "run_capture.h"
#include "qvtask.h"
#include "../../utility/tests/task_turns.h"

namespace fs = std::filesystem;

namespace {

// Read as binary so that the comparisons see the carriage returns the text writer puts in.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The patterns for missing and empty cells are NaNs, which compare unequal even to themselves, so
// the tests compare bits.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Gives each test the interpreter and the data system with one open context, plus a directory of
// its own. No task host is installed here; a test that needs tasks sets one up itself.
class SheetScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    QVINTINIT();
    out = new CaptureOutput;
    // The fixture holds its own references, so out and reporter stay valid in TearDown after the
    // globals have been cleared.
    out->AddRef();
    reporter = new RecordingReporter(out);
    reporter->AddRef();
    QvSetGlobalOutput(out);
    QvSetGlobalReporter(reporter);
    ASSERT_EQ(QVDATASYSINIT(), 0);
    ASSERT_EQ(OpenDsysContext(&context, 1), 0);
    // The process id keeps test processes that run at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("qvint_sheet_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  // Undoes SetUp from the top down: the sheets are closed while their context and the data system
  // still exist, and the interpreter goes last because SetUp started it first.
  void TearDown() override {
    QvSetContextDataSheet(-1);
    QvGetProjectObject()->CloseAll();
    CloseDsysContext(&context);
    QVDATASYSEXIT();
    QvSetGlobalReporter(nullptr);
    QvSetGlobalOutput(nullptr);
    reporter->Release();
    out->Release();
    QVINTEXIT();
    // With an error code the removal reports a failure quietly and does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  int32_t NewSheet(const char* name) {
    int32_t id = -1;
    EXPECT_EQ(DSCreateSheet(context, name, &id, 0), 0) << name;
    return id;
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& r : reporter->reports) ids.push_back(r.id);
    return ids;
  }
  float Cell(int32_t id, int16_t col, int32_t row) {
    float f = 0;
    DSGetFloatCell(id, col, row, &f);
    return f;
  }
  // The cell's own bits: the data system's cell reader shows every
  // non-finite cell as missing.
  uint32_t CellBits(int32_t id, int16_t col, int32_t row) {
    DSVector* v = DSGetColumnVector(id, col);
    int32_t block = 0, index = 0, left = 0;
    void* p = v ? LocateDSVectorElement(v, row, &block, &index, &left) : nullptr;
    uint32_t bits = 0;
    if (p) std::memcpy(&bits, p, 4);
    return bits;
  }
  std::string Text(int32_t id, int16_t col, int32_t row) {
    char t[32];
    DSGetStringCell(id, col, row, t);
    return t;
  }
  std::string Name(int32_t id, int16_t col) {
    char t[32];
    DSGetColumnName(id, col, t, sizeof t);
    return t;
  }
  // Writes the ALL rows and ALL columns of a sheet as the clipboard does.
  int16_t WriteAll(const char* sheet, const fs::path& file, int16_t names) {
    int32_t id = DSFindSheetId(0, sheet);
    int16_t err = 0, status = 0;
    QvRowSelection* rows = QvSelectColumns("ALL", -1, -1, &err, id);
    DSColumnList* cols = QvParseSheetColumns(sheet, "ALL", 1, &status);
    QvBlock* block = QvReadBlock(rows, cols);
    int16_t ok = QvWriteBlockText(cols, block, file.c_str(), 1024, names, "\t", 1, 67);
    QvFreeBlock(block);
    FreeDSColumnList(cols);
    QvFreeColumnSelection(rows);
    return ok;
  }

  CaptureOutput* out = nullptr;
  RecordingReporter* reporter = nullptr;
  int16_t context = 0;
  fs::path dir;
};

const char kFill[] =
    "@A = cumsum(replicate(1, 4))\n"
    "@B = realtomiss(cumsum(replicate(0.5, 3)), 1)\n"
    "@C = @A * 2 + @B\n"
    "@Label = \"r\" + ftos(@C, 1)\n"
    "print @C[3], @Label[1], @C[2]\n";

TEST_F(SheetScripts, ScriptFillsComputesAndTheSheetGoesToTextAndBack) {
  int32_t id = NewSheet("Data1");
  QvSetContextDataSheet(id);
  ASSERT_EQ(QvExecuteScriptText(kFill), 0) << (out->texts.empty() ? "" : out->texts.back());
  EXPECT_EQ(out->texts.back(), "7.5 r2.5 M");
  EXPECT_EQ(Name(id, 1), "A");
  EXPECT_EQ(Name(id, 4), "Label");
  EXPECT_EQ(DSGetColumnLength(id, 3), 4);
  EXPECT_EQ(Cell(id, 3, 1), 2.5f);
  EXPECT_EQ(Bits(Cell(id, 3, 2)), 0xFFFFFFFFu);  // B is missing there
  EXPECT_EQ(Bits(Cell(id, 3, 4)), 0xFFFFFFFFu);  // past the end of B
  EXPECT_EQ(Text(id, 4, 2), "r");
  EXPECT_TRUE(DSGetSheet(id)->IsModified());

  fs::path file = dir / "data1.txt";
  ASSERT_EQ(WriteAll("Data1", file, 1), 1);
  // Column B shows the two kinds of gap. Row 2 is a missing value and is written as M, while row 4
  // lies past the end of the column and is written as nothing. C in row 4 was computed, so it is a
  // real missing value.
  EXPECT_EQ(ReadBytes(file),
            "A\tB\tC\tLabel\r\n"
            "1\t0.5\t2.5\tr2.5\r\n"
            "2\tM\tM\tr\r\n"
            "3\t1.5\t7.5\tr7.5\r\n"
            "4\t\tM\tr\r\n");

  int32_t back = NewSheet("Back");
  char buffer[4096];
  ASSERT_EQ(QvReadDelimitedText(file.c_str(), "Back", "\t", buffer, sizeof buffer, 1, 0, 0), 1);
  EXPECT_EQ(DSGetColumnCount(back), 4);
  for (int16_t c = 1; c <= 4; ++c) EXPECT_EQ(Name(back, c), Name(id, c)) << c;
  // The column types are found from the text alone: Label comes back as characters, and B stays
  // numeric in spite of its M and its blank cell.
  char type = 0;
  DSGetColumnType(back, 4, &type);
  EXPECT_EQ(type, 'S');
  DSGetColumnType(back, 2, &type);
  EXPECT_EQ(type, 'F');
  EXPECT_EQ(Cell(back, 2, 1), 0.5f);
  EXPECT_EQ(Bits(Cell(back, 2, 2)), 0xFFFFFFFFu);
  // Reading keeps the two gaps apart: M gives the missing pattern seen in row 2, and a blank field
  // the empty one. Without that the second writing could not match the first.
  EXPECT_EQ(CellBits(back, 2, 4), 0xFFFFFFFEu);  // the blank cell stays empty
  EXPECT_EQ(Text(back, 4, 3), "r7.5");
  // The copy writes the same bytes.
  fs::path again = dir / "back.txt";
  ASSERT_EQ(WriteAll("Back", again, 1), 1);
  EXPECT_EQ(ReadBytes(again), ReadBytes(file));
}


TEST_F(SheetScripts, PrintWritesACellsFloatTheShortestWayThatReadsBackToIt) {
  int32_t id = NewSheet("Data1");
  QvSetContextDataSheet(id);
  ASSERT_EQ(DSCreateColumn(id, 1, 'F'), 0);
  // 16777217 is one more than 2 to the 24th and has no float of its own, so the literal is already
  // 16777216 before it reaches the sheet.
  const float cells[] = {36.8972f, 0.1f, 16777217.0f, 1e-30f, -2.5f};
  for (int r = 0; r < 5; ++r) ASSERT_EQ(DSSetFloatCell(id, 1, r + 1, cells[r]), 0);
  ASSERT_EQ(QvExecuteScriptText("print @1[1], @1[2], @1[3], @1[4], @1[5]\n"
                                "print 1/3, @1[1] + 0.1\n"),
            0);
  ASSERT_GE(out->texts.size(), 2u);
  EXPECT_EQ(out->texts[out->texts.size() - 2], "36.8972 0.1 16777216 1e-30 -2.5");
  // A value no float holds keeps every digit a double needs.
  EXPECT_EQ(out->texts.back(), "0.3333333333333333 36.99720153808594");
  EXPECT_EQ(std::strtof("36.8972", nullptr), cells[0]) << "the text reads back to the cell";
}

int16_t MainBody(QvTaskId, QV_TASK_CREATE*) { return 0; }
// Unlike the output, this list outlives a test, so it is cleared before the run.
std::vector<int> g_fileDone;
void FileDone(void*, int success) { g_fileDone.push_back(success); }

// Scripts run on tasks, which lock the sheets they read and write.
TEST_F(SheetScripts, AScriptFileOnATaskReadsAndWritesColumns) {
  SteppingClock clock;
  QvSetTaskHost(&clock);
  constexpr QvTaskId kMainTask = 1;
  ASSERT_EQ(QvCreateTask(&MainBody, nullptr, nullptr, kMainTask, 0, nullptr, 0, 1, 2), 0);
  int32_t id = NewSheet("OnTask");
  QvSetContextDataSheet(id);
  fs::path script = dir / "fill.qvs";
  std::ofstream(script, std::ios::binary) << kFill;
  g_fileDone.clear();
  ASSERT_NE(QvRunScriptFile(script.c_str(), nullptr, &FileDone, nullptr), 0);
  // Runs turns until the callback has been called, with a limit so that a run that does not end
  // fails the assertion below.
  for (int i = 0; i < 50 && g_fileDone.empty(); ++i) QvRunTasks();
  ASSERT_EQ(g_fileDone, std::vector<int>{1}) << (out->texts.empty() ? "" : out->texts.back());
  EXPECT_EQ(out->texts.back(), "7.5 r2.5 M");
  EXPECT_EQ(Cell(id, 3, 3), 7.5f);
  // The clock is local to this test, so the tasks are finished and the host is withdrawn before it
  // goes out of scope.
  QvKillTask(kMainTask, 1);
  while (QvTaskExists(0) > 0) QvRunTasks();
  QvSetTaskHost(nullptr);
}

TEST_F(SheetScripts, WritingColumnsKeepsCellPatternsAndMakesColumnsWhereNamed) {
  int32_t id = NewSheet("W");
  QvSetContextDataSheet(id);
  // An empty cell among numbers, as the data system stores it.
  DSVector* v = NewDSVector(3, 'F');
  // The patterns are those of 1.0, an empty cell and a missing cell. Copying bytes keeps them
  // exact on their way into the vector.
  const uint32_t cells[] = {0x3F800000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  for (int32_t r = 1; r <= 3; ++r) {
    int32_t block = 0, index = 0, left = 0;
    std::memcpy(LocateDSVectorElement(v, r, &block, &index, &left), &cells[r - 1], 4);
  }
  // From here on the vector belongs to its column and is not freed by the test.
  ASSERT_EQ(DSAttachColumnVector(id, 1, v), 0);
  DSRenameColumn(id, 1, "A");
  // Four ways to name a target. A new name takes the column after the last, so Copy becomes column
  // 2. The number 5 makes exactly that column, and None and T then follow as 6 and 7. The single
  // values fill as many rows as the longest column has, here 3, while find without a match gives a
  // column of length 0.
  ASSERT_EQ(QvExecuteScriptText("@Copy = @A\n@5 = 2\n@None = find(@A > 5)\n@\"T\" = \"x\"\n"), 0)
      << (out->texts.empty() ? "" : out->texts.back());
  EXPECT_EQ(Name(id, 2), "Copy");
  // Plain assignment copies the cells bit for bit, so the empty cell is still empty in the copy.
  for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(CellBits(id, 2, r), cells[r - 1]) << r;
  EXPECT_EQ(DSGetColumnLength(id, 5), 3);  // the sheet's longest column
  EXPECT_EQ(Cell(id, 5, 3), 2.0f);
  EXPECT_EQ(Name(id, 6), "None");
  EXPECT_EQ(DSGetColumnLength(id, 6), 0);
  EXPECT_EQ(Text(id, 7, 3), "x");
  // A computed missing row stays missing; the empty one reads as missing.
  ASSERT_EQ(QvExecuteScriptText("@A = @A + 1\n"), 0);
  EXPECT_EQ(Cell(id, 1, 1), 2.0f);
  // Arithmetic does not keep the empty pattern: the row that was empty is stored as missing after
  // the addition.
  EXPECT_EQ(CellBits(id, 1, 2), 0xFFFFFFFFu);
  // A sheet id that names no open sheet is said as such.
  reporter->reports.clear();
  int16_t err = 0;
  EXPECT_EQ(QvSelectColumns("ALL", -1, -1, &err, 9999), nullptr);
  EXPECT_EQ(Ids().back(), 534);
}

// A statement over sheet columns reads them as they stand, in blocks of
// any size and of different lengths, and gives what its operators give one
// at a time on copies of the columns, bit for bit; a column it writes may
// be one it reads.
TEST_F(SheetScripts, ColumnExpressionsGiveWhatTheirOperatorsGiveOneAtATime) {
  int32_t id = NewSheet("X");
  QvSetContextDataSheet(id);
  // The block size is a setting of the data system, not of one vector, so the old value is kept
  // and put back once both columns have been built.
  const uint16_t blockSize = GetDSVectorBlockSize();
  SetDSVectorBlockSize(404);  // 101 floats a block: the passes' chunks span blocks
  // Builds a column of the given length from a function of the row, writing through the vector so
  // that the special patterns survive, and attaches it under a number and a name.
  auto column = [&](int16_t n, const char* name, int32_t rows, auto value) {
    DSVector* v = NewDSVector(rows, 'F');
    for (int32_t r = 1; r <= rows; ++r) {
      int32_t block = 0, index = 0, left = 0;
      const float f = value(r);
      std::memcpy(LocateDSVectorElement(v, r, &block, &index, &left), &f, 4);
    }
    ASSERT_EQ(DSAttachColumnVector(id, n, v), 0);
    DSRenameColumn(id, n, name);
  };
  // Every 17th row is empty and, of the rest, every 23rd is missing. Other rows vary with the row
  // number; row 1, for example, is 0.37 - 50.
  column(1, "A", 5003, [](int32_t r) {
    return r % 17 == 0 ? std::bit_cast<float>(0xFFFFFFFEu)
                       : r % 23 == 0 ? std::bit_cast<float>(0xFFFFFFFFu) : float(r % 301) * 0.37f - 50;
  });
  // This column is 682 rows shorter than A, so the tail of each result has only one operand. The
  // 3e38 in every 29th row is close to the largest float: its product no longer fits in a float
  // but does in a double, so rounding to float too early would show.
  column(2, "B", 4321, [](int32_t r) { return r % 29 == 0 ? 3e38f : float(r) / 113; });
  SetDSVectorBlockSize(blockSize);
  // Each pair holds one statement over columns and the same sum done in steps on copies. New
  // columns are numbered in order of appearance, C to G as 3 to 7. The copy a is taken before @A
  // is overwritten, so G is computed from the old values and can be compared with the new A.
  ASSERT_EQ(QvExecuteScriptText("@C = @A * 2 + sin(@B)\n"
                                "a = @A\nb = @B\nt1 = a * 2\nt2 = sin(b)\n@D = t1 + t2\n"
                                "@E = (@A - @B) * @B / 3\n"
                                "t3 = a - b\nt4 = t3 * b\n@F = t4 / 3\n"
                                "@A = @A * @A + @A\n"
                                "t5 = a * a\n@G = t5 + a\n"),
            0)
      << (out->texts.empty() ? "" : out->texts.back());
  // Pairs of column numbers to compare: C with D, E with F, and the rewritten A with G.
  for (auto [got, want] : {std::pair<int16_t, int16_t>{3, 4}, {5, 6}, {1, 7}}) {
    // The result is as long as the longest operand, so the rows past the end of B are compared
    // too.
    ASSERT_EQ(DSGetColumnLength(id, got), 5003) << got;
    ASSERT_EQ(DSGetColumnLength(id, want), 5003) << want;
    for (int32_t r = 1; r <= 5003; ++r)
      ASSERT_EQ(CellBits(id, got, r), CellBits(id, want, r)) << got << " row " << r;
  }
  // An operand that is a character column, or no column, is said as the
  // operators say it.
  ASSERT_EQ(QvExecuteScriptText("@T = replicate(\"w\", 3)\n"), 0);
  for (auto [script, message] : {std::pair{"@H = @B * 2 + @T\n", 522}, {"@H = @B * 2 + @Nope\n", 530}}) {
    reporter->reports.clear();
    EXPECT_EQ(QvExecuteScriptText(script), -1) << script;
    ASSERT_FALSE(reporter->reports.empty()) << script;
    EXPECT_EQ(reporter->reports.back().id, message) << script;
  }
  // The failed statements leave no half-made target column behind.
  EXPECT_EQ(DSFindColumn(id, "H"), -1);
}

TEST_F(SheetScripts, TheContextNamesTheSheetColumnsAreOf) {
  int32_t s1 = NewSheet("S1");
  int32_t s2 = NewSheet("S2");
  QvSetContextName("S1");
  QvSetContextDataSheet(s1);
  ASSERT_EQ(QvExecuteScriptText("@Only1 = 1\n"), 0);
  EXPECT_GE(DSFindColumn(s1, "Only1"), 1);
  EXPECT_EQ(DSFindColumn(s2, "Only1"), -1);
  // Another context object without a sheet: the current data sheet.
  QvSetContextName("Graph1");
  EXPECT_EQ(QvGetEvaluationContext(0)->name, "Graph1");
  EXPECT_EQ(QvGetEvaluationContext(0)->sheet, -1);
  EXPECT_EQ(QvGetEvaluationContext(1), nullptr);
  reporter->reports.clear();
  EXPECT_EQ(QvExecuteScriptText("@Here = 2\n"), -1);  // and there is none
  EXPECT_EQ(Ids().back(), 529);
  // With no sheet in the context, columns are looked up in the current data sheet. The same
  // statement that has just failed now works and makes its column in S2.
  DsysContextFromHandle(context)->SetCurrentDataSheet(DSGetSheet(s2));
  ASSERT_EQ(QvExecuteScriptText("@Here = 2\n"), 0);
  EXPECT_GE(DSFindColumn(s2, "Here"), 1);
  EXPECT_EQ(DSFindColumn(s1, "Here"), -1);
}

TEST_F(SheetScripts, ColumnErrorsStopTheScriptWithTheirMessage) {
  int32_t id = NewSheet("E");
  QvSetContextDataSheet(id);
  struct Case {
    const char* script;
    int id;
  } cases[] = {
      {"print @Nope\n", 530},
      {"@A = replicate(1, 3)\nprint @A + \"x\"\n", 522},
      {"@ = 3\n", 310},
  };
  for (const Case& c : cases) {
    reporter->reports.clear();
    EXPECT_EQ(QvExecuteScriptText(c.script), -1) << c.script;
    ASSERT_FALSE(reporter->reports.empty()) << c.script;
    EXPECT_EQ(reporter->reports.back().id, c.id) << c.script;
  }
  // Without a sheet the message is 529, not the 530 of an unknown column, because the lookup does
  // not get as far as the name.
  QvSetContextDataSheet(-1);
  QvGetProjectObject()->CloseAll();
  reporter->reports.clear();
  EXPECT_EQ(QvExecuteScriptText("print @A\n"), -1);
  ASSERT_FALSE(reporter->reports.empty());
  EXPECT_EQ(reporter->reports.back().id, 529);
}

TEST_F(SheetScripts, ColumnListsOfTheCallSites) {
  int32_t id = NewSheet("Cols");
  // Writing one cell in each of four columns makes the sheet four columns wide, so END is 4 and
  // column 5 does not exist.
  for (int16_t c = 1; c <= 4; ++c) DSSetFloatCell(id, c, 1, c);
  DSRenameColumn(id, 1, "Time");
  DSRenameColumn(id, 3, "Temp");
  QvSetContextDataSheet(id);
  QvEvalContext* ctx = QvGetEvaluationContext(0);
  ASSERT_NE(ctx, nullptr);
  struct Case {
    const char* text;
    std::vector<int> want;  // empty: no list
  } cases[] = {
      {"ALL", {1, 2, 3, 4}},
      {"Time..Temp", {1, 2, 3}},
      {"3,1", {1, 3}},
      {"END", {4}},
      {"2..3,1..2", {1, 2, 3}},
      {"time, 4", {1, 4}},
      {"nope", {}},
      {"", {}},
      {"5", {}},
      {"1..", {}},
      {"0", {}},
  };
  for (const Case& c : cases) {
    QvColumnNumbers* list = QvParseColumnList(c.text, -1, -1, 0, 0, 1, ctx);
    if (c.want.empty()) {
      EXPECT_EQ(list, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(list, nullptr) << c.text;
    EXPECT_EQ(std::vector<int>(list->columns, list->columns + list->count), c.want) << c.text;
    QvFreeColumnNumbers(list);
  }
  EXPECT_TRUE(reporter->reports.empty());  // quiet

  struct SheetCase {
    const char* text;
    std::vector<int> want;
    int status;
  } sheetCases[] = {
      {"ALL", {1, 2, 3, 4}, 0}, {"2..4", {2, 3, 4}, 0}, {"Temp..Time", {3, 2, 1}, 0},
      {"Time,4", {1, 4}, 0},    {"Nope", {}, 532},      {"9", {}, 532},
  };
  for (const SheetCase& c : sheetCases) {
    // Starts at -1, so a status of 0 shows that the parser wrote it.
    int16_t status = -1;
    DSColumnList* list = QvParseSheetColumns("Cols", c.text, 1, &status);
    EXPECT_EQ(status, c.status) << c.text;
    if (c.want.empty()) {
      EXPECT_EQ(list, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(list, nullptr) << c.text;
    ASSERT_EQ(list->count, c.want.size()) << c.text;
    for (size_t i = 0; i < c.want.size(); ++i) {
      // Each entry carries its sheet as well as its column number, in two arrays that run side by
      // side.
      EXPECT_EQ(list->columns[i], c.want[i]) << c.text;
      EXPECT_EQ(list->sheets[i], id) << c.text;
    }
    FreeDSColumnList(list);
  }
  int16_t status = 0;
  EXPECT_EQ(QvParseSheetColumns("NoSuchSheet", "ALL", 1, &status), nullptr);
  EXPECT_EQ(status, 534);

  // END of a sheet without columns is no column.
  int32_t empty = NewSheet("NoCols");
  // This call fails quietly and the next one reports, so exactly one report is expected after
  // both.
  EXPECT_EQ(QvParseColumnList("END", empty, -1, 0, 1, 1, nullptr), nullptr);
  EXPECT_EQ(QvParseColumnList("1..END", empty, -1, 1, 1, 0, nullptr), nullptr);
  ASSERT_EQ(reporter->reports.size(), 1u);
  EXPECT_EQ(reporter->reports[0].id, 532);
  QvColumnNumbers* none = QvParseColumnList("ALL", empty, -1, 0, 1, 1, nullptr);
  ASSERT_NE(none, nullptr);
  // ALL of a sheet without columns is a valid list of length 0, which still has to be freed; null
  // stands for a text that is no list.
  EXPECT_EQ(none->count, 0);
  QvFreeColumnNumbers(none);

  // A list names at most 65,535 columns: the part that passes the limit is
  // named, so the limit was met before the list was expanded any further.
  std::string many;
  // Five thousand ranges of 16,000 would be 80 million entries. Four of them, 64,000, still fit
  // under the limit and the fifth passes it.
  for (int k = 0; k < 5000; ++k) many += k ? ",1..16000" : "1..16000";
  reporter->reports.clear();
  EXPECT_EQ(QvParseColumnList(many.c_str(), id, -1, 1, 1, 0, nullptr), nullptr);
  ASSERT_EQ(reporter->reports.size(), 1u);
  EXPECT_EQ(reporter->reports[0].id, 532);
  ASSERT_EQ(reporter->reports[0].args.size(), 2u);
  EXPECT_EQ(reporter->reports[0].args[1], "1..16000");
  // Sorted and each once, the same list is the 16,000 columns.
  QvColumnNumbers* sorted = QvParseColumnList(many.c_str(), id, -1, 1, 0, 0, nullptr);
  ASSERT_NE(sorted, nullptr);
  EXPECT_EQ(sorted->count, 16000);
  EXPECT_EQ(sorted->columns[15999], 16000);
  QvFreeColumnNumbers(sorted);
}

TEST_F(SheetScripts, RowListsSelectionsAndRowRanges) {
  int32_t id = NewSheet("Rows");
  QvSetContextDataSheet(id);
  ASSERT_EQ(QvExecuteScriptText("@X = cumsum(replicate(1, 6))\n"), 0);
  // CURRENT in a row list means this row, so "CURRENT..END" gives 5 to 6.
  DSSetCurrentRow(id, 5);
  using Ranges = std::vector<std::pair<int, int>>;
  struct Case {
    const char* text;
    Ranges want;
  } cases[] = {
      {"1..3,7", {{1, 3}, {7, 7}}},
      {"ALL", {{1, 6}}},
      {"END", {{6, 6}}},
      {"CURRENT..END", {{5, 6}}},
      {"4..2", {{2, 4}}},
      {"if (@X > 2 and @X != 5)", {{3, 4}, {6, 6}}},
      {"1, if (@X == 3)", {{1, 1}, {3, 3}}},
  };
  for (const Case& c : cases) {
    // The odd start value shows that success writes 0.
    int16_t err = 5;
    QvRowSelection* sel = QvSelectColumns(c.text, -1, -1, &err, id);
    ASSERT_NE(sel, nullptr) << c.text;
    EXPECT_EQ(err, 0);
    // Without a column list the block carries only its row ranges, which is all that is needed
    // here.
    QvBlock* block = QvReadBlock(sel, nullptr);
    ASSERT_NE(block, nullptr);
    Ranges got;
    for (uint32_t i = 0; i < block->count; ++i)
      got.emplace_back(block->ranges[i].first, block->ranges[i].last);
    EXPECT_EQ(got, c.want) << c.text;
    QvFreeBlock(block);
    QvFreeColumnSelection(sel);
  }
  // A bad row, an open range, row 0, a condition without parentheses, an unknown column and an
  // empty part. Each gives null, an err of 1 and at least one report.
  for (const char* bad : {"x..y", "1..", "0", "if @X > 2", "if (@Nope > 1)", "3,,4"}) {
    reporter->reports.clear();
    int16_t err = 0;
    EXPECT_EQ(QvSelectColumns(bad, -1, -1, &err, id), nullptr) << bad;
    EXPECT_EQ(err, 1) << bad;
    EXPECT_FALSE(reporter->reports.empty()) << bad;
  }

  struct RangeCase {
    const char* expression;
    std::vector<float> want;
  } rangeCases[] = {
      {"if (@X >= 2)", {0, 1, 1, 1, 1, 1, 0, 0}},
      {"2..3", {0, 1, 1, 0, 0, 0, 0, 0}},
      {"ALL", {1, 1, 1, 1, 1, 1, 1, 1}},
      {"", {1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const RangeCase& c : rangeCases) {
    DSVector* v = QvEvaluateRowRange(c.expression, -1, 8);
    ASSERT_NE(v, nullptr) << c.expression;
    ASSERT_EQ(v->count, 8);
    std::vector<float> got;
    for (int32_t r = 1; r <= 8; ++r) {
      // Neither 0 nor 1, so a row that could not be read shows up in the comparison.
      float f = -1;
      GetDSVectorFloat(v, r, &f);
      got.push_back(f);
    }
    EXPECT_EQ(got, c.want) << c.expression;
    FreeDSVector(&v);
  }
  EXPECT_EQ(QvEvaluateRowRange("if (", id, 4), nullptr);
}

TEST_F(SheetScripts, BlocksOfRowsPastTheDataWriteAndCopyOnlyTheData) {
  int32_t id = NewSheet("Nine");
  QvSetContextDataSheet(id);
  ASSERT_EQ(QvExecuteScriptText("@A = cumsum(replicate(1, 9))\n@B = @A * 2\n"), 0);
  int16_t err = 0, status = 0;
  // The range ends at the largest 32-bit integer. Writing and copying must stop at the nine rows
  // of data, and stepping past the last row must not overflow the row number.
  QvRowSelection* rows = QvSelectColumns("1..2147483647", -1, -1, &err, id);
  ASSERT_NE(rows, nullptr);
  DSColumnList* cols = QvParseSheetColumns("Nine", "ALL", 1, &status);
  QvBlock* block = QvReadBlock(rows, cols);
  ASSERT_NE(block, nullptr);
  const fs::path file = dir / "nine.txt";
  // The 0 after the file's chunk size leaves out the names, and the 0 after the delimiter gives
  // plain LF line ends.
  ASSERT_EQ(QvWriteBlockText(cols, block, file.c_str(), 1024, 0, ",", 0, 'C'), 1);
  std::string want;
  for (int r = 1; r <= 9; ++r) want += std::to_string(r) + "," + std::to_string(2 * r) + "\n";
  EXPECT_EQ(ReadBytes(file), want);
  int32_t target = NewSheet("Target");
  EXPECT_NE(QvCopyBlockToSheet(rows, block, target, 1, 1, 0), 0);
  EXPECT_EQ(DSGetColumnLength(target, 1), 9);
  EXPECT_EQ(DSGetColumnLength(target, 2), 9);
  EXPECT_EQ(Cell(target, 2, 9), 18.0f);
  EXPECT_TRUE(reporter->reports.empty());
  QvFreeBlock(block);
  FreeDSColumnList(cols);
  QvFreeColumnSelection(rows);
}

// Commands of a test's own: one makes a sheet the context and gives up the
// processor, one runs itself again until it is nested deep enough.
const uint16_t kNoArgumentIds[] = {0};
// A command without arguments still has a list: the count of 1 is the terminating 0.
const QV_ATTR_ID_LIST kNoArguments = {1, kNoArgumentIds};
CQvTypeRecord g_useSheet, g_nest;
CQvPageRecord g_useSheetPage, g_nestPage;
int32_t g_useSheetId = -1;
// Counts runs for each place and is not lowered on the way back, so it ends as the greatest depth
// reached.
int g_depth[2];  // outside tasks, on a task
int g_nestTo = 0;

// Gives up the processor right after changing the context, so the rest of the program runs while
// the task's own context is in force.
int16_t UseSheet(CQvCommand*) {
  QvSetContextDataSheet(g_useSheetId);
  QvTaskYieldNow();
  return 1;
}

// Runs itself through a new script until the wanted depth. On a task the innermost run then gives
// up the processor, which holds all the outer runs open while others work. A nested failure is
// passed up as 0, so it reaches the outermost script.
int16_t Nest(CQvCommand*) {
  int& depth = g_depth[QvIsInTask() ? 1 : 0];
  if (++depth < g_nestTo) return QvExecuteScriptText("Nest\n") == 0 ? 1 : 0;
  if (QvIsInTask()) QvTaskYieldNow();
  return 1;
}

// Registers both commands for as long as the object lives. The destructor also runs when an
// assertion leaves the test early, so the types do not stay registered for later tests.
struct TaskCommands {
  TaskCommands() {
    QvRegisterType(&g_useSheet, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr,
                   &kNoArguments, "UseSheet", "UseSheet");
    QvRegisterPropertyPage(20, &g_useSheet, "Use Sheet", UseSheet, &g_useSheetPage);
    QvRegisterType(&g_nest, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr, &kNoArguments,
                   "Nest", "Nest");
    QvRegisterPropertyPage(20, &g_nest, "Nest", Nest, &g_nestPage);
  }
  ~TaskCommands() {
    QvUnregisterType(&g_nest);
    QvUnregisterType(&g_useSheet);
  }
};

TEST_F(SheetScripts, ARunOnATaskKeepsItsContextToItself) {
  TaskCommands commands;
  int32_t mine = NewSheet("Mine"), theirs = NewSheet("Theirs");
  QvSetContextDataSheet(theirs);  // the program's
  g_useSheetId = mine;
  std::vector<int32_t> seen;
  // The first function is the script run on a task, and the last looks at the program's context
  // while that task is out. After UseSheet the task works on Mine, so its column must appear
  // there, while every look from outside must still find Theirs.
  TaskTurns::Run([] { EXPECT_EQ(QvExecuteScriptText("UseSheet\n@A = replicate(5, 2)\n"), 0); },
                 TaskTurns::finish, 0,
                 [&] { seen.push_back(QvGetEvaluationContext(0)->sheet); });
  EXPECT_EQ(Cell(mine, 1, 2), 5.0f);
  EXPECT_EQ(DSGetColumnCount(theirs), 0);
  ASSERT_FALSE(seen.empty());
  for (int32_t s : seen) EXPECT_EQ(s, theirs);
  EXPECT_EQ(QvGetEvaluationContext(0)->sheet, theirs);
  EXPECT_TRUE(reporter->reports.empty());
}

TEST_F(SheetScripts, RunsOnTwoTasksNestEachToItsOwnDepth) {
  TaskCommands commands;
  // 33 runs deep on a task that is out, and 33 outside: the bound of 64
  // nested runs holds for each, not for both together.
  g_nestTo = 33;
  g_depth[0] = g_depth[1] = 0;
  // A value the script call does not return, marking that the outside run has not happened yet. It
  // makes the check below start it only once.
  int outside = -2;
  TaskTurns::Run([] { EXPECT_EQ(QvExecuteScriptText("Nest\n"), 0); }, TaskTurns::finish, 0,
                 [&] {
                   // Waits until the task is at its full depth of 33 and has given up the
                   // processor. Another 33 are then run here: 66 in all, which one shared count
                   // would refuse.
                   if (outside == -2 && g_depth[1] == g_nestTo)
                     outside = QvExecuteScriptText("Nest\n");
                 });
  EXPECT_EQ(g_depth[1], 33);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(g_depth[0], 33);
  EXPECT_TRUE(reporter->reports.empty());
}

TEST_F(SheetScripts, CopierRefusesMixedKindsAndKeepsTheTarget) {
  int32_t src = NewSheet("Src");
  int32_t dst = NewSheet("Dst");
  QvSetContextDataSheet(src);
  ASSERT_EQ(QvExecuteScriptText("@N = cumsum(replicate(1, 3))\n@T = \"t\" + ftos(@N, 0)\n"), 0);
  // A text cell makes column 1 a character column, which the numbers of N must not go into.
  DSSetStringCell(dst, 1, 1, "keep");
  int16_t err = 0, status = 0;
  QvRowSelection* rows = QvSelectColumns("ALL", -1, -1, &err, src);
  DSColumnList* cols = QvParseSheetColumns("Src", "ALL", 1, &status);
  QvBlock* block = QvReadBlock(rows, cols);
  ASSERT_NE(block, nullptr);

  // The last arguments are the first target column, the first target row and the mode. The block
  // is refused as a whole: T would have found an unused column 2, yet the sheet still has one
  // column afterwards.
  EXPECT_EQ(QvCopyBlockToSheet(rows, block, dst, 1, 1, 1), 0);
  EXPECT_EQ(Ids().back(), 537);
  EXPECT_EQ(Text(dst, 1, 1), "keep");
  EXPECT_EQ(DSGetColumnCount(dst), 1);
  // Makes column 3 numeric, so a copy starting at column 2 would put N in a free column and T
  // among numbers. That is the opposite mix and has its own message.
  DSSetFloatCell(dst, 3, 1, 9);
  EXPECT_EQ(QvCopyBlockToSheet(rows, block, dst, 2, 1, 1), 0);
  EXPECT_EQ(Ids().back(), 538);

  // Mode 1 changes only the covered cells; mode 0 replaces from the row on.
  int32_t fresh = NewSheet("Fresh");
  QvSetContextDataSheet(fresh);
  ASSERT_EQ(QvExecuteScriptText("@1 = replicate(7, 5)\n"), 0);
  // Five sevens with 1, 2, 3 laid over them from row 2 become 7, 1, 2, 3, 7.
  EXPECT_NE(QvCopyBlockToSheet(rows, block, fresh, 1, 2, 1), 0);
  EXPECT_EQ(DSGetColumnLength(fresh, 1), 5);
  EXPECT_EQ(Cell(fresh, 1, 1), 7.0f);
  EXPECT_EQ(Cell(fresh, 1, 2), 1.0f);
  EXPECT_EQ(Cell(fresh, 1, 4), 3.0f);
  EXPECT_EQ(Cell(fresh, 1, 5), 7.0f);
  EXPECT_EQ(Text(fresh, 2, 3), "t2");
  // The same copy in mode 0 drops what followed the covered rows, so the last seven goes and 7, 1,
  // 2, 3 remain.
  EXPECT_NE(QvCopyBlockToSheet(rows, block, fresh, 1, 2, 0), 0);
  EXPECT_EQ(DSGetColumnLength(fresh, 1), 4);
  // Mode 2 puts the block in before the cells from the row on, which move down.
  EXPECT_NE(QvCopyBlockToSheet(rows, block, fresh, 1, 2, 2), 0);
  EXPECT_EQ(DSGetColumnLength(fresh, 1), 7);
  EXPECT_EQ(Cell(fresh, 1, 1), 7.0f);
  EXPECT_EQ(Cell(fresh, 1, 4), 3.0f);
  EXPECT_EQ(Cell(fresh, 1, 5), 1.0f);
  EXPECT_EQ(Cell(fresh, 1, 7), 3.0f);
  EXPECT_EQ(Text(fresh, 2, 2), "t1");
  EXPECT_EQ(Text(fresh, 2, 5), "t1");
  EXPECT_EQ(Text(fresh, 2, 7), "t3");
  QvFreeBlock(block);
  FreeDSColumnList(cols);
  QvFreeColumnSelection(rows);
}

TEST_F(SheetScripts, ImportReadsTextFilesIntoTheSheet) {
  int32_t id = NewSheet("Imp");
  // Lies in row 9, below the three rows of the file, so the length of 3 checked later proves that
  // the old contents went.
  DSSetFloatCell(id, 1, 9, 42);  // cleared by the import
  fs::path file = dir / "in.txt";
  // Covers a header line, an exponent, a tab inside quotes, a blank first field and doubled
  // quotation marks inside a quoted text.
  std::ofstream(file, std::ios::binary)
      << "Time\tName\n0.5\tab\n1e3\t\"x\ty\"\n\t\"say \"\"hi\"\"\"\n";
  ASSERT_EQ(QvImportFileIntoSheet(0, file.c_str(), "Imp", 1, 0, 0, 1, -1, 1, 0, "", 0, 65536, -1),
            1);
  EXPECT_EQ(Name(id, 1), "Time");
  EXPECT_EQ(DSGetColumnLength(id, 1), 3);
  EXPECT_EQ(Cell(id, 1, 2), 1000.0f);
  EXPECT_EQ(CellBits(id, 1, 3), 0xFFFFFFFEu);
  EXPECT_EQ(Text(id, 2, 2), "x\ty");
  EXPECT_EQ(Text(id, 2, 3), "say \"hi\"");
  // Written again, the texts that hold a delimiter or a quotation mark are
  // quoted, so they read back whole.
  fs::path outFile = dir / "out.txt";
  ASSERT_EQ(WriteAll("Imp", outFile, 0), 1);
  EXPECT_EQ(ReadBytes(outFile), "0.5\tab\r\n1000\t\"x\ty\"\r\n\t\"say \"\"hi\"\"\"\r\n");

  // A first line of numbers is data, never names; the character column
  // stays one.
  std::ofstream(file, std::ios::binary) << "1,2\r\n3,4";
  ASSERT_EQ(QvImportFileIntoSheet(0, file.c_str(), "Imp", 1, 0, 0, 1, -1, 1, 0, ",", 0, 65536, -1),
            1);
  EXPECT_EQ(Cell(id, 1, 1), 1.0f);
  EXPECT_EQ(Cell(id, 1, 2), 3.0f);
  // The second column was made a character column by the first import, so its 4 is stored as text.
  EXPECT_EQ(Text(id, 2, 2), "4");

  reporter->reports.clear();
  EXPECT_EQ(QvImportFileIntoSheet(0, (dir / "none.txt").c_str(), "Imp", 1, 0, 0, 1, -1, 1, 0, "", 0,
                                  65536, -1),
            0);
  // The three failures have separate messages: a file that cannot be read, an unknown sheet and a
  // file that cannot be written because its directory does not exist.
  EXPECT_EQ(Ids().back(), 536);
  EXPECT_EQ(
      QvImportFileIntoSheet(0, file.c_str(), "NoSheet", 1, 0, 0, 1, -1, 1, 0, "", 0, 65536, -1), 0);
  EXPECT_EQ(Ids().back(), 534);
  EXPECT_EQ(WriteAll("Imp", dir / "no" / "dir" / "x.txt", 0), 0);
  EXPECT_EQ(Ids().back(), 535);
}

TEST_F(SheetScripts, FunctionEvaluationFillsTheSheetAndKeepsTheScriptsVariables) {
  ASSERT_EQ(QvExecuteScriptText("x = 5\n"), 0);
  std::string argument;
  // The arguments are the range of the first variable, the grid switch, the range of the second,
  // the name of the sheet and the function. The sheet does not exist yet and is made by the call.
  ASSERT_EQ(QvConvertCommandResult(
                &argument, {"x = 1 to 3", "1", "y = 0 to 1 step 1", "Eval", "z = x * 10 + y"}),
            1);
  int32_t id = DSFindSheetId(0, "Eval");
  ASSERT_GE(id, 0);
  // On the grid every x is paired with every y and x runs fastest: three values by two give six
  // rows. For row 5, x = 2 and y = 1, so z is 21.
  std::vector<float> want[3] = {{1, 2, 3, 1, 2, 3}, {0, 0, 0, 1, 1, 1}, {10, 20, 30, 11, 21, 31}};
  for (int16_t c = 1; c <= 3; ++c) {
    ASSERT_EQ(DSGetColumnLength(id, c), 6) << c;
    for (int32_t r = 1; r <= 6; ++r) EXPECT_EQ(Cell(id, c, r), want[c - 1][r - 1]) << c << "," << r;
  }
  EXPECT_EQ(Name(id, 1), "x");
  EXPECT_EQ(Name(id, 3), "z");
  int32_t x = 0;
  // The evaluation used x as its own variable and ran it from 1 to 3, but the value set by the
  // script beforehand must be unchanged.
  ASSERT_EQ(QvGetIntVariable("x", &x), 1);
  EXPECT_EQ(x, 5);

  // Row by row without the grid: as long as the shorter variable.
  ASSERT_EQ(
      QvConvertCommandResult(&argument, {"a = 0 to 4 step 2", "0", "b = 1 to 2", "Eval", "a - b"}),
      1);
  // a is 0, 2, 4 and b is 1, 2, so there are only two rows, and the second is 2 - 2 = 0.
  EXPECT_EQ(DSGetColumnLength(id, 3), 2);
  EXPECT_EQ(Cell(id, 3, 2), 0.0f);

  struct Case {
    std::vector<std::string> args;
    int id;
  } cases[] = {
      {{"x = 1", "0", "", "Eval", "x"}, 539},
      {{"x = 1 to 3 step 0", "0", "", "Eval", "x"}, 525},
      {{"x = 1 to 3", "0", "", "Eval", "\"t\""}, 526},
      {{"x = 1 to 3", "0", "", "Eval", ""}, 539},
      {{"x = 1 to 3", "0", "x = 1 to 2", "Eval", "x"}, 539},
  };
  for (const Case& c : cases) {
    reporter->reports.clear();
    EXPECT_EQ(QvConvertCommandResult(&argument, c.args), 0) << c.args[0];
    ASSERT_FALSE(reporter->reports.empty());
    EXPECT_EQ(reporter->reports.back().id, c.id) << c.args[0] << " " << c.args[4];
  }
}

TEST_F(SheetScripts, ColumnNamesTheLanguageClaimsAreRefused) {
  struct Case {
    const char* name;
    int ok, status;
  } cases[] = {{"Sin", 0, 65470}, {"while", 0, 65470}, {"Temp", 1, 0}};
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(ValidateColumnName(c.name, &status), c.ok) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
  int32_t id = NewSheet("N");
  DSSetFloatCell(id, 1, 1, 1);
  // Renaming applies the same rule as the direct check.
  EXPECT_NE(DSRenameColumn(id, 1, "cumsum"), 0);
}

// Every prefix of the list texts and random bytes as lists and as files:
// an answer or a reported error, never a crash (the sanitizers watch).
TEST_F(SheetScripts, ListsAndTextFilesOfAnyBytesNeverCrash) {
  int32_t id = NewSheet("F");
  QvSetContextDataSheet(id);
  ASSERT_EQ(QvExecuteScriptText("@A = cumsum(replicate(1, 9))\n@T = \"t\" + ftos(@A, 0)\n"), 0);
  const std::string texts[] = {"A..T, 1, END", "if (@A > 3 and @T != \"t5\"), 2..CURRENT",
                               "ALL,\"A\"..2", "if ((@A[2] + 1) * 2 > sin(@A))"};
  std::vector<std::string> inputs;
  for (const std::string& t : texts)
    for (size_t n = 0; n <= t.size(); ++n) inputs.push_back(t.substr(0, n));
  // A fixed start value gives the same inputs on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  for (int k = 0; k < 200; ++k) {
    std::string r;
    // Lengths go from 1 to 24 characters.
    for (int i = 0; i < 1 + k % 24; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The literal has 29 characters, so the remainder does not pick its terminating zero. The
      // high bits are used because the low bits of such a generator repeat quickly.
      r += static_cast<char>("@.,()\"ALENDif0123 AT<>=+\t\r\n\x01\xff"[(seed >> 16) % 29]);
    }
    inputs.push_back(r);
  }
  // Deliberately small, so that longer inputs do not fit in the reader's buffer in one piece.
  char buffer[64];
  for (const std::string& in : inputs) {
    // Most of these inputs are no list, so the free functions are also given null here and have to
    // accept it.
    QvFreeColumnNumbers(QvParseColumnList(in.c_str(), -1, -1, 0, 1, 0, nullptr));
    int16_t err = 0, status = 0;
    QvRowSelection* sel = QvSelectColumns(in.c_str(), -1, -1, &err, id);
    // The two signs of failure must agree: null exactly when err is 1.
    EXPECT_EQ(sel == nullptr, err == 1) << in;
    QvBlock* block = sel ? QvReadBlock(sel, nullptr) : nullptr;
    QvFreeBlock(block);
    QvFreeColumnSelection(sel);
    FreeDSColumnList(QvParseSheetColumns("F", in.c_str(), 1, &status));
    DSVector* v = QvEvaluateRowRange(in.c_str(), id, 12);
    FreeDSVector(&v);
    fs::path file = dir / "any.txt";
    std::ofstream(file, std::ios::binary) << in;
    // Every input gets a fresh sheet, closed again below, so what one text leaves behind cannot
    // affect the next.
    int32_t sink = NewSheet("Sink");
    QvReadDelimitedText(file.c_str(), "Sink", ",\"", buffer, sizeof buffer, 1, 1, 1);
    DSCloseSheet(sink);
  }
  EXPECT_EQ(DSGetColumnLength(id, 1), 9);  // reading lists changed nothing
}

TEST_F(SheetScripts, TemporarySheetRequestRenewsThePartnerId) {
  const char pattern[] = "**__SUMVELATEMPDS";
  // The record carries an id and a pattern text. The callback stores the id in the script variable
  // __SUMVELATEMPGSID, where the 7 is read back as an integer.
  QvTempSheetRecord record{7, pattern};
  EXPECT_EQ(QvTempSheetCallback(&record, 0), 1);
  int32_t id = 0;
  ASSERT_EQ(QvGetIntVariable("__SUMVELATEMPGSID", &id), 1);
  EXPECT_EQ(id, 7);
  // A null record is answered with 0.
  EXPECT_EQ(QvTempSheetCallback(nullptr, 0), 0);
}

}  // namespace
