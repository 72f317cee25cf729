/*
 * Turns typed cell text into a number, and packs one cell edit into the six strings of an undo
 * record and back. ParseCellNumber scans the text with its own decimal grammar, converts it with
 * strtod_l and accepts the result only when both stop at the same place. The undo half writes
 * floats with enough digits to survive that reading. Text that is no number becomes the missing
 * value, not an error.
 */
#include "cellparse.h"

#include <locale.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qvblock.h"
#include "qvcommand.h"

namespace vexo::datasys {

namespace {

constexpr size_t kLongestCellText = 80;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the decimal form that starts at p ends, or null when there is none.
// Mirrors what the C conversion takes, minus the forms glibc adds.
const char* ScanDecimal(const char* p) {
  while (IsBlank(*p)) ++p;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  while (IsDigit(*p)) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) ++p, ++digits;
  }
  // A lone sign or point has no digit on either side and is no number; "5." and ".5" count one
  // digit each and pass.
  if (digits == 0) return nullptr;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    // An exponent counts only with a digit behind it: for "2e+" p stays on the e, and
    // ParseCellNumber rejects the cell for the text left over.
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
    }
  }
  return p;
}

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

bool ParseLong(const std::string& text, long min, long max, long* out) {
  const char* b = text.data();
  const char* e = b + text.size();
  long v = 0;
  // from_chars takes neither a leading blank nor a plus sign and reports overflow through ec;
  // "12a" fails because end stops short of e.
  auto [end, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || end != e || b == e || v < min || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

std::string FormatUndoCellNumber(float value) {
  char buf[48];
  // Nine significant digits tell any two floats apart: 0.1f is written as 0.100000001.
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
  return buf;
}

std::string FormatUndoCellValue(float value) {
  return std::isfinite(value) ? FormatUndoCellNumber(value) : kMissingUndoText;
}

void FormatCellEditTexts(const CellEditTexts& edit, std::string out[6]) {
  out[0] = edit.sheetName;
  out[1] = std::to_string(static_cast<long>(edit.column));
  out[2] = std::to_string(static_cast<long>(edit.row));
  out[3] = edit.newText;
  out[4] = edit.oldText;
  out[5] = std::to_string(static_cast<long>(edit.oldLength));
}

bool ParseCellEditTexts(const std::string in[6], CellEditTexts* edit) {
  long column = 0, row = 0, length = 0;
  if (!ParseLong(in[1], INT16_MIN, INT16_MAX, &column) ||
      !ParseLong(in[2], INT32_MIN, INT32_MAX, &row) ||
      !ParseLong(in[5], INT32_MIN, INT32_MAX, &length))
    return false;
  // Nothing is stored until all three numbers have passed, so a false answer leaves edit as it
  // was.
  edit->sheetName = in[0];
  edit->column = static_cast<int16_t>(column);
  edit->row = static_cast<int32_t>(row);
  edit->newText = in[3];
  edit->oldText = in[4];
  edit->oldLength = static_cast<int32_t>(length);
  return true;
}

void PushCellEditRecord(const CellEditTexts& edit, bool flagged) {
  CQvRef<CQvCellEditRecord> record(QvNewUndoRecord());
  if (!record) return;
  std::string t[6];
  FormatCellEditTexts(edit, t);
  QvSetUndoTexts(record.get(), t[0].c_str(), t[1].c_str(), t[2].c_str(), t[3].c_str(), t[4].c_str(),
                 t[5].c_str());
  if (flagged) QvSetObjectFlags(record.get(), 0x4000);
  QvPushUndoRecord(record.get());
  QvNotifyObjectChanged(record.get(), record.get(), 17);
}

}  // namespace vexo::datasys

double ParseCellNumber(const char* text) {
  using namespace vexo::datasys;
  if (!text || !*text) return QvGetMissingDouble();
  size_t length = std::strlen(text);
  if (length > kLongestCellText) return QvGetMissingDouble();
  const char* end = ScanDecimal(text);
  if (!end || *end != '\0') return QvGetMissingDouble();
  char* stop = nullptr;
  double value = strtod_l(text, &stop, CLocale());
  if (stop != end) return QvGetMissingDouble();
  if (length == 1 && text[0] != '0' && value == 0.0) return QvGetMissingDouble();
  // Cells hold floats: a number no float can hold is no cell value. One that
  // rounds to the largest float is that float, so its text reads back to it.
  const double edge = FLT_MAX + std::ldexp(1.0, 103);  // half a float step above
  if (!std::isfinite(value) || std::fabs(value) >= edge) return QvGetMissingDouble();
  // FormatUndoCellNumber writes FLT_MAX as 3.40282347e+38, which reads back as a double slightly
  // above it; this step returns FLT_MAX for it.
  if (std::fabs(value) > FLT_MAX) return std::copysign(static_cast<double>(FLT_MAX), value);
  return value;
}
