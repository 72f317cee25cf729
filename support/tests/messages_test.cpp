/*
 * Checks the message library against rows of the real message table, so a change to those texts
 * has to be matched here. The tests cover id folding, exact texts, cutting to a short buffer, ids
 * without text, and lookup through the module chain after QVERRMSGINIT.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "errmsg.h"
#include "modules.h"

namespace {

TEST(Messages, NegativeIdsLiveUnderTheirStringId) {
  char buf[256];
  EXPECT_EQ(QvLoadMessageString(27, buf, sizeof buf), 0);  // 27 has no text of its own
  // Message -27 is stored under 65536 - 27 = 65509, so both ids must give the same text and
  // length.
  int n = QvLoadMessageString(65509, buf, sizeof buf);
  EXPECT_STREQ(buf, "Cannot find file %s.  Perhaps FILES has been set too low in CONFIG.SYS (set FILES=30).");
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
  EXPECT_EQ(QvLoadMessageString(-27, buf, sizeof buf), n);
  EXPECT_STREQ(QvFindMessageString(-1), "Column %s does not exist.");
}

TEST(Messages, TellingRows) {
  struct {
    int id;
    const char* text;
  } rows[] = {
      {75, "INTERNAL ERROR: %s"},
      {155, "The disk is full."},
      {346, "%s"},
      {614, "A file system error occurred."},
      {615, "A document serialization error occurred."},
      {10148, "%s"},
      {10557, "100%% confidence bounds cannot be computed."},
      {10621, "WARNING: The data sheet %1 was modified, but was closed without being saved."},
      {20273, "User break."},
      {-44, "WARNING: The directory %s does not exist."},
  };
  for (const auto& r : rows) {
    const char* t = QvFindMessageString(r.id);
    ASSERT_NE(t, nullptr) << r.id;
    EXPECT_STREQ(t, r.text) << r.id;
  }
  // -20032 folds to 45504, so these are two separate rows that carry equal text.
  EXPECT_STREQ(QvFindMessageString(-20032), QvFindMessageString(20046));
}

TEST(Messages, ShortBufferGetsTheTextCutAndTerminated) {
  char buf[8];
  std::memset(buf, 'Z', sizeof buf);
  // Size 6 leaves room for 5 characters and the NUL at buf[5], so buf[6] must keep its filler.
  EXPECT_EQ(QvLoadMessageString(75, buf, 6), 5);
  EXPECT_STREQ(buf, "INTER");
  EXPECT_EQ(buf[6], 'Z');  // nothing past the given size
  // With size 1 just the NUL fits: the answer is 0 although the id has a text.
  EXPECT_EQ(QvLoadMessageString(75, buf, 1), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(QvLoadMessageString(75, buf, 0), 0);
}

TEST(Messages, IdsWithoutTextAnswerZero) {
  char buf[32] = "unchanged";
  // 65186 is the string id of -350, and 70000 lies beyond the id range.
  for (int id : {0, 700, -700, 65186, 70000}) {
    EXPECT_EQ(QvLoadMessageString(id, buf, sizeof buf), 0) << id;
    EXPECT_EQ(QvFindMessageString(id), nullptr) << id;
  }
}

TEST(Messages, InitJoinsTheModuleChainOnce) {
  void* a = QVERRMSGINIT();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(QVERRMSGINIT(), a);
  std::string t;
  EXPECT_TRUE(CDynLinkLibrary::LoadString(75, t));
  EXPECT_EQ(t, "INTERNAL ERROR: %s");
  EXPECT_FALSE(CDynLinkLibrary::LoadString(700, t));
  QVERRMSGEXIT();
}

}  // namespace
