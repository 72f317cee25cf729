// Fuzz target of link monikers and range items: what parses names cells
// that exist (rows 1 to 2147483647, columns 1 to 32767, nothing wrapped),
// reads back the same when written out again, and cut to any sheet keeps
// within it and its margins. The input is the moniker; its first byte also
// chooses the sheet's size.
#include <cctype>
#include <string>

#include "fuzztarget.h"
#include "qvddeitems.h"

using namespace vexo::ddelink;

VEXO_FUZZ_SEEDS {
  return {"VEXO|[DATASHEET]/data/run1.zyd!r2c3", "Data1!R1C1:R10C3", "DS1!R7", "DS1!C4",
          "DS1!A1", "DS1!R1C1:X", "R1C1:R2C2", "DS1!R1C65537", "DS1!R4294967297C1",
          "DS1!R2147483647C32767:R1C1", "DS1!nonsense", "DS1!", "DS1!R2X3",
          "VEXO|[DATASHEET]!R1C1", "a|b|c!R1C1"};
}

VEXO_FUZZ_INPUT(data, size) {
  const std::string moniker(reinterpret_cast<const char*>(data), size);
  std::string sheet;
  int16_t c1 = 0, c2 = 0;
  int32_t r1 = 0, r2 = 0;
  if (!ParseItemMoniker(moniker, &sheet, &c1, &r1, &c2, &r2)) return;
  VEXO_FUZZ_CHECK(!sheet.empty());
  VEXO_FUZZ_CHECK(c1 >= 1 && c2 >= 1 && r1 >= 1 && r2 >= 1);

  // The item says exactly those cells: up to case and leading zeros, it is
  // one of the forms of that range (so nothing was read past, wrapped or
  // guessed).
  std::string given = moniker.substr(moniker.find('|') == std::string::npos ? 0 : moniker.find('|') + 1);
  given = given.substr(given.find('!') + 1);
  std::string plain;
  for (size_t i = 0; i < given.size(); ++i) {
    char ch = static_cast<char>(toupper(static_cast<unsigned char>(given[i])));
    bool leadingZero = ch == '0' && (i + 1 < given.size() && isdigit(static_cast<unsigned char>(given[i + 1]))) &&
                       (plain.empty() || !isdigit(static_cast<unsigned char>(plain.back())));
    if (!leadingZero) plain.push_back(ch);
  }
  const std::string cell1 = "R" + std::to_string(r1) + "C" + std::to_string(c1);
  const std::string cell2 = "R" + std::to_string(r2) + "C" + std::to_string(c2);
  const bool single = r1 == r2 && c1 == c2;
  VEXO_FUZZ_CHECK(plain == cell1 + ":" + cell2 || (single && plain == cell1) ||
                  (single && c1 == 1 && plain == "R" + std::to_string(r1)) ||
                  (single && r1 == 1 && plain == "C" + std::to_string(c1)));

  // Written out as the full form, it reads back to the same cells.
  std::string item = "R" + std::to_string(r1) + "C" + std::to_string(c1) + ":R" +
                     std::to_string(r2) + "C" + std::to_string(c2);
  std::string again;
  int16_t d1 = 0, d2 = 0;
  int32_t s1 = 0, s2 = 0;
  VEXO_FUZZ_CHECK(ParseRangeItem("DS1", item, &d1, &d2, &s1, &s2, &again));
  VEXO_FUZZ_CHECK(d1 == c1 && d2 == c2 && s1 == r1 && s2 == r2);

  // Cut to a sheet, the range keeps to it and its margins.
  const int32_t rows = size ? static_cast<int32_t>(data[0]) * 37 : 0;
  const int32_t columns = size > 1 ? data[1] % 70 : 0;
  CutRangeToSheet(&c1, &c2, &r1, &r2, rows, columns, 16000);
  VEXO_FUZZ_CHECK(c1 <= c2 && r1 <= r2);
  VEXO_FUZZ_CHECK(int64_t(r2) - r1 <= int64_t(std::max(rows, 0)) + kRangeRowMargin);
  VEXO_FUZZ_CHECK(int64_t(c2) - c1 <= int64_t(std::max(columns, 0)) + kRangeColumnMargin);
  if (PokeStartFits(c1, r1, rows, columns)) {
    VEXO_FUZZ_CHECK(r1 <= rows + kRangeRowMargin && c1 <= columns + kRangeColumnMargin);
  }
}
