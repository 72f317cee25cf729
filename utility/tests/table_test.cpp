/*
 * Puts ten records into one table that keeps array, heap and hash views together, then checks that
 * the views agree through lookup, removal, index reuse and destruction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "qvblock.h"
#include "qvtable.h"

namespace {

struct Rec {
  QV_TABLE_HASHED links;
  int value;
};

// Records compare by value; a key is a plain number.
int ByValue(uintptr_t first, uintptr_t second, uint16_t, uint16_t) {
  int a = reinterpret_cast<Rec*>(first)->value;
  // Numbers below 4096 are taken as plain keys and anything larger as a record address, so keys
  // must stay small.
  int b = second < 4096 ? static_cast<int>(second) : reinterpret_cast<Rec*>(second)->value;
  return a > b ? 2 : a == b ? 1 : 0;
}

TEST(GenericTable, KeepsOneSetOfRecordsInEveryKind) {
  QV_TABLE* t = nullptr;
  ASSERT_EQ(QvTableCreate(&t, 4, ByValue, 0, QV_TABLE_ARRAY | QV_TABLE_HEAP | QV_TABLE_HASH | QV_TABLE_KEEP_FULL), 0);
  // Sized once up front, because the table holds pointers to these elements and a reallocation
  // would leave them dangling.
  std::vector<Rec> recs(10);
  for (int i = 0; i < 10; ++i) {
    recs[static_cast<size_t>(i)].value = i % 3;
    recs[static_cast<size_t>(i)].links.nKey = static_cast<uint32_t>(i % 3);
    int32_t at = -2;
    ASSERT_EQ(QvTableAdd(t, &recs[static_cast<size_t>(i)], &at, -1), 0);
    EXPECT_EQ(at, i);
  }
  EXPECT_EQ(QvTableCheck(t), 0);
  uint32_t count = 0;
  EXPECT_EQ(QvTableCount(t, &count), 0);
  EXPECT_EQ(count, 10u);
  uint32_t first = 0, n = 0;
  // With i % 3, value 0 occurs at 0, 3, 6 and 9, and value 1 at 1, 4 and 7, so key 1 starts at
  // sorted position 4 and spans three.
  ASSERT_EQ(QvTableFindRange(t, 1, 0, &first, &n, nullptr), 0);
  EXPECT_EQ(first, 4u) << "four records of value 0 come first";
  EXPECT_EQ(n, 3u);
  void* found = nullptr;
  ASSERT_EQ(QvTableFindHashed(t, 2, &found), 0);
  EXPECT_EQ(static_cast<Rec*>(found)->value, 2);
  EXPECT_EQ(QvTableRemove(t, &recs[4]), 0);
  void* at4 = &recs[0];
  EXPECT_EQ(QvTableGetAt(t, 4, &at4), 75) << "an empty position";
  int32_t freeAt = -1;
  ASSERT_EQ(QvTableAdd(t, &recs[4], &freeAt, -1), 0);
  EXPECT_EQ(freeAt, 4) << "the first free index is used again";
  EXPECT_EQ(QvTableDestroy(&t), 75) << "a table that still holds records is kept";
  // The records belong to the vector, so they are only unlinked here; destruction succeeds once
  // the table is empty.
  for (auto& r : recs) QvTableRemove(t, &r);
  EXPECT_EQ(QvTableCheck(t), 0);
  EXPECT_EQ(QvTableDestroy(&t), 0);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(QvTableCheck(t), 75);
}

}  // namespace
