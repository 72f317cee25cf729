// Cut, copy and paste of cells through the real interpreter: the exact text a
// copy puts on the clipboard, text from other programs pasted as cells,
// overwrite and insert, refused kinds, the paste sheet closed again, no
// temporary file left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>

#include "ddeml.h"
#include "dsclipboard.h"
#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "qvblock.h"
#include "dsstartup.h"
#include "qvint.h"
#include "qvmetadoc.h"
#include "qvreport.h"

namespace fs = std::filesystem;

namespace {

// Stores every reported text so that Reported can search them after the call under test.
class CaptureOutput : public CQvBufferReporter {
 public:
  std::vector<std::string> texts;
  int EmitText(std::string& text) override {
    texts.push_back(text);
    // Empties the caller's buffer once its text has been stored, since the parameter is a
    // reference to it.
    text.clear();
    return 1;
  }
};

// The clipboard as the window layer keeps it: one text, replaced whole.
struct Clipboard {
  // The service is a table of plain function pointers with no object behind them, so the state has
  // to be static. It outlives a test, which is why SetUp resets each of these fields.
  static inline bool has = false;
  static inline std::string text;
  static inline bool shift = false;
  // Goes up when waiting starts and down when it ends. TearDown expects 0, so a path that leaves
  // the wait state on fails its test.
  static inline int waits = 0;
  static bool Put(const std::string& t) {
    has = true;
    text = t;
    return true;
  }
  static bool Get(std::string& t) {
    if (!has) return false;
    t = text;
    return true;
  }
  static bool Shift() { return shift; }
  static void Wait(bool on) { waits += on ? 1 : -1; }
};
const vexo::datasys::DSClipboardService kService{&Clipboard::Put, &Clipboard::Get, &Clipboard::Shift,
                                                  &Clipboard::Wait, nullptr, nullptr};

// Stands in for the message box: keeps the text asked and gives a preset answer, 1 for OK and 2
// for Cancel. SetUp clears the text but not the answer, so a test that expects a question must set
// the answer itself.
struct Question {
  static inline std::string text;
  static inline int answer = 2;
  static int Ask(const char* t, unsigned, unsigned) {
    text = t;
    return answer;
  }
};

int TempFilesLeft() {
  int n = 0;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
    if (e.path().filename().string().rfind("vexo-cells-", 0) == 0) ++n;
  return n;
}

class CellClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    QVINTINIT();
    out = new CaptureOutput;
    // The fixture keeps a reference of its own to the output and the reporter. Tests read the
    // captured texts through out, so both are released only at the end of TearDown.
    out->AddRef();
    reporter = new CQvMessageReporter(out);
    reporter->AddRef();
    QvSetGlobalReporter(reporter);
    ASSERT_EQ(QVDATASYSINIT(), 0);
    ASSERT_EQ(OpenDsysContext(&context, 1), 0);
    Clipboard::has = false;
    Clipboard::text.clear();
    Clipboard::shift = false;
    Clipboard::waits = 0;
    Question::text.clear();
    previousBox = QvSetMessageBoxFunction(&Question::Ask);
    vexo::datasys::DSBindClipboardService(&kService);
    // A temporary folder of this test's own: the tests run side by side, and
    // another's files in the shared one would change the count.
    tempDir = fs::temp_directory_path() / ("vexo-clipboard-test-" + std::to_string(::getpid()));
    fs::create_directories(tempDir);
    ::setenv("TMPDIR", tempDir.c_str(), 1);
    // Counted after TMPDIR is set, because temp_directory_path follows that variable and both
    // counts must look at the same folder.
    tempsBefore = TempFilesLeft();
  }
  void TearDown() override {
    // Has to come before TMPDIR is unset and the folder removed, or it would count elsewhere.
    EXPECT_EQ(TempFilesLeft(), tempsBefore);
    ::unsetenv("TMPDIR");
    std::error_code ec;
    // The overload with an error code does not throw, so a failed removal cannot cut the rest of
    // the teardown short.
    fs::remove_all(tempDir, ec);
    EXPECT_EQ(Clipboard::waits, 0);
    vexo::datasys::DSBindClipboardService(nullptr);
    QvSetMessageBoxFunction(previousBox);
    QvGetProjectObject()->CloseAll();
    CloseDsysContext(&context);
    QVDATASYSEXIT();
    // The global reporter is taken away before the fixture drops its references to it.
    QvSetGlobalReporter(nullptr);
    reporter->Release();
    out->Release();
    QVINTEXIT();
  }
  int32_t NewSheet(const char* name) {
    int32_t id = -1;
    EXPECT_EQ(DSCreateSheet(context, name, &id, 0), 0) << name;
    return id;
  }
  // Copy and paste are static and work on the framework's current sheet, so tests call this first.
  // The cell set here is where a paste begins.
  void MakeCurrent(int32_t id, int16_t col, int32_t row) {
    QvSetCurrentDataSheet(DSGetSheet(id));
    DSGetSheet(id)->SetCurrentColumn(col);
    DSGetSheet(id)->SetCurrentRow(row);
  }
  float Cell(int32_t id, int16_t col, int32_t row) {
    float f = 0;
    DSGetFloatCell(id, col, row, &f);
    return f;
  }
  std::string Text(int32_t id, int16_t col, int32_t row) {
    // Zeroed, so the text is empty if the call writes nothing.
    char t[32] = {};
    DSGetStringCell(id, col, row, t);
    return t;
  }
  // Compared before and after a paste to see whether the sheet used for the incoming text was
  // closed again.
  int16_t Sheets() {
    int16_t n = 0;
    DSGetSheetCount(context, &n);
    return n;
  }
  bool Reported(const char* phrase) const {
    for (const auto& t : out->texts)
      if (t.find(phrase) != std::string::npos) return true;
    return false;
  }

  int16_t context = 0;
  CaptureOutput* out = nullptr;
  CQvMessageReporter* reporter = nullptr;
  QvMessageBoxFn previousBox = nullptr;
  int tempsBefore = 0;
  fs::path tempDir;
};

}  // namespace

TEST_F(CellClipboard, CopyPutsTheSelectionAsTabSeparatedRows) {
  int32_t id = NewSheet("Src");
  // Column 1 holds 1.5, 3, 4.5 and 6, so rows 2 to 3 give the 3 and 4.5 expected below. Column 3
  // has only row 2, and its place in the next line stays empty after the tab.
  for (int32_t r = 1; r <= 4; ++r) DSSetFloatCell(id, 1, r, r * 1.5f);
  DSCreateColumn(id, 2, 'S');
  DSSetStringCell(id, 2, 2, "two");
  DSSetStringCell(id, 2, 3, "three");
  DSSetFloatCell(id, 3, 2, 0.1f);
  DSSetFloatCell(id, 1, 5, QvGetMissingFloat());
  CQvDataSheet* s = DSGetSheet(id);
  s->SelectColumns(1, 3, 0);
  s->SelectRows(2, 3, 0);
  MakeCurrent(id, 1, 2);
  CQvDataSheet::CopyToClipboard();
  ASSERT_TRUE(Clipboard::has);
  EXPECT_EQ(Clipboard::text, "3\ttwo\t0.1\r\n4.5\tthree\t\r\n");  // row 3 is past column 3
  s->SelectColumns(1, 1, 0);
  s->SelectRows(4, 5, 0);
  CQvDataSheet::CopyToClipboard();
  EXPECT_EQ(Clipboard::text, "6\r\nM\r\n");  // a missing value reads back as one
}

TEST_F(CellClipboard, CopyWithoutASheetReportsAndLeavesTheClipboard) {
  // A known text, so that a copy which wrongly wrote something would show.
  Clipboard::Put("before");
  QvSetCurrentDataSheet(nullptr);
  CQvDataSheet::CopyToClipboard();
  EXPECT_TRUE(Reported("no datasheet to copy/cut from"));
  EXPECT_EQ(Clipboard::text, "before");
}

TEST_F(CellClipboard, TextFromAnotherProgramPastesAsCellsAtTheCurrentCell) {
  int32_t id = NewSheet("Dst");
  // Column 2 holds 101 to 106. The two pasted lines start at row 3, so 102 above them and 105
  // below must stay, and the length must still be 6.
  for (int32_t r = 1; r <= 6; ++r) DSSetFloatCell(id, 2, r, 100.0f + r);
  MakeCurrent(id, 2, 3);
  const int16_t before = Sheets();
  Clipboard::Put("1.25\t7\n-3\t8e3\n");  // a text editor's lines, no CR
  CQvDataSheet::PasteFromClipboard(1);
  EXPECT_EQ(Cell(id, 2, 2), 102.0f);
  EXPECT_EQ(Cell(id, 2, 3), 1.25f);
  EXPECT_EQ(Cell(id, 3, 3), 7.0f);
  EXPECT_EQ(Cell(id, 2, 4), -3.0f);
  EXPECT_EQ(Cell(id, 3, 4), 8000.0f);
  EXPECT_EQ(Cell(id, 2, 5), 105.0f);  // overwritten only where the text reaches
  EXPECT_EQ(DSGetColumnLength(id, 2), 6);
  EXPECT_EQ(Sheets(), before);  // the paste sheet is gone again
  EXPECT_TRUE(DSGetSheet(id)->IsModified());
  EXPECT_EQ(QvGetCurrentDataSheet(), DSGetSheet(id));
  DSGetSheet(id)->Release();
}

TEST_F(CellClipboard, InsertPasteMovesTheCellsBelowDown) {
  int32_t id = NewSheet("Ins");
  for (int32_t r = 1; r <= 4; ++r) DSSetFloatCell(id, 1, r, float(r));
  MakeCurrent(id, 1, 2);
  Clipboard::Put("10\r\n20\r\n");
  // The argument 0 inserts where 1 overwrites. Two lines at row 2 push the old 2, 3 and 4 to rows
  // 4 to 6, and the length grows from 4 to 6.
  CQvDataSheet::PasteFromClipboard(0);
  EXPECT_EQ(DSGetColumnLength(id, 1), 6);
  const float want[] = {1, 10, 20, 2, 3, 4};
  for (int32_t r = 1; r <= 6; ++r) EXPECT_EQ(Cell(id, 1, r), want[r - 1]) << r;
}

TEST_F(CellClipboard, CopyThenPasteGivesTheSameCells) {
  int32_t src = NewSheet("A");
  // Values that need many digits or lie far out in the float range. They are compared exactly
  // below, so the copied text must carry enough digits to give back the same float.
  const float values[] = {0.1f, 1.0f / 3, 123456.7f, -2.5e-20f, 3.4e38f};
  for (int32_t r = 1; r <= 5; ++r) DSSetFloatCell(src, 1, r, values[r - 1]);
  DSCreateColumn(src, 2, 'S');
  DSSetStringCell(src, 2, 1, "with space");
  DSSetStringCell(src, 2, 5, "last");
  DSGetSheet(src)->SelectColumns(1, 2, 0);
  DSGetSheet(src)->SelectRows(1, 5, 0);
  MakeCurrent(src, 1, 1);
  CQvDataSheet::CopyToClipboard();
  int32_t dst = NewSheet("B");
  MakeCurrent(dst, 1, 1);
  CQvDataSheet::PasteFromClipboard(1);
  for (int32_t r = 1; r <= 5; ++r) EXPECT_EQ(Cell(dst, 1, r), values[r - 1]) << r;
  EXPECT_EQ(Text(dst, 2, 1), "with space");
  // Row 3 of the character column was never written and has to arrive empty, without shifting
  // "last" from row 5.
  EXPECT_EQ(Text(dst, 2, 3), "");
  EXPECT_EQ(Text(dst, 2, 5), "last");
}

TEST_F(CellClipboard, NoTextPastesNothing) {
  int32_t id = NewSheet("Empty");
  DSSetFloatCell(id, 1, 1, 5);
  MakeCurrent(id, 1, 1);
  const int16_t before = Sheets();
  // SetUp left the clipboard without a text, so Get returns false here.
  CQvDataSheet::PasteFromClipboard(1);
  EXPECT_EQ(Sheets(), before);
  EXPECT_EQ(Cell(id, 1, 1), 5.0f);
}

TEST_F(CellClipboard, NumbersIntoACharacterColumnAskAndOkKeepsThePasteSheet) {
  int32_t id = NewSheet("Chars");
  DSCreateColumn(id, 1, 'S');
  DSSetStringCell(id, 1, 1, "keep");
  MakeCurrent(id, 1, 1);
  const int16_t before = Sheets();
  Clipboard::Put("1\n2\n");
  Question::answer = 2;  // Cancel
  // Numbers do not fit a character column, so the paste asks. Cancel closes the paste sheet; OK
  // leaves it open, which makes one sheet more. In both cases the cell keeps its text.
  CQvDataSheet::PasteFromClipboard(1);
  EXPECT_NE(Question::text.find("FTOS and STOF"), std::string::npos);
  EXPECT_EQ(Text(id, 1, 1), "keep");
  EXPECT_EQ(Sheets(), before);
  Question::answer = 1;  // OK
  CQvDataSheet::PasteFromClipboard(1);
  EXPECT_EQ(Sheets(), before + 1);
  EXPECT_EQ(Text(id, 1, 1), "keep");
}

TEST_F(CellClipboard, ShiftTakesTheFirstLineAsColumnNames) {
  int32_t id = NewSheet("Named");
  MakeCurrent(id, 1, 1);
  Clipboard::Put("x\ty\n1\t2\n");
  Clipboard::shift = true;
  CQvDataSheet::PasteFromClipboard(1);
  EXPECT_EQ(Cell(id, 1, 1), 1.0f);
  EXPECT_EQ(Cell(id, 2, 1), 2.0f);
  // A length of 1 shows that the line of names was not also pasted as a row.
  EXPECT_EQ(DSGetColumnLength(id, 1), 1);
}

TEST_F(CellClipboard, WithoutTheClipboardServiceNothingIsWritten) {
  int32_t id = NewSheet("S");
  MakeCurrent(id, 1, 1);
  // Unbinds what SetUp bound; the copy must then report an error instead of calling through a
  // missing service.
  vexo::datasys::DSBindClipboardService(nullptr);
  CQvDataSheet::CopyToClipboard();
  EXPECT_TRUE(Reported("A file system error occurred."));
}

namespace {

// Text as another program sends it: a data handle of the transport.
struct DdeText {
  uint32_t inst = 0;
  HDDEDATA data = 0;
  static HDDEDATA Callback(unsigned, unsigned, HCONV, HSZ, HSZ, HDDEDATA, uint32_t, uint32_t) {
    return 0;
  }
  // Clipboard text normally ends in a NUL, which the extra byte counts in; c_str guarantees that
  // it is there. Without it the handle holds exactly the bytes of the text.
  explicit DdeText(const std::string& text, bool withNul = true) {
    EXPECT_EQ(DdeInitialize(&inst, &Callback, 0, 0), 0u);
    const uint32_t n = static_cast<uint32_t>(text.size() + (withNul ? 1 : 0));
    data = DdeCreateDataHandle(inst, text.c_str(), n, 0, 0, CF_TEXT, 0);
  }
  ~DdeText() {
    // The data handle was created under this instance, so it is freed before the instance is
    // closed.
    if (data) DdeFreeDataHandle(data);
    DdeUninitialize(inst);
  }
};

}  // namespace

// Received text goes through a sheet of its own and lands at the first cell
// given; the last column and row do not limit it.
TEST_F(CellClipboard, DdeDataImportsThroughASheetOfItsOwn) {
  const float M = QvGetMissingFloat();
  struct Case {
    const char* name;
    std::string text;
    int16_t column;
    int32_t row;
    // Expected cells: column, row, number (or text when kind is 'S').
    struct Cell {
      // With s set the cell is compared as text and f is ignored; otherwise f is the number
      // expected.
      int16_t c;
      int32_t r;
      float f;
      const char* s;
    };
    std::vector<Cell> cells;
  };
  const std::vector<Case> cases = {
      {"two rows of numbers", "1\t2\r\n3\t4\r\n", 2, 5,
       {{2, 5, 1, nullptr}, {3, 5, 2, nullptr}, {2, 6, 3, nullptr}, {3, 6, 4, nullptr}, {1, 5, 9, nullptr}}},
      {"LF ends and no last line end", "0.5\t-2\n1e3\t7", 1, 1,
       {{1, 1, 0.5f, nullptr}, {2, 1, -2, nullptr}, {1, 2, 1000, nullptr}, {2, 2, 7, nullptr}}},
      {"a short row leaves the cell missing", "1\t2\r\n3\r\n", 1, 1,
       {{1, 1, 1, nullptr}, {2, 1, 2, nullptr}, {1, 2, 3, nullptr}, {2, 2, M, nullptr}}},
      {"M is a missing value", "M\t5\r\n", 1, 3, {{1, 3, M, nullptr}, {2, 3, 5, nullptr}}},
      {"texts make character columns", "a\tb c\r\nx\ty\r\n", 6, 2,
       {{6, 2, 0, "a"}, {7, 2, 0, "b c"}, {6, 3, 0, "x"}, {7, 3, 0, "y"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int32_t id = NewSheet("Linked");
    // Fills column 1 with 9 down to row 8, so cells the import should leave alone can be told from
    // those it writes. The first case checks this at column 1, row 5, just left of its data.
    for (int32_t r = 1; r <= 8; ++r) DSSetFloatCell(id, 1, r, 9);
    const int16_t sheets = Sheets();
    DdeText in(k.text);
    // First and last are the same cell here, although most cases bring several columns or rows.
    EXPECT_EQ(DSGetSheet(id)->ImportDDEData(in.data, k.column, k.column, k.row, k.row), 1);
    for (const auto& cell : k.cells) {
      if (cell.s) {
        EXPECT_EQ(Text(id, cell.c, cell.r), cell.s) << cell.c << "," << cell.r;
      } else if (cell.f != cell.f || cell.f == M) {
        float v = Cell(id, cell.c, cell.r);
        // Compared by bytes, because a missing value is a NaN and == would fail even for the right
        // one.
        EXPECT_EQ(std::memcmp(&v, &M, sizeof v), 0) << cell.c << "," << cell.r << " is " << v;
      } else {
        EXPECT_EQ(Cell(id, cell.c, cell.r), cell.f) << cell.c << "," << cell.r;
      }
    }
    EXPECT_EQ(Sheets(), sheets) << "the sheet of its own is closed again";
    EXPECT_TRUE(Question::text.empty());
    // Each case starts again from a new sheet called "Linked".
    DSCloseSheet(id);
  }
}

TEST_F(CellClipboard, DdeTextIntoNumericColumnsAsksAndLosesNothing) {
  int32_t id = NewSheet("Linked");
  DSSetFloatCell(id, 1, 1, 7);
  DSSetFloatCell(id, 2, 1, 8);
  const int16_t sheets = Sheets();
  // Cancel: the sheet keeps its cells and nothing else stays open.
  Question::answer = 2;
  {
    DdeText in("left\tright\r\n");
    // Cancel makes the import return 0. The inner block frees the data handle before the sheet is
    // checked.
    EXPECT_EQ(DSGetSheet(id)->ImportDDEData(in.data, 1, 2, 1, 1), 0);
  }
  EXPECT_EQ(Question::text,
            "Could not import DDE linked data into the columns of this datasheet.  This may be "
            "caused by some columns being string columns or in a format that is not compatible "
            "with the incoming data.\n\nClick OK to insert DDE data into a separate datasheet.");
  EXPECT_EQ(Cell(id, 1, 1), 7.0f);
  EXPECT_EQ(Cell(id, 2, 1), 8.0f);
  EXPECT_EQ(Sheets(), sheets);
  // OK: the data stays in a sheet of its own for the user.
  Question::answer = 1;
  {
    DdeText in("left\tright\r\n");
    // With OK the import counts as done and returns 1, yet the linked sheet keeps its numbers; the
    // texts go to the one extra sheet counted below.
    EXPECT_EQ(DSGetSheet(id)->ImportDDEData(in.data, 1, 2, 1, 1), 1);
  }
  EXPECT_EQ(Cell(id, 1, 1), 7.0f);
  ASSERT_EQ(Sheets(), sheets + 1);
  // Nothing to import: no sheet, no question.
  Question::text.clear();
  // The second text needs its length given, as a string built from the literal alone would stop at
  // the first NUL. Both are sent without an added NUL, so the handles hold 0 and 2 bytes.
  for (const std::string& empty : {std::string(), std::string("\0\0", 2)}) {
    DdeText in(empty, false);
    EXPECT_EQ(DSGetSheet(id)->ImportDDEData(in.data, 1, 1, 1, 1), 0);
  }
  EXPECT_EQ(Sheets(), sheets + 1);
  EXPECT_TRUE(Question::text.empty());
  EXPECT_EQ(Cell(id, 1, 1), 7.0f);
}
