/*
 * Checks the heap glue with its pool in place: repeated start-up, resizing, freeing and
 * zero-filled arrays. The fixture makes sure of the pool before each test and captures messages in
 * g_boxes, putting the earlier message output back afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "heapglue.h"

namespace {

std::vector<std::string> g_boxes;
void Capture(const char* text, const char* title) { g_boxes.push_back(std::string(title) + "|" + text); }

class HeapGlue : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    old_ = QvSetHeapMessageOutput(Capture);
    ASSERT_NE(QvHeapInit(), 0);
  }
  void TearDown() override { QvSetHeapMessageOutput(old_); }
  QvHeapMessageFn old_ = nullptr;
};

TEST_F(HeapGlue, InitTwiceKeepsOnePool) {
  void* a = QvHeapAlloc(16);
  ASSERT_NE(QvHeapInit(), 0);
  void* b = QvHeapRealloc(a, 1 << 20);  // a block from before the second init still resizes
  ASSERT_NE(b, nullptr);
  QvHeapFree(b);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(HeapGlue, ReallocToZeroFreesAndFreeOfNullDoesNothing) {
  void* p = QvHeapAlloc(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(QvHeapRealloc(p, 0), nullptr);
  QvHeapFree(nullptr);
  void* q = QvHeapRealloc(nullptr, 70000);  // null block: a plain allocation past 64 KB
  ASSERT_NE(q, nullptr);
  // Writing the full length shows that the whole block is usable.
  std::memset(q, 1, 70000);
  QvHeapFree(q);
}

TEST_F(HeapGlue, ArrayFormZeroFills) {
  auto* p = static_cast<unsigned char*>(QvHeapAllocArray(300, 300));
  ASSERT_NE(p, nullptr);
  size_t nonzero = 0;
  // 300 * 300 = 90000 bytes, so the check covers the array to its last byte.
  for (size_t i = 0; i < 90000; ++i) nonzero += p[i] != 0;
  EXPECT_EQ(nonzero, 0u);
  QvHeapFree(p);
  // The count exceeds SIZE_MAX / 3, so the call is refused before any multiplication.
  EXPECT_EQ(QvHeapAllocArray(SIZE_MAX / 2, 3), nullptr);  // product overflows
}

}  // namespace
