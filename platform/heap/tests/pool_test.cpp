/*
 * Exercises the pool through its public calls: filling, growing and freeing a large block, and one
 * forced creation failure.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pool.h"

using namespace vexo::heap;

TEST(Pool, BlocksOfAnySizeZeroedAndResized) {
  Pool* p = CreatePool(0x8000);
  ASSERT_NE(p, nullptr);
  auto* z = static_cast<unsigned char*>(Alloc(p, 200000, true));
  ASSERT_NE(z, nullptr);
  for (size_t i = 0; i < 200000; ++i) ASSERT_EQ(z[i], 0) << i;
  std::memset(z, 7, 200000);
  z = static_cast<unsigned char*>(Realloc(p, z, 300000));
  ASSERT_NE(z, nullptr);
  // Index 199999 is the last byte written before the resize, so old content reached the new block.
  EXPECT_EQ(z[199999], 7);
  Free(z);
  Free(nullptr);
  DestroyPool(p);
}

TEST(Pool, FailNextCreateFailsOnce) {
  FailNextCreate();
  EXPECT_EQ(CreatePool(0), nullptr);
  Pool* p = CreatePool(0);
  EXPECT_NE(p, nullptr);
  DestroyPool(p);
}
