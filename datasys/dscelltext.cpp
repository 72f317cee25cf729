/*
 * Turns a cell's float into the text shown for it. Empty and non-finite bit patterns are picked
 * out first and get their configured texts; other values are formatted by the column's letter and
 * precision. The two buffer functions wrap that work so that an exception ends in an empty text
 * and a report. The configured texts are read at first use and then kept in static records, so a
 * returned reference stays valid.
 */
#include "dscelltext.h"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "../platform/classlib/modules.h"
#include "dsplatform.h"
#include "dsvector.h"
#include "qvexcept.h"

namespace vexo::datasys {
namespace {

// Number texts are written and read in the C locale: the user's locale must
// not turn the decimal point into a comma in stored or pasted cells.
std::string Fixed(double v, int precision) {
  // The callers pass floats and a precision of at most 10. A float has at most 39 integer digits,
  // so the text fits easily and the error code in r is not looked at.
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
  return std::string(buf, r.ptr);
}
std::string Scientific(double v, int precision) {
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision);
  return std::string(buf, r.ptr);
}
std::string General(double v, int precision) {
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}

// Compares bits, because a NaN equals nothing, not even itself. The empty pattern is tested first
// so that it gets its own text even if it also counts as non-finite.
const std::string* SpecialText(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  if (bits == QvEmptyFloatBits) return &GetFloatEmptyText();
  if (IsNonFiniteFloatBits(bits)) return &GetFloatMissingText();
  return nullptr;
}

void CopyOut(const std::string& text, char* buffer, int length) {
  if (!buffer || length <= 0) return;
  std::strncpy(buffer, text.c_str(), static_cast<size_t>(length));
  // strncpy writes no NUL when the text fills the buffer: with length 4, "12.50" ends up as "12."
  // and the NUL.
  buffer[length - 1] = 0;
}

template <class Make>
void FormatInto(char* buffer, int length, Make make) {
  try {
    CopyOut(make(), buffer, length);
  } catch (...) {
    // Emptied before the calls below, so the caller's buffer holds a valid text whatever they do.
    CopyOut(std::string(), buffer, length);
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}

std::string WithNaNText(std::string text) {
  if (text.find('#') != std::string::npos) return GetFloatNaNText();
  return text;
}

struct DisplayText {
  const char* key;
  unsigned resource;
  std::string text;
  bool read = false;
};

const std::string& ReadOnce(DisplayText& d) {
  if (!d.read) {
    std::string def;
    // A string resource that cannot be loaded gives an empty default. The read flag is set last,
    // so an exception on the way makes the next call try again.
    if (!CDynLinkLibrary::LoadString(d.resource, def)) def.clear();
    d.text = ReadDataSheetsSetting(d.key, def);
    d.read = true;
  }
  return d.text;
}

DisplayText g_floatMissing{"FloatMissing", 50002, {}};
DisplayText g_floatEmpty{"FloatEmpty", 50003, {}};
DisplayText g_floatNaN{"FloatNaN", 50001, {}};
DisplayText g_stringMissing{"StringMissing", 50006, {}};

}  // namespace

std::string InsertThousandsSeparators(const std::string& number) {
  size_t end = number.find('.');
  if (end == std::string::npos) end = number.size();
  std::string out;
  out.reserve(number.size() + end / 3);
  // For "1234567.89" end is 7, so commas go in before positions 1 and 4, giving "1,234,567.89". A
  // minus sign would count as a digit ("-123" would become "-,123"), which is why the callers pass
  // the magnitude.
  for (size_t i = 0; i < end; ++i) {
    if (i > 0 && (end - i) % 3 == 0) out += ',';
    out += number[i];
  }
  out.append(number, end, std::string::npos);
  return out;
}

std::string FormatCellText(float value, int precision, char format) {
  if (const std::string* special = SpecialText(value)) return *special;
  // A precision out of range becomes 2, not the nearest limit.
  if (precision < 0 || precision > 10) precision = 2;
  const double v = value;
  std::string text;
  switch (format) {
    case 'S': text = Scientific(v, precision); break;
    case 'M': text = General(v, precision); break;
    case '$': {
      std::string n = InsertThousandsSeparators(Fixed(v < 0 ? -v : v, precision));
      // Parentheses stand in for the minus sign: -1234.5 with precision 2 gives "($1,234.50)".
      text = v < 0 ? "($" + n + ")" : "$" + n;
      break;
    }
    case 'F': {
      std::string n = InsertThousandsSeparators(Fixed(v < 0 ? -v : v, precision));
      text = v < 0 ? "(" + n + ")" : n;
      break;
    }
    default: text = Fixed(v, precision); break;
  }
  return WithNaNText(std::move(text));
}

}  // namespace vexo::datasys

using namespace vexo::datasys;

void FormatCellNumber(float value, int precision, char format, char* buffer, int length) {
  FormatInto(buffer, length, [&] { return FormatCellText(value, precision, format); });
}

void FormatCellNumberFull(float value, char format, char* buffer, int length) {
  FormatInto(buffer, length, [&] {
    if (const std::string* special = SpecialText(value)) return *special;
    // The 7 counts digits after the point in exponent form but significant digits otherwise: 0.5
    // gives "5.0000000e-01" or "0.5".
    return WithNaNText(format == 'S' ? Scientific(value, 7) : General(value, 7));
  });
}

const std::string& GetFloatMissingText() { return ReadOnce(g_floatMissing); }
const std::string& GetFloatEmptyText() { return ReadOnce(g_floatEmpty); }
const std::string& GetFloatNaNText() { return ReadOnce(g_floatNaN); }
const std::string& GetStringMissingText() { return ReadOnce(g_stringMissing); }
