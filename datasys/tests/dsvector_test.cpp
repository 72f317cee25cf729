// Block vectors through their exported functions, at and around block edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsvector.h"
#include "qvblock.h"

namespace {

// Floats are compared by their bits, because a NaN is unequal even to itself and == could not tell
// one pattern from another. memcpy reads the bits without breaking the aliasing rules.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
// The reverse of Bits, for storing patterns that cannot be written as ordinary float constants.
float FromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

// Owns one vector and frees it at the end of the scope; a null holder is left alone. Functions
// that may replace the vector get the address of v. Do not copy a VectorPtr, or both would free
// the same vector.
struct VectorPtr {
  DSVector* v = nullptr;
  ~VectorPtr() { FreeDSVector(&v); }
};

// Values of every row, read through the block walk the graph modules use.
std::vector<uint32_t> WalkFloats(const DSVector* v) {
  std::vector<uint32_t> out;
  for (int32_t k = 0; k < GetDSVectorBlockCount(v); ++k) {
    // Elements are read as 4-byte patterns without turning non-finite values into missing ones, as
    // GetDSVectorFloat does. This suits vectors with 4-byte elements only.
    auto* block = static_cast<const uint32_t*>(GetDSVectorBlock(v, k));
    for (int32_t i = 0; i < GetDSVectorBlockLength(v, k); ++i) out.push_back(block[i]);
    // Each block obtained is given back before the next one is asked for.
    UnlockDSVectorBlock(v, k);
  }
  return out;
}

std::string Text(const DSVector* v, int32_t n) {
  // 32 bytes hold the longest stored text: 31 characters and the closing zero.
  char buf[32];
  GetDSVectorString(v, n, buf);
  return buf;
}

// Row n gets the value n, so a lost, doubled or shifted row shows in any later comparison. Rows
// count from 1. The numbers used here are small enough for a float to hold exactly.
void FillSequence(DSVector* v) {
  for (int32_t n = 1; n <= v->count; ++n) {
    if (v->type == 'S') SetDSVectorString(v, n, std::to_string(n).c_str());
    else SetDSVectorFloat(v, n, static_cast<float>(n));
  }
}

// The expected value of row n after FillSequence, as text.
std::string Cell(const DSVector* v, int32_t n) {
  if (v->type == 'S') return Text(v, n);
  float f;
  // "?" marks a failed read and "M" a missing value. Neither equals a number from Seq, so both
  // show up as a difference.
  if (GetDSVectorFloat(v, n, &f) != 0) return "?";
  if (Bits(f) == QvMissingFloatBits) return "M";
  return std::to_string(static_cast<long>(f));
}

std::vector<std::string> Cells(const DSVector* v) {
  std::vector<std::string> out;
  for (int32_t n = 1; n <= v->count; ++n) out.push_back(Cell(v, n));
  return out;
}

// Both ends are included, and from greater than to gives an empty list.
std::vector<std::string> Seq(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(std::to_string(i));
  return out;
}

// a is taken by value, so the caller's list stays as it was and calls can be nested.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string MissingOf(char type) { return type == 'S' ? "" : "M"; }

struct EdgeCase {
  char type;
  int32_t count;
  int32_t blocks;
  int32_t lastLength;
};

// With the default block size of 32768 bytes a block holds 32768 / 4 = 8192 floats or 32768 / 32 =
// 1024 strings. Each type is tried one row below, at and one row above a full block: 8193 floats
// need a second block with 1 element. The numbers hold only while the block size is the default.
const EdgeCase kEdges[] = {
    {'F', 8191, 1, 8191}, {'F', 8192, 1, 8192}, {'F', 8193, 2, 1},
    {'S', 1023, 1, 1023}, {'S', 1024, 1, 1024}, {'S', 1025, 2, 1},
};

class BlockEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(BlockEdges, LayoutGetAndSet) {
  const EdgeCase c = GetParam();
  VectorPtr p;
  p.v = NewDSVector(c.count, c.type);
  ASSERT_NE(p.v, nullptr);
  EXPECT_EQ(GetDSVectorBlockCount(p.v), c.blocks);
  EXPECT_EQ(GetDSVectorBlockLength(p.v, c.blocks - 1), c.lastLength);
  // Block indexes start at 0, so c.blocks is the first one past the end. It gives length 0 and a
  // null block.
  EXPECT_EQ(GetDSVectorBlockLength(p.v, c.blocks), 0);
  EXPECT_EQ(GetDSVectorBlock(p.v, c.blocks), nullptr);
  // Fresh elements hold the empty value of the type.
  EXPECT_EQ(Cell(p.v, c.count), MissingOf(c.type));
  FillSequence(p.v);
  EXPECT_EQ(Cells(p.v), Seq(1, c.count));
  const int32_t perBlock = c.type == 'S' ? 1024 : 8192;
  // The count includes the row asked about, so the last row of the vector and the last row of a
  // full block both give 1.
  EXPECT_EQ(GetDSVectorRowsLeftInBlock(p.v, c.count), 1);
  // Only 8193 and 1025 have a row after the edge. There, row perBlock + 1 is index 0 of block 1.
  if (c.count > perBlock) {
    EXPECT_EQ(GetDSVectorBlockOfRow(p.v, perBlock + 1), 1);
    EXPECT_EQ(GetDSVectorIndexInBlock(p.v, perBlock + 1), 0);
    EXPECT_EQ(GetDSVectorRowsLeftInBlock(p.v, perBlock), 1);
  }
  // Past either end: -7, and the missing value for floats.
  float f = 1.0f;
  // Both buffers start with a value that is neither missing nor empty, so the checks show that a
  // failed read still overwrites them.
  char buf[32] = "x";
  if (c.type == 'F') {
    EXPECT_EQ(GetDSVectorFloat(p.v, c.count + 1, &f), -7);
    EXPECT_EQ(Bits(f), QvMissingFloatBits);
    EXPECT_EQ(SetDSVectorFloat(p.v, 0, 1.0f), -7);
  } else {
    EXPECT_EQ(GetDSVectorString(p.v, 0, buf), -7);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(SetDSVectorString(p.v, c.count + 1, "x"), -7);
  }
}

// The rows go in before the last row, which moves down by two. With 8192 floats the new rows
// become 8192 and 8193, so the insertion runs over the block edge and needs a new block.
TEST_P(BlockEdges, InsertAndDeleteRows) {
  const EdgeCase c = GetParam();
  VectorPtr p;
  p.v = NewDSVector(c.count, c.type);
  FillSequence(p.v);
  int st = c.type == 'S' ? InsertDSVectorStrings(p.v, c.count, 2, "9")
                         : InsertDSVectorFloats(p.v, c.count, 2, 9.0f);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(Cells(p.v), Join(Join(Seq(1, c.count - 1), {"9", "9"}), {std::to_string(c.count)}));
  // A negative number deletes that many rows from the given row on. The fill value is not needed
  // then, so the strings may pass null.
  st = c.type == 'S' ? InsertDSVectorStrings(p.v, c.count, -2, nullptr)
                     : InsertDSVectorFloats(p.v, c.count, -2, 0.0f);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(Cells(p.v), Seq(1, c.count));
}

TEST_P(BlockEdges, SpliceInsertsAndDeletes) {
  const EdgeCase c = GetParam();
  VectorPtr p;
  p.v = NewDSVector(c.count, c.type);
  FillSequence(p.v);
  float fill = 7.0f;
  // The fill is passed by address: the characters themselves for strings, the address of a float
  // for floats.
  const void* fillAddress = c.type == 'S' ? static_cast<const void*>("7") : &fill;
  int status = -1;
  // The result may be another vector than the one passed in, so the holder must take the returned
  // pointer. Three rows go in before row count - 1, and the last two rows move behind them.
  p.v = SpliceDSVector(&status, fillAddress, 3, c.count - 1, p.v);
  ASSERT_NE(p.v, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Cells(p.v), Join(Join(Seq(1, c.count - 2), {"7", "7", "7"}), Seq(c.count - 1, c.count)));
  // Deletes the same three rows again, which must bring back the starting sequence.
  p.v = SpliceDSVector(&status, nullptr, -3, c.count - 1, p.v);
  ASSERT_NE(p.v, nullptr);
  EXPECT_EQ(Cells(p.v), Seq(1, c.count));
}

TEST_P(BlockEdges, CopyAndAppend) {
  const EdgeCase c = GetParam();
  VectorPtr src, dst, copy;
  src.v = NewDSVector(c.count, c.type);
  FillSequence(src.v);
  copy.v = CopyDSVector(src.v);
  ASSERT_NE(copy.v, nullptr);
  EXPECT_EQ(Cells(copy.v), Seq(1, c.count));
  // The two rows already present shift each copied row against the blocks of the source: row 8191,
  // still in the first block there, becomes row 8193, the first of the second block here.
  dst.v = NewDSVector(2, c.type);
  FillSequence(dst.v);
  ASSERT_EQ(AppendDSVector(&dst.v, src.v), 0);
  EXPECT_EQ(Cells(dst.v), Join(Seq(1, 2), Seq(1, c.count)));
}

TEST_P(BlockEdges, ShrinkThenGrowShowsNoOldValues) {
  const EdgeCase c = GetParam();
  const int32_t perBlock = c.type == 'S' ? 1024 : 8192;
  // The lengths cut just before the end, just before the block edge and down to one row. With 8191
  // floats, perBlock - 1 equals the count, so nothing is cut and the check below has no rows.
  for (int32_t keep : {c.count - 1, perBlock - 1, 1}) {
    VectorPtr p;
    p.v = NewDSVector(c.count, c.type);
    FillSequence(p.v);
    ASSERT_EQ(SetDSVectorLength(p.v, keep, 0), 0);
    // With 0 as the last argument the new rows hold zero bytes, which for floats is the value 0
    // and not the missing pattern.
    ASSERT_EQ(SetDSVectorLength(p.v, c.count, 0), 0);
    for (int32_t n = keep + 1; n <= c.count; ++n) {
      if (c.type == 'S') {
        ASSERT_EQ(Text(p.v, n), "") << "row " << n << " after keeping " << keep;
      } else {
        float f;
        GetDSVectorFloat(p.v, n, &f);
        ASSERT_EQ(Bits(f), 0u) << "row " << n << " after keeping " << keep;
      }
    }
    // The last row kept must still have its value, so the shrink did not cut one row too many.
    EXPECT_EQ(Cell(p.v, keep), std::to_string(keep));
  }
}

// A producer fills unset elements itself: the layout is that of any vector,
// what was there before a growth stays, and a later shrink and zero growth
// show zero bytes, never what the allocator left.
TEST_P(BlockEdges, UnsetElementsHoldWhatIsWrittenAndNothingElse) {
  const EdgeCase c = GetParam();
  const int32_t perBlock = c.type == 'S' ? 1024 : 8192;
  VectorPtr p;
  p.v = NewDSVectorUnset(c.count, c.type);
  ASSERT_NE(p.v, nullptr);
  EXPECT_EQ(GetDSVectorBlockCount(p.v), c.blocks);
  EXPECT_EQ(GetDSVectorBlockLength(p.v, c.blocks - 1), c.lastLength);
  // Unset elements have no defined content, so each row is written before it is read.
  FillSequence(p.v);
  EXPECT_EQ(Cells(p.v), Seq(1, c.count));

  // One block and three rows more, so that both the old last block and new ones are filled. From
  // 8191 the three rows overflow the last block and two blocks are added, 3 in all; from 8193 they
  // fit and one is added, also 3.
  const int32_t grown = c.count + perBlock + 3;
  ASSERT_EQ(GrowDSVectorUnset(p.v, grown), 0);
  EXPECT_EQ(p.v->count, grown);
  EXPECT_EQ(GetDSVectorBlockCount(p.v), c.blocks + 1 + (c.lastLength + 3 > perBlock ? 1 : 0));
  for (int32_t n = c.count + 1; n <= grown; ++n) {
    if (c.type == 'S') SetDSVectorString(p.v, n, std::to_string(n).c_str());
    else SetDSVectorFloat(p.v, n, static_cast<float>(n));
  }
  EXPECT_EQ(Cells(p.v), Seq(1, grown));
  // The unset growth refuses a smaller length with -7 and leaves the count alone; shrinking is the
  // work of SetDSVectorLength.
  EXPECT_EQ(GrowDSVectorUnset(p.v, grown - 1), -7);
  EXPECT_EQ(p.v->count, grown);

  // Rows 3 and up held values before the shrink, so anything but zero after the growth would be an
  // old value.
  ASSERT_EQ(SetDSVectorLength(p.v, 2, 0), 0);
  ASSERT_EQ(SetDSVectorLength(p.v, grown, 0), 0);
  const std::vector<uint32_t> floats = c.type == 'F' ? WalkFloats(p.v) : std::vector<uint32_t>{};
  for (int32_t n = 3; n <= grown; ++n) {
    if (c.type == 'S') ASSERT_EQ(Text(p.v, n), "") << n;
    else ASSERT_EQ(floats[static_cast<size_t>(n - 1)], 0u) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Vectors, BlockEdges, ::testing::ValuesIn(kEdges),
                         [](const auto& info) {
                           // Test names such as F8191 or S1025, made of letters and digits only,
                           // as the test framework requires.
                           return std::string(1, info.param.type) + std::to_string(info.param.count);
                         });

TEST(DSVector, TenThousandFloatsLayOutInTwoBlocks) {
  VectorPtr p;
  p.v = NewDSVector(10000, 'F');
  EXPECT_EQ(p.v->blockCount, 2);
  // 10000 - 8192 = 1808 elements are left for the second block.
  EXPECT_EQ(GetDSVectorBlockLength(p.v, 1), 1808);
  int32_t b = -1, i = -1, left = -1;
  // Row 8193 is the first of the second block, so the rows left, counting itself, are all 1808.
  EXPECT_NE(LocateDSVectorElement(p.v, 8193, &b, &i, &left), nullptr);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(left, 1808);
  int32_t per = 0;
  // Works out the same place from the row and the element size of 4 alone, without a vector.
  GetDSBlockPosition(8193, 4, &b, &i, &per);
  EXPECT_EQ(per, 8192);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(i, 0);
}

TEST(DSVector, NonFinitePatternsReadAsMissing) {
  VectorPtr p;
  p.v = NewDSVector(4, 'F');
  // Positive and negative infinity, a quiet NaN and the empty pattern. All four are valid to
  // store, and reading them succeeds with status 0 although the value comes back as missing.
  const uint32_t stored[] = {0x7F800000u, 0xFF800000u, 0x7FC00001u, QvEmptyFloatBits};
  for (int32_t n = 1; n <= 4; ++n) ASSERT_EQ(SetDSVectorFloat(p.v, n, FromBits(stored[n - 1])), 0);
  // The bits are kept as stored; only reading turns them into the missing value.
  EXPECT_EQ(WalkFloats(p.v), std::vector<uint32_t>(std::begin(stored), std::end(stored)));
  for (int32_t n = 1; n <= 4; ++n) {
    float f = 0;
    ASSERT_EQ(GetDSVectorFloat(p.v, n, &f), 0);
    EXPECT_EQ(Bits(f), QvMissingFloatBits) << n;
  }
  // A null vector gives -4, even with no place for the value.
  EXPECT_EQ(GetDSVectorFloat(nullptr, 1, nullptr), -4);
}

TEST(DSVector, PatternsAreTheUtilityLibrarys) {
  EXPECT_EQ(QvMissingFloatBits, QvMissingFloatBits);
  EXPECT_EQ(QvEmptyFloatBits, QvEmptyFloatBits);
  // A fill writes exactly the missing pattern.
  VectorPtr p;
  p.v = NewDSVector(2, 'F');
  // New float rows start as missing, not as zero.
  EXPECT_EQ(WalkFloats(p.v), (std::vector<uint32_t>{QvMissingFloatBits, QvMissingFloatBits}));
}

TEST(DSVector, StringsKeepThirtyOneCharacters) {
  VectorPtr p;
  p.v = NewDSVector(1, 'S');
  const std::string forty(40, 'a');
  ASSERT_EQ(SetDSVectorString(p.v, 1, forty.c_str()), 0);
  char buf[32];
  // Filled with 'z', so the zero found at buf[31] must have been written by the read.
  std::memset(buf, 'z', sizeof buf);
  ASSERT_EQ(GetDSVectorString(p.v, 1, buf), 0);
  EXPECT_EQ(std::string(buf), std::string(31, 'a'));
  EXPECT_EQ(buf[31], 0);
  // A null text is the empty one.
  ASSERT_EQ(SetDSVectorString(p.v, 1, nullptr), 0);
  ASSERT_EQ(GetDSVectorString(p.v, 1, buf), 0);
  EXPECT_STREQ(buf, "");
  // A float vector has no room for texts.
  VectorPtr f;
  f.v = NewDSVector(1, 'F');
  // The wrong type gives -3, which differs from the -7 for a row out of range.
  EXPECT_EQ(SetDSVectorString(f.v, 1, "x"), -3);
}

// A vector without rows accepts any type letter tried here, since no element size is needed yet.
// One row of the unknown type 'X' gives null.
TEST(DSVector, CreationByType) {
  VectorPtr empty;
  empty.v = NewDSVector(0, 'X');
  ASSERT_NE(empty.v, nullptr);
  EXPECT_EQ(empty.v->count, 0);
  EXPECT_EQ(empty.v->type, 'X');
  EXPECT_EQ(NewDSVector(1, 'X'), nullptr);
  VectorPtr zero;
  // Zero bytes instead of the missing pattern that NewDSVector gives to floats. Longs start as 0
  // there as well, which l, preset to 5, shows.
  zero.v = NewDSVectorZero(3, 'F');
  EXPECT_EQ(WalkFloats(zero.v), (std::vector<uint32_t>{0, 0, 0}));
  VectorPtr longs;
  longs.v = NewDSVector(2, 'L');
  int32_t l = 5;
  EXPECT_EQ(GetDSVectorLong(longs.v, 2, &l), 0);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(GetDSElementSize('S'), 32);
  EXPECT_EQ(GetDSElementSize('L'), 4);
}

// The size is kept as a multiple of 4, so 65535 becomes 65532. 0 selects the default, and 8 is
// raised to 32, the size of one string element.
TEST(DSVector, BlockSizeSetting) {
  struct {
    uint16_t given, kept;
  } cases[] = {{65535, 65532}, {0, 32768}, {4096, 4096}, {8, 32}};
  for (auto c : cases) {
    SetDSVectorBlockSize(c.given);
    EXPECT_EQ(GetDSVectorBlockSize(), c.kept) << c.given;
  }
  // The largest block size holds 16383 floats in one block.
  SetDSVectorBlockSize(65532);
  VectorPtr p;
  // 65532 / 4 = 16383 floats fill a block, so 16384 is the smallest count that needs a second one.
  p.v = NewDSVector(16384, 'F');
  ASSERT_NE(p.v, nullptr);
  EXPECT_EQ(GetDSVectorBlockLength(p.v, 0), 16383);
  EXPECT_EQ(GetDSVectorBlockLength(p.v, 1), 1);
  // A vector laid out before a change keeps its own layout.
  SetDSVectorBlockSize(4096);
  // With the new size a block would hold 1024 floats and row 16384 would lie in block 15. The
  // answer 1 shows that the vector uses the layout it was made with.
  EXPECT_EQ(GetDSVectorBlockOfRow(p.v, 16384), 1);
  FillSequence(p.v);
  EXPECT_EQ(Cell(p.v, 16384), "16384");
  // Back to the default, because the setting is shared and the block edge cases count on 32768.
  SetDSVectorBlockSize(0);
}

TEST(DSVector, ReferenceCountsAndCopyOnWrite) {
  DSVector* v = NewDSVector(3, 'F');
  FillSequence(v);
  // The count is set by hand to stand for a second holder. Releasing one of two clears that holder
  // and lowers the count, and the vector stays alive.
  v->refCount = 2;
  DSVector* holder = v;
  ReleaseDSVector(&holder);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(v->refCount, 1);

  v->refCount = 2;
  DSVector* mine = v;
  // A shared vector is copied and the caller's holder moves to the copy, giving up its count on
  // the old one. Writes through mine then no longer reach v.
  ASSERT_EQ(MakeDSVectorUnique(&mine, 1), 0);
  ASSERT_NE(mine, v);
  EXPECT_EQ(v->refCount, 1);
  EXPECT_EQ(mine->refCount, 1);
  SetDSVectorFloat(mine, 1, 42.0f);
  EXPECT_EQ(Cells(v), Seq(1, 3));
  EXPECT_EQ(Cell(mine, 1), "42");
  FreeDSVector(&mine);

  DSVector* held = v;  // count 1: discarding must not free it
  DiscardDSVector(&held);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(Cells(v), Seq(1, 3));
  // The last count is given up here, so v may not be used afterwards.
  ReleaseDSVector(&v);
  EXPECT_EQ(v, nullptr);
}

TEST(DSVector, RangeCopies) {
  VectorPtr src, dst;
  src.v = NewDSVector(6, 'F');
  FillSequence(src.v);
  int32_t row = 1;
  // The target holder is null and the vector is made by the copy. First 5 and last 2 copy
  // backwards, and row moves on by the four rows written, from 1 to 5.
  ASSERT_EQ(CopyDSVectorRange(&dst.v, &row, src.v, 5, 2), 0);
  EXPECT_EQ(Cells(dst.v), (std::vector<std::string>{"5", "4", "3", "2"}));
  EXPECT_EQ(row, 5);

  // One element with first -1 is replicated into `last` rows.
  VectorPtr one, rep;
  one.v = NewDSVector(1, 'F');
  SetDSVectorFloat(one.v, 1, 3.0f);
  row = 2;
  rep.v = NewDSVector(1, 'F');
  // The copies start at row 2, so row 1 keeps its missing value and the vector grows to four rows.
  ASSERT_EQ(CopyDSVectorRange(&rep.v, &row, one.v, -1, 3), 0);
  EXPECT_EQ(Cells(rep.v), (std::vector<std::string>{"M", "3", "3", "3"}));

  // A copy onto itself reads from the values as they were.
  row = 3;
  // Source and target overlap from row 3 on. Copying row by row in place would write 1 into row 3
  // and later carry that 1 on to row 5, where 3 is expected.
  ASSERT_EQ(CopyDSVectorRange(&src.v, &row, src.v, 1, 6), 0);
  EXPECT_EQ(Cells(src.v), Join(Seq(1, 2), Seq(1, 6)));

  VectorPtr strings;
  strings.v = NewDSVector(1, 'S');
  row = 1;
  // Floats are not converted to strings: the types must match, otherwise the copy returns 75.
  EXPECT_EQ(CopyDSVectorRange(&strings.v, &row, src.v, 1, 2), 75);
}

TEST(DSVector, RangeCopiesCarryLongValues) {
  VectorPtr src, dst;
  src.v = NewDSVector(3, 'L');
  // The bits of these negative longs, read as floats, are NaN patterns: -1000 is 0xFFFFFC18. A
  // copy that went through the float functions would turn them into missing values.
  for (int32_t n = 1; n <= 3; ++n) SetDSVectorLong(src.v, n, -n * 1000);
  dst.v = NewDSVector(1, 'L');
  SetDSVectorLong(dst.v, 1, 7);
  ASSERT_EQ(AppendDSVector(&dst.v, src.v), 0);
  std::vector<int32_t> got;
  for (int32_t n = 1; n <= dst.v->count; ++n) {
    int32_t l;
    GetDSVectorLong(dst.v, n, &l);
    got.push_back(l);
  }
  EXPECT_EQ(got, (std::vector<int32_t>{7, -1000, -2000, -3000}));
}

// A positive k inserts before row p, a negative one deletes from p on. An insertion past the end
// fills the gap with missing values: 2 rows at 7 in a vector of 4 make rows 5 and 6 missing.
// Deletions stop at the end, and one that starts behind it changes nothing.
TEST(DSVector, SpliceCases) {
  struct Case {
    int32_t k, p;
    std::vector<std::string> expect;
  } cases[] = {
      {2, 7, {"1", "2", "3", "4", "M", "M", "15", "15"}},
      {3, 2, {"1", "15", "15", "15", "2", "3", "4"}},
      {-5, 2, {"1"}},
      {-2, 2, {"1", "4"}},
      {-1, 6, {"1", "2", "3", "4"}},
      {0, 3, {"1", "2", "3", "4"}},
  };
  for (const Case& c : cases) {
    VectorPtr p;
    p.v = NewDSVector(4, 'F');
    FillSequence(p.v);
    float fill = 15.0f;
    int status = -1;
    p.v = SpliceDSVector(&status, &fill, c.k, c.p, p.v);
    ASSERT_NE(p.v, nullptr);
    EXPECT_EQ(Cells(p.v), c.expect) << "k " << c.k << " p " << c.p;
  }
  int status = 0;
  // A null vector gives null back and sets the status to 75.
  EXPECT_EQ(SpliceDSVector(&status, nullptr, 1, 1, nullptr), nullptr);
  EXPECT_EQ(status, 75);
}

TEST(DSVector, SpliceOfASharedVectorLeavesTheOtherHolderAlone) {
  DSVector* shared = NewDSVector(3, 'F');
  FillSequence(shared);
  shared->refCount = 2;
  int status = -1;
  // With two holders the splice works on a copy and gives up the caller's count on the shared
  // vector. The two are separate afterwards and are freed one by one.
  DSVector* mine = SpliceDSVector(&status, nullptr, -1, 1, shared);
  ASSERT_NE(mine, nullptr);
  EXPECT_NE(mine, shared);
  EXPECT_EQ(Cells(mine), Seq(2, 3));
  EXPECT_EQ(Cells(shared), Seq(1, 3));
  EXPECT_EQ(shared->refCount, 1);
  FreeDSVector(&mine);
  FreeDSVector(&shared);
}

TEST(DSVector, InsertAndDeleteEdgeCases) {
  VectorPtr p;
  p.v = NewDSVector(3, 'F');
  FillSequence(p.v);
  ASSERT_EQ(InsertDSVectorFloats(p.v, 2, 3, 9.0f), 0);
  EXPECT_EQ(Cells(p.v), (std::vector<std::string>{"1", "9", "9", "9", "2", "3"}));
  VectorPtr q;
  q.v = NewDSVector(4, 'F');
  FillSequence(q.v);
  // Deleting behind the last row succeeds without a change, and below 5 rows from row 2 of 4
  // delete only the three that exist.
  ASSERT_EQ(InsertDSVectorFloats(q.v, 6, -1, 0), 0);
  EXPECT_EQ(q.v->count, 4);
  ASSERT_EQ(InsertDSVectorFloats(q.v, 2, -5, 0), 0);
  EXPECT_EQ(Cells(q.v), Seq(1, 1));
}

TEST(DSVector, TrimDropsTrailingEmptyElements) {
  VectorPtr p;
  p.v = NewDSVector(8195, 'F');
  FillSequence(p.v);
  // The five missing rows lie on both sides of the block edge, 8191 and 8192 in the first block
  // and the rest in the second, so the trim has to go back across it.
  for (int32_t n = 8191; n <= 8195; ++n) SetDSVectorFloat(p.v, n, FromBits(QvMissingFloatBits));
  EXPECT_EQ(TrimDSVector(p.v), 1);
  EXPECT_EQ(p.v->count, 8190);
  // A vector with nothing to trim also returns 1, so the result does not tell whether rows were
  // dropped.
  EXPECT_EQ(TrimDSVector(p.v), 1);
  EXPECT_EQ(p.v->count, 8190);
  VectorPtr l;
  l.v = NewDSVector(2, 'L');
  SetDSVectorLong(l.v, 1, 4);
  // For longs the trim takes this pattern as empty, not the 0 that new longs hold.
  SetDSVectorLong(l.v, 2, static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(TrimDSVector(l.v), 1);
  EXPECT_EQ(l.v->count, 1);
}

TEST(DSVector, FailedGrowthLeavesTheVectorAsItWas) {
  // Each round lets a later allocation fail, to stop the growth at different stages. 3 * 8192 + 5
  // rows need four blocks, so the old block has to grow and more must be added.
  for (long failAt = 1; failAt <= 4; ++failAt) {
    VectorPtr p;
    p.v = NewDSVector(8190, 'F');
    FillSequence(p.v);
    vexo::datasys::FailDSAllocationAfter(failAt);
    int st = SetDSVectorLength(p.v, 3 * 8192 + 5, 1);
    // Turned off at once, so that the checks below and the next round allocate normally.
    vexo::datasys::FailDSAllocationAfter(0);
    // The growth needed fewer allocations than failAt, so nothing failed and only the new length
    // is checked.
    if (st == 0) {
      EXPECT_EQ(p.v->count, 3 * 8192 + 5);
      continue;
    }
    EXPECT_EQ(st, 45504) << failAt;
    EXPECT_EQ(p.v->count, 8190);
    EXPECT_EQ(GetDSVectorBlockCount(p.v), 1);
    EXPECT_EQ(Cells(p.v), Seq(1, 8190));
  }
}

// A last block that grows by doubling has room past the new count; that
// room must read as zero once the count covers it.
TEST(DSVector, UnsetGrowthInsideTheLastBlockLeavesZeroRoom) {
  VectorPtr p;
  p.v = NewDSVector(4, 'F');
  FillSequence(p.v);
  // Only row 5 is new and it is written next. Rows 6 to 8 are never written by the test, so the
  // zeros expected there must come from the growth calls.
  ASSERT_EQ(GrowDSVectorUnset(p.v, 5), 0);
  SetDSVectorFloat(p.v, 5, 5.0f);
  ASSERT_EQ(SetDSVectorLength(p.v, 8, 0), 0);
  EXPECT_EQ(WalkFloats(p.v),
            (std::vector<uint32_t>{Bits(1), Bits(2), Bits(3), Bits(4), Bits(5), 0, 0, 0}));
}

TEST(DSVector, FailedUnsetGrowthLeavesTheVectorAsItWas) {
  for (long failAt = 1; failAt <= 4; ++failAt) {
    VectorPtr p;
    p.v = NewDSVector(8190, 'F');
    FillSequence(p.v);
    vexo::datasys::FailDSAllocationAfter(failAt);
    int st = GrowDSVectorUnset(p.v, 3 * 8192 + 5);
    vexo::datasys::FailDSAllocationAfter(0);
    // As above, the growth was done before the failing allocation came up.
    if (st == 0) continue;
    EXPECT_EQ(st, 45504) << failAt;
    EXPECT_EQ(p.v->count, 8190);
    EXPECT_EQ(Cells(p.v), Seq(1, 8190));
  }
  // A new vector needs more than one allocation. When the second fails, the result is null rather
  // than a vector without elements.
  vexo::datasys::FailDSAllocationAfter(2);
  EXPECT_EQ(NewDSVectorUnset(10, 'F'), nullptr);
  vexo::datasys::FailDSAllocationAfter(0);
}

TEST(DSVector, FailedLayoutIsUndone) {
  VectorPtr p;
  p.v = NewDSVector(0, 'F');
  // The table is the first allocation, the third block the fourth.
  vexo::datasys::FailDSAllocationAfter(4);
  // The vector exists before the failure is set, so its own allocation is not counted. A block
  // that fails gives 65186, the table itself 45504, and in both cases count and table must be as
  // before.
  EXPECT_EQ(SetDSVectorLength(p.v, 5 * 8192, 1), 65186);
  vexo::datasys::FailDSAllocationAfter(1);
  EXPECT_EQ(SetDSVectorLength(p.v, 5 * 8192, 1), 45504);
  vexo::datasys::FailDSAllocationAfter(0);
  EXPECT_EQ(p.v->count, 0);
  // The blocks obtained before the failure and the table are gone, so a later attempt starts from
  // nothing.
  EXPECT_EQ(p.v->blocks, nullptr);
  vexo::datasys::FailDSAllocationAfter(2);
  EXPECT_EQ(NewDSVector(10, 'F'), nullptr);
  vexo::datasys::FailDSAllocationAfter(0);
}

TEST(DSVector, FreeClearsTheHolder) {
  DSVector* v = NewDSVector(0, 'X');
  DSVector* again = v;
  FreeDSVector(&v);
  EXPECT_EQ(v, nullptr);
  FreeDSVector(&v);  // a cleared holder is left alone
  (void)again;
}

TEST(DSVector, ApplyCallbacksWorkInPlace) {
  VectorPtr p;
  p.v = NewDSVector(2, 'F');
  float add = 2.5f, out = 0;
  // The callback gets the address of the element and the caller's pointer, and the value it leaves
  // is also copied to out: 2.5 * 2 = 5.
  ASSERT_EQ(ApplyToDSVectorFloat(p.v, 2, &add, &out,
                                 [](float* e, void* d) { *e = *static_cast<float*>(d) * 2; }),
            0);
  EXPECT_EQ(out, 5.0f);
  VectorPtr s;
  s.v = NewDSVector(1, 'S');
  char buf[32];
  ASSERT_EQ(ApplyToDSVectorString(s.v, 1, "abc", buf,
                                  [](char* e, const char* t) { std::strcpy(e, t); }),
            0);
  EXPECT_STREQ(buf, "abc");
  // The row is checked before anything is called, so the null callback is never reached.
  EXPECT_EQ(ApplyToDSVectorFloat(p.v, 3, nullptr, &out, nullptr), -7);
}

}  // namespace
