/*
 * Checks a task's lock table by comparing the exact sequence of lock, unlock, view and update
 * calls that the fixture objects log. InTask runs a test's steps inside a real task, since locks
 * are recorded per task, and returns once that task has ended, so checks placed after it see what
 * the task's end released. Reference counts serve as the second witness: an object counts 2 while
 * a lock entry holds it and 1 when only the test does. The last two tests run outside tasks and
 * cover the global lock key and waiting on an object.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lock_fixture.h"
#include "qvtask.h"

namespace {

// Lock operations act for the running task, so each test's steps run in one.
void InTask(std::function<void()> steps) {
  // A lambda without captures converts to a plain function pointer, so the steps reach the body
  // through this static. It points at the parameter, which outlives the task because the call
  // below waits. A nested InTask would overwrite it.
  static std::function<void()>* current;
  current = &steps;
  auto body = [](QvTaskId, QV_TASK_CREATE*) -> int16_t {
    (*current)();
    return 1;
  };
  ASSERT_EQ(QvRunTaskAndWait(body, nullptr, nullptr, 77, 0, 1, 2), 0);
}

// Only a is a command; that decides who is unlocked last and who gets an "apply" line.
class LockTest : public ::testing::Test {
 protected:
  void SetUp() override { g_lockLog.clear(); }
  CQvRef<TestObject> a{new TestObject("A", true)}, b{new TestObject("B")}, c{new TestObject("C")};
};

// Each logged line belongs to one real change: B goes from read to write as "R B", "U B", "W B",
// so the read lock is given up before the write lock is asked for. The repeated read and the later
// request for read on a write-locked B log nothing.
TEST_F(LockTest, ModesUpgradeButNeverLower) {
  InTask([&] {
    EXPECT_EQ(QvLockObject(b.get(), 2, 0), 1);
    EXPECT_EQ(QvLockObject(b.get(), 2, 0), 1);  // no second lock
    EXPECT_EQ(QvLockObject(b.get(), 3, 0), 1);  // read dropped, write taken
    EXPECT_EQ(QvLockObject(b.get(), 2, 0), 1);  // the write lock stays
    EXPECT_EQ(QvLockObject(c.get(), 0, 0), 1);  // lock mode 0: write
    EXPECT_EQ(QvLockObject(nullptr, 3, 0), 0);
    EXPECT_EQ(b->GetRefCount(), 2) << "the entry holds the object";
    QvTaskSetLockMode(2);
    EXPECT_EQ(QvLockObject(a.get(), 0, 0), 1);  // the task's lock mode: read
    EXPECT_EQ(g_lockLog, (std::vector<std::string>{"R B", "U B", "W B", "W C", "R A"}));
    g_lockLog.clear();
  });
  EXPECT_EQ(g_lockLog, (std::vector<std::string>{"U B", "U C", "U A", "apply A"}))
      << "the task's end drops its locks";
  EXPECT_EQ(b->GetRefCount(), 1);
}

// A is locked first and still released after B, because commands form a later group. The mode 1
// lock on C logs neither a lock nor an unlock, which is why C is absent from the expected lines.
TEST_F(LockTest, UnlockAllGoesByKindThenAcquisitionOrder) {
  InTask([&] {
    QvTaskSetFlags(2);  // a script task
    QvLockObject(a.get(), 3, 0);
    // Flag 8 turns the document's views off for the length of the lock, hence "views on B" right
    // after its unlock.
    QvLockObject(b.get(), 2, 8);
    QvLockObject(c.get(), 1, 0);
    g_lockLog.clear();
    EXPECT_EQ(QvUnlockAllObjects(), 1);
    EXPECT_EQ(g_lockLog, (std::vector<std::string>{"U B", "views on B", "U A", "apply A"}))
        << "B and C before the command A; only commands hand their updates on";
    EXPECT_EQ(a->doc.record.origin, 2) << "marked as a script's update";
    g_lockLog.clear();
    EXPECT_EQ(QvUnlockAllObjects(), 1);
    EXPECT_TRUE(g_lockLog.empty());
  });
  EXPECT_EQ(a->GetRefCount(), 1);
}

TEST_F(LockTest, ViewsHeldByALockComeBackOnADocumentWithoutAnAttachedObject) {
  b->doc.hasAttached = false;  // as a data sheet: nothing attached to apply updates
  InTask([&] {
    QvLockObject(b.get(), 3, 8);
    EXPECT_EQ(QvUnlockObject(b.get()), 1);
    EXPECT_EQ(g_lockLog, (std::vector<std::string>{"W B", "views off B", "U B", "views on B"}));
    g_lockLog.clear();
    // Left locked on purpose, so that the unlock is done by the end of the task and not by a call.
    QvLockObject(b.get(), 2, 8);
  });
  EXPECT_EQ(g_lockLog, (std::vector<std::string>{"R B", "views off B", "U B", "views on B"}))
      << "the task's end gives the views back too";
}

TEST_F(LockTest, AcquisitionOrderHoldsPastSixteenBitsOfLocks) {
  std::vector<CQvRef<TestObject>> fillers;
  // Locking an object again adds no second entry, so filling the table takes 65536 different
  // objects.
  for (int i = 0; i < 65536; ++i) fillers.emplace_back(new TestObject("f"));
  InTask([&] {
    for (auto& f : fillers) QvLockObject(f.get(), 1, 0);
    QvLockObject(b.get(), 2, 0);  // the 65537th and 65538th locks
    QvLockObject(c.get(), 2, 0);
    g_lockLog.clear();
    EXPECT_EQ(QvUnlockAllObjects(), 1);
    ASSERT_GE(g_lockLog.size(), 2u);
    EXPECT_EQ(g_lockLog[g_lockLog.size() - 2], "U B") << "the last taken go last";
    EXPECT_EQ(g_lockLog.back(), "U C");
  });
}

TEST_F(LockTest, AnUnlockThatThrowsLeavesNoOtherObjectLocked) {
  CQvRef<TestObject> d(new TestObject("D"));
  InTask([&] {
    QvLockObject(b.get(), 3, 0);
    QvLockObject(c.get(), 3, 8);
    QvLockObject(d.get(), 3, 0);
    // Armed only after the locks are taken. The fixture logs "U C" before it throws, so the
    // refused unlock still shows in the log between B and D.
    c->refuseUnlock = true;
    g_lockLog.clear();
    try {
      QvUnlockAllObjects();
      ADD_FAILURE() << "the refusal passes on";
    } catch (const CQvException& e) {
      EXPECT_EQ(e.GetMessageId(), QV_MSG_SHARING_UPGRADE);
    }
    EXPECT_EQ(g_lockLog, (std::vector<std::string>{"U B", "U C", "views on C", "U D"}))
        << "the refused object's views come back; the objects after it are unlocked too";
    EXPECT_EQ(QvTaskGetLockTable(QvGetRunningTask())->GetCount(), 0);
    c->refuseUnlock = false;
  });
  for (auto* o : {b.get(), c.get(), d.get()}) EXPECT_EQ(o->GetRefCount(), 1) << o->name;
}

// The request turns the views off, drops the read lock and then fails to get the write lock. That
// failure logs nothing itself; the read lock is taken again and the views come back on before the
// exception reaches the caller.
TEST_F(LockTest, ARefusedUpgradeLeavesEverythingAsItWas) {
  InTask([&] {
    QvLockObject(b.get(), 2, 0);
    b->refuseWrite = true;
    g_lockLog.clear();
    try {
      QvLockObject(b.get(), 3, 8);
      ADD_FAILURE() << "the refusal passes on";
    } catch (const CQvException& e) {
      EXPECT_EQ(e.GetMessageId(), QV_MSG_SHARING_WRITE);
    }
    EXPECT_EQ(g_lockLog, (std::vector<std::string>{"views off B", "U B", "R B", "views on B"}))
        << "the read lock and the views come back";
    CQvObjectLock* entry = QvTaskGetLockTable(QvGetRunningTask())->Find(b.get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_nMode, CQvObjectLock::modeRead);
    // The flag 8 of the failed request must not stay on the entry, or a later unlock would turn
    // the views on a second time.
    EXPECT_EQ(entry->m_nFlags, 0);
    c->refuseRead = true;
    g_lockLog.clear();
    EXPECT_THROW(QvLockObject(c.get(), 2, 8), CQvException);
    EXPECT_TRUE(g_lockLog.empty()) << "a refused new lock records nothing, holds no views";
    EXPECT_EQ(QvTaskGetLockTable(QvGetRunningTask())->Find(c.get()), nullptr);
    EXPECT_EQ(c->GetRefCount(), 1);
    b->refuseWrite = false;
  });
}

TEST_F(LockTest, UnlockedEntriesStayReleasedUntilUnlockAll) {
  InTask([&] {
    QvLockObject(b.get(), 3, 0);
    EXPECT_EQ(QvUnlockObject(b.get()), 1);
    EXPECT_EQ(QvUnlockObject(c.get()), 0);
    EXPECT_EQ(b->GetRefCount(), 1) << "released: the object is no longer held";
    int visited = 0;
    // The callback cannot capture, so the counter's address travels in the data argument.
    QvForEachLockedObject([](CQvObject*, uintptr_t d) { ++*reinterpret_cast<int*>(d); return 1; },
                          reinterpret_cast<uintptr_t>(&visited));
    EXPECT_EQ(visited, 0);
    QvLockObject(b.get(), 2, 0);  // locked afresh
    QvLockObject(c.get(), 2, 0);
    // B has now been locked twice in this task, once released and once afresh, and must still be
    // updated a single time.
    b->changed = true;
    QvUpdateLockedObjects();
    EXPECT_EQ(std::count(g_lockLog.begin(), g_lockLog.end(), "update B 0"), 1);
  });
}

TEST_F(LockTest, OutsideTasksNothingIsLocked) {
  EXPECT_EQ(QvLockObject(b.get(), 3, 0), 0);
  EXPECT_EQ(QvUnlockObject(b.get()), 0);
  EXPECT_EQ(QvUnlockAllObjects(), 0);
  EXPECT_TRUE(g_lockLog.empty());
  CQvLockKey* key = QvGetGlobalLockKey();
  EXPECT_EQ(key, QvGetDefaultLockKey());
  // Two releases follow the two calls that returned the key; the next call must still give a
  // usable one.
  key->Release();
  key->Release();
  EXPECT_TRUE(QvGetGlobalLockKey()->IsKindOf(RUNTIME_CLASS(CQvLockKey)));
  CQvRef<CQvLockKey> mine(new CQvLockKey);
  QvSetGlobalLockKey(mine.get());
  EXPECT_EQ(QvGetLockKey(), mine.get());
  QvSetGlobalLockKey(nullptr);
  // Back to 1: setting null gave up the global hold, and the pointer from QvGetLockKey, which is
  // not released here, added none.
  EXPECT_EQ(mine->GetRefCount(), 1);
}

TEST_F(LockTest, WaitingForAnObjectEndsOnItsBitOrTimeout) {
  static TestObject* waited;
  waited = b.get();
  QvPumpHook old = QvSetMessagePumpHook([]() -> int16_t {
    // The hook is a plain function pointer, hence the static. It ends the wait from inside the
    // first pump, so the long timeout is not reached.
    QvEndObjectWait(waited);
    return 1;
  });
  EXPECT_EQ(QvWaitForObject(b.get(), 65535), 0);
  EXPECT_EQ(b->doc.status & 2, 0);
  QvSetMessagePumpHook([]() -> int16_t { return 1; });
  // A timeout of 0 with nobody ending the wait gives 258, the Win32 WAIT_TIMEOUT value. The
  // document's wait bit (2) has to be cleared on this path as well.
  EXPECT_EQ(QvWaitForObject(b.get(), 0), 258);
  EXPECT_EQ(b->doc.status & 2, 0);
  EXPECT_EQ(QvWaitForObject(nullptr, 10), -1);
  CQvObject plain;
  // An object that is not lockable has no document to wait on and is answered like null.
  EXPECT_EQ(QvWaitForObject(&plain, 10), -1);
  QvSetMessagePumpHook(old);
}

}  // namespace
