// Delimited text files read into real data sheets: every cell's bits, every
// column's kind, name and length, and every report, for a table of files
// with their expected sheets written out in full. Each file is read again
// with read buffers of every size from one byte up, so a block ends at every
// place in it: inside quoted fields, between the CR and the LF of a line end,
// in a line longer than the buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "qvint.h"
#include "qvint_sheet.h"
#include "qvmetadoc.h"
#include "qvreport.h"
#include "qvtask.h"
#include "run_capture.h"
#include "safesave.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Each test gets a started interpreter and data system, a captured output and reporter, and a
// directory of its own for its files. Tests build a sheet, read or write a file, and compare the
// sheet as text (Dump) or the file's bytes with what they expect.
class ImportFiles : public ::testing::Test {
 protected:
  // The output and the reporter are in place before the data system starts, so reports made during
  // the start are recorded too. An ASSERT that fails here skips the test's body, but TearDown
  // still runs.
  void SetUp() override {
    QVINTINIT();
    out = new CaptureOutput;
    // The fixture holds a reference of its own to the output and to the reporter, as the tests
    // read the reports through these pointers; TearDown gives both references back.
    out->AddRef();
    reporter = new RecordingReporter(out);
    reporter->AddRef();
    QvSetGlobalOutput(out);
    QvSetGlobalReporter(reporter);
    ASSERT_EQ(QVDATASYSINIT(), 0);
    ASSERT_EQ(OpenDsysContext(&context, 1), 0);
    // The process id in the name keeps test programs that run side by side apart. Tests of one
    // process share the name one after another, and TearDown empties it, so a test may count the
    // files it finds there.
    dir = fs::temp_directory_path() / ("qvint_import_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  // Undoes SetUp from the end: sheets are closed before their context and the context before the
  // data system. The two globals are set to null before the Release calls, so that they do not
  // point at objects that may be gone.
  void TearDown() override {
    QvGetProjectObject()->CloseAll();
    CloseDsysContext(&context);
    QVDATASYSEXIT();
    QvSetGlobalReporter(nullptr);
    QvSetGlobalOutput(nullptr);
    reporter->Release();
    out->Release();
    QVINTEXIT();
    // With an error code, a directory that can't be removed does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // EXPECT rather than ASSERT, because an ASSERT can't be used in a function that returns a value.
  // The id starts as -1, so a failed call that sets no id is not mistaken for a sheet.
  int32_t NewSheet(const char* name) {
    int32_t id = -1;
    EXPECT_EQ(DSCreateSheet(context, name, &id, 0), 0) << name;
    return id;
  }

  // The sheet as text: per column its kind, name and length, then each
  // numeric cell's bits in hex or each text cell's bytes (escaped); then the
  // reports of the read.
  std::string Dump(int32_t id) {
    std::string s;
    char line[64];
    // Columns count from 1. A number without a column still gets a line, so a read that starts at
    // column 3 shows "1 none" and "2 none" first.
    const int16_t count = DSGetColumnCount(id);
    for (int16_t c = 1; c <= count; ++c) {
      if (DSHasColumn(id, c) != 1) {
        s += std::to_string(c) + " none\n";
        continue;
      }
      char type = 0, name[32] = {};
      DSGetColumnType(id, c, &type);
      DSGetColumnName(id, c, name, sizeof name);
      DSVector* v = DSGetColumnVector(id, c);
      // A column without a vector counts as empty and dumps as a line with no cells.
      const int32_t n = v ? v->count : 0;
      std::snprintf(line, sizeof line, "%d %c ", c, type);
      s += line;
      s += Escaped(name) + " " + std::to_string(n) + ":";
      for (int32_t r = 1; r <= n; ++r) {
        int32_t block = 0, index = 0, left = 0;
        const auto* p = static_cast<const char*>(LocateDSVectorElement(v, r, &block, &index, &left));
        // A cell that can't be located becomes a question mark, which no expected text holds: the
        // comparison fails and shows where, instead of the dump crashing.
        if (!p) {
          s += " ?";
          continue;
        }
        // A text cell is 32 bytes wide. strnlen stops at that width, so a cell without a closing
        // NUL is not read past its end.
        if (v->type == 'S') {
          s += " " + Escaped(std::string(p, strnlen(p, 32)));
          // The element's bytes after its text are part of the cell too.
          for (size_t i = strnlen(p, 32); i < 32; ++i)
            if (p[i] != 0) s += "!";
        } else {
          // Numbers are compared by their bits because fffffffe (a blank cell) and ffffffff (a
          // missing value) are both NaN: as floats they would print alike and not equal even
          // themselves. The bits also tell 0 from -0.
          uint32_t bits;
          std::memcpy(&bits, p, 4);
          std::snprintf(line, sizeof line, " %08x", bits);
          s += line;
        }
      }
      s += "\n";
    }
    // Every report since the list was last cleared is included, so a test clears reporter->reports
    // just before the step it wants to see.
    for (const Reported& r : reporter->reports) {
      s += "report " + std::to_string(r.id);
      for (const std::string& a : r.args) s += " " + Escaped(a);
      s += "\n";
    }
    return s;
  }

  // Puts a text in quotation marks and makes it readable: a quote or backslash gets a backslash, a
  // control byte its hex, so LF becomes \x0a. Bytes from 0x80 up stay as they are, which keeps
  // UTF-8 legible. The loop's unsigned char matters here: as a negative char such a byte would
  // pass for a control byte.
  static std::string Escaped(const std::string& t) {
    std::string s = "\"";
    for (unsigned char c : t) {
      if (c == '"' || c == '\\') {
        s += '\\';
        s += static_cast<char>(c);
      } else if (c < 0x20 || c == 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        s += hex;
      } else {
        s += static_cast<char>(c);
      }
    }
    return s + "\"";
  }

  CaptureOutput* out = nullptr;
  RecordingReporter* reporter = nullptr;
  int16_t context = 0;
  fs::path dir;
};

// How a file is to be read; a case names only what differs from the defaults, which read the whole
// file at commas into a cleared sheet. The first member is the delimiters, so {"\t"} changes just
// those.
struct Settings {
  const char* delimiters = ",";
  int16_t clear = 1;
  int32_t firstColumn = 0, firstRow = 0, firstLine = 1, lastLine = -1, names = 0, skip = 0;
};

// One file, the way to read it and the sheet it must give. The bytes are a std::string because a
// file may hold NULs, which a plain literal would end at.
struct FileCase {
  const char* label;
  std::string bytes;
  Settings settings;
  // The exact text Dump must return, reports included; an empty text means no columns and no
  // reports.
  const char* want;
  // Cells the sheet holds before the read.
  std::function<void(int32_t)> before = nullptr;
};

// Builds the long inputs. "1," 16000 times and a last "1" make 16001 fields, one more than a sheet
// has columns; three fields from column 15999 on reach the same 16001.
std::string Repeat(const std::string& part, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += part;
  return s;
}

// In the expected texts, 2 F "" 4: 3f800000 stands for column 2, numeric, without a name, 4 rows
// long, its first cell 1.0. One field that is neither a number, a blank nor a missing value turns
// the whole column into texts, earlier numbers included, and a quoted field counts as text even if
// it reads as a number, like "10" in the third column of 1,2,3 / x,4,5 / 6,y,7 / 8,9,"10".
const std::vector<FileCase>& Cases() {
  static const std::vector<FileCase> cases = {
      {"quotes hold delimiters, line ends and doubled quotation marks",
       "\"a,b\",1\n\"say \"\"hi\"\"\",2\n\"two\nlines\",3\r\n\"\",4\n",
       {},
       "1 S \"\" 4: \"a,b\" \"say \\\"hi\\\"\" \"two\\x0alines\" \"\"\n"
       "2 F \"\" 4: 3f800000 40000000 40400000 40800000\n"},
      {"text after a closing quote, quotes inside a field",
       "\"ab\"cd,x\"y\"\n\"x\"\"y\"z, \"q\"\n\"\"\"\",\"a\"\"\n",
       {},
       "1 S \"\" 3: \"abcd\" \"x\\\"yz\" \"\\\"\"\n"
       "2 S \"\" 3: \"x\\\"y\\\"\" \" \\\"q\\\"\" \"a\\\"\\x0a\"\n"},
      {"a quotation mark inside a field opens nothing", "a\"b,\"x\ny\"\n1,2\n", {},
       "1 S \"\" 2: \"a\\\"b\" \"1\"\n"
       "2 S \"\" 2: \"x\\x0ay\" \"2\"\n"},
      {"quoted fields after lone CRs hold CRs", "1\r\"a\rb\",2\r\"\r\"\r", {},
       "1 S \"\" 3: \"1\" \"a\\x0db\" \"\\x0d\"\n"
       "2 F \"\" 3: fffffffe 40000000 fffffffe\n"},
      {"blank cells and blank lines", "1,,3\n,2,\n\n , \n4\n", {},
       "1 F \"\" 5: 3f800000 fffffffe fffffffe fffffffe 40800000\n"
       "2 F \"\" 5: fffffffe 40000000 fffffffe fffffffe fffffffe\n"
       "3 F \"\" 5: 40400000 fffffffe fffffffe fffffffe fffffffe\n"},
      {"missing values", "M,m,1\n M , m ,2\nMM,M1,3\n", {}, "1 S \"\" 3: \"M\" \" M \" \"MM\"\n"
       "2 S \"\" 3: \"m\" \" m \" \"M1\"\n"
       "3 F \"\" 3: 3f800000 40000000 40400000\n"},
      {"texts in numeric columns make them character columns",
       "1,2,3\nx,4,5\n6,y,7\n8,9,\"10\"\n", {}, "1 S \"\" 4: \"1\" \"x\" \"6\" \"8\"\n"
       "2 S \"\" 4: \"2\" \"4\" \"y\" \"9\"\n"
       "3 S \"\" 4: \"3\" \"5\" \"7\" \"10\"\n"},
      {"numbers as C writes them, and what is not a number",
       " 1 ,+2,  -3e2 ,+-4,0x10,inf,nan,1e40,1e-50,.5,5.,1e,--1,+,1 2\n"
       "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n",
       {},
       "1 F \"\" 2: 3f800000 3f800000\n"
       "2 F \"\" 2: 40000000 40000000\n"
       "3 F \"\" 2: c3960000 40400000\n"
       "4 F \"\" 2: c0800000 40800000\n"
       "5 S \"\" 2: \"0x10\" \"5\"\n"
       "6 F \"\" 2: ffffffff 40c00000\n"
       "7 F \"\" 2: ffffffff 40e00000\n"
       "8 F \"\" 2: ffffffff 41000000\n"
       "9 F \"\" 2: 00000000 41100000\n"
       "10 F \"\" 2: 3f000000 41200000\n"
       "11 F \"\" 2: 40a00000 41300000\n"
       "12 S \"\" 2: \"1e\" \"12\"\n"
       "13 S \"\" 2: \"--1\" \"13\"\n"
       "14 S \"\" 2: \"+\" \"14\"\n"
       "15 S \"\" 2: \"1 2\" \"15\"\n"},
      {"CR LF, lone CR and a CR before CR LF", "1\t2\r\n3\t4\r5\t6\r\r\n7\t8\n\r", {"\t"},
       "1 F \"\" 6: 3f800000 40400000 40a00000 fffffffe 40e00000 fffffffe\n"
       "2 F \"\" 6: 40000000 40800000 40c00000 fffffffe 41000000 fffffffe\n"},
      {"a last line without a line end", "1,2\n3,4", {}, "1 F \"\" 2: 3f800000 40400000\n"
       "2 F \"\" 2: 40000000 40800000\n"},
      {"a last line of one delimiter", "1,2\n,", {}, "1 F \"\" 2: 3f800000 fffffffe\n"
       "2 F \"\" 2: 40000000 fffffffe\n"},
      {"a file cut inside a quoted field", "1,\"abc\n2,3\n4", {}, "1 F \"\" 1: 3f800000\n"
       "2 S \"\" 1: \"abc\\x0a2,3\\x0a4\"\n"},
      {"a file cut right after an opening quote", "1,2\n\"", {}, "1 S \"\" 2: \"1\" \"\"\n"
       "2 F \"\" 2: 40000000 fffffffe\n"},
      {"UTF-8 names row", "Zeit,Gr\xc3\xb6\xc3\x9f" "e,\xe6\xb8\xa9\xe5\xba\xa6\n1,2,3\n4,5,6\n",
       {.names = 1},
       "1 F \"Zeit\" 2: 3f800000 40800000\n"
       "2 F \"\" 2: 40000000 40a00000\n"
       "3 F \"\" 2: 40400000 40c00000\n"
       "report -16 \"Größe\"\n"
       "report -16 \"温度\"\n"},
      {"a names row holding a number is data", "Time,2\n1,2\n", {.names = 1},
       "1 S \"\" 2: \"Time\" \"1\"\n"
       "2 F \"\" 2: 40000000 40000000\n"},
      {"quoted names and a blank name", "\" A \",,\"C,D\"\n1,2,3\n", {.names = 1},
       "1 F \"A\" 1: 3f800000\n"
       "2 F \"\" 1: 40000000\n"
       "3 F \"\" 1: 40400000\n"
       "report -16 \"C,D\"\n"},
      {"rows of different lengths", "1\n1,2,3\n\n1,2\n", {},
       "1 F \"\" 4: 3f800000 3f800000 fffffffe 3f800000\n"
       "2 F \"\" 4: fffffffe 40000000 fffffffe 40000000\n"
       "3 F \"\" 4: fffffffe 40400000 fffffffe fffffffe\n"},
      {"texts longer than a cell holds",
       "abcdefghijklmnopqrstuvwxyz0123456789,\"" + Repeat("q", 40) + "\"\n1,2\n", {},
       "1 S \"\" 2: \"abcdefghijklmnopqrstuvwxyz01234\" \"1\"\n"
       "2 S \"\" 2: \"qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq\" \"2\"\n"},
      {"several delimiters", "1 2;3\t4\n5;;6 7\n", {" ;\t"}, "1 F \"\" 2: 3f800000 40a00000\n"
       "2 F \"\" 2: 40000000 fffffffe\n"
       "3 F \"\" 2: 40400000 40c00000\n"
       "4 F \"\" 2: 40800000 40e00000\n"},
      {"delimiters that numbers are made of", "1.5.2\n3..4\n-1.e\n", {".e"},
       "1 F \"\" 3: 3f800000 40400000 bf800000\n"
       "2 F \"\" 3: 40a00000 fffffffe fffffffe\n"
       "3 F \"\" 3: 40000000 40800000 fffffffe\n"},
      {"the quotation mark among the delimiters", "\"a\"b\"c,\"d,e\"\n1\"2,3\n", {",\""},
       "1 S \"\" 2: \"ab\" \"1\"\n"
       "2 S \"\" 2: \"c\" \"2\"\n"
       "3 S \"\" 2: \"d,e\" \"3\"\n"},
      {"bytes below blank: NUL, control characters",
       "1,a\0b,3\n\x01,2,\x7f\n"s, {}, "1 S \"\" 2: \"1\" \"\\x01\"\n"
       "2 S \"\" 2: \"a\" \"2\"\n"
       "3 S \"\" 2: \"3\" \"\\x7f\"\n"},
      {"an empty file", "", {}, ""},
      {"a file of one line end", "\n", {}, "1 F \"\" 1: fffffffe\n"},
      {"first and last line, names and skip",
       "title\nA,B\nunits,units\n1,2\n3,4\n5,6\n7,8\n",
       {.firstLine = 2, .lastLine = 6, .names = 1, .skip = 1},
       "1 F \"A\" 3: 3f800000 40400000 40a00000\n"
       "2 F \"B\" 3: 40000000 40800000 40c00000\n"},
      {"a last line before the first", "1\n2\n3\n", {.firstLine = 3, .lastLine = 2}, ""},
      {"first column and first row", "1,a\n2,b\n", {.firstColumn = 3, .firstRow = 4}, "1 none\n"
       "2 none\n"
       "3 F \"\" 5: fffffffe fffffffe fffffffe 3f800000 40000000\n"
       "4 S \"\" 5: \"\" \"\" \"\" \"a\" \"b\"\n"},
      {"into existing columns without clearing: kinds and other rows stay",
       "10,x\ny,20\n",
       {.clear = 0, .firstRow = 2},
       "1 F \"\" 5: 3f800000 41200000 ffffffff 40800000 40a00000\n"
       "2 S \"\" 6: \"keep\" \"x\" \"20\" \"\" \"\" \"tail\"\n",
       [](int32_t id) {
         // Column 1 holds 1 to 5 and column 2 texts in rows 1 and 6. The two lines land in rows 2
         // and 3 and the rest stays: 1, 10, missing, 4, 5, since "y" can't go into a column that
         // remains numeric, and keep, x, 20, two blanks, tail.
         for (int32_t r = 1; r <= 5; ++r) DSSetFloatCell(id, 1, r, static_cast<float>(r));
         DSSetStringCell(id, 2, 1, "keep");
         DSSetStringCell(id, 2, 6, "tail");
       }},
      {"cleared first: kinds stay, values go",
       "10,x\n",
       {},
       "1 F \"\" 1: 41200000\n"
       "2 S \"\" 1: \"x\"\n"
       "3 F \"\" 0:\n",
       [](int32_t id) {
         // Three columns are filled but the file has only two. Clearing shortens the first from 3
         // rows to 1 and the second from 2 to 1, while the third keeps its kind and is left with
         // no rows.
         DSSetFloatCell(id, 1, 3, 3);
         DSSetStringCell(id, 2, 2, "old");
         DSSetFloatCell(id, 3, 1, 1);
       }},
      {"more columns than a sheet holds", Repeat("1,", 16000) + "1\n", {},
       "report 530 \"Imp\" \"16001\"\n"},
      {"more columns than a sheet holds from a first column",
       "1,2,3\n", {.firstColumn = 15999}, "report 530 \"Imp\" \"16001\"\n"},
  };
  return cases;
}

// Reads a file into the named sheet with a case's settings and the read buffer under test. The
// tests expect 1 for a finished read and 0 for a stopped one.
int16_t Import(const fs::path& file, const char* sheet, const Settings& s, int32_t bufferSize) {
  return QvImportFileIntoSheet(0, file.c_str(), sheet, s.clear, s.firstColumn, s.firstRow,
                               s.firstLine, s.lastLine, s.names, s.skip, s.delimiters, 0,
                               bufferSize, -1);
}

TEST_F(ImportFiles, EveryFileGivesTheSameCellsWhateverTheReadBuffer) {
  int k = 0;
  for (const FileCase& c : Cases()) {
    const fs::path file = dir / ("case" + std::to_string(k++) + ".txt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the import opens the file.
    std::ofstream(file, std::ios::binary) << c.bytes;
    std::vector<int32_t> sizes = {65536, 4096};
    // A short file is read with each size from 1 to one byte more than its length, so that blocks
    // also end exactly at the end of the file. For the file of 32002 bytes that would mean as many
    // reads, so long files get a few sizes only.
    if (c.bytes.size() < 400)
      for (int32_t n = 1; n <= static_cast<int32_t>(c.bytes.size()) + 1; ++n) sizes.push_back(n);
    else
      sizes.insert(sizes.end(), {1, 7, 64, 1000});
    for (int32_t size : sizes) {
      const int32_t id = NewSheet("Imp");
      // The sheet is filled before the reports are cleared; reports caused by the filling would
      // otherwise end up in the dump.
      if (c.before) c.before(id);
      reporter->reports.clear();
      // The result is left unchecked because some cases are meant to be refused; their report, 530
      // for too many columns, is part of the expected dump.
      Import(file, "Imp", c.settings, size);
      const std::string got = Dump(id);
      EXPECT_EQ(got, c.want) << c.label << ", read buffer " << size;
      DSCloseSheet(id);
      // A wrong file is reported for its first failing size only. The sheet is closed before
      // leaving the loop, so the next case can create "Imp" again.
      if (got != c.want) break;
    }
  }
}

// A file of many blocks: numbers in every form, quoted texts across line
// ends, blanks, missing values, rows of other lengths, mixed line ends, and a
// column that meets its first text near the end. The digest is of the
// sheet's dump; the kinds and lengths say where a difference lies.
std::string MixedFile() {
  // A fixed seed and a generator written out here give every run of the test the same file, which
  // the fixed digest depends on. The arithmetic is unsigned, so its overflow wraps as defined.
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after few steps (the lowest just alternates), so
    // they are shifted out before the remainder is taken.
    return (seed >> 8) % n;
  };
  std::string s = "Alpha,Beta,Gamma,Delta\n";
  // LF is listed twice and so ends about half of the rows; the others end in CR LF or a lone CR.
  const char* ends[] = {"\n", "\r\n", "\n", "\r"};
  for (int row = 0; row < 40000; ++row) {
    switch (next(8)) {
      case 0: s += ""; break;
      case 1: s += "M"; break;
      case 2: s += std::to_string(next(100000)) + "." + std::to_string(next(1000)); break;
      // Exponents go up to 39, so some of these numbers are too large for a float, which is part
      // of what is tested.
      case 3: s += " -" + std::to_string(next(999)) + "e" + std::to_string(next(40)) + " "; break;
      // Whole numbers below 2^24 fit a float exactly, so no rounding comes into these cells.
      default: s += std::to_string(next(1u << 24)); break;
    }
    s += ',';
    switch (next(6)) {
      case 0: s += "\"a,b\nc\""; break;
      // The field holds doubled quotes and a CR LF before its closing quote: for row 17 the cell
      // is say "17" followed by a line end.
      case 1: s += "\"say \"\"" + std::to_string(row) + "\"\"\r\n\""; break;
      case 2: s += "plain" + std::to_string(next(50)); break;
      default: s += std::to_string(next(1000)); break;
    }
    s += ',';
    // The third column is numeric for 36000 rows and then meets a text, when many blocks have
    // already been read as numbers; all of those must come out as texts.
    s += row == 36000 ? std::string("late text") : "+" + std::to_string(next(1000)) + ".25";
    s += ',';
    s += next(50) == 0 ? std::string(" m ") : std::to_string(next(7)) + "e-3";
    // Rows 0, 997, 1994 and so on up to 39880 have a fifth field, for which the names row has no
    // name; the remaining rows leave that column blank.
    if (row % 997 == 0) s += ",extra";
    s += ends[next(4)];
    // An extra LF makes a blank row, except after a row that ended in a lone CR, where the two
    // join into one CR LF. The blank rows come to 48, hence the length of 40048 for 40000 rows.
    if (next(500) == 0) s += "\n";
  }
  return s;
}

// Reduces a dump to one number that depends on each byte and its place; the product wraps at 64
// bits. A change to MixedFile, Dump or Escaped changes the number the test below expects.
uint64_t Digest(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

TEST_F(ImportFiles, AFileOfManyBlocksGivesTheSameSheet) {
  const fs::path file = dir / "mixed.txt";
  std::ofstream(file, std::ios::binary) << MixedFile();
  for (int32_t size : {65536, 4096, 1000, 333}) {
    const int32_t id = NewSheet("Imp");
    reporter->reports.clear();
    Settings s;
    s.names = 1;
    ASSERT_EQ(Import(file, "Imp", s, size), 1);
    const std::string got = Dump(id);
    std::string kinds;
    // Column 5 is as long as the others although only 41 rows give it a value, as a short row
    // leaves blanks in the columns it doesn't reach.
    for (int16_t c = 1; c <= DSGetColumnCount(id); ++c) {
      char type = 0;
      DSGetColumnType(id, c, &type);
      kinds += std::to_string(c) + type + std::to_string(DSGetColumnLength(id, c)) + " ";
    }
    EXPECT_EQ(kinds, "1F40048 2S40048 3S40048 4F40048 5S40048 ") << "read buffer " << size;
    EXPECT_EQ(Digest(got), 10352480171222685619ull) << "read buffer " << size;
    DSCloseSheet(id);
  }
}

// A clock that moves on 40 ms at every reading, and a message bar that
// keeps what it was given.
class TrailHost : public CQvTaskHost {
 public:
  // Time moves by readings and not by the real clock: a second has passed after 25 readings,
  // however fast the machine is, so the tests need not wait.
  uint32_t tick = 1000;
  std::vector<std::string> shown;
  uint32_t GetTickCount() override { return tick += 40; }
  bool HasMainWindow() override { return true; }
  // Empty texts are kept as well: an empty text is how the message is taken away, and the tests
  // look for it as the last entry.
  void ShowStatusText(const std::string& text) override { shown.push_back(text); }
};

// Line i holds i and its double without a names row, so 3 lines give 0,0 then 1,2 then 2,4.
std::string NumberLines(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += std::to_string(i) + "," + std::to_string(i * 2) + "\n";
  return s;
}

// A read of more than a second says on the message bar how far it has got,
// in bytes of the file, and takes the text away when it ends.
TEST_F(ImportFiles, ALongReadShowsItsBytesOnTheStatusTrail) {
  TrailHost host;
  QvSetTaskHost(&host);
  const fs::path file = dir / "long.txt";
  // The 30000 lines come to 343335 bytes, about 84 blocks of the 4096-byte buffer, enough for the
  // clock to pass a second during the read.
  const std::string bytes = NumberLines(30000);
  std::ofstream(file, std::ios::binary) << bytes;
  const int32_t id = NewSheet("Imp");
  ASSERT_EQ(Import(file, "Imp", Settings{}, 4096), 1);
  // The host is a local object, so it is taken out of use before the test returns; what it has
  // shown can still be read.
  QvSetTaskHost(nullptr);
  EXPECT_EQ(DSGetColumnLength(id, 2), 30000);
  const std::string prefix = "Reading " + file.string() + ": ";
  const std::string total = " of " + std::to_string(bytes.size()) + " bytes";
  std::vector<uint64_t> counts;
  for (const std::string& t : host.shown) {
    if (t.rfind(prefix, 0) != 0) continue;
    ASSERT_NE(t.find(total), std::string::npos) << t;
    // stoull stops at the blank before "of", so a text that goes on with "4096 of" after the
    // prefix gives 4096.
    counts.push_back(std::stoull(t.substr(prefix.size())));
  }
  // With fewer than two counts the check that they rise would prove nothing.
  ASSERT_GE(counts.size(), 2u);
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_LE(counts.back(), bytes.size());
  EXPECT_EQ(host.shown.back(), "");
}

// A main task that does no work; the tests remove it themselves once the task under test is gone.
int16_t MainBody(QvTaskId, QV_TASK_CREATE*) { return 0; }

// Passed by address to the task and read by the test afterwards, so it has to outlive the task.
// The result starts as -1, which is neither a finished read (1) nor a stopped one (0).
struct ImportRun {
  std::string file;
  int16_t result = -1;
  bool ended = false;
};

// Runs the import inside a task. The end data carries the address of the ImportRun as an integer.
// The flag is set after the import returns, so it stays false when the task is removed in the
// middle of the read.
int16_t ImportBody(QvTaskId, QV_TASK_CREATE* create) {
  auto* run = reinterpret_cast<ImportRun*>(create->dwEndData);
  run->result = QvImportFileIntoSheet(0, run->file.c_str(), "Imp", 1, 0, 0, 1, -1, 0, 0, ",", 0,
                                      4096, -1);
  run->ended = true;
  return 1;
}

// Stopping the task that reads, or removing it, ends the read with the sheet
// as it was.
TEST_F(ImportFiles, AStoppedOrRemovedReadLeavesTheSheetAsItWas) {
  const fs::path file = dir / "long.txt";
  std::ofstream(file, std::ios::binary) << NumberLines(200000);
  for (bool remove : {false, true}) {
    TrailHost host;
    QvSetTaskHost(&host);
    constexpr QvTaskId kMainTask = 1, kImportTask = 2;
    ASSERT_EQ(QvCreateTask(&MainBody, nullptr, nullptr, kMainTask, 0, nullptr, 0, 1, 2), 0);
    const int32_t id = NewSheet("Imp");
    // The import is told to clear the sheet, so these two cells would be gone if the read touched
    // the sheet before it had finished.
    DSSetFloatCell(id, 1, 1, 7);
    DSSetStringCell(id, 2, 3, "keep");
    reporter->reports.clear();
    // Taken right after the reports are cleared, so the text holds cells only; the later
    // comparison relies on that.
    const std::string before = Dump(id);
    ImportRun run;
    run.file = file.string();
    ASSERT_EQ(QvCreateTask(&ImportBody, nullptr, nullptr, kImportTask, 0, nullptr,
                           reinterpret_cast<uintptr_t>(&run), 1, 2),
              0);
    // Until the read has yielded at least once on its way.
    for (int i = 0; i < 100 && !host.shown.size(); ++i) QvRunTasks();
    ASSERT_FALSE(run.ended) << "the read ended before it could be stopped";
    // Removing ends the task inside the import, so ImportBody doesn't get to its last lines. A
    // request to abort lets the import notice it, report and return, for which the task must be
    // given further turns.
    if (remove) QvKillTask(kImportTask, 0);
    else QvTaskRequestAbortById(kImportTask);
    // The limit on the turns makes a task that does not end fail the test instead of hanging it.
    for (int i = 0; i < 100 && QvTaskExists(kImportTask); ++i) QvRunTasks();
    EXPECT_FALSE(QvTaskExists(kImportTask));
    if (!remove) {
      EXPECT_TRUE(run.ended);
      EXPECT_EQ(run.result, 0);
      ASSERT_FALSE(reporter->reports.empty());
      EXPECT_EQ(reporter->reports.back().id, 20273);
      // The report of the stop is checked and then dropped; any other report would still show up
      // in the dump and make it differ from the one taken before.
      reporter->reports.pop_back();
    } else {
      EXPECT_FALSE(run.ended) << "a removed task does not finish its read";
    }
    EXPECT_EQ(Dump(id), before) << (remove ? "removed" : "stopped");
    EXPECT_EQ(host.shown.back(), "") << "the status text is taken away";
    QvKillTask(kMainTask, 1);
    while (QvTaskExists(0) > 0) QvRunTasks();
    QvSetTaskHost(nullptr);
    // Frees the name "Imp" for the second pass of the loop.
    DSCloseSheet(id);
  }
}

// ---------------------------------------------------------------- writing

std::string FileBytes(const fs::path& p) {
  // Binary mode keeps CR LF as two bytes. A file that can't be opened reads as an empty text.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Shows line ends and tabs as \n, \r and \t, the form in which the expected texts below are
// written, so that a failure can be read.
std::string Visible(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == '\n') s += "\\n";
    else if (c == '\r') s += "\\r";
    else if (c == '\t') s += "\\t";
    else s += static_cast<char>(c);
  }
  return s;
}

// Numbers of every kind, texts that need quotation marks and texts that do
// not, columns of other lengths: written as delimited text, byte for byte.
class WriteFiles : public ImportFiles {
 protected:
  // Makes the sheet "Out" with columns of 11, 9 and 3 rows, the third without a name. All 11 rows
  // are written, the shorter columns ending in blank fields, and the missing name leaves a blank
  // in the names row.
  int32_t Fill() {
    const int32_t id = NewSheet("Out");
    // Given as bits because blank and missing cells are NaNs that no plain number literal
    // produces. In order: 1.5, -0 (written as 0), 0, blank, missing (written as M), the smallest
    // and the largest float, 1/3, two numbers that need many digits, and infinity, which is also
    // written as M.
    const uint32_t numbers[] = {0x3FC00000u, 0x80000000u, 0, 0xFFFFFFFEu, 0xFFFFFFFFu, 1,
                                0x7F7FFFFFu, 0x3EAAAAABu, 0x4CEB79A3u, 0xB4863338u, 0x7F800000u};
    DSVector* v = NewDSVector(static_cast<int32_t>(std::size(numbers)), 'F');
    for (size_t i = 0; i < std::size(numbers); ++i) {
      float f;
      std::memcpy(&f, &numbers[i], 4);
      SetDSVectorFloat(v, static_cast<int32_t>(i + 1), f);
    }
    DSAttachColumnVector(id, 1, v);
    DSRenameColumn(id, 1, "Num");
    // Whether a text needs quotation marks depends on the delimiters: a,b stays bare between tabs
    // but is quoted when a comma is among them. A quote, LF or CR inside a text calls for them in
    // each case below.
    const char* texts[] = {"", "plain", "a,b", "say \"hi\"", "two\nlines", "cr\rhere",
                           "tab\there", "semi;colon", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"};
    for (size_t i = 0; i < std::size(texts); ++i)
      DSSetStringCell(id, 2, static_cast<int32_t>(i + 1), texts[i]);
    DSRenameColumn(id, 2, "Label");
    // Eighths are exact in binary, so they are written as 0.125, 0.25 and 0.375.
    for (int32_t r = 1; r <= 3; ++r) DSSetFloatCell(id, 3, r, static_cast<float>(r) / 8);
    return id;
  }
  std::string Write(const char* rowList, const char* columnList, int16_t names,
                    const char* delimiters, int16_t crlf, int32_t bufferSize) {
    // Takes the path from the lists to the file: the row and column lists are parsed, their cells
    // read into a block, and the block written. The column list is used again by the write, so it
    // is freed only afterwards.
    const int32_t id = DSFindSheetId(0, "Out");
    int16_t err = 0, status = 0;
    QvRowSelection* rows = QvSelectColumns(rowList, -1, -1, &err, id);
    DSColumnList* cols = QvParseSheetColumns("Out", columnList, 1, &status);
    QvBlock* block = QvReadBlock(rows, cols);
    const fs::path file = dir / "out.txt";
    std::error_code ec;
    // Without this, a write that produced nothing could pass on the file left by the call before.
    fs::remove(file, ec);
    const int16_t ok =
        QvWriteBlockText(cols, block, file.c_str(), bufferSize, names, delimiters, crlf, 67);
    QvFreeBlock(block);
    FreeDSColumnList(cols);
    QvFreeColumnSelection(rows);
    // No expected text equals this word, so a refused write shows up in the comparison.
    return ok == 1 ? FileBytes(file) : "failed";
  }
};

TEST_F(WriteFiles, CellsBecomeTheSameBytesWhateverTheWriteBuffer) {
  Fill();
  struct Case {
    const char* rows;
    const char* columns;
    int16_t names;
    // Only the first delimiter is written between cells, but each one listed makes a text need
    // quotes: with ",;" the cells are parted by commas and semi;colon is still quoted.
    const char* delimiters;
    int16_t crlf;
    const char* want;
  } cases[] = {
      {"ALL", "ALL", 1, "\t", 1,
       "Num\\tLabel\\t\\r\\n"
       "1.5\\t\\t0.125\\r\\n"
       "0\\tplain\\t0.25\\r\\n"
       "0\\ta,b\\t0.375\\r\\n"
       "\\t\"say \"\"hi\"\"\"\\t\\r\\n"
       "M\\t\"two\\n"
       "lines\"\\t\\r\\n"
       "1e-45\\t\"cr\\rhere\"\\t\\r\\n"
       "3.4028235e+38\\t\"tab\\there\"\\t\\r\\n"
       "0.33333334\\tsemi;colon\\t\\r\\n"
       "123456792\\txxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\\t\\r\\n"
       "-2.4996712e-07\\t\\t\\r\\n"
       "M\\t\\t\\r\\n"},
      {"ALL", "ALL", 0, ",;", 0,
       "1.5,,0.125\\n"
       "0,plain,0.25\\n"
       "0,\"a,b\",0.375\\n"
       ",\"say \"\"hi\"\"\",\\n"
       "M,\"two\\n"
       "lines\",\\n"
       "1e-45,\"cr\\rhere\",\\n"
       "3.4028235e+38,tab\\there,\\n"
       "0.33333334,\"semi;colon\",\\n"
       "123456792,xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx,\\n"
       "-2.4996712e-07,,\\n"
       "M,,\\n"},
      {"5..7,1..2", "3,1", 1, ",", 1,
       ",Num\\r\\n"
       ",M\\r\\n"
       ",1e-45\\r\\n"
       ",3.4028235e+38\\r\\n"
       "0.125,1.5\\r\\n"
       "0.25,0\\r\\n"},
      {"10..2147483647", "ALL", 0, "\t", 0,
       "-2.4996712e-07\\t\\t\\n"
       "M\\t\\t\\n"},
  };
  // Rows and columns come out in the order of the lists: 5..7,1..2 with 3,1 writes rows 5, 6, 7,
  // 1, 2 with the third column first. A range that reaches beyond the sheet, like 10..2147483647,
  // ends at its last row, 11.
  for (const Case& c : cases) {
    for (int32_t size : {1, 7, 100, 1024, 65536}) {
      const std::string got = Write(c.rows, c.columns, c.names, c.delimiters, c.crlf, size);
      EXPECT_EQ(Visible(got), c.want) << c.rows << " " << c.columns << ", buffer " << size;
    }
  }
}

// A write that fails at any of its writes or allocations leaves the old
// file as it was and nothing beside it.
TEST_F(WriteFiles, AFailedWriteLeavesTheOldFile) {
  Fill();
  const fs::path file = dir / "out.txt";
  const std::string old = "old contents\n";
  // Like Write, but the old file stays in place, since its survival is what is tested. The 16-byte
  // buffer spreads the output over many writes and so gives many places to fail.
  auto writeAll = [&] {
    const int32_t id = DSFindSheetId(0, "Out");
    int16_t err = 0, status = 0;
    QvRowSelection* rows = QvSelectColumns("ALL", -1, -1, &err, id);
    DSColumnList* cols = QvParseSheetColumns("Out", "ALL", 1, &status);
    QvBlock* block = QvReadBlock(rows, cols);
    const int16_t ok = QvWriteBlockText(cols, block, file.c_str(), 16, 1, "\t", 1, 67);
    QvFreeBlock(block);
    FreeDSColumnList(cols);
    QvFreeColumnSelection(rows);
    return ok;
  };
  std::ofstream(file, std::ios::binary) << old;
  ASSERT_EQ(writeAll(), 1);
  const std::string written = FileBytes(file);
  // The counts of one good write tell how many writes and allocations there are to fail, so the
  // loops below follow by themselves when the code starts to use more or fewer.
  const SaveCounts counts = GetSaveCounts();
  ASSERT_GT(counts.writes, 5) << "a write buffer of 16 bytes writes often";
  ASSERT_GT(counts.allocations, 0) << "the allocation counter is linked";
  for (int kind = 0; kind < 2; ++kind) {
    const long total = kind == 0 ? counts.writes : counts.allocations;
    for (long n = 1; n <= total; ++n) {
      // The old contents are put back each round, before the faults are set, so the test's own
      // write to the file is not the one that fails.
      std::ofstream(file, std::ios::binary) << old;
      SaveFaults faults;
      (kind == 0 ? faults.failWriteAt : faults.failAllocationAt) = n;
      SetSaveFaults(faults);
      reporter->reports.clear();
      const int16_t ok = writeAll();
      // Faults are switched off right after the write; otherwise the checks that follow could run
      // into them.
      SetSaveFaults({});
      EXPECT_EQ(ok, 0) << kind << " " << n;
      ASSERT_FALSE(reporter->reports.empty()) << kind << " " << n;
      EXPECT_EQ(reporter->reports.back().id, kind == 0 ? 535 : 45504) << kind << " " << n;
      EXPECT_EQ(FileBytes(file), old) << kind << " " << n;
      // The distance between the two iterators is the number of entries in the directory: one, the
      // old file itself, so no temporary file was left.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
          << kind << " " << n << ": nothing left beside the file";
    }
  }
  // After all the failures a plain write must work again and give the same bytes as the first.
  EXPECT_EQ(writeAll(), 1);
  EXPECT_EQ(FileBytes(file), written);
}

// Stopping the task that writes leaves the old file.
TEST_F(WriteFiles, AStoppedWriteLeavesTheOldFile) {
  TrailHost host;
  QvSetTaskHost(&host);
  constexpr QvTaskId kMainTask = 1, kWriteTask = 2;
  ASSERT_EQ(QvCreateTask(&MainBody, nullptr, nullptr, kMainTask, 0, nullptr, 0, 1, 2), 0);
  const int32_t id = NewSheet("Out");
  // Thirds mostly need many digits, and 300000 of them keep the write busy long enough to be
  // stopped on its way.
  DSVector* v = NewDSVector(300000, 'F');
  for (int32_t r = 1; r <= 300000; ++r) SetDSVectorFloat(v, r, static_cast<float>(r) / 3);
  DSAttachColumnVector(id, 1, v);
  const fs::path file = dir / "out.txt";
  std::ofstream(file, std::ios::binary) << "old contents\n";
  struct Run {
    std::string file;
    int16_t result = -1;
    bool ended = false;
  } run{file.string()};
  // The lambda captures nothing, as only then does it convert to the plain function a task takes;
  // the Run reaches it through the end data instead.
  auto body = [](QvTaskId, QV_TASK_CREATE* create) -> int16_t {
    auto* r = reinterpret_cast<Run*>(create->dwEndData);
    const int32_t sheet = DSFindSheetId(0, "Out");
    int16_t err = 0, status = 0;
    QvRowSelection* rows = QvSelectColumns("ALL", -1, -1, &err, sheet);
    DSColumnList* cols = QvParseSheetColumns("Out", "ALL", 1, &status);
    QvBlock* block = QvReadBlock(rows, cols);
    r->result = QvWriteBlockText(cols, block, r->file.c_str(), 4096, 0, "\t", 1, 67);
    QvFreeBlock(block);
    FreeDSColumnList(cols);
    QvFreeColumnSelection(rows);
    r->ended = true;
    return 1;
  };
  ASSERT_EQ(QvCreateTask(body, nullptr, nullptr, kWriteTask, 0, nullptr,
                         reinterpret_cast<uintptr_t>(&run), 1, 2),
            0);
  for (int i = 0; i < 100 && host.shown.empty(); ++i) QvRunTasks();
  ASSERT_FALSE(run.ended) << "the write ended before it could be stopped";
  ASSERT_EQ(host.shown.back().rfind("Writing " + file.string() + ": ", 0), 0u) << host.shown.back();
  QvTaskRequestAbortById(kWriteTask);
  for (int i = 0; i < 100 && QvTaskExists(kWriteTask); ++i) QvRunTasks();
  // Unlike a removed task, a stopped one returns from the write, so the body still frees its lists
  // and block and sets the flag.
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.result, 0);
  ASSERT_FALSE(reporter->reports.empty());
  EXPECT_EQ(reporter->reports.back().id, 20273);
  EXPECT_EQ(FileBytes(file), "old contents\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_EQ(host.shown.back(), "");
  QvKillTask(kMainTask, 1);
  while (QvTaskExists(0) > 0) QvRunTasks();
  QvSetTaskHost(nullptr);
}

}  // namespace
