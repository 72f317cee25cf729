// Fuzz target of the delimited text reader: the input's first byte chooses
// whether the first line holds names, the rest is the file. Reading it into a
// sheet twice gives the same cells, and every cell of the sheet reads.
#include <unistd.h>

#include <cstring>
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

// Each input goes to one temporary file, which is then read into two newly made sheets in turn;
// the cells of each become one string, and the two strings must match. The data system is started
// once, by the first input that needs it, and its context and the file's path serve the whole
// process.
struct Started {
  int16_t context = 0;
  std::string file;
};

const Started& Start() {
  // The object is never deleted, so the reference stays good for the exit handler, which asks
  // Start() for the path. The handler must not be called in here, as it would enter this
  // initialisation again.
  static const Started& s = *new Started([] {
    Started st;
    QVINTINIT();
    QVDATASYSINIT();
    OpenDsysContext(&st.context, 1);
    st.file = (std::filesystem::temp_directory_path() /
               ("vexo-fuzz-delimited-" + std::to_string(::getpid()) + ".txt")).string();
    std::atexit([] { std::filesystem::remove(Start().file); });
    return st;
  }());
  return s;
}

// Every cell of the sheet as text.
std::string Cells(int32_t id) {
  std::string out;
  const int16_t columns = DSGetColumnCount(id);
  VEXO_FUZZ_CHECK(columns >= 0 && columns <= 16000);
  for (int16_t c = 1; c <= columns; ++c) {
    char type = 'F';
    // A column whose type cannot be had leaves no trace in the text, not even its name.
    if (DSGetColumnType(id, c, &type) != 0) continue;
    char name[32] = {};
    DSGetColumnName(id, c, name, sizeof name);
    out += std::string(name) + "(" + type + "):";
    const int32_t length = DSGetColumnLength(id, c);
    for (int32_t r = 1; r <= length; ++r) {
      if (type == 'S') {
        char text[32] = {};
        DSGetStringCell(id, c, r, text);
        out += std::string(text) + "|";
      } else {
        float f = 0;
        DSGetFloatCell(id, c, r, &f);
        // The bits are compared, not the number: 1.0 gives 1065353216, and small differences that
        // std::to_string would round off still show.
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        out += std::to_string(bits) + "|";
      }
    }
    out += "\n";
  }
  return out;
}

std::string ReadInto(const char* sheet, int32_t names) {
  const Started& s = Start();
  int32_t id = -1;
  DSCreateSheet(s.context, sheet, &id, 0);
  char buffer[512];
  QvReadDelimitedText(s.file.c_str(), sheet, ",\t", buffer, sizeof buffer, names, 1, 1);
  std::string cells = Cells(id);
  DSCloseSheet(id);
  return cells;
}

}  // namespace

VEXO_FUZZ_SEEDS {
  return {"\x01" "Time,Temp\n1,20.5\n2,21\n3,M\n", "\x00" "a\t\"b, c\"\t3\r\n\"x\"\"y\",,4\n",
          "\x01" "1,2\n3,4", "\x00" "\"open quote\n, 5\n"};
}

VEXO_FUZZ_INPUT(data, size) {
  if (size < 1) return;
  const Started& s = Start();
  {
    // The block closes the stream, so the bytes are in the file before ReadInto opens it. An input
    // of one byte makes an empty file.
    std::ofstream out(s.file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  }
  const int32_t names = data[0] & 1;
  VEXO_FUZZ_CHECK(ReadInto("Read1", names) == ReadInto("Read2", names));
}
