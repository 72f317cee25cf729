// Column names and cell blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dscellblock.h"
#include "dsnames.h"

namespace {

// An accepted name returns 1 with status 0. A refused one returns 0, and its status tells which
// rule it broke. The empty name passes, 31 characters fit and 32 give 65473. Reserved words match
// in any mix of case shown here, but only as whole names, so "allx" is accepted.
TEST(ColumnNames, Rules) {
  struct {
    std::string name;
    int status;
  } cases[] = {
      {"x1", 0},           {"_a", 0},       {"", 0},          {std::string(31, 'n'), 0},
      {"1x", 70},          {"0", 70},       {"00", 70},       {"12", 65520},
      {"012", 65520},      {"a-b", 65520},  {"-x", 65520},    {"a b", 65520},
      {"all", 65507},      {"Current", 65507}, {"END", 65507}, {"auto", 65507},
      {"allx", 0},         {std::string(32, 'n'), 65473},
  };
  for (const auto& c : cases) {
    // No row expects -1, so a call that leaves the status unwritten fails.
    int status = -1;
    EXPECT_EQ(ValidateColumnName(c.name.c_str(), &status), c.status == 0 ? 1 : 0) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
}

TEST(ColumnNames, TheInterpretersNamesAreRefused) {
  // The test function stays bound for later calls, so it must be taken back before the test ends.
  // It matches whole names, which is why "sine" still passes.
  vexo::datasys::BindInterpreterNameTest([](const char* n) { return std::strcmp(n, "sin") == 0 ? 1 : 0; });
  int status = 0;
  EXPECT_EQ(ValidateColumnName("sin", &status), 0);
  EXPECT_EQ(status, 65470);
  EXPECT_EQ(ValidateColumnName("sine", &status), 1);
  vexo::datasys::BindInterpreterNameTest(nullptr);
  EXPECT_EQ(ValidateColumnName("sin", &status), 1);
}

// The order is column, row, column, row, as in the block's constructor. A bound of -1 stands for
// "All".
struct Bounds {
  int16_t c1;
  int32_t r1;
  int16_t c2;
  int32_t r2;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

Bounds Of(const CQvDSCellBlock& b) {
  return {b.GetFirstColumn(), b.GetFirstRow(), b.GetLastColumn(), b.GetLastRow()};
}

TEST(CellBlock, Widening) {
  struct {
    Bounds start, by, result;
  } cases[] = {
      {{1, 1, 1, 1}, {3, 5, 4, 9}, {1, 1, 4, 9}},
      {{2, 3, 2, 4}, {-1, 3, 5, 4}, {-1, 3, -1, 4}},
      {{2, 3, 2, 4}, {1, 2, 1, -1}, {1, -1, 2, -1}},
      // "All" stays all when a block joins it.
      {{-1, -1, -1, -1}, {2, 5, 3, 6}, {-1, -1, -1, -1}},
      {{-1, 5, -1, 6}, {2, 1, 3, 2}, {-1, 1, -1, 6}},
  };
  for (const auto& c : cases) {
    CQvDSCellBlock b(c.start.c1, c.start.r1, c.start.c2, c.start.r2);
    CQvDSCellBlock other(c.by.c1, c.by.r1, c.by.c2, c.by.r2);
    // WidenBy changes b itself and returns its new last row. Columns and rows widen apart:
    // {2,3,2,4} by {1,2,1,-1} takes columns 1 to 2, while the single -1 turns both row bounds into
    // -1.
    EXPECT_EQ(b.WidenBy(other), c.result.r2);
    EXPECT_EQ(Of(b), c.result);
  }
  CQvDSCellBlock fresh;
  EXPECT_EQ(Of(fresh), (Bounds{0, 0, 0, 0}));
  fresh.Assign(CQvDSCellBlock(1, 2, 3, 4));
  EXPECT_EQ(Of(fresh), (Bounds{1, 2, 3, 4}));
}

}  // namespace
