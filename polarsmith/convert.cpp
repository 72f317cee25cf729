// The text conversions of the setting commands' fields: a field's text is
// rewritten into the form its attribute takes, or the entry is skipped.
// Keywords compare exactly, case and all. A number field whose text is no
// number is refused (answer 0, text untouched), so nothing is set from it.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qvgrp.h"

namespace {

bool ParseNumber(const std::string& text, double& out) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  if (!*s) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  if (end == s || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseInteger(const std::string& text, long& out) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  if (!*s) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (end == s || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  out = v;
  return true;
}

std::string Printed(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

bool IsAuto(const std::string& text) { return text == "@Auto" || text == "Auto"; }

// The diameter of a radius text: "@Auto" is the 6 wide area.
bool Diameter(const std::string& text, float& v) {
  if (text == "@Auto") {
    v = 6.0f;
    return true;
  }
  double r = 0;
  if (!ParseNumber(text, r)) return false;
  v = static_cast<float>(r) * 2.0f;
  return true;
}

// The position of a choice text: its index as a number, or the item of the
// list it names.
int ChoiceIndex(const std::string& text, const char* const* items, int count) {
  long n = 0;
  if (ParseInteger(text, n)) return static_cast<int>(n);
  for (int i = 0; i < count; ++i)
    if (text == items[i]) return i;
  return -1;
}

}  // namespace

extern "C" int16_t QvPolarYesNoInverted(uint16_t, uint16_t, std::string& text) {
  // The field tells whether the object shows; the attribute whether it hides.
  long v = 0;
  if (!ParseInteger(text, v)) return 0;
  text = v != 0 ? "No" : "Yes";
  return 1;
}

extern "C" int16_t QvPolarSizeFromRadius(uint16_t, uint16_t, std::string& text) {
  if (text == "@Auto") {
    text = "6.0";
    return 1;
  }
  float v = 0;
  if (!Diameter(text, v)) return 0;
  text = Printed("%g", v);
  return 1;
}

extern "C" int16_t QvPolarHorizontalOffset(uint16_t, uint16_t, std::string& text) {
  float v = 0;
  if (!Diameter(text, v)) return 0;
  float x = (9.0f - v) * 0.5f;
  if (x < 0) x = 0;
  text = Printed("%f", x);
  return 1;
}

extern "C" int16_t QvPolarVerticalOffset(uint16_t, uint16_t, std::string& text) {
  if (text == "@Auto") {
    text = "0.1";
    return 1;
  }
  double value = 0;
  if (!ParseNumber(text, value)) return 0;
  float d = static_cast<float>(value) - 3.422f;
  if (d < 0) d = 0;
  text = Printed("%f", d);
  return 1;
}

extern "C" int16_t QvPolarLabelSource(uint16_t, uint16_t, std::string& text) {
  static const char* const kItems[] = {"Decimal", "Column", "None"};
  const int i = ChoiceIndex(text, kItems, 3);
  if (i < 0 || i > 2) return 0;
  text = kItems[i];
  return 1;
}

extern "C" int16_t QvPolarNumberFormat(uint16_t, uint16_t, std::string& text) {
  static const char* const kItems[] = {"Decimal", "Scientific", "Mixed", "Auto"};
  const int i = ChoiceIndex(text, kItems, 4);
  if (i < 0 || i > 3) return 0;
  text = kItems[i];
  return 1;
}

extern "C" int16_t QvPolarNumericUnlessAuto(uint16_t, uint16_t, std::string& text) {
  return IsAuto(text) ? 0 : 1;
}

extern "C" int16_t QvPolarIntervalOrNumbers(uint16_t, uint16_t, std::string& text) {
  text = IsAuto(text) ? "Numbers" : "Interval";
  return 1;
}
