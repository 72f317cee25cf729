/*
 * Checks sheet names, derives a name from a file path and answers the size limits of a sheet.
 * CheckSheetNameText strips the backslash pair and tests the length first, so nine letters answer
 * -62 and not -30; the rest it leaves to IsValidSheetName. A name taken from a path is not
 * checked: it may be too long, or empty as for ".dat".
 */
#include "dssheetname.h"

#include <cstring>

#include "qvexcept.h"
#include "qvstring.h"

namespace {

constexpr size_t kMaxSheetNameLength = 8;

const char* SkipBackslashPair(const char* name) {
  return name[0] == '\\' && name[1] == '\\' ? name + 2 : name;
}

bool IsSheetNameChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating zero, hence the test for 0 before it.
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

}  // namespace

int16_t IsValidSheetName(const char* name) {
  if (!name) return 0;
  const char* p = SkipBackslashPair(name);
  size_t n = std::strlen(p);
  if (n < 1 || n > kMaxSheetNameLength) return 0;
  for (size_t i = 0; i < n; ++i)
    if (!IsSheetNameChar(static_cast<unsigned char>(p[i]))) return 0;
  // Compared as whole names without regard to case: "con" is refused, "CON1" is not.
  static const char* const kDevices[] = {"CLOCK", "CON",  "AUX",  "COM1", "COM2", "COM3",
                                         "COM4",  "LPT1", "LPT2", "LPT3", "NUL",  "PRN"};
  for (const char* d : kDevices)
    if (QvSameNoCase(p, d)) return 0;
  return 1;
}

int16_t CheckSheetNameText(std::string& name) {
  if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') name.erase(0, 2);
  if (name.size() > kMaxSheetNameLength) return kMsgSheetNameTooLong;
  if (!IsValidSheetName(name.c_str())) return kMsgInvalidSheetName;
  return 0;
}

std::string DataSheetNameFromPath(const char* path) {
  if (!path || !*path) QvThrowInternalError("a sheet name was asked of no path");
  std::string p = SkipBackslashPair(path);
  size_t cut = p.find_last_of("/\\:");
  if (cut != std::string::npos) p.erase(0, cut + 1);
  // Only the last extension goes, and only after the folder is cut, so a dot in a folder name does
  // no harm: "C:\a.b\run.1.dat" gives "run.1".
  size_t dot = p.find_last_of('.');
  if (dot != std::string::npos) p.erase(dot);
  return p;
}

char* DataSheetNameFromPathInto(const char* path, char* buffer, size_t size) {
  if (!buffer || size == 0) QvThrowInternalError("a sheet name was asked without room for it");
  std::string name = DataSheetNameFromPath(path);
  size_t n = name.size() < size - 1 ? name.size() : size - 1;
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return buffer;
}

int16_t GetMaxColumns() { return 16000; }
// The largest int32_t, so a row number one past it does not fit the type.
int32_t GetMaxRows() { return 2147483647; }
