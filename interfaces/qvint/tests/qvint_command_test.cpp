// Command statements: the command text form read exactly, values evaluated
// in parentheses, and what a command writes of itself read back the same.
#include <gtest/gtest.h>

#include "test_host.h"

using namespace qvint;

namespace {

// Short scripts are parsed and run against a host that records what reaches it, and the recorded
// commands and printed lines are compared with the expected ones. RunScript does both steps for
// scripts that should succeed, and Subs turns a call's arguments into a list that compares in one
// step. Tests of failing scripts keep the host outside the try block, so that they can still look
// at its records after the error.
struct Sub {
  std::string name, value;
  int kind;
  bool operator==(const Sub&) const = default;
};

// Kind 3 is counted as 2, so an expected list writes 2 for a quoted text and for a value from
// parentheses alike. In the lists below a plain number such as 2.5 has kind 0 and a bare word such
// as Line has kind 1.
std::vector<Sub> Subs(const CommandCall& c) {
  std::vector<Sub> out;
  for (const auto& s : c.subs) out.push_back(Sub{s.name, s.value, s.kind == 3 ? 2 : s.kind});
  return out;
}

// The host gets its command names before the parse, since the parser consults it. They are lower
// case here, yet scripts may write Plot or FILL. An error in the script is not caught and fails
// the calling test.
RecordingHost RunScript(const std::string& text) {
  RecordingHost host;
  host.commands = {"plot", "fill"};
  auto prog = parse_program(text, CheckOptions{}, host);
  vm_run(*prog, host);
  return host;
}

TEST(CommandStatement, ReadsTheCommandTextForm) {
  // Backslashes in a bare word stay as they are, while \" inside quotes becomes a plain quotation
  // mark. The # in a#b belongs to the word; the one after blanks starts a comment. No blank is
  // needed after the comma before Offset.
  RecordingHost host = RunScript(
      "Plot Type=Line, Title=\"My \\\"best\\\" plot\", Width=2.5, Path=C:\\data\\x.zyd,"
      "Offset=-1e-3, Empty=\"\", Tag=a#b   # a comment\n");
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].name, "Plot");
  std::vector<Sub> want = {{"Type", "Line", 1},    {"Title", "My \"best\" plot", 2},
                           {"Width", "2.5", 0},    {"Path", "C:\\data\\x.zyd", 1},
                           {"Offset", "-1e-3", 0}, {"Empty", "", 2},
                           {"Tag", "a#b", 1}};
  EXPECT_EQ(Subs(host.calls[0]), want);
}

TEST(CommandStatement, ParenthesesAreEvaluatedAndPassedAsText) {
  RecordingHost host = RunScript("n = 4\nFILL Count=(n * 2), Name=(\"a\" + \"b\"), Half=(n / 8)\n");
  ASSERT_EQ(host.calls.size(), 1u);
  std::vector<Sub> want = {{"Count", "8", 2}, {"Name", "ab", 2}, {"Half", "0.5", 2}};
  EXPECT_EQ(Subs(host.calls[0]), want);
  EXPECT_EQ(host.calls[0].name, "FILL");
}

TEST(CommandStatement, WhatACommandWritesRunsAgainTheSame) {
  // E is evaluated before it is recorded, so the text written holds 0.3333333333333333 and not
  // (1/3).
  RecordingHost first =
      RunScript("Plot Title=\"a, b = \\\"c\\\" \\\\ d\", N=3, Word=x.y, Blank=\"\", E=(1/3)\n");
  ASSERT_EQ(first.calls.size(), 1u);
  std::string text = first.calls[0].Text();
  EXPECT_EQ(text,
            "Plot Title=\"a, b = \\\"c\\\" \\\\ d\", N=3, Word=x.y, Blank=\"\", "
            "E=0.3333333333333333");
  RecordingHost second = RunScript(text + "\n");
  ASSERT_EQ(second.calls.size(), 1u);
  // Kinds are not compared, because E comes from parentheses in the first run and is a plain
  // number in the second.
  for (size_t i = 0; i < first.calls[0].subs.size(); ++i) {
    EXPECT_EQ(second.calls[0].subs[i].name, first.calls[0].subs[i].name);
    EXPECT_EQ(second.calls[0].subs[i].value, first.calls[0].subs[i].value);
  }
}

TEST(CommandStatement, UnnamedArgumentsGoByTheirAttributeNumber) {
  RecordingHost host = RunScript("Plot 54=\"1..3\", 7002=ALL\n");
  ASSERT_EQ(host.calls.size(), 1u);
  std::vector<Sub> want = {{"54", "1..3", 2}, {"7002", "ALL", 1}};
  EXPECT_EQ(Subs(host.calls[0]), want);
  // The quotes around 1..3 are not written back, though a text with commas and blanks, or an empty
  // one, keeps them, as the test above shows.
  EXPECT_EQ(host.calls[0].Text(), "Plot 54=1..3, 7002=ALL");
}

TEST(CommandStatement, CommandsRunInStatementOrder) {
  // The loop gives calls 0 to 2 with N from 1 to 3, then Fill is call 3 and the last Plot call 4.
  RecordingHost host = RunScript("for i = 1 to 3\n  Plot N=(i)\n  print i\nend\nFill\nPlot\n");
  ASSERT_EQ(host.calls.size(), 5u);
  EXPECT_EQ(host.calls[0].subs[0].value, "1");
  EXPECT_EQ(host.calls[2].subs[0].value, "3");
  EXPECT_EQ(host.calls[3].name, "Fill");
  EXPECT_TRUE(host.calls[3].subs.empty());
  EXPECT_EQ(host.lines, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(CommandStatement, ACommandNameFollowedByEqualsIsAnAssignment) {
  RecordingHost host = RunScript("plot = 3\nprint plot\n");
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(host.lines, std::vector<std::string>{"3"});
}

TEST(CommandStatement, AFailedCommandStopsTheScript) {
  RecordingHost host;
  host.commands = {"plot"};
  host.failCommand = 1;
  auto prog = parse_program("Plot A=1\nPlot A=2\nprint \"after\"\n", CheckOptions{}, host);
  try {
    vm_run(*prog, host);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.id, kMsgGeneric);
    EXPECT_EQ(e.pos.line, 2);
    EXPECT_EQ(e.args, std::vector<std::string>{"the command failed"});
  }
  EXPECT_EQ(host.calls.size(), 2u);
  EXPECT_TRUE(host.lines.empty());
}

// Columns count from 1. When the text ends too early the error sits one past its last character:
// "Plot Type" has 9 characters, so its column is 10. An open quotation is reported where it
// starts, at 8 in Plot T="open.
struct BadCommand {
  const char* text;
  int id;
  int col;
};

void PrintTo(const BadCommand& c, std::ostream* os) { *os << c.id << " at " << c.col; }

class BadCommandText : public ::testing::TestWithParam<BadCommand> {};

TEST_P(BadCommandText, IsRefusedAtCheckTime) {
  RecordingHost host;
  host.commands = {"plot"};
  try {
    parse_program(GetParam().text, CheckOptions{}, host);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.id, GetParam().id) << e.what();
    EXPECT_EQ(e.pos.col, GetParam().col) << e.what();
  }
  EXPECT_TRUE(host.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandText,
    ::testing::Values(BadCommand{"Plot Type", 304, 10}, BadCommand{"Plot Type=", 304, 11},
                      BadCommand{"Plot Type=Line,", 302, 16},
                      BadCommand{"Plot Type=Line Width=2", 308, 16},
                      BadCommand{"Plot a.b=4", 302, 6}, BadCommand{"Plot -1=4", 302, 6},
                      BadCommand{"Plot Count=(1 +", 302, 16},
                      BadCommand{"Plot Count=(1 2)", 310, 15}, BadCommand{"Plot T=\"open", 306, 8},
                      BadCommand{"Plot A=1,,B=2", 302, 10}));

// The parse succeeds, since the kind of a value is known only when it is evaluated. The error then
// comes before the host is given the command.
TEST(CommandStatement, AColumnCannotBePassed) {
  RecordingHost host;
  host.commands = {"plot"};
  auto prog = parse_program("Plot Data=(replicate(1, 3))", CheckOptions{}, host);
  try {
    vm_run(*prog, host);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.id, kMsgBadValue);
  }
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace

namespace {

// A command whose work is to run the same script again.
struct ReentrantHost : RecordingHost {
  // Not owned. It can be set only after the parse, which itself needs the host, and the program
  // must outlive the run.
  const Compiled* prog = nullptr;
  int runs = 0;
  // The call is counted before the nested run, so a run that is refused still counts. The error
  // passes up through all the nested calls, and the return is not reached.
  int RunCommand(const CommandCall& call, std::string* error) override {
    ++runs;
    vm_run(*prog, *this);
    return 0;
  }
};

TEST(CommandStatement, ACommandThatRunsItsOwnScriptEndsWithAnError) {
  ReentrantHost host;
  host.commands = {"again"};
  auto prog = parse_program("again\n", CheckOptions{"loop.qvs", ""}, host);
  host.prog = prog.get();
  try {
    vm_run(*prog, host);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.id, kMsgCallDepth);
  }
  // The test's own vm_run is the first level, and each of the 64 commands starts one more. The
  // 65th vm_run is refused before it reaches its command.
  EXPECT_EQ(host.runs, 64);
}

}  // namespace
