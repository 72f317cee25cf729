/*
 * Checks how contexts are opened and closed through numeric handles, and how the main context
 * finds, creates, walks and closes data sheets. Closing a handle sets the caller's variable to 0
 * and frees its number for the next open. The tests share the main context and rely on starting
 * with no sheets in it.
 */
#include "sheet_fixture.h"

namespace {

class Registry : public SheetTest {};

TEST_F(Registry, HandlesReuseFreedSlots) {
  int16_t a = 0, b = 0, c = 0, d = 0;
  ASSERT_EQ(OpenDsysContext(&a, 0), 0);
  ASSERT_EQ(OpenDsysContext(&b, 0), 0);
  ASSERT_EQ(OpenDsysContext(&c, 0), 0);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, b + 1);
  int16_t freed = b;
  ASSERT_EQ(CloseDsysContext(&b), 0);
  EXPECT_EQ(b, 0);
  ASSERT_EQ(OpenDsysContext(&d, 0), 0);
  // The freed middle number is given out again, not c + 1.
  EXPECT_EQ(d, freed);
  EXPECT_EQ(CloseDsysContext(&b), QV_MSG_INTERNAL_ERROR);  // handle 0 names nothing
  CloseDsysContext(&a);
  CloseDsysContext(&c);
  CloseDsysContext(&d);
}

TEST_F(Registry, MainContextOutlivesItsHandles) {
  CQvDsysContext* main = GetDsysContext();
  int16_t h = 0;
  ASSERT_EQ(OpenDsysContext(&h, 1), 0);
  EXPECT_EQ(DsysContextFromHandle(h), main);
  CloseDsysContext(&h);
  CloseDsysContext(&context_);
  // Every handle closed: the sheets' owner is still there.
  EXPECT_EQ(GetDsysContext(), main);
  EXPECT_EQ(main->IsMainContext(), 1);
  // The fixture's own handle was closed above, so it is opened again before the test ends.
  ASSERT_EQ(OpenDsysContext(&context_, 1), 0);
}

TEST_F(Registry, CurrentSheet) {
  CQvDsysContext* main = GetDsysContext();
  EXPECT_EQ(main->GetCurrentDataSheet(0), nullptr);
  // The argument 1 asks for a sheet to be made when none is current; 0 just looks.
  CQvDataSheet* made = main->GetCurrentDataSheet(1);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->IsChanged(), 0);
  int32_t id = NewSheet("Cur1");
  main->SetCurrentDataSheet(Sheet(id));
  int32_t current = -1;
  ASSERT_EQ(DSGetCurrentSheet(context_, &current, 0), 0);
  EXPECT_EQ(current, id);
  EXPECT_EQ(main->HasDataSheet("Cur1"), 1);
  EXPECT_EQ(main->HasDataSheet("Nope"), 0);
  main->CloseDataSheet(0, Sheet(id));
  EXPECT_EQ(DSSheetExists(id), 0);
  ASSERT_EQ(DSGetCurrentSheet(context_, &current, 0), 0);
  // The variable still held the closed sheet's id, so -1 must come from the call itself.
  EXPECT_EQ(current, -1);
}

TEST_F(Registry, WalkStopsAndRaisesTheCallbackAnswer) {
  CQvDsysContext* main = GetDsysContext();
  int calls = 0;
  main->ForEachDataSheet([&](CQvDataSheet*, int32_t) -> int16_t {
    ++calls;
    return 0;
  }, 0);
  EXPECT_EQ(calls, 0);
  NewSheet("Wk1");
  NewSheet("Wk2");
  EXPECT_EQ(RaisedId([&] {
              main->ForEachDataSheet([&](CQvDataSheet*, int32_t) -> int16_t {
                ++calls;
                // 45504 does not fit a signed 16-bit value and becomes -20032, so the expected id
                // is cast the same way. The first non-zero answer ends the walk, hence one call
                // for two sheets.
                return static_cast<int16_t>(45504);
              }, 0);
            }),
            static_cast<int16_t>(45504));
  EXPECT_EQ(calls, 1);
  // A callback that closes a sheet does not leave the walk on freed memory.
  calls = 0;
  main->ForEachDataSheet([&](CQvDataSheet* s, int32_t) -> int16_t {
    ++calls;
    QvCloseObject(s, 1, 2, 0, 2, 0, nullptr, 0);
    return 0;
  }, 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(main->GetDataSheetCount(), 0);
}

TEST_F(Registry, FindOrCreateWithTheFailFlag) {
  CQvDsysContext* main = GetDsysContext();
  CQvDataSheet* s = main->CreateDataSheet("Dup1", 0, 0);
  ASSERT_TRUE(s);
  // With the flag 0 an existing name gives back the same sheet; with 1 it raises -12.
  EXPECT_EQ(main->CreateDataSheet("Dup1", 0, 0), s);
  EXPECT_EQ(RaisedId([&] { main->CreateDataSheet("Dup1", 1, 0); }), -12);
  EXPECT_EQ(s->GetOwnerContext(), main);
  EXPECT_EQ(main->GetText(), "DataSheet");
}

}  // namespace
