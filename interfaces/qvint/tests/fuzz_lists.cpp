// Fuzz target of column and row lists, against a real sheet of the data
// system: the input is a column list, a line end and a row list; its first
// byte chooses the list's options. A column list names at most 65,535
// columns, each one a sheet may have, in order when sorted; a row list gives
// ranges inside the rows a sheet may have; and the block of both writes as
// many lines as the sheet has data in those rows.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dscontext.h"
#include "dsexports.h"
#include "dsstartup.h"
#include "fuzztarget.h"
#include "qvint.h"
#include "qvint_sheet.h"
#include "qvreport.h"

namespace {

struct Sheet {
  int16_t context = 0;
  int32_t id = -1;
  std::string file;
};

// One sheet for the run: four columns, two of them named, nine rows.
const Sheet& Started() {
  static const Sheet& sheet = *new Sheet([] {
    Sheet s;
    QVINTINIT();
    QvSetGlobalReporter(nullptr);
    QVDATASYSINIT();
    OpenDsysContext(&s.context, 1);
    DSCreateSheet(s.context, "Lists", &s.id, 0);
    for (int16_t c = 1; c <= 4; ++c)
      for (int32_t r = 1; r <= 9; ++r) DSSetFloatCell(s.id, c, r, static_cast<float>(c * 10 + r));
    DSRenameColumn(s.id, 1, "Time");
    DSRenameColumn(s.id, 3, "Temp");
    DSSetCurrentRow(s.id, 5);
    s.file = (std::filesystem::temp_directory_path() /
              ("vexo-fuzz-lists-" + std::to_string(::getpid()) + ".txt")).string();
    std::atexit([] { std::filesystem::remove(Started().file); });
    return s;
  }());
  return sheet;
}

}  // namespace

VEXO_FUZZ_SEEDS {
  return {"\x01" "ALL\nALL", "\x00" "Time..Temp, 4\n1..3, 7", "\x03" "END\nCURRENT..END",
          "\x02" "3,1\nif (@Time > 12)", "\x01" "1..16000,1..16000\n1..2147483647",
          "\x00" "Temp..Time\n4..2"};
}

VEXO_FUZZ_INPUT(data, size) {
  if (size < 1) return;
  const Sheet& s = Started();
  const int16_t allowNew = data[0] & 1, keepOrder = (data[0] >> 1) & 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = text.find('\n');
  const std::string columns = text.substr(0, cut);
  const std::string rows = cut == std::string::npos ? "ALL" : text.substr(cut + 1);

  if (QvColumnNumbers* list =
          QvParseColumnList(columns.c_str(), s.id, -1, allowNew, keepOrder, 1, nullptr)) {
    VEXO_FUZZ_CHECK(list->count <= 0xFFFF);
    for (uint16_t i = 0; i < list->count; ++i) {
      VEXO_FUZZ_CHECK(list->columns[i] >= 1 && list->columns[i] <= 16000);
      if (!keepOrder && i) VEXO_FUZZ_CHECK(list->columns[i - 1] < list->columns[i]);
    }
    QvFreeColumnNumbers(list);
  }

  int16_t error = 0;
  QvRowSelection* selection = QvSelectColumns(rows.c_str(), -1, -1, &error, s.id);
  VEXO_FUZZ_CHECK((selection == nullptr) == (error == 1));
  if (!selection) return;
  int16_t status = 0;
  DSColumnList* list = QvParseSheetColumns("Lists", "ALL", 1, &status);
  QvBlock* block = QvReadBlock(selection, list);
  VEXO_FUZZ_CHECK(block != nullptr);
  int64_t lines = 0;
  for (uint32_t i = 0; i < block->count; ++i) {
    const QvRowRange& r = block->ranges[i];
    VEXO_FUZZ_CHECK(r.first >= 1 && r.first <= r.last);
    lines += std::max(0, std::min(9, r.last) - r.first + 1);
  }
  if (lines <= 100000) {
    VEXO_FUZZ_CHECK(QvWriteBlockText(list, block, s.file.c_str(), 4096, 0, ",", 0, 'C') == 1);
    std::ifstream in(s.file, std::ios::binary);
    const std::string written(std::istreambuf_iterator<char>(in), {});
    VEXO_FUZZ_CHECK(static_cast<int64_t>(std::count(written.begin(), written.end(), '\n')) == lines);
  }
  QvFreeBlock(block);
  FreeDSColumnList(list);
  QvFreeColumnSelection(selection);
}
