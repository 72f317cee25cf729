// The data-sheet commands against real sheets: the framework, the options
// module (its command catalogue and providers), the data system and the
// interpreter started as the program starts them, every report recorded.
// Sheets are written and compared as text, one column a line:
//   <position> <name or -> <F or S> <cells separated by ','>
// with M for a missing number (an empty text is nothing between commas).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dscontext.h"
#include "dsexports.h"
#include "dsstartup.h"
#include "qvcommand.h"
#include "qvint.h"
#include "qvint_sheet.h"
#include "qvmetadoc.h"
#include "qvproj.h"
#include "qvreport.h"
#include "run_capture.h"

namespace fs = std::filesystem;

// Brings up the project, data system and interpreter for each test, with output and reports
// recorded, and takes them down in reverse order. Fill turns the text notation into columns and
// Dump turns a sheet back into it, so a test compares whole sheets as strings. Run empties the
// recorded reports before it executes a script, so Ids speaks of the latest script alone, while
// the texts behind Reports pile up until a test clears them. Columns and rows count from 1.
class DataCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    out = new CaptureOutput;
    out->AddRef();
    reporter = new RecordingReporter(out);
    reporter->AddRef();
    // The recorders are in place before the modules start, so anything reported while starting is
    // recorded too.
    QvSetGlobalOutput(out);
    QvSetGlobalReporter(reporter);
    // Success is 1 here but 0 in the other checked calls.
    ASSERT_EQ(QVPROJINIT(), 1);
    ASSERT_EQ(QVDATASYSINIT(), 0);
    QVINTINIT();
    ASSERT_EQ(OpenDsysContext(&context, 1), 0);
    QvEnableUndo(20);
    QvClearUndo();
    // The process id keeps test processes that run side by side out of each other's files.
    dir = fs::temp_directory_path() / ("qvint_datacmd_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    QvClearUndo();
    QvSetContextDataSheet(-1);
    QvGetProjectObject()->CloseAll();
    CloseDsysContext(&context);
    QVINTEXIT();
    QVDATASYSEXIT();
    QVPROJEXIT();
    // The globals let go of the recorders before the references are released, so they do not point
    // at objects that may be gone.
    QvSetGlobalReporter(nullptr);
    QvSetGlobalOutput(nullptr);
    reporter->Release();
    out->Release();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A failed assertion in Fill ends only Fill, so the id comes back even when the sheet is half
  // filled.
  int32_t NewSheet(const char* name, const std::string& text = "") {
    int32_t id = -1;
    EXPECT_EQ(DSCreateSheet(context, name, &id, 0), 0) << name;
    if (!text.empty()) Fill(id, text);
    return id;
  }
  static int32_t Sheet(const char* name) { return DSFindSheetId(0, name); }

  // Empty pieces are kept: "x,,y" gives three, and an empty string gives one empty piece.
  static std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t b = 0;
    while (true) {
      size_t e = s.find(sep, b);
      out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
      if (e == std::string::npos) break;
      b = e + 1;
    }
    return out;
  }

  static void Fill(int32_t id, const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      std::istringstream l(line);
      int n;
      std::string name, type, cells;
      l >> n >> name >> type;
      // The rest of the line is taken whole, so a text cell may hold blanks but no comma.
      std::getline(l >> std::ws, cells);
      const int16_t col = static_cast<int16_t>(n);
      ASSERT_EQ(DSCreateColumn(id, col, type[0]), 0) << line;
      if (name != "-") {
        ASSERT_EQ(DSRenameColumn(id, col, name.c_str()), 0) << line;
      }
      // Without this, Split would give one empty piece and a column meant to be empty would get a
      // cell.
      if (cells.empty()) continue;
      std::vector<std::string> v = Split(cells, ',');
      for (size_t r = 0; r < v.size(); ++r) {
        const int32_t row = static_cast<int32_t>(r + 1);
        if (type == "S") {
          ASSERT_EQ(DSSetStringCell(id, col, row, v[r].c_str()), 0);
        } else {
          // All bits set is a NaN, which Number writes as M again.
          float f =
              v[r] == "M" ? std::bit_cast<float>(0xFFFFFFFFu) : std::strtof(v[r].c_str(), nullptr);
          ASSERT_EQ(DSSetFloatCell(id, col, row, f), 0);
        }
      }
    }
  }

  // Nine significant digits tell any two floats apart, so 12345.678 appears as 12345.6777.
  // Infinities print as M as well.
  static std::string Number(float f) {
    if (!std::isfinite(f)) return "M";
    std::ostringstream s;
    s.precision(9);
    s << f;
    return s.str();
  }

  // Positions without a column are skipped, so the numbers may jump from 2 to 5. Blanks at the end
  // of a line are trimmed, which turns an empty column into "1 A F".
  static std::string Dump(int32_t id) {
    std::string out;
    const int16_t count = DSGetColumnCount(id);
    for (int16_t n = 1; n <= count; ++n) {
      if (DSHasColumn(id, n) != 1) continue;
      char name[32] = {}, type = 'F';
      DSGetColumnName(id, n, name, sizeof name);
      DSGetColumnType(id, n, &type);
      out += std::to_string(n) + " " + (*name ? name : "-") + " " + type + " ";
      const int32_t len = DSGetColumnLength(id, n);
      for (int32_t r = 1; r <= len; ++r) {
        if (r > 1) out += ",";
        if (type == 'S') {
          char t[32];
          DSGetStringCell(id, n, r, t);
          out += t;
        } else {
          float f = 0;
          DSGetFloatCell(id, n, r, &f);
          out += Number(f);
        }
      }
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += "\n";
    }
    return out;
  }

  // Runs script text; true when it ran.
  bool Run(const std::string& script) {
    reporter->reports.clear();
    return QvExecuteScriptText((script + "\n").c_str()) == 0;
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& r : reporter->reports) ids.push_back(r.id);
    return ids;
  }
  std::string Reports() const {
    std::string s;
    for (const auto& t : out->texts) s += t + "\n";
    return s;
  }

  // A numeric column's cells.
  static std::vector<float> Floats(int32_t id, int16_t n) {
    std::vector<float> v;
    // Row r lands in element r - 1.
    for (int32_t r = 1; r <= DSGetColumnLength(id, n); ++r) {
      float f = 0;
      DSGetFloatCell(id, n, r, &f);
      v.push_back(f);
    }
    return v;
  }
  static std::string TextCell(int32_t id, int16_t n, int32_t r) {
    char t[32] = {};
    DSGetStringCell(id, n, r, t);
    return t;
  }
  static int16_t ColumnNamed(int32_t id, const char* name) { return DSFindColumn(id, name); }

  CaptureOutput* out = nullptr;
  RecordingReporter* reporter = nullptr;
  int16_t context = 0;
  fs::path dir;
};
