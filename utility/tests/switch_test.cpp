/*
 * Processes command lines, then reads back numbered switch entries and the leftover file names.
 * The entries are shared by the whole process, so the defaults test has to run before any test
 * that processes a line. Later tests that read entries first process a line of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvswitch.h"

namespace {

// Dereferences without a null check, so n must be 1 to 58; the lookup answers null for 0 and 59.
int Value(int n) { return *QvGetSwitchValue(n); }

TEST(Switches, DefaultsArePresentWithoutACommandLine) {
  // Nothing has processed a command line in this process.
  EXPECT_EQ(Value(1), 1);
  EXPECT_EQ(Value(19), 1);  // PT
  EXPECT_EQ(Value(57), 1);  // BCHK
  EXPECT_EQ(Value(20), 0);
  EXPECT_STREQ(QvGetSwitchName(19), "PT");
  EXPECT_STREQ(QvGetSwitchName(58), "TUTOR");
  EXPECT_STREQ(QvGetSwitchName(1), "");
  EXPECT_EQ(QvGetSwitchValue(0), nullptr);
  EXPECT_EQ(QvGetSwitchValue(59), nullptr);
  EXPECT_EQ(QvGetSwitchName(59), nullptr);
}

TEST(Switches, ParseRulesFollowTheTable) {
  // The files field holds the arguments no switch consumed: "-3D slow" leaves entry 45 at 0 and
  // yields "slow".
  struct Case {
    const char* line;
    int entry;
    int value;
    std::vector<std::string> files;
  } cases[] = {
      {"/pt 5000", 19, 999, {}},
      {"-PT -5", 19, 5, {}},  // the minus is skipped
      {"-PT x.zys", 19, 1, {"x.zys"}},
      {"-PT 3000000000", 19, 0, {}},  // negative as a signed 32-bit value
      {"-BCHK", 57, 2, {}},
      {"-BCHK 7", 57, 8, {}},
      {"-BCHK 99999", 57, 32001, {}},
      {"-BCHK run.zys", 57, 1, {"run.zys"}},
      {"-3D", 45, 0, {}},
      {"-3d FaSt", 45, 1, {}},
      {"-3D slow", 45, 0, {"slow"}},
      {"-FPE on", 48, 1, {}},
      {"-FPE", 48, 1, {}},
      {"-FB 12abc", 37, 12, {}},
      {"-FB abc", 37, 0, {"abc"}},
      {"-SN", 35, 33, {}},
      {"-SA", 33, 9, {}},
      {"-M4", 36, 4, {}},
      {"-NPT", 16, 0, {}},
      {"-Q", 20, 1, {}},
      {"-CODE 5", 12, 0, {"5"}},  // accepted, takes no value
      {"-NOSUCH - /", 20, 0, {}},  // unknown names and bare marks are ignored
      {"-TUTOR \"a b.zys\"", 58, 1, {"a b.zys"}},
  };
  // Rows run back to back with no reset, so values and files must not carry over: "-BCHK run.zys"
  // expects 1 although the row before it left 32001.
  for (const Case& c : cases) {
    QvProcessCommandLine(c.line);
    EXPECT_EQ(Value(c.entry), c.value) << c.line;
    EXPECT_EQ(QvGetCommandLineFiles(), c.files) << c.line;
    EXPECT_EQ(Value(1), 0) << c.line;
  }
}

TEST(Switches, EachProcessingStartsFromTheDefaults) {
  QvProcessCommandLine("-NPT -Q");
  EXPECT_EQ(Value(16), 0);
  QvProcessCommandLine("");
  EXPECT_EQ(Value(20), 0);
  EXPECT_EQ(Value(19), 1);
  // The pointer refers to the live entry, so a write through it shows up in the next lookup.
  int32_t* vb = QvGetSwitchValue(28);
  *vb = 4096;  // modules may write a value
  EXPECT_EQ(Value(28), 4096);
}

TEST(Switches, SplittingKeepsQuotedBlanks) {
  EXPECT_EQ(QvSplitCommandLine("a  \"b c\"\td\r\ne \"\""),
            (std::vector<std::string>{"a", "b c", "d", "e", ""}));
  EXPECT_TRUE(QvSplitCommandLine(nullptr).empty());
}

}  // namespace

#include "task_fixture.h"

namespace {
TEST(Switches, ACompletedScriptReplacesItsStatusText) {
  ScopedFakeHost fake;
  fake.host.mainWindow = true;
  QvProcessCommandLine("");
  // The key 7 matches the 7 given to QvCommandLineScriptDone, which is how the finished script
  // finds its text.
  QvSetStatusText(reinterpret_cast<const void*>(uintptr_t{7}), "Running", 1);
  QvCommandLineScriptDone(7);
  EXPECT_EQ(fake.host.shown, (std::vector<std::string>{"Running", "Completed processing script."}));
  fake.host.tick += 1000;
  QvTaskYield();
  EXPECT_EQ(fake.host.shown.size(), 2u) << "the script's status text is gone";
}
}  // namespace
