/*
 * Turns one text into a column or row reference. The keyword getters feed IsKeyword, and the two
 * parse functions try a leading digit first, then CURRENT and END; a column text is looked up as a
 * name last. A text that fits none of these raises an error instead of returning.
 */
#include "dssheetref.h"

#include "dsstartup.h"
#include "qvexcept.h"
#include "qvstring.h"

// The texts read from the library's strings at start-up; before it (and
// after the last stop) the library's own texts.
const char* GetCurrentKeyword() {
  // The returned pointer leads into the keyword string itself, so it holds only until that string
  // changes.
  const std::string& k = vexo::datasys::GetKeywords().current;
  return k.empty() ? "CURRENT" : k.c_str();
}
const char* GetEndKeyword() {
  const std::string& k = vexo::datasys::GetKeywords().end;
  return k.empty() ? "END" : k.c_str();
}
const char* GetAllKeyword() {
  const std::string& k = vexo::datasys::GetKeywords().all;
  return k.empty() ? "ALL" : k.c_str();
}
const char* GetAutoKeyword() {
  const std::string& k = vexo::datasys::GetKeywords().autoWord;
  return k.empty() ? "AUTO" : k.c_str();
}

bool IsKeyword(const char* text, const char* keyword) {
  return text && keyword && QvSameNoCase(text, keyword);
}

namespace vexo::datasys {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a text of digits only, or -1 when another character appears
// or it passes max.
int64_t DigitsValue(const char* text, int64_t max) {
  int64_t v = 0;
  for (const char* p = text; *p; ++p) {
    if (!IsDigit(*p)) return -1;
    v = v * 10 + (*p - '0');
    // Checked after each digit, so v never passes max before the next multiplication and a long
    // text cannot overflow.
    if (v > max) return -1;
  }
  return v;
}

}  // namespace

int16_t ParseColumnRefText(const char* text, const ColumnNameLookup& lookup) {
  if (!text || !*text) QvRaiseError(kMsgMissingColumnRef, -1, -1);
  if (IsDigit(*text)) {
    int64_t v = DigitsValue(text, 16000);
    // Catches both 0 and the -1 of DigitsValue: "0", "16001" and "2nd" all end here, so a name
    // starting with a digit is never looked up.
    if (v < 1) QvRaiseErrorArg(kMsgIllegalColumnNumber, text, -1, -1);
    return static_cast<int16_t>(v);
  }
  if (IsKeyword(text, GetCurrentKeyword())) return 0;
  if (IsKeyword(text, GetEndKeyword())) return -1;
  int16_t position = lookup ? lookup(text) : -1;
  if (position < 1) QvRaiseErrorArg(kMsgNoSuchColumn, text, -1, -1);
  return position;
}

int32_t ParseRowRefText(const char* text) {
  if (!text || !*text) QvRaiseError(kMsgMissingRowRef, -1, -1);
  if (IsDigit(*text)) {
    int64_t v = DigitsValue(text, 2147483647);
    if (v < 1) QvRaiseErrorArg(kMsgIllegalRowNumber, text, -1, -1);
    return static_cast<int32_t>(v);
  }
  if (IsKeyword(text, GetCurrentKeyword())) return 0;
  if (IsKeyword(text, GetEndKeyword())) return -1;
  QvRaiseErrorArg(kMsgIllegalRowRef, text, -1, -1);
}

}  // namespace vexo::datasys
