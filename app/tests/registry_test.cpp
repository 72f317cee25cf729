/*
 * Registers tables of elements under a table id and a first index, then checks that a lookup and
 * an iterator find the right addresses and indexes. The tests share one registry, so each starts
 * with a guard that empties it on entry and exit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "exports.h"

namespace {
struct Registry {
  Registry() { QvTableRegistryReset(); }
  ~Registry() { QvTableRegistryReset(); }
};
// Starting the iterator already puts it on the first element, so the loop reads before it
// advances. An unknown table gives an empty list.
std::vector<int> Visit(uint16_t id) {
  std::vector<int> seen;
  QV_TABLE_ITERATOR it{};
  if (!QvTableIteratorInit(&it, id)) return seen;
  if (!it.current) return seen;
  do {
    seen.push_back(QvTableIteratorIndex(&it));
  } while (QvTableIteratorNext(&it));
  return seen;
}
}  // namespace

TEST(FixedTables, LookupFindsTheElementOfTheRecordThatHoldsTheIndex) {
  Registry r;
  EXPECT_EQ(QvTableLookup(5, 1), nullptr);  // empty registry
  int low[10], high[5], other[3];
  QV_TABLE_RECORD a, b, c;
  // Registered out of key order, so the tree has depth.
  QvTableRecordInit(&b, 5, 11, high, 5, sizeof(int), 0);
  QvTableRecordInit(&c, 7, 1, other, 3, sizeof(int), 0);
  QvTableRecordInit(&a, 5, 1, low, 10, sizeof(int), 0);
  EXPECT_EQ(QvTableLookup(5, 1), &low[0]);
  EXPECT_EQ(QvTableLookup(5, 10), &low[9]);
  EXPECT_EQ(QvTableLookup(5, 12), &high[1]);
  // The second record covers 11 to 15, five elements from 11, so 16 is one past its end.
  EXPECT_EQ(QvTableLookup(5, 16), nullptr);
  EXPECT_EQ(QvTableLookup(5, 0), nullptr);
  EXPECT_EQ(QvTableLookup(7, 3), &other[2]);
  EXPECT_EQ(QvTableLookup(6, 1), nullptr);
  // The offset is added to every element address.
  char bytes[40];
  QV_TABLE_RECORD d;
  QvTableRecordInit(&d, 9, 100, bytes, 4, 10, 3);
  // Two elements past index 100 at 10 bytes each, plus the offset 3, gives 23.
  EXPECT_EQ(QvTableLookup(9, 102), bytes + 23);
}

TEST(FixedTables, IterationVisitsOneTableInIndexOrderWhateverTheRegistration) {
  Registry r;
  int x[10], y[5], z[2];
  QV_TABLE_RECORD a, b, c;
  QvTableRecordInit(&c, 3, 1, z, 2, sizeof(int), 0);
  QvTableRecordInit(&b, 5, 11, y, 5, sizeof(int), 0);
  QvTableRecordInit(&a, 5, 1, x, 10, sizeof(int), 0);
  std::vector<int> expect;
  for (int i = 1; i <= 15; ++i) expect.push_back(i);
  EXPECT_EQ(Visit(5), expect);
  EXPECT_EQ(Visit(3), (std::vector<int>{1, 2}));
  EXPECT_TRUE(Visit(4).empty());
  QV_TABLE_ITERATOR it{};
  ASSERT_EQ(QvTableIteratorStart(&it, 5), 1);
  EXPECT_EQ(QvTableIteratorAddress(&it), &x[0]);
  QvTableIteratorClear(&it);
  EXPECT_EQ(QvTableIteratorAddress(&it), nullptr);
  EXPECT_EQ(QvTableIteratorIndex(&it), 0);
  EXPECT_EQ(QvTableIteratorNext(&it), 0);
}
