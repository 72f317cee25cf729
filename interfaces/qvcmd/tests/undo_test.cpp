/*
 * Exercises the undo and redo lists by changing a sheet's row height, running the steps back and
 * forth, and comparing the list counts, the height and the codes the observers received. Changes
 * enter through ApplyTo, directly or gathered in an edit context, while some tests push records of
 * their own to control what a step does. QvUndoLastCommand and QvRedoLastCommand then move records
 * between the two lists. The fixture creates the sheet and its recording observer for each test;
 * 13 is the height the sheet starts with, so it shows that an undo went all the way back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "../../utility/tests/task_turns.h"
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
    // Takes SetUp apart in reverse order, so the sheet lets go of the observer while both still
    // exist.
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
    // The inner block matters: the context hands over its changes when it is destroyed. Inside it
    // counts 3 changes; afterwards the undo list holds 1 step, and undoing it goes from 40
    // straight to 13, not to 30.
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

  // Cancelling puts the height back at once, adds no undo step and does not count as a new change,
  // which would have emptied the redo list.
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
  // With room for 3 steps, the six changes 20 to 25 leave only 22 to 23, 23 to 24 and 24 to 25.
  // Undoing those ends at 22, and the next undo finds nothing and returns 0.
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
  // A limit of zero also drops the steps already recorded.
  QvEnableUndo(0);
  EXPECT_EQ(QvGetUndoCount(), 0);
}

// The handler is a free function without a context argument, so it leaves what it saw here for the
// test to compare.
std::vector<std::string> g_calls;
int32_t CellHandler(int16_t undo, CQvCellEditRecord* record) {
  // The same record is read for the undo and again for the redo, so each reading has to start over
  // at the first text.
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
  // A cell record is tied to its document by name, through the first text. Closing that document
  // therefore drops this record and the height change made on it, taking the count from 3 to 1.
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
  // Putting the old height back is itself a change to the sheet. Were it recorded, the undo count
  // would be 1 and the redo list would be empty.
  EXPECT_EQ(QvGetUndoCount(), 0);
  EXPECT_EQ(QvGetRedoCount(), 1);
}

// A step of its own: counts its runs, throws when told to, and may change
// the sheet (a change made while undoing, which must not be recorded again).
class StepRecord : public CQvUndoRecord {
 public:
  explicit StepRecord(std::function<void()> during = {}) : m_during(std::move(during)) {}
  int16_t Undo() override { return Step(); }
  int16_t Redo() override { return Step(); }
  // Belongs to no document, so closing one gives no reason to drop this step.
  bool RefersTo(const CQvMetaDocument*) const override { return false; }
  int runs = 0;
  bool fail = false;

 private:
  // The run is counted first and the failure comes last, so runs includes failed attempts and
  // m_during has done its work before the throw.
  int16_t Step() {
    ++runs;
    if (m_during) m_during();
    if (fail) QvRaiseError(9004, -1, -1);
    return 1;
  }
  std::function<void()> m_during;
};

class ThrowingObserver : public CQvObserver {
 public:
  void OnObjectNotify(CQvAttrObject*, CQvObject*, int16_t, CQvObject*) override {
    if (armed) throw std::bad_alloc();
  }
  // Stays false while the change is first made, so that only its undo meets the exception.
  bool armed = false;
};

// A change made through the framework as one undo step of its own.
void Change(fx::TestSheet* sheet, long height) {
  CQvAttrValue v(fx::kRowHeight);
  v.SetLong(height);
  ASSERT_EQ(v.ApplyTo(nullptr, sheet, 0), 1);
}

TEST_F(QvcmdUndo, AStepThatThrowsLosesNoRecordAndLeavesUndoOn) {
  // An undo or redo whose step throws: the record stays where it was, for
  // another try, and the next change is recorded as ever.
  for (bool redo : {false, true}) {
    SCOPED_TRACE(redo ? "redo" : "undo");
    QvClearUndo();
    // The test keeps a reference of its own because it sets and reads the step while the list is
    // holding it.
    CQvRef<StepRecord> step(new StepRecord);
    QvPushUndoRecord(step.get());
    if (redo) {
      ASSERT_EQ(QvUndoLastCommand(1), 1);
    }
    step->fail = true;
    EXPECT_THROW(redo ? QvRedoLastCommand(1) : QvUndoLastCommand(1), CQvException);
    EXPECT_EQ(QvGetUndoCount(), redo ? 0 : 1);
    EXPECT_EQ(QvGetRedoCount(), redo ? 1 : 0);
    step->fail = false;
    EXPECT_EQ(redo ? QvRedoLastCommand(1) : QvUndoLastCommand(1), 1);
    // The failed and the repeated attempt make 2 runs; the redo case has one more, from the undo
    // that first moved the step to the redo list.
    EXPECT_EQ(step->runs, redo ? 3 : 2);
    QvClearUndo();
    Change(sheet, redo ? 21 : 20);
    EXPECT_EQ(QvGetUndoCount(), 1);
  }
  // An observer that throws while an undone change is announced.
  QvClearUndo();
  ThrowingObserver thrower;
  sheet->AddObserver(&thrower);
  Change(sheet, 22);
  thrower.armed = true;
  EXPECT_THROW(QvUndoLastCommand(1), std::bad_alloc);
  thrower.armed = false;
  EXPECT_EQ(QvGetUndoCount(), 1);
  sheet->RemoveObserver(&thrower);
  // The count reaches 2 because the change to 22, whose undo threw, is still on the list beneath
  // this one.
  Change(sheet, 23);
  EXPECT_EQ(QvGetUndoCount(), 2);
}

TEST_F(QvcmdUndo, ACancelledContextWhoseStepThrowsLeavesUndoOn) {
  CQvRef<StepRecord> step(new StepRecord);
  step->fail = true;
  {
    CQvEditContext context("Edit");
    context.Add(step.get());
    EXPECT_THROW(context.Cancel(), CQvException);
  }
  // Cancel ran the step once and threw; leaving the block afterwards neither ran it again nor put
  // it on the undo list.
  EXPECT_EQ(step->runs, 1);
  EXPECT_EQ(QvGetUndoCount(), 0);
  Change(sheet, 24);
  EXPECT_EQ(QvGetUndoCount(), 1);
}

TEST_F(QvcmdUndo, AnotherTasksChangesAreRecordedWhileOneUndoes) {
  // The undo step gives up the processor; what is changed meanwhile
  // outside the undoing task is a change of its own, and is recorded.
  CQvRef<StepRecord> step(new StepRecord([this] {
    CQvAttrValue v(fx::kRowHeight);
    v.SetLong(31);
    v.ApplyTo(nullptr, sheet, 0);  // the undoing task's own: not recorded
    QvTaskYieldNow();
  }));
  QvPushUndoRecord(step.get());
  int turns = TaskTurns::Run([] { EXPECT_EQ(QvUndoLastCommand(1), 1); }, TaskTurns::finish, 0,
                             [this] {
                               // The condition lets one change through: once it is recorded the
                               // count is 1, and a further turn would do nothing.
                               if (QvGetUndoCount() == 0) Change(sheet, 32);
                             });
  EXPECT_EQ(turns, 1);
  EXPECT_EQ(step->runs, 1);
  EXPECT_EQ(QvGetRedoCount(), 1);
  ASSERT_EQ(QvGetUndoCount(), 1);
  EXPECT_EQ(QvGetUndoDescriptions().front(), "RowHeight");
  // The step set 31 before it yielded, so the other task's 32 is the later change and stands.
  EXPECT_EQ(sheet->m_nRowHeight, 32);
}

TEST_F(QvcmdUndo, HistoryKeepsItsNewestEntries) {
  QvSetHistoryLimit(2);
  for (const char* t : {"A", "B", "C"}) QvAppendHistory(t);
  EXPECT_EQ(QvGetHistoryCount(), 2);
  // The range from 0 to -1 covers all kept entries, oldest first, each ended by a line break. "A"
  // was pushed out by the limit of 2.
  EXPECT_EQ(QvGetHistoryText(0, -1), "B\nC\n");
  QvClearHistory(-1);
  EXPECT_EQ(QvGetHistoryCount(), 0);
}

TEST(QvcmdProgramState, TutorModeHidesToolTips) {
  QvSetToolTipOptions(1, 700);
  EXPECT_EQ(QvGetToolTipsOption(), 1);
  QvSetTutorMode(1);
  EXPECT_EQ(QvGetTutorMode(), 1);
  // Tutor mode masks the option without overwriting it: the delay stays readable, and the 1 set
  // earlier shows again when the mode ends.
  EXPECT_EQ(QvGetToolTipsOption(), 0);
  EXPECT_EQ(QvGetToolTipDelayOption(), 700);
  QvSetTutorMode(0);
  EXPECT_EQ(QvGetToolTipsOption(), 1);
}

}  // namespace
