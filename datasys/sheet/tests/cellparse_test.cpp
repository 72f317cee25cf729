/*
 * Checks the text forms of cell values: reading a number, writing one for undo, and packing an
 * edit record into six texts and back. Refused numbers come back as the missing value, whose bits
 * are all set. That is a NaN and unequal even to itself, so the tests ask QvIsMissingDouble
 * instead of comparing.
 */
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <string>

#include "cellparse.h"

using namespace vexo::datasys;

namespace {

struct ParseCase {
  const char* text;
  // When set, value is not looked at.
  bool missing;
  double value;
};

TEST(ParseCellNumber, DecimalFormOnly) {
  const ParseCase cases[] = {
      {"12.5", false, 12.5},
      {"0", false, 0.0},
      {"-3", false, -3.0},
      {"+4.", false, 4.0},
      {".5", false, 0.5},
      {"  7e2", false, 700.0},
      {"1.5E-3", false, 0.0015},
      {"12.5x", true, 0},
      {"", true, 0},
      {".", true, 0},
      {"-", true, 0},
      {" ", true, 0},
      {"1e", true, 0},       // the conversion stops before the lone exponent mark
      {"12 ", true, 0},      // trailing blanks are not taken
      {"inf", true, 0},
      {"-Infinity", true, 0},
      {"nan", true, 0},
      {"0x1p3", true, 0},
      {"1,5", true, 0},
      {"1.2.3", true, 0},
      // Cells are floats: what no float holds is missing.
      {"1e999", true, 0},
      {"1e39", true, 0},
      {"-1e39", true, 0},
      {"3.4028236e38", true, 0},
      {"3.4028234e38", false, 3.4028234e38},
      {"3.40282356e38", false, 3.4028234663852886e38},  // rounds to the largest float
      {"-3.4028234e38", false, -3.4028234e38},
  };
  for (const ParseCase& c : cases) {
    double v = ParseCellNumber(c.text);
    if (c.missing) {
      EXPECT_TRUE(QvIsMissingDouble(v)) << '"' << c.text << '"';
    } else {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
  EXPECT_TRUE(QvIsMissingDouble(ParseCellNumber(nullptr)));
}

TEST(ParseCellNumber, LengthLimitIsEightyCharacters) {
  // Leading zeros count towards the limit: 79 of them and a 7 make exactly 80 characters and still
  // read as 7.
  std::string eighty = std::string(79, '0') + "7";
  EXPECT_EQ(ParseCellNumber(eighty.c_str()), 7.0);
  std::string longer(81, '1');
  EXPECT_TRUE(QvIsMissingDouble(ParseCellNumber(longer.c_str())));
}

TEST(ParseCellNumber, UserLocaleDoesNotChangeTheDecimalPoint) {
  // A locale with a decimal comma must neither accept "1,5" nor refuse "1.5".
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
  const char* set = nullptr;
  for (const char* n : names)
    if ((set = std::setlocale(LC_NUMERIC, n))) break;
  EXPECT_EQ(ParseCellNumber("1.5"), 1.5);
  EXPECT_TRUE(QvIsMissingDouble(ParseCellNumber("1,5")));
  // The locale belongs to the whole process, so later tests would inherit it if it were not put
  // back.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(ParseCellNumber, MissingIsEveryBitSet) {
  EXPECT_EQ(std::bit_cast<uint64_t>(QvGetMissingDouble()), ~uint64_t{0});
  // Narrowed to a cell's float it is the missing float pattern.
  float f = static_cast<float>(QvGetMissingDouble());
  // The mask picks the eight exponent bits of a float; all of them set means a NaN or an infinity,
  // never an ordinary number.
  EXPECT_EQ(std::bit_cast<uint32_t>(f) & 0x7F800000u, 0x7F800000u);
}

TEST(UndoCellNumber, OldValueComesBackExactly) {
  // "%g" would have turned 1234567 into 1234570.
  const float values[] = {1234567.0f, 0.1f, -3.4028235e38f, 1.17549435e-38f, 16777217.0f, 2.5f};
  for (float v : values) {
    std::string text = FormatUndoCellNumber(v);
    // The text is read as a double and narrowed, and must land on the same float, not just a near
    // one.
    EXPECT_EQ(static_cast<float>(ParseCellNumber(text.c_str())), v) << text;
  }
  EXPECT_EQ(FormatUndoCellNumber(1234567.0f), "1234567");
}

TEST(CellEditTexts, SixTextsInRecordOrder) {
  // Sheet name, column, row, new text, old text and old length, the order ClearCellWithUndo fills
  // in too.
  CellEditTexts e{"Data1", 3, 11, "4.5", "", 10};
  std::string t[6];
  FormatCellEditTexts(e, t);
  const char* want[6] = {"Data1", "3", "11", "4.5", "", "10"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i], want[i]) << i;
  CellEditTexts back;
  ASSERT_TRUE(ParseCellEditTexts(t, &back));
  EXPECT_EQ(back.sheetName, "Data1");
  EXPECT_EQ(back.column, 3);
  EXPECT_EQ(back.row, 11);
  EXPECT_EQ(back.oldLength, 10);
}

TEST(CellEditTexts, DamagedNumbersAreRefused) {
  // Column, row and old length. Each case spoils one of them: 40000 is past the 32767 of an
  // int16_t, and 9999999999 past the 2147483647 of an int32_t.
  const char* bad[][3] = {{"x", "1", "0"}, {"1", "1.5", "0"}, {"40000", "1", "0"},
                          {"1", "1", "9999999999"}, {"", "1", "0"}};
  for (auto& b : bad) {
    std::string t[6] = {"S", b[0], b[1], "", "", b[2]};
    CellEditTexts e;
    EXPECT_FALSE(ParseCellEditTexts(t, &e)) << b[0] << ' ' << b[1] << ' ' << b[2];
  }
}

}  // namespace
