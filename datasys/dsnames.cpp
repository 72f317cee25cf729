/*
 * Checks a column name against rules in a fixed order and reports the first one broken, so a name
 * that breaks several gets a single id.
 */
#include "dsnames.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "qvstring.h"

namespace vexo::datasys {
namespace {
InterpreterNameTest g_interpreterTest = nullptr;

// ASCII ranges, independent of the locale, so accented letters are refused.
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
}  // namespace

void BindInterpreterNameTest(InterpreterNameTest test) { g_interpreterTest = test; }

}  // namespace vexo::datasys

int ValidateColumnName(const char* name, int* status) {
  using namespace vexo::datasys;
  int scratch;
  if (!status) status = &scratch;
  *status = 0;
  // A null name is tested as an empty one, which skips the first-character and interpreter tests.
  if (!name) name = "";
  const size_t len = std::strlen(name);
  if (len > 31) {
    *status = 65473;
    return 0;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  // "12" gives 65520, while "1a" and "00" give 70.
  if (len > 0 && IsDigit(p[0])) {
    bool number = true, nonZero = false;
    for (size_t i = 0; i < len; ++i) {
      if (!IsDigit(p[i])) number = false;
      else if (p[i] != '0') nonZero = true;
    }
    *status = number && nonZero ? 65520 : 70;
    return 0;
  }
  if (len > 0 && !IsLetter(p[0]) && p[0] != '_') {
    *status = 65520;
    return 0;
  }
  for (size_t i = 0; i < len; ++i) {
    if (!IsLetter(p[i]) && !IsDigit(p[i]) && p[i] != '_') {
      *status = 65520;
      return 0;
    }
  }
  for (const char* keyword : {"CURRENT", "ALL", "END", "AUTO"}) {
    if (QvSameNoCase(name, keyword)) {
      *status = 65507;
      return 0;
    }
  }
  // Asked last, so the interpreter sees names already limited to 31 plain characters.
  if (g_interpreterTest && len > 0 && g_interpreterTest(name)) {
    *status = 65470;
    return 0;
  }
  return 1;
}
