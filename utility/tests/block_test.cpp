/*
 * Checks the block allocator, the string helpers, the table calls that answer status codes, the
 * missing-value bit patterns and the heap routines. The tests share no state and free the blocks
 * they make. Within a test, though, steps build on the ones before them, so their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qvblock.h"

namespace {

TEST(Blocks, KnowTheirSizeAndNeverShrink) {
  void* max = QvBlockAlloc(65531);
  // 65531 is the largest size granted and 65532 the first refused. The last byte is read to show
  // that a new block is zeroed to its end.
  ASSERT_NE(max, nullptr);
  EXPECT_EQ(QvBlockSize(max), 65531u);
  EXPECT_EQ(static_cast<unsigned char*>(max)[65530], 0);
  QvBlockFree(max);
  EXPECT_EQ(QvBlockAlloc(65532), nullptr);
  QvBlockFree(nullptr);

  void* b = QvBlockAlloc(10);
  std::memset(b, 0xAB, 10);
  // Asking for less returns the same block with its size still 10, so all ten bytes of 0xAB must
  // survive the growth to 20, followed by ten zeros.
  EXPECT_EQ(QvBlockRealloc(b, 4), b);
  EXPECT_EQ(QvBlockSize(b), 10u);
  void* grown = QvBlockRealloc(b, 20);
  ASSERT_NE(grown, nullptr);
  std::vector<unsigned char> bytes(static_cast<unsigned char*>(grown), static_cast<unsigned char*>(grown) + 20);
  std::vector<unsigned char> expected(10, 0xAB);
  expected.resize(20, 0);
  EXPECT_EQ(bytes, expected);
  // A refused growth answers null but leaves the old block alive, which is why grown is not
  // overwritten here.
  EXPECT_EQ(QvBlockRealloc(grown, 70000), nullptr);
  EXPECT_EQ(QvBlockResize(grown, 70000), 1) << "no memory for that: the reference stays";
  EXPECT_EQ(QvBlockSize(grown), 20u);
  void* none = nullptr;
  EXPECT_EQ(QvBlockResize(none, 0), 0);
  // Size 0 still yields a real block, which has to be freed.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(QvBlockSize(none), 0u);
  QvBlockFree(none);
  QvBlockFree(grown);
}

TEST(Blocks, StringHelpers) {
  std::string text = "a b\tc  d";
  QvStripChars(" \t", text);
  EXPECT_EQ(text, "abcd");
  QvStripChars("", text);
  EXPECT_EQ(text, "abcd");
  std::string s = "x";
  QvLoadStringOrEmpty(s, 0);
  EXPECT_EQ(s, "");
  // Raw storage, because QvMakeResourceString constructs the string in place; the test must
  // therefore run the destructor itself.
  alignas(std::string) unsigned char storage[sizeof(std::string)];
  auto* made = reinterpret_cast<std::string*>(storage);
  QvMakeResourceString(made, 0);
  EXPECT_EQ(*made, "");
  made->~basic_string();
}

TEST(Tables, StatusCodes) {
  EXPECT_EQ(QvStatusFromBool(0), 75);
  EXPECT_EQ(QvStatusFromBool(3), 0);
  void* block = nullptr;
  EXPECT_EQ(QvTableAlloc(8, nullptr), 75);
  EXPECT_EQ(QvTableAlloc(70000, &block), 20046);
  ASSERT_EQ(QvTableAlloc(8, &block), 0);
  std::memset(block, 0xCD, 8);
  EXPECT_EQ(QvTableRealloc(&block, 4, 8), 0);
  EXPECT_EQ(QvTableRealloc(&block, 0, 8), 75);
  // The old size passed is 6, though 8 bytes were filled. Bytes 6 and 7 held 0xCD and must now be
  // zero, so the argument decides where clearing begins.
  ASSERT_EQ(QvTableRealloc(&block, 12, 6), 0);
  auto* p = static_cast<unsigned char*>(block);
  EXPECT_EQ(p[5], 0xCD);
  for (int i = 6; i < 12; ++i) EXPECT_EQ(p[i], 0) << "exactly the new bytes are zero: " << i;
  EXPECT_EQ(QvTableRealloc(&block, 70000, 12), 20046);
  EXPECT_EQ(QvTableFree(&block), 0);
  EXPECT_EQ(block, nullptr);
  // The first free set the pointer to null, so a second one is refused with 75.
  EXPECT_EQ(QvTableFree(&block), 75);
}

TEST(MissingValues, AreBitPatterns) {
  struct Case {
    float value;
    uint32_t bits;
  } cases[] = {{QvGetMissingFloat(), 0xFFFFFFFFu},
               {QvGetEmptyFloat(), 0xFFFFFFFEu},
               {QvGetFloatPattern3(), 0xFFFFFFFDu},
               {QvGetFloatPattern4(), 0xFFFFFFFCu}};
  for (const Case& c : cases) {
    uint32_t bits;
    // The bits are copied out because a NaN compares unequal to everything, itself included.
    std::memcpy(&bits, &c.value, sizeof bits);
    EXPECT_EQ(bits, c.bits);
    EXPECT_TRUE(QvIsFloatPattern(c.value, c.bits));
    EXPECT_FALSE(c.value == c.value) << "as a number it is not even itself";
  }
  double d = QvGetMissingDouble();
  uint64_t dbits;
  std::memcpy(&dbits, &d, sizeof dbits);
  EXPECT_EQ(dbits, QvMissingDoubleBits);
  EXPECT_EQ(QvMissingFloatBits, 0xFFFFFFFFu);
  EXPECT_EQ(QvMissingDoubleBits, ~uint64_t{0});
  // Only the pattern itself is the missing double: other NaNs and the
  // widened missing float are not.
  EXPECT_TRUE(QvIsMissingDouble(d));
  EXPECT_FALSE(QvIsMissingDouble(std::nan("")));
  // Widening a float leaves the low 29 bits of the double zero, so the result cannot be all ones.
  EXPECT_FALSE(QvIsMissingDouble(static_cast<double>(QvGetMissingFloat())));
  EXPECT_FALSE(QvIsMissingDouble(0.0));
  EXPECT_STREQ(QvMissingCellText, "M");
}

// The three-way answer the heap routines expect: 2 for greater, 1 for equal, 0 for less.
int Ascending(uint32_t a, uint32_t b, uint16_t, uint16_t) { return a > b ? 2 : a == b ? 1 : 0; }

TEST(Heaps, SiftSortAndRemove) {
  uint32_t heap[8] = {};
  uint32_t n = 0;
  for (uint32_t v : {5u, 3u, 8u, 1u, 9u, 2u}) {
    // The value goes in at position n, and the caller does the counting; n must grow after each
    // success.
    ASSERT_EQ(QvHeapSiftUp(heap, n, 8, Ascending, 0, v), 0);
    ++n;
  }
  EXPECT_EQ(heap[0], 1u) << "the smallest first";
  EXPECT_EQ(QvHeapRemove(heap, n, Ascending, 0, 42), 75);
  ASSERT_EQ(QvHeapRemove(heap, n, Ascending, 0, 1), 0);
  --n;
  EXPECT_EQ(heap[0], 2u);
  uint32_t sorted[8];
  std::memcpy(sorted, heap, sizeof heap);
  EXPECT_EQ(QvHeapSort(sorted, n, Ascending, 0, 0), 75);
  ASSERT_EQ(QvHeapSort(sorted, n, Ascending, 0, 1), 0);
  // Five values remain once 1 is removed, and sorting a heap with its smallest first leaves them
  // largest first.
  EXPECT_EQ(std::vector<uint32_t>(sorted, sorted + n), (std::vector<uint32_t>{9, 8, 5, 3, 2}));
  uint32_t one[1] = {7};
  EXPECT_EQ(QvHeapSort(one, 1, Ascending, 0, 1), 0);
  EXPECT_EQ(one[0], 7u);
  // A full array is refused rather than written past.
  uint32_t full[2] = {1, 2};
  EXPECT_EQ(QvHeapSiftUp(full, 2, 2, Ascending, 0, 0), 75);
  EXPECT_EQ(QvHeapSiftDown(nullptr, 2, 1, Ascending, 0), 75);
  EXPECT_EQ(QvHeapSiftDown(full, 2, 0, Ascending, 0), 75);
  // The order flag turns the same callback around.
  uint32_t desc[4] = {};
  uint32_t m = 0;
  for (uint32_t v : {4u, 7u, 1u}) QvHeapSiftUp(desc, m++, 4, Ascending, 1, v);
  EXPECT_EQ(desc[0], 7u);
  // The null pointer ends each list.
  const char* strings[] = {"abcd", "efgh", nullptr};
  const char* same[] = {"abcd", "efgh", nullptr};
  const char* other[] = {"abce", "efgh", nullptr};
  EXPECT_EQ(QvHashStrings(strings), QvHashStrings(same));
  EXPECT_NE(QvHashStrings(strings), QvHashStrings(other));
}

}  // namespace
