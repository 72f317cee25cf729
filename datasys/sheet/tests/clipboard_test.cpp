// Cut, copy and paste of cells through the real interpreter: the exact text a
// copy puts on the clipboard, text from other programs pasted as cells,
// overwrite and insert, refused kinds, the paste sheet closed again, no
// temporary file left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>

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

class CaptureOutput : public CQvBufferReporter {
 public:
  std::vector<std::string> texts;
  int EmitText(std::string& text) override {
    texts.push_back(text);
    text.clear();
    return 1;
  }
};

// The clipboard as the window layer keeps it: one text, replaced whole.
struct Clipboard {
  static inline bool has = false;
  static inline std::string text;
  static inline bool shift = false;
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
                                                  &Clipboard::Wait};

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
    tempsBefore = TempFilesLeft();
  }
  void TearDown() override {
    EXPECT_EQ(TempFilesLeft(), tempsBefore);
    ::unsetenv("TMPDIR");
    std::error_code ec;
    fs::remove_all(tempDir, ec);
    EXPECT_EQ(Clipboard::waits, 0);
    vexo::datasys::DSBindClipboardService(nullptr);
    QvSetMessageBoxFunction(previousBox);
    QvGetProjectObject()->CloseAll();
    CloseDsysContext(&context);
    QVDATASYSEXIT();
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
    char t[32] = {};
    DSGetStringCell(id, col, row, t);
    return t;
  }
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
  Clipboard::Put("before");
  QvSetCurrentDataSheet(nullptr);
  CQvDataSheet::CopyToClipboard();
  EXPECT_TRUE(Reported("no datasheet to copy/cut from"));
  EXPECT_EQ(Clipboard::text, "before");
}

TEST_F(CellClipboard, TextFromAnotherProgramPastesAsCellsAtTheCurrentCell) {
  int32_t id = NewSheet("Dst");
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
  CQvDataSheet::PasteFromClipboard(0);
  EXPECT_EQ(DSGetColumnLength(id, 1), 6);
  const float want[] = {1, 10, 20, 2, 3, 4};
  for (int32_t r = 1; r <= 6; ++r) EXPECT_EQ(Cell(id, 1, r), want[r - 1]) << r;
}

TEST_F(CellClipboard, CopyThenPasteGivesTheSameCells) {
  int32_t src = NewSheet("A");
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
  EXPECT_EQ(Text(dst, 2, 3), "");
  EXPECT_EQ(Text(dst, 2, 5), "last");
}

TEST_F(CellClipboard, NoTextPastesNothing) {
  int32_t id = NewSheet("Empty");
  DSSetFloatCell(id, 1, 1, 5);
  MakeCurrent(id, 1, 1);
  const int16_t before = Sheets();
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
  EXPECT_EQ(DSGetColumnLength(id, 1), 1);
}

TEST_F(CellClipboard, WithoutTheClipboardServiceNothingIsWritten) {
  int32_t id = NewSheet("S");
  MakeCurrent(id, 1, 1);
  vexo::datasys::DSBindClipboardService(nullptr);
  CQvDataSheet::CopyToClipboard();
  EXPECT_TRUE(Reported("A file system error occurred."));
}
