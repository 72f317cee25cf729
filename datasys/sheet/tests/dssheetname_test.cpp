/*
 * Pins down how sheet names are checked and cut out of file paths, and how typed column and row
 * references turn into numbers. Tables of inputs are run through one function at a time. A refusal
 * shows up either as a negative result code or as a raised CQvException, whose message id RaisedId
 * turns into a plain int to compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "dssheetname.h"
#include "dssheetref.h"
#include "qvexcept.h"

using namespace vexo::datasys;

namespace {

// Returns 0 when f raises nothing, and then leaves insert as it was, so the caller starts with an
// empty string. Exceptions of other types pass through.
int RaisedId(const std::function<void()>& f, std::string* insert = nullptr) {
  try {
    f();
  } catch (const CQvException& e) {
    if (insert) *insert = e.GetArgCount() ? e.GetArg(0) : "";
    return e.GetMessageId();
  }
  return 0;
}

TEST(SheetName, CheckRules) {
  struct Case {
    const char* in;
    int16_t result;
    const char* after;
  } cases[] = {
      {"\\\\ABCDEFGH", 0, "ABCDEFGH"},  // the backslash pair does not count
      {"ABCDEFGHI", -62, "ABCDEFGHI"},
      {"a.b", -30, "a.b"},
      {"con", -30, "con"},
      {"Lpt2", -30, "Lpt2"},
      {"9lives", 0, "9lives"},  // the check is looser than its message says
      {"a b", -30, "a b"},
      {"", -30, ""},
      {"x~{}`", 0, "x~{}`"},
      {"\xc3\xa9t\xc3\xa9", -30, "\xc3\xa9t\xc3\xa9"},
  };
  for (const Case& c : cases) {
    // The check edits its argument. The ten characters of the first case lose their two
    // backslashes, and the eight left pass where nine give -62.
    std::string s = c.in;
    EXPECT_EQ(CheckSheetNameText(s), c.result) << c.in;
    EXPECT_EQ(s, c.after);
  }
  EXPECT_EQ(IsValidSheetName("\\\\Data1"), 1);
  EXPECT_EQ(IsValidSheetName(nullptr), 0);
}

// Only the last dot of the last path part starts the extension: A.B.zyd gives A.B, and the dot in
// dir.d cuts nothing.
TEST(SheetName, FromPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/data/Run 12.zyd", "Run 12"}, {"sheet.dsf", "sheet"},
      {"\\\\srv\\share\\A.B.zyd", "A.B"},   {"noext", "noext"},
      {"dir.d/file", "file"},
  };
  for (auto [path, name] : cases) EXPECT_EQ(DataSheetNameFromPath(path), name) << path;
  EXPECT_EQ(RaisedId([] { DataSheetNameFromPath(""); }), 75);
  EXPECT_EQ(RaisedId([] { DataSheetNameFromPath(nullptr); }), 75);
  // A long file name is cut to the caller's buffer, never past it.
  std::string longName = "/x/" + std::string(300, 'n') + ".zyd";
  char buf[256];
  DataSheetNameFromPathInto(longName.c_str(), buf, sizeof buf);
  EXPECT_EQ(std::string(buf), std::string(255, 'n'));
}

TEST(References, Columns) {
  // A -1 from the lookup means no such column and ends as message -13, while the -1 parsed from
  // END is a valid answer.
  auto lookup = [](const char* name) -> int16_t { return std::string(name) == "Time" ? 4 : -1; };
  const std::pair<const char*, int16_t> good[] = {
      {"12", 12}, {"012", 12}, {"16000", 16000}, {"current", 0}, {"Current", 0},
      {"END", -1}, {"Time", 4}};
  for (auto [t, v] : good) EXPECT_EQ(ParseColumnRefText(t, lookup), v) << t;
  struct Bad {
    const char* text;
    int id;
    const char* insert;
  } bad[] = {{"12a", 57, "12a"}, {"0", 57, "0"}, {"16001", 57, "16001"},
             {"99999999999999999999", 57, "99999999999999999999"},
             {"Tmie", -13, "Tmie"}, {"", 109, ""}};
  for (const Bad& b : bad) {
    std::string insert;
    EXPECT_EQ(RaisedId([&] { ParseColumnRefText(b.text, lookup); }, &insert), b.id) << b.text;
    EXPECT_EQ(insert, b.insert) << b.text;
  }
  EXPECT_EQ(RaisedId([&] { ParseColumnRefText(nullptr, lookup); }), 109);
}

TEST(References, Rows) {
  const std::pair<const char*, int32_t> good[] = {
      {"7", 7}, {"2147483647", 2147483647}, {"end", -1}, {"CURRENT", 0}};
  for (auto [t, v] : good) EXPECT_EQ(ParseRowRefText(t), v) << t;
  // 2147483648 is one above the largest int32_t, so it must be refused rather than wrap to a
  // negative row.
  const std::pair<const char*, int> bad[] = {
      {"0", 171}, {"2147483648", 171}, {"7x", 171}, {"Time", 124}, {"", 122}};
  for (auto [t, id] : bad) EXPECT_EQ(RaisedId([&] { ParseRowRefText(t); }), id) << t;
}

}  // namespace
