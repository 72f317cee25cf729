/*
 * Turns the text of topics and range items into sheet names and cell bounds, and limits how far
 * those bounds may reach. Parsing neither orders the bounds nor compares them with a sheet, so
 * callers needing that pass them on to CutRangeToSheet or PokeStartFits.
 */
#include "qvddeitems.h"

#include <algorithm>
#include <cctype>

namespace vexo::ddelink {

namespace {

// Keeps the length, so a position found in the result also holds in the original text. The cast
// matters because toupper is undefined for negative values.
std::string Upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Decimal digits from pos, at least one, their value from 1 to max; pos
// moves past them.
bool ReadNumber(const std::string& t, size_t& pos, int64_t max, int64_t* value) {
  size_t start = pos;
  int64_t v = 0;
  while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
    v = v * 10 + (t[pos] - '0');
    // Tested after each digit, so v cannot overflow however long the digits run; a column of 32768
    // stops here.
    if (v > max) return false;
    ++pos;
  }
  if (pos == start || v < 1) return false;
  *value = v;
  return true;
}

constexpr int64_t kMaxRow = 2147483647;
constexpr int64_t kMaxColumn = 32767;

// "R" row "C" column, the whole text.
bool ReadCell(const std::string& t, int32_t* row, int16_t* column) {
  size_t pos = 0;
  int64_t r = 0, c = 0;
  if (t.empty() || t[pos++] != 'R' || !ReadNumber(t, pos, kMaxRow, &r)) return false;
  if (pos >= t.size() || t[pos++] != 'C' || !ReadNumber(t, pos, kMaxColumn, &c)) return false;
  if (pos != t.size()) return false;
  *row = static_cast<int32_t>(r);
  *column = static_cast<int16_t>(c);
  return true;
}

// "R" row or "C" column alone, the whole text.
bool ReadLine(const std::string& t, char letter, int64_t max, int64_t* value) {
  size_t pos = 1;
  return t.size() > 1 && t[0] == letter && ReadNumber(t, pos, max, value) && pos == t.size();
}

}  // namespace

std::string SheetNameOfTopic(const std::string& topic) {
  std::string rest = topic;
  size_t p = Upper(topic).find("[DATASHEET]");
  if (p != std::string::npos) rest = topic.substr(p + 11);
  if (rest.empty()) return {};
  std::string name = rest;
  // Folder and extension are cut only when there is a dot: "[DATASHEET]/tmp/plan.v2.dat" gives
  // "plan.v2".
  if (rest.find('.') != std::string::npos) {
    size_t slash = rest.find_last_of("/\\:");
    name = slash == std::string::npos ? rest : rest.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
  }
  return name;
}

bool ParseRangeItem(const std::string& topic, const std::string& itemIn, int16_t* c1, int16_t* c2,
                    int32_t* r1, int32_t* r2, std::string* sheet) {
  std::string name = SheetNameOfTopic(topic);
  if (name.empty()) return false;
  std::string item = Upper(itemIn);
  // Bounds an item leaves out stay 1, so "R3" means row 3, column 1. ReadCell writes nothing when
  // it fails, which keeps these defaults for the later branches.
  int32_t rowA = 1, rowB = 1;
  int16_t colA = 1, colB = 1;
  size_t colon = item.find(':');
  int64_t v = 0;
  if (colon != std::string::npos) {
    if (!ReadCell(item.substr(0, colon), &rowA, &colA) ||
        !ReadCell(item.substr(colon + 1), &rowB, &colB))
      return false;
  } else if (ReadCell(item, &rowA, &colA)) {
    rowB = rowA, colB = colA;
  } else if (ReadLine(item, 'R', kMaxRow, &v)) {
    rowA = rowB = static_cast<int32_t>(v);
  } else if (ReadLine(item, 'C', kMaxColumn, &v)) {
    colA = colB = static_cast<int16_t>(v);
  } else {
    return false;
  }
  *sheet = name;
  *c1 = colA, *c2 = colB, *r1 = rowA, *r2 = rowB;
  return true;
}

bool ParseItemMoniker(const std::string& moniker, std::string* sheet, int16_t* c1, int32_t* r1,
                      int16_t* c2, int32_t* r2) {
  std::string m = moniker;
  size_t bar = m.find('|');
  if (bar != std::string::npos) m = m.substr(bar + 1);
  size_t bang = m.find('!');
  if (bang == std::string::npos) return false;
  return ParseRangeItem(m.substr(0, bang), m.substr(bang + 1), c1, c2, r1, r2, sheet);
}

void CutRangeToSheet(int16_t* c1, int16_t* c2, int32_t* r1, int32_t* r2, int32_t sheetRows,
                     int32_t sheetColumns, int32_t maxColumns) {
  if (*c1 > *c2) std::swap(*c1, *c2);
  if (*r1 > *r2) std::swap(*r1, *r2);
  // With 10 rows, a range of rows 1 to 5000 ends at 1034; one starting at row 3000 may run to
  // 4024. The sums are 64-bit because a first row near the 32-bit limit would overflow.
  int64_t rowLimit = std::max<int64_t>(sheetRows, *r1) + kRangeRowMargin;
  int64_t colLimit = std::max<int64_t>(sheetColumns, *c1) + kRangeColumnMargin;
  *r2 = static_cast<int32_t>(std::min<int64_t>(*r2, rowLimit));
  *c2 = static_cast<int16_t>(std::min<int64_t>({*c2, colLimit, std::max<int64_t>(maxColumns, *c1)}));
}

bool PokeStartFits(int16_t column, int32_t row, int32_t sheetRows, int32_t sheetColumns) {
  // A negative sheet size counts as 0, so an empty sheet takes a start in row 1024 but not in row
  // 1025.
  return column >= 1 && row >= 1 &&
         int64_t(row) <= int64_t(std::max(sheetRows, 0)) + kRangeRowMargin &&
         int64_t(column) <= int64_t(std::max(sheetColumns, 0)) + kRangeColumnMargin;
}

}  // namespace vexo::ddelink
