// Cell texts: every format letter with its exact text, the display texts of
// missing, empty and NaN cells from the settings file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/classlib/modules.h"
#include "dscelltext.h"
#include "dsvector.h"

namespace {

// The program's own string table, which gives the display texts' defaults.
bool ProgramStrings(unsigned id, std::string& text) {
  // False tells the caller that this table has no string for the id.
  switch (id) {
    case 50001: text = "NaN"; return true;
    case 50002: text = "M"; return true;
    case 50003: text = " "; return true;
    case 50006: text = "_"; return true;
    default: return false;
  }
}

class CellText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps test processes running side by side out of each other's
    // settings.
    dir_ = std::filesystem::temp_directory_path() / ("vexo-celltext-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_ / "vexo");
    // Must be set before the first display text is asked for, since the settings are then read
    // from vexo/VEXO.INI below this folder and kept.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    program_ = new CDynLinkLibrary("vexo", ProgramStrings);
  }
  static void TearDownTestSuite() {
    delete program_;
    std::filesystem::remove_all(dir_);
  }
  static void WriteSettings(const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // any reader opens the file. Earlier contents are replaced.
    std::ofstream(dir_ / "vexo" / "VEXO.INI") << text;
  }
  static std::filesystem::path dir_;
  static CDynLinkLibrary* program_;
};
std::filesystem::path CellText::dir_;
CDynLinkLibrary* CellText::program_ = nullptr;

float FromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

std::string Format(float v, int precision, char format, int length = 64) {
  char buf[64];
  // Filled with x so that a missing end mark would show up as extra letters in the result.
  std::memset(buf, 'x', sizeof buf);
  FormatCellNumber(v, precision, format, buf, length);
  return buf;
}

TEST_F(CellText, EveryFormatLetter) {
  // 'F' and '$' group thousands and put negatives in parentheses. For 'S' the precision counts
  // decimals, for 'M' significant digits: 1234.5 at 2 gives 1.23e+03 and 1.2e+03. Precisions 0 to
  // 10 are used as given; 11 and -1 fall back to 2. The unknown letter X formats like 'D'.
  struct {
    float value;
    int precision;
    char format;
    const char* text;
  } cases[] = {
      {1234.5f, 2, 'D', "1234.50"},
      {1234.5f, 2, 'C', "1234.50"},
      {1234.5f, 2, '$', "$1,234.50"},
      {1234.5f, 2, 'F', "1,234.50"},
      {1234.5f, 2, 'S', "1.23e+03"},
      {1234.5f, 2, 'M', "1.2e+03"},
      {-1234.5f, 2, 'D', "-1234.50"},
      {-1234.5f, 2, '$', "($1,234.50)"},
      {-1234.5f, 2, 'F', "(1,234.50)"},
      {-1234.5f, 2, 'S', "-1.23e+03"},
      {1234567.5f, 2, 'F', "1,234,567.50"},
      {1234567.5f, 2, '$', "$1,234,567.50"},
      {999.0f, 0, 'F', "999"},
      {1000000.0f, 0, '$', "$1,000,000"},
      {-999.0f, 1, 'F', "(999.0)"},
      {0.25f, 3, 'M', "0.25"},
      {123456.0f, 3, 'M', "1.23e+05"},
      {1.5f, 11, 'D', "1.50"},
      {1.5f, -1, 'D', "1.50"},
      {1.5f, 10, 'D', "1.5000000000"},
      {0.0f, 0, 'S', "0e+00"},
      {2.0f, 2, 'X', "2.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Format(c.value, c.precision, c.format), c.text)
        << c.value << " " << c.precision << " " << c.format;
}

TEST_F(CellText, BufferIsCutAndEnded) {
  // The length includes the end mark: 5 leaves room for four characters of "1234.50", and 1 for
  // none.
  EXPECT_EQ(Format(1234.5f, 2, 'D', 5), "1234");
  EXPECT_EQ(Format(1.0f, 2, 'D', 1), "");
  char buf[12];
  std::memset(buf, 'x', sizeof buf);
  FormatCellNumber(1.0f, 2, 'D', buf, sizeof buf);
  // "1.00" fills indexes 0 to 3; the whole rest of the buffer must be zero, not just the first
  // byte after the text.
  for (size_t i = 4; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0) << i;
}

TEST_F(CellText, FullPrecision) {
  char buf[32];
  FormatCellNumberFull(1234.5f, 'D', buf, sizeof buf);
  EXPECT_STREQ(buf, "1234.5");
  FormatCellNumberFull(1234.5f, 'S', buf, sizeof buf);
  EXPECT_STREQ(buf, "1.2345000e+03");
  // Full precision drops the dollar sign and the commas, and keeps all seven digits.
  FormatCellNumberFull(1234567.0f, '$', buf, sizeof buf);
  EXPECT_STREQ(buf, "1234567");
}

TEST_F(CellText, SettingsGiveTheSpecialTexts) {
  // Read once: what the file says at the first display is kept.
  WriteSettings("[Data Sheets]\nFloatMissing=?\nFloatNaN = nan!\n");
  EXPECT_EQ(Format(FromBits(QvMissingFloatBits), 2, 'D'), "?");
  // These bits are infinity and the next line's an ordinary NaN; both show the missing text, not
  // the one set by FloatNaN.
  EXPECT_EQ(Format(FromBits(0x7F800000u), 2, 'D'), "?");
  EXPECT_EQ(Format(FromBits(0x7FC00000u), 2, '$'), "?");
  // The file does not set this text, so it comes from the program's string 50003.
  EXPECT_EQ(Format(FromBits(QvEmptyFloatBits), 2, 'D'), " ");
  EXPECT_EQ(GetFloatNaNText(), "nan!");
  EXPECT_EQ(GetStringMissingText(), "_");
  WriteSettings("[Data Sheets]\nFloatMissing=#\nStringMissing=-\n");
  EXPECT_EQ(GetFloatMissingText(), "?");
  // A text that came from the default is kept just as one from the file is.
  EXPECT_EQ(GetStringMissingText(), "_");
}

TEST_F(CellText, WithoutSettingsTheProgramStringsHold) {
  // Needs a process in which no display text was read before, because the first reading is kept.
  WriteSettings("");
  EXPECT_EQ(GetFloatMissingText(), "M");
  EXPECT_EQ(GetFloatEmptyText(), " ");
  EXPECT_EQ(GetFloatNaNText(), "NaN");
  EXPECT_EQ(GetStringMissingText(), "_");
}

TEST_F(CellText, ALocaleWithADecimalCommaChangesNothing) {
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  EXPECT_EQ(Format(1234.5f, 2, 'F'), "1,234.50");
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
