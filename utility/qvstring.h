// The text helpers every module above the platform layer uses: trimming and
// the case folding of names, which the program compares without regard to
// case in the ASCII letters only (names, keywords and list items are ASCII;
// other UTF-8 bytes are left as they are).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view kQvBlanks = " \t";
inline constexpr std::string_view kQvWhiteSpace = " \t\r\n";

// The text without the given characters at either end.
inline std::string QvTrim(std::string_view text, std::string_view chars = kQvBlanks) {
  const size_t b = text.find_first_not_of(chars);
  if (b == std::string_view::npos) return {};
  const size_t e = text.find_last_not_of(chars);
  return std::string(text.substr(b, e - b + 1));
}

inline char QvLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char QvUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string QvLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = QvLowerAscii(c);
  return out;
}

inline std::string QvUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = QvUpperAscii(c);
  return out;
}

inline bool QvSameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (QvLowerAscii(a[i]) != QvLowerAscii(b[i])) return false;
  return true;
}

// An order of names without regard to case, for maps keyed by name.
struct QvNoCaseLess {
  bool operator()(std::string_view a, std::string_view b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      const char x = QvLowerAscii(a[i]), y = QvLowerAscii(b[i]);
      if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
  }
};
