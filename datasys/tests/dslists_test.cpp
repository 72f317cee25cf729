// Column reference lists, vector lists, parallel cursors and typed arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../utility/tests/task_turns.h"
#include "dslists.h"
#include "qvtask.h"

namespace {

// Vector rows count from 1, hence the i + 1. The vector comes back with no holder, so the caller
// frees it.
DSVector* Floats(std::vector<float> values) {
  DSVector* v = NewDSVector(static_cast<int32_t>(values.size()), 'F');
  for (size_t i = 0; i < values.size(); ++i) SetDSVectorFloat(v, static_cast<int32_t>(i + 1), values[i]);
  return v;
}

std::vector<float> Values(const DSVector* v) {
  std::vector<float> out;
  for (int32_t n = 1; n <= v->count; ++n) {
    float f;
    GetDSVectorFloat(v, n, &f);
    out.push_back(f);
  }
  return out;
}

TEST(DSColumnList, CapacityGrowsByTenAndShrinks) {
  DSColumnList* list = NewDSColumnList(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->capacity, 2);
  // Asking for 0 gives room for 2, so the third entry outgrows it and the capacity becomes 2 + 10
  // = 12. The next two entries fit without growing.
  for (int16_t c = 1; c <= 3; ++c) ASSERT_EQ(AddToDSColumnList(list, 40000, c), 1);
  EXPECT_EQ(list->capacity, 12);
  EXPECT_EQ(list->count, 3);
  EXPECT_EQ(GetDSColumnListType(nullptr), 'F');
  ASSERT_EQ(AddToDSColumnList(list, 40000, 4), 1);
  ASSERT_EQ(AddToDSColumnList(list, 40000, 5), 1);
  // Shrinking below the number of entries drops those past the new capacity: five become one.
  ASSERT_EQ(SetDSColumnListCapacity(list, 1), 1);
  EXPECT_EQ(list->count, 1);
  FreeDSColumnList(list);
}

// A sheet of three columns: 1 has 3 values, 2 has none, 3 has 2 values.
DSVector* g_columns[4];
const DSColumnAccess kTestSheet = {
    [](uint32_t sheet, int16_t column) -> char { return sheet == 40000 ? 'F' : 0; },
    [](uint32_t sheet, int16_t column) -> int32_t {
      // Only sheet 40000 exists, and its id is too large for a signed 16-bit number, so an id
      // narrowed on the way would end here. An unknown sheet answers -9, an unknown column -13,
      // and a column without values 0.
      if (sheet != 40000) return -9;
      if (column < 1 || column > 3) return -13;
      return g_columns[column] ? g_columns[column]->count : 0;
    },
    [](uint32_t sheet, int16_t column) -> DSVector* {
      return sheet == 40000 && column >= 1 && column <= 3 ? g_columns[column] : nullptr;
    },
};

class ColumnListOverSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    g_columns[1] = Floats({1, 2, 3});
    g_columns[2] = nullptr;
    g_columns[3] = Floats({4, 5});
    DSBindColumnAccess(&kTestSheet);
  }
  void TearDown() override {
    // Unbinding comes before the vectors are freed, so no lookup can reach a freed one. The
    // binding is shared by the whole program and must not outlast the test.
    DSBindColumnAccess(nullptr);
    FreeDSVector(&g_columns[1]);
    FreeDSVector(&g_columns[3]);
  }
  DSColumnList* List(std::vector<int16_t> columns, uint32_t sheet = 40000) {
    DSColumnList* l = NewDSColumnList(0);
    for (int16_t c : columns) AddToDSColumnList(l, sheet, c);
    return l;
  }
};

TEST_F(ColumnListOverSheet, SheetIdsAboveSignedRangeStillReachTheSheet) {
  DSColumnList* l = List({1, 3});
  EXPECT_EQ(GetDSColumnListTotalLength(l), 5);
  int flag = -1;
  // Columns of 3 and 2 values give 3, the longer length and not the shorter.
  EXPECT_EQ(GetDSColumnListCommonLength(l, &flag), 3);
  EXPECT_EQ(flag, 0);
  FreeDSColumnList(l);
  l = List({1}, 7);
  EXPECT_EQ(GetDSColumnListCommonLength(l, &flag), 0);
  // The length lookup's own error comes back through the flag, while the returned length is 0.
  EXPECT_EQ(flag, -9);
  // Retargeting makes a second list with the same columns on the new sheet and leaves the first as
  // it was, so both are freed.
  DSColumnList* moved = RetargetDSColumnList(l, 40000);
  EXPECT_EQ(GetDSColumnListTotalLength(moved), 3);
  FreeDSColumnList(moved);
  FreeDSColumnList(l);
}

TEST_F(ColumnListOverSheet, VectorsByMode) {
  DSColumnList* l = List({1, 2, 3});
  int status = 0;
  EXPECT_EQ(GetDSColumnListVectors(l, -1, &status), nullptr);
  EXPECT_EQ(status, 158);
  // Mode 1 leaves out column 2, which has no values. Mode 0 keeps a null in its place, so the
  // positions still match the columns and users must check for null.
  DSVectorList* skip = GetDSColumnListVectors(l, 1, &status);
  ASSERT_NE(skip, nullptr);
  EXPECT_EQ(skip->count, 2);
  DSVectorList* keep = GetDSColumnListVectors(l, 0, &status);
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(keep->count, 3);
  EXPECT_EQ(keep->vectors[1], nullptr);
  // Frees the lists only; the vectors are still the sheet's, and TearDown frees them.
  FreeDSVectorList(&skip);
  FreeDSVectorList(&keep);
  FreeDSColumnList(l);
}

TEST_F(ColumnListOverSheet, ConcatenationIsAlwaysTheCallersOwnVector) {
  // A single column is the tempting case for handing back the sheet's vector itself. The caller
  // frees the result, so that would destroy the column's values.
  for (auto columns : {std::vector<int16_t>{1}, std::vector<int16_t>{1, 3}}) {
    DSColumnList* l = List(columns);
    int status = 0;
    DSVector* v = ConcatDSColumnList(l, &status);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v, g_columns[1]);
    const std::vector<float> expect =
        columns.size() == 1 ? std::vector<float>{1, 2, 3} : std::vector<float>{1, 2, 3, 4, 5};
    EXPECT_EQ(Values(v), expect);
    FreeDSVector(&v);
    FreeDSColumnList(l);
  }
}

TEST(DSVectorList, LongestShortestAndConcat) {
  DSVectorList* l = NewDSVectorList(0);
  DSVector* a = NewDSVector(3, 'F');
  DSVector* b = NewDSVector(5, 'F');
  DSVector* c = NewDSVector(5, 'F');
  AddToDSVectorList(l, a);
  AddToDSVectorList(l, b);
  AddToDSVectorList(l, c);
  // Starts at -1 so that the 0 expected below shows the flag was written.
  int flag = -1;
  EXPECT_EQ(GetDSVectorListLongest(l, &flag), 5);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(GetDSVectorListShortest(l, &flag), 3);
  EXPECT_EQ(flag, 0);
  // One character vector among the numeric ones makes joining impossible: the result is null and
  // the status 97.
  DSVector* s = NewDSVector(1, 'S');
  AddToDSVectorList(l, s);
  int status = 0;
  EXPECT_EQ(ConcatDSVectorList(l, &status), nullptr);
  EXPECT_EQ(status, 97);
  FreeDSVectorListAndVectors(&l);
  EXPECT_EQ(l, nullptr);
}

TEST(DSVectorList, EqualizeCopiesSharedVectors) {
  DSVector* shared = Floats({1, 2, 3, 4, 5});
  // A count above 0 means someone else holds the vector, so equalizing may not cut it. Its slot
  // gets a copy of the first 3 values and the original keeps all 5, while the unheld vector,
  // already the shortest, stays in place.
  shared->refCount = 1;
  DSVector* own = Floats({7, 8, 9});
  DSVectorList* l = NewDSVectorList(2);
  AddToDSVectorList(l, shared);
  AddToDSVectorList(l, own);
  ASSERT_EQ(EqualizeDSVectorList(l), 0);
  EXPECT_NE(l->vectors[0], shared);
  EXPECT_EQ(Values(l->vectors[0]), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(shared->count, 5);
  EXPECT_EQ(l->vectors[1], own);
  // The copy that took the shared vector's slot is the test's to free, separately from the
  // original.
  FreeDSVector(&l->vectors[0]);
  FreeDSVector(&shared);
  FreeDSVector(&own);
  FreeDSVectorList(&l);
}

// Equalizing gives other tasks their turn before each vector, and a task
// told to stop stops at that turn, whichever it is.
TEST(DSVectorList, EqualizingStopsWhenItsTaskIsToldToStop) {
  for (int stopAt = 1; stopAt <= 4; ++stopAt) {
    SCOPED_TRACE(stopAt);
    DSVectorList* list = NewDSVectorList(3);
    DSVector* a = Floats({1, 2, 3, 4});
    DSVector* b = Floats({1, 2});
    DSVector* c = Floats({1, 2, 3});
    for (DSVector* v : {a, b, c}) AddToDSVectorList(list, v);
    int status = -1;
    // Three vectors give three turns. Stops at turns 1 to 3 end with the user break; a stop set
    // for turn 4 is never reached, so the run finishes normally after 3.
    int turns = TaskTurns::Run([&] { status = EqualizeDSVectorList(list); }, TaskTurns::stop,
                               stopAt);
    EXPECT_EQ(turns, std::min(stopAt, 3));
    EXPECT_EQ(status, stopAt <= 3 ? int{kDSUserBreak} : int{kDSOk});
    // Depending on where it stopped, a slot may hold a replacement made by equalizing. Those are
    // freed here, and the three originals just after.
    for (int i = 0; i < 3; ++i)
      if (list->vectors[i] != a && list->vectors[i] != b && list->vectors[i] != c)
        FreeDSVector(&list->vectors[i]);
    for (DSVector* v : {a, b, c}) FreeDSVector(&v);
    FreeDSVectorList(&list);
  }
}

TEST(DSVectorCursor, ReadsStopAtTheShortestVector) {
  DSVectorList* l = NewDSVectorList(2);
  DSVector* a = NewDSVector(10, 'F');
  DSVector* b = NewDSVector(20, 'F');
  for (int32_t n = 1; n <= 20; ++n) {
    SetDSVectorFloat(a, n, static_cast<float>(n));
    SetDSVectorFloat(b, n, static_cast<float>(100 + n));
  }
  AddToDSVectorList(l, a);
  AddToDSVectorList(l, b);
  int status = 0;
  DSVectorCursor* c = NewDSVectorCursor(l, &status);
  ASSERT_NE(c, nullptr);
  // A new cursor stands on no row; it has to be sought before it reads or writes.
  EXPECT_EQ(c->valid, 0);
  ASSERT_EQ(SeekDSVectorCursor(c, 9), 1);
  float ra[5] = {}, rb[5] = {};
  int32_t done = -1;
  // From row 9 only rows 9 and 10 exist in the shorter vector, so 2 of the 5 rows asked for are
  // read. The call answers 0, done tells how many values count, and the cursor is no longer valid.
  EXPECT_EQ(ReadDSVectorCursor(c, 5, &done, ra, rb), 0);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(ra[0], 9.0f);
  EXPECT_EQ(ra[1], 10.0f);
  EXPECT_EQ(rb[1], 110.0f);
  EXPECT_EQ(c->valid, 0);
  FreeDSVectorCursor(&c);
  EXPECT_EQ(c, nullptr);
  FreeDSVectorListAndVectors(&l);
}

TEST(DSVectorCursor, WritesAcrossBlockEdgesAndAdvances) {
  DSVectorList* l = NewDSVectorList(1);
  DSVector* a = NewDSVector(8200, 'F');
  AddToDSVectorList(l, a);
  int status = 0;
  DSVectorCursor* c = NewDSVectorCursor(l, &status);
  // The first block ends at row 8192, so six values from 8190 fill rows 8190 to 8195 across the
  // edge, and the cursor moves on to 8196.
  ASSERT_EQ(SeekDSVectorCursor(c, 8190), 1);
  float in[6] = {1, 2, 3, 4, 5, 6};
  int32_t done = 0;
  EXPECT_EQ(WriteDSVectorCursor(c, 6, &done, in), 1);
  EXPECT_EQ(done, 6);
  EXPECT_EQ(c->row, 8196);
  float f;
  GetDSVectorFloat(a, 8193, &f);
  EXPECT_EQ(f, 4.0f);
  ASSERT_EQ(SeekDSVectorCursor(c, 8192), 1);
  ASSERT_EQ(AdvanceDSVectorCursor(c), 1);
  // Stepping from row 8192 to 8193 must switch to the second block, number 1, and take the element
  // address from there; 4.0 is the fourth value written above.
  EXPECT_EQ(c->entries[0].block, 1);
  EXPECT_EQ(*reinterpret_cast<float*>(c->entries[0].elementAddress), 4.0f);
  ASSERT_EQ(SeekDSVectorCursor(c, 8200), 1);
  EXPECT_EQ(AdvanceDSVectorCursor(c), 0);
  FreeDSVectorCursor(&c);
  FreeDSVectorListAndVectors(&l);
}

TEST(DSArray, CapacityAndIndexBase) {
  struct {
    int count, capacity;
  } cases[] = {{0, 0}, {1, 20}, {19, 20}, {20, 40}};
  for (auto k : cases) {
    DSArray* a = NewDSArray(5, 0, 2);
    ASSERT_EQ(SetDSArrayCount(a, k.count), 0);
    EXPECT_EQ(a->capacity, k.capacity) << k.count;
    FreeDSArray(a);
  }
  // Three elements with a first index of 5, so 5 to 7 are valid and both neighbours, 4 and 8, are
  // refused with -1.
  DSArray* a = NewDSArray(3, 5, 2);
  int32_t v = 77, out = 0;
  EXPECT_EQ(SetDSArrayElement(a, 4, &v), -1);
  EXPECT_EQ(SetDSArrayElement(a, 8, &v), -1);
  for (int i = 5; i <= 7; ++i) EXPECT_EQ(SetDSArrayElement(a, i, &v), 0);
  EXPECT_EQ(GetDSArrayElement(a, 7, &out), 0);
  EXPECT_EQ(out, 77);
  // Growing from 3 to 30 needs more room; the elements already set must keep their values and
  // indexes.
  ASSERT_EQ(SetDSArrayCount(a, 30), 0);
  EXPECT_EQ(GetDSArrayElement(a, 7, &out), 0);
  EXPECT_EQ(out, 77);
  EXPECT_EQ(GetDSArrayCount(a), 30);
  EXPECT_EQ(GetDSArrayCount(nullptr), -4);
  FreeDSArray(a);
  EXPECT_EQ(NewDSArray(1, 0, 5), nullptr);
  DSArray* p = NewDSArray(1, 0, 3);
  int x = 0;
  // For type 3 the pointer passed is itself the element, whereas for type 2 above the value is
  // copied from where it points. Reading gives back the address of x.
  ASSERT_EQ(SetDSArrayElement(p, 0, &x), 0);
  void* got = nullptr;
  GetDSArrayElement(p, 0, &got);
  EXPECT_EQ(got, &x);
  FreeDSArray(p);
}

}  // namespace
