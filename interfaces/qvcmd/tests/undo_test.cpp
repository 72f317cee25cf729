#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

class QvcmdUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    fx::RegisterAll();
    QVCMDINIT();
    sheet = static_cast<fx::TestSheet*>(QvCreateDataSheet("", nullptr, 0, nullptr));
    ASSERT_TRUE(sheet);
    sheet->AddObserver(&views);
  }
  void TearDown() override {
    sheet->RemoveObserver(&views);
    QVCMDEXIT();
    fx::UnregisterAll();
  }
  fx::TestSheet* sheet = nullptr;
  fx::Recorder views;
};

TEST_F(QvcmdUndo, AppliedChangeIsUndoneAndRedone) {
  CQvIntValue v(fx::kRowHeight);
  ASSERT_TRUE(v.FromText("24"));
  ASSERT_EQ(v.ApplyTo(nullptr, sheet, 0), 1);
  EXPECT_EQ(sheet->m_nRowHeight, 24);
  EXPECT_EQ(sheet->IsModified(), 1);
  // The observers heard of it at once.
  EXPECT_EQ(views.codes.back(), QV_NOTIFY_CHANGED);
  ASSERT_EQ(QvGetUndoCount(), 1);
  EXPECT_EQ(QvGetUndoDescriptions().front(), "RowHeight");

  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(sheet->m_nRowHeight, 13);
  EXPECT_EQ(QvGetUndoCount(), 0);
  EXPECT_EQ(QvGetRedoCount(), 1);
  ASSERT_EQ(QvRedoLastCommand(1), 1);
  EXPECT_EQ(sheet->m_nRowHeight, 24);
  EXPECT_EQ(QvGetUndoCount(), 1);
  EXPECT_EQ(QvGetRedoCount(), 0);
  EXPECT_EQ(QvRedoLastCommand(1), 0);  // nothing left
}

TEST_F(QvcmdUndo, ContextCollectsOneStepAndCancelRestores) {
  {
    CQvEditContext context("Format");
    for (const char* t : {"20", "30", "40"}) {
      CQvAttrValue v(fx::kRowHeight);
      ASSERT_TRUE(v.FromText(t));
      ASSERT_EQ(v.ApplyTo(&context, sheet, 0), 1);
    }
    EXPECT_EQ(context.GetCount(), 3);
  }
  EXPECT_EQ(QvGetUndoCount(), 1);
  EXPECT_EQ(sheet->m_nRowHeight, 40);
  QvUndoLastCommand(1);
  EXPECT_EQ(sheet->m_nRowHeight, 13);

  CQvEditContext cancelled;
  CQvAttrValue v(fx::kRowHeight);
  v.SetLong(50);
  v.ApplyTo(&cancelled, sheet, 0);
  cancelled.Cancel();
  EXPECT_EQ(sheet->m_nRowHeight, 13);
  EXPECT_EQ(QvGetUndoCount(), 0);
  EXPECT_EQ(QvGetRedoCount(), 1);  // the earlier undo is still redoable
}

TEST_F(QvcmdUndo, NewChangeClearsRedoAndTheListKeepsItsLimit) {
  QvEnableUndo(3);
  for (int h = 20; h < 26; ++h) {
    CQvAttrValue v(fx::kRowHeight);
    v.SetLong(h);
    v.ApplyTo(nullptr, sheet, 0);
  }
  EXPECT_EQ(QvGetUndoCount(), 3);
  EXPECT_EQ(QvUndoLastCommand(3), 1);
  EXPECT_EQ(sheet->m_nRowHeight, 22);  // the three newest were undone
  EXPECT_EQ(QvUndoLastCommand(1), 0);
  CQvAttrValue v(fx::kRowHeight);
  v.SetLong(60);
  v.ApplyTo(nullptr, sheet, 0);
  EXPECT_EQ(QvGetRedoCount(), 0);
  QvEnableUndo(0);
  EXPECT_EQ(QvGetUndoCount(), 0);
}

std::vector<std::string> g_calls;
int32_t CellHandler(int16_t undo, CQvCellEditRecord* record) {
  record->Rewind();
  std::string t, all;
  while (record->NextText(t)) all += t + "|";
  g_calls.push_back((undo == 1 ? "undo " : "redo ") + all);
  return 0;
}

TEST_F(QvcmdUndo, CellEditRecordHandsItsSixTextsToTheHandler) {
  QvSetCellEditHandler(CellHandler);
  CQvCellEditRecord* r = QvNewUndoRecord();
  QvSetUndoTexts(r, "DS1", "2", "11", "new", "old", "10");
  QvSetObjectFlags(r, 0x4000);
  EXPECT_EQ(r->m_wObjectFlags, 0x4000);
  QvNotifyObjectChanged(r, r, QV_NOTIFY_CELL_EDIT);
  EXPECT_EQ(views.codes.back(), QV_NOTIFY_CELL_EDIT);  // the sheet the record names
  QvPushUndoRecord(r);
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  ASSERT_EQ(QvRedoLastCommand(1), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"undo DS1|2|11|new|old|10|",
                                               "redo DS1|2|11|new|old|10|"}));
  QvSetCellEditHandler(nullptr);
}

TEST_F(QvcmdUndo, ClosingADocumentDropsItsRecordsOnly) {
  CQvMetaDocument* other = QvCreateDataSheet("", nullptr, 0, nullptr);
  CQvAttrValue v(fx::kRowHeight);
  v.SetLong(30);
  v.ApplyTo(nullptr, sheet, 0);
  v.ApplyTo(nullptr, other, 0);
  CQvCellEditRecord* cell = QvNewUndoRecord();
  QvSetUndoTexts(cell, other->GetName().c_str(), "1", "1", "a", "b", "0");
  QvPushUndoRecord(cell);
  ASSERT_EQ(QvGetUndoCount(), 3);
  ASSERT_EQ(QvCloseObject(other, 1, 2, 0, 2, 0, nullptr, 0), 1);
  EXPECT_EQ(QvGetUndoCount(), 1);
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(sheet->m_nRowHeight, 13);
}

TEST_F(QvcmdUndo, ChangesMadeWhileUndoingAreNotRecorded) {
  CQvAttrValue v(fx::kRowHeight);
  v.SetLong(30);
  v.ApplyTo(nullptr, sheet, 0);
  QvUndoLastCommand(1);
  EXPECT_EQ(QvGetUndoCount(), 0);
  EXPECT_EQ(QvGetRedoCount(), 1);
}

TEST_F(QvcmdUndo, HistoryKeepsItsNewestEntries) {
  QvSetHistoryLimit(2);
  for (const char* t : {"A", "B", "C"}) QvAppendHistory(t);
  EXPECT_EQ(QvGetHistoryCount(), 2);
  EXPECT_EQ(QvGetHistoryText(0, -1), "B\nC\n");
  QvClearHistory(-1);
  EXPECT_EQ(QvGetHistoryCount(), 0);
}

TEST(QvcmdProgramState, TutorModeHidesToolTips) {
  QvSetToolTipOptions(1, 700);
  EXPECT_EQ(QvGetToolTipsOption(), 1);
  QvSetTutorMode(1);
  EXPECT_EQ(QvGetTutorMode(), 1);
  EXPECT_EQ(QvGetToolTipsOption(), 0);
  EXPECT_EQ(QvGetToolTipDelayOption(), 700);
  QvSetTutorMode(0);
  EXPECT_EQ(QvGetToolTipsOption(), 1);
}

}  // namespace
