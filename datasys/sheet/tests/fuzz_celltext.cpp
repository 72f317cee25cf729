// Fuzz target of cell texts: a typed cell text is a number that fits a float
// or the missing value, and a number's exact text reads back to it; a cell
// shown under any format letter and precision fits its buffer; the texts of
// a cell-edit record read back to the same edit. The input's first byte
// chooses the format letter and precision, the second the float shown; the
// rest is the text.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "cellparse.h"
#include "dscelltext.h"
#include "fuzztarget.h"

using namespace vexo::datasys;

VEXO_FUZZ_SEEDS {
  return {std::string("\x05\x01") + "12.5", std::string("\x13\x02") + "-1e39",
          std::string("\x21\x00") + "3.40282356e38", std::string("\x02\x07") + "Data1\n3\n11\n4.5\n\n10",
          std::string("\x40\x10") + "  7e2", std::string("\x00\x00") + "inf"};
}

VEXO_FUZZ_INPUT(data, size) {
  if (size < 2) return;
  static const char kLetters[] = {'C', 'D', 'S', '$', 'F', 'M', 'X', 0};
  const char letter = kLetters[data[0] % sizeof kLetters];
  const int precision = (data[0] >> 3) - 4;  // also negative and past any sense
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  const double d = ParseCellNumber(text.c_str());
  if (!QvIsMissingDouble(d)) {
    VEXO_FUZZ_CHECK(std::isfinite(d) && std::fabs(d) <= FLT_MAX);
    const float f = static_cast<float>(d);
    const std::string exact = FormatUndoCellNumber(f);
    VEXO_FUZZ_CHECK(std::bit_cast<uint32_t>(static_cast<float>(ParseCellNumber(exact.c_str()))) ==
                    std::bit_cast<uint32_t>(f));
  }

  // A cell of any bits, shown: the text ends inside its buffer.
  uint32_t bits = 0;
  std::memcpy(&bits, text.data(), std::min<size_t>(4, text.size()));
  bits ^= static_cast<uint32_t>(data[1]) << 24;
  char cell[32];
  FormatCellNumber(std::bit_cast<float>(bits), precision, letter, cell, sizeof cell);
  VEXO_FUZZ_CHECK(std::memchr(cell, '\0', sizeof cell) != nullptr);
  FormatCellNumberFull(std::bit_cast<float>(bits), letter, cell, sizeof cell);
  VEXO_FUZZ_CHECK(std::memchr(cell, '\0', sizeof cell) != nullptr);

  // The six texts of a cell-edit record, one a line.
  std::string parts[6];
  size_t at = 0;
  for (int k = 0; k < 6; ++k) {
    size_t end = text.find('\n', at);
    parts[k] = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  CellEditTexts edit;
  if (ParseCellEditTexts(parts, &edit)) {
    std::string written[6];
    FormatCellEditTexts(edit, written);
    CellEditTexts back;
    VEXO_FUZZ_CHECK(ParseCellEditTexts(written, &back));
    VEXO_FUZZ_CHECK(back.sheetName == edit.sheetName && back.column == edit.column &&
                    back.row == edit.row && back.newText == edit.newText &&
                    back.oldText == edit.oldText && back.oldLength == edit.oldLength);
  }
}
