/*
 * Checks what the heap glue reports and answers while the pool is missing or cannot be made. The
 * tests depend on their order, since the pool lasts for the whole process: the first needs it
 * absent, and the second ends by creating it. Messages are captured as "title|text" in g_boxes.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "heapglue.h"
#include "pool.h"

namespace {

std::vector<std::string> g_boxes;
void Capture(const char* text, const char* title) { g_boxes.push_back(std::string(title) + "|" + text); }
// Throwing leaves QvHeapInit at the point where the default would end the process, so the test can
// go on.
[[noreturn]] void ThrowingExit(const char* text) { throw std::runtime_error(text); }

// Runs first, before any test makes the pool.
TEST(HeapGlueWithoutPool, AllocationsReportAndAnswerNull) {
  QvSetHeapMessageOutput(Capture);
  EXPECT_EQ(QvHeapAlloc(10), nullptr);
  EXPECT_EQ(QvHeapAllocArray(10, 10), nullptr);
  // 256 * 256 is 65536, the smallest product that gets the oversize wording.
  EXPECT_EQ(QvHeapAllocArray(256, 256), nullptr);
  ASSERT_EQ(g_boxes.size(), 3u);
  const std::string noPool =
      "Fatal System Error|Memory management system has failed.  Save your work if possible and "
      "exit Vexo immediately.  Please contact Ostrelon Technical Support.";
  EXPECT_EQ(g_boxes[0], noPool);
  EXPECT_EQ(g_boxes[1], noPool);
  EXPECT_EQ(g_boxes[2],
            "Memory Management Error|Attempt to allocate oversize block has failed.  Save your "
            "work if possible and exit Vexo immediately.  Please contact Ostrelon Technical "
            "Support.");
}

TEST(HeapGlueWithoutPool, PoolThatCannotBeMadeEndsTheProgram) {
  g_boxes.clear();
  QvSetHeapMessageOutput(Capture);
  QvSetFatalExit(ThrowingExit);
  // The failure covers one creation, which is why the second QvHeapInit below can succeed.
  vexo::heap::FailNextCreate();
  try {
    QvHeapInit();
    FAIL() << "the program should have ended";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ABNORMAL PROGRAM TERMINATION");
  }
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0],
            "Fatal System Error|Can't initialize memory management system.  Please contact "
            "Ostrelon Technical Support.");
  // and a later start-up still gets its pool
  EXPECT_NE(QvHeapInit(), 0);
  void* p = QvHeapAlloc(8);
  EXPECT_NE(p, nullptr);
  QvHeapFree(p);
}

}  // namespace
