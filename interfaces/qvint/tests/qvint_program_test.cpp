// The interpreter's entry points through the utility library: reports with
// their positions on the current reporter, output on the current output,
// runs on cooperative tasks that pause, step, continue and stop, and the
// history-file runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "qvcmd.h"
#include "qvcommand.h"
#include "qvinit.h"
#include "qvint.h"
#include "qvqueue.h"
#include "qvreport.h"
#include "run_capture.h"
#include "qvtask.h"
#include "qvtype.h"
#include "qvvalue.h"

namespace fs = std::filesystem;

namespace {


// Values passed to the history-file completion callback, in order of completion. The vector
// outlives a single test, so each test that passes HistoryDone clears it first and then uses its
// size to decide when to stop running tasks.
std::vector<uint32_t> g_done;
void HistoryDone(uint32_t value) { g_done.push_back(value); }

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before the path is returned. The tests remove the file themselves.
std::string WriteScript(const char* name, const char* text) {
  fs::path p = fs::temp_directory_path() / name;
  std::ofstream(p) << text;
  return p.string();
}

// The program's main task: always ready, does nothing. Tasks outlive it only
// to be told to stop.
int16_t MainBody(QvTaskId, QV_TASK_CREATE*) { return 0; }
// The tests that create further tasks use other ids, 2 and 7, so that this one can be killed by
// itself in TearDown.
constexpr QvTaskId kMainTask = 1;

// Gives each test a started interpreter, a capturing output, a reporter that writes to that same
// output, a clock as task host and one idle main task. Because reports also land in the output, a
// test can read an error's message as out->texts.back() and its id and position from
// reporter->reports.
class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    QVINTINIT();
    out = new CaptureOutput;
    reporter = new RecordingReporter(out);
    QvSetGlobalOutput(out);
    QvSetGlobalReporter(reporter);
    QvSetTaskHost(&clock);
    ASSERT_EQ(QvCreateTask(&MainBody, nullptr, nullptr, kMainTask, 0, nullptr, 0, 1, 2), 0);
  }
  // The main task is told to stop first and the loop then runs turns until no task is left. Only
  // afterwards are the reporter, output and clock taken away, so tasks that are winding down can
  // still use them.
  void TearDown() override {
    QvKillTask(kMainTask, 1);
    while (QvTaskExists(0) > 0) QvRunTasks();
    QvSetGlobalReporter(nullptr);
    QvSetGlobalOutput(nullptr);
    QvSetTaskHost(nullptr);
    QVINTEXIT();
  }
  // Returns the handle of the compiled code, or 0 when the check fails. The start value is
  // nonzero, so a failing check that forgets to write 0 breaks the comparison between return value
  // and handle.
  uint32_t Check(QvProgram* p, const char* text) {
    uint32_t code = 0xDEAD;
    int ok = QvCheckProgram(p, text, &code);
    EXPECT_EQ(ok != 0, code != 0);
    return code;
  }
  CaptureOutput* out = nullptr;
  RecordingReporter* reporter = nullptr;
  SteppingClock clock;
  // Only the address matters: it is the identity a program is created with, and deletion has to
  // present the same one.
  int owner = 0;
};

TEST_F(Interpreter, CheckReportsLineAndColumnAndKeepsNothing) {
  QvProgram* p = nullptr;
  ASSERT_EQ(QvNewProgram(&p, 24, &owner, 0), 0);
  uint32_t good = Check(p, "x = 1\nprint x + 1\n");
  ASSERT_NE(good, 0u);
  // The second line has 12 characters, so the missing parenthesis is reported at column 13, one
  // past the end.
  EXPECT_EQ(Check(p, "x = 1\nprint (x + 1\n"), 0u);
  ASSERT_EQ(reporter->reports.size(), 1u);
  EXPECT_EQ(reporter->reports[0].id, 310);
  EXPECT_EQ(reporter->reports[0].line, 2);
  EXPECT_EQ(reporter->reports[0].col, 13);
  ASSERT_FALSE(out->texts.empty());
  EXPECT_EQ(out->texts.back(), "')' expected near the end of the line.");
  // The failed check left the earlier code as it was.
  EXPECT_EQ(QvPrepareProgram(p, good), 0);
  int32_t result = -1;
  EXPECT_EQ(QvRunProgram(p, &result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(out->texts.back(), "2");
  EXPECT_NE(QvPrepareProgram(p, 0), 0);
  // Neither zero nor a number that was not handed out is accepted as a handle.
  EXPECT_NE(QvPrepareProgram(p, good + 1000), 0);
  // Freeing also sets the caller's handle to 0.
  QvFreeCompiled(p, &good);
  EXPECT_EQ(good, 0u);
  // A refused deletion leaves the program alive, which is why the next call with the right owner
  // still succeeds and clears the pointer.
  EXPECT_EQ(QvDeleteProgram(&p, 24, &reporter), 75);  // another module's identity
  EXPECT_EQ(QvDeleteProgram(&p, 24, &owner), 0);
  EXPECT_EQ(p, nullptr);
}

TEST_F(Interpreter, RunTimeErrorsAndTheRunField) {
  QvProgram* p = nullptr;
  ASSERT_EQ(QvNewProgram(&p, 24, &owner, 0), 0);
  // An unknown variable passes the check and fails only when its statement runs, so the first line
  // is printed before the error. The percent sign shows that printed text is not treated as a
  // format.
  uint32_t code = Check(p, "print \"100% sure\"\nprint nosuch\n");
  ASSERT_EQ(QvPrepareProgram(p, code), 0);
  int32_t result = 0;
  // The same error number comes back three ways: as return value, through the result pointer and
  // in m_nRun. Column 7 is where the name starts after "print ".
  EXPECT_EQ(QvRunProgram(p, &result), 516);
  EXPECT_EQ(result, 516);
  EXPECT_EQ(p->m_nRun, 516);
  EXPECT_EQ(out->texts.front(), "100% sure");
  ASSERT_EQ(reporter->reports.size(), 1u);
  EXPECT_EQ(reporter->reports[0].line, 2);
  EXPECT_EQ(reporter->reports[0].col, 7);
  EXPECT_EQ(out->texts.back(), "The variable nosuch has no value.");
  QvResetProgram(p);
  EXPECT_EQ(p->m_nRun, 0);
  int32_t r2 = 0;
  // The compiled code itself still exists here and is freed just below; it would have to be
  // prepared again before a run.
  EXPECT_NE(QvRunProgram(p, &r2), 0);  // reset forgot the prepared code
  QvFreeCompiled(p, &code);
  QvDeleteProgram(&p, 24, &owner);
}

TEST_F(Interpreter, ExecuteScriptTextAndVariables) {
  // The four variables cover the cases of the integer getter: a whole number, a string, a
  // fraction, and 3e10, which is whole but larger than a 32-bit integer can hold. Only the first
  // is returned as an integer.
  EXPECT_EQ(QvExecuteScriptText("__SUMVELATEMPGSID = 12\n__SUMVELATEMPDS = \"tmp\"\n"
                                "half = 2.5\nbig = 3e10\n"),
            0);
  int32_t v = 0;
  EXPECT_EQ(QvGetIntVariable("__SUMVELATEMPGSID", &v), 1);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(QvGetIntVariable("__sumvelatempgsid", &v), 1);  // names ignore case
  EXPECT_EQ(QvGetIntVariable("half", &v), 0);
  EXPECT_EQ(QvGetIntVariable("big", &v), 0);
  EXPECT_EQ(QvGetIntVariable("__SUMVELATEMPDS", &v), 0);
  std::string s;
  EXPECT_EQ(QvGetStringVariable("__SUMVELATEMPDS", &s), 1);
  EXPECT_EQ(s, "tmp");
  EXPECT_EQ(QvClearVariable("__SUMVELATEMPGSID"), 1);
  EXPECT_EQ(QvGetIntVariable("__SUMVELATEMPGSID", &v), 0);
  // Clearing answers 1 only if the variable existed, so a second call gives 0.
  EXPECT_EQ(QvClearVariable("__SUMVELATEMPGSID"), 0);
  // A later script sees the variables; a failed one answers -1.
  EXPECT_EQ(QvExecuteScriptText("print half * 2\n"), 0);
  EXPECT_EQ(out->texts.back(), "5");
  // One script fails when it is checked and the next when it runs; the caller sees -1 for both.
  EXPECT_EQ(QvExecuteScriptText("print half *\n"), -1);
  EXPECT_EQ(QvExecuteScriptText("print nothing_here\n"), -1);
}

TEST_F(Interpreter, AnErrorInAnIncludedFileNamesThatFile) {
  std::string text = "x = 1\ninclude \"" QVINT_TEST_DIR "/include/bad.qvs\"\n";
  EXPECT_EQ(QvExecuteScriptText(text.c_str()), -1);
  ASSERT_EQ(reporter->reports.size(), 1u);
  EXPECT_EQ(reporter->reports[0].id, 528);
  EXPECT_EQ(reporter->reports[0].line, 2);
  EXPECT_EQ(reporter->reports[0].col, 1);
  ASSERT_EQ(reporter->reports[0].args.size(), 2u);
  EXPECT_NE(reporter->reports[0].args[0].find("bad.qvs:2:9"), std::string::npos);
  EXPECT_EQ(reporter->reports[0].args[1], "Syntax error near the end of the line.");
}

// Not reset anywhere, so the test below compares against the absolute count: 2 after the loop, and
// still 2 after the rejected command.
int g_nops = 0;
int16_t NopHandler(CQvCommand*) {
  ++g_nops;
  return 1;
}

TEST_F(Interpreter, CommandStatementsRunThroughTheFramework) {
  ASSERT_EQ(QvRegisterCommandHandler(4, "Nop", &NopHandler, nullptr), 1);
  QvProgram* p = nullptr;
  QvNewProgram(&p, 24, &owner, 0);
  EXPECT_EQ(QvGetRunFlags(p), 0u);
  // The setter returns the flags that were in force before, here 0, not the new ones.
  EXPECT_EQ(QvSetRunFlags(p, 0x101), 0u);
  EXPECT_EQ(QvGetRunFlags(p), 0x101u);
  // The script writes the command in lower case although it was registered as "Nop", so command
  // names ignore case too.
  uint32_t code = Check(p, "for i = 1 to 2\n  nop\nend\nprint \"done\"\n");
  ASSERT_EQ(QvPrepareProgram(p, code), 0);
  int32_t result = -1;
  EXPECT_EQ(QvRunProgram(p, &result), 0);
  EXPECT_EQ(g_nops, 2);
  // Run flag 0x01 writes each command statement before it runs.
  EXPECT_EQ(out->texts, (std::vector<std::string>{"nop", "nop", "done"}));
  // A sub-command the command does not have stops the script with the reason.
  EXPECT_EQ(QvExecuteScriptText("Nop Colour=1\nprint \"never\"\n"), -1);
  // Said once: by the framework when it reports, else by the script.
  ASSERT_EQ(reporter->reports.size(), 1u);
  // Either reporter is acceptable, so the details are checked only when the report is the script's
  // own, number 346. In both cases there must be exactly one report, and the following print must
  // not run.
  if (reporter->reports[0].id == 346) {
    EXPECT_EQ(reporter->reports[0].line, 1);
    EXPECT_EQ(out->texts.back(), "unknown subcommand Colour");
  }
  EXPECT_NE(out->texts.back(), "never");
  EXPECT_EQ(g_nops, 2);
  QvFreeCompiled(p, &code);
  QvDeleteProgram(&p, 24, &owner);
  QvUnregisterCommandHandler(4);
}

TEST_F(Interpreter, TheUtilityStartUpBindsTheHistoryEntryPoints) {
  ASSERT_EQ(QVUTLINIT(), 0);
  // Start-up of the utility library has to come first, since that is what fills in the two
  // function pointers. The run below goes through the pointer, not the exported name, to show that
  // the binding works.
  EXPECT_EQ(QvGetProcessHistoryFileFunction(), &PROCESSHISTORYFILE);
  EXPECT_EQ(QvGetCommandLineProcessHistoryFileFunction(), &COMMANDLINEPROCESSHISTORYFILE);
  g_done.clear();
  std::string file = WriteScript("qvint_bound.qvs", "print \"bound\"\n");
  EXPECT_EQ(QvGetCommandLineProcessHistoryFileFunction()(file.c_str(), nullptr, &HistoryDone, 1,
                                                         "Processing... "),
            1);
  // The turn limit turns a completion that does not arrive into a failed comparison instead of a
  // hang.
  for (int i = 0; i < 20 && g_done.empty(); ++i) QvRunTasks();
  EXPECT_EQ(g_done, std::vector<uint32_t>{2});
  EXPECT_EQ(out->texts.back(), "bound");
  QVUTLEXIT();
  fs::remove(file);
}

TEST_F(Interpreter, TheNameTestClaimsKeywordsAndFunctions) {
  // Keywords and function names match in any case, but only as whole names: "sine" and "sin2"
  // merely contain a function name and are not claimed.
  for (const char* name : {"sin", "SIN", "ShiftCells", "misstoreal", "while", "End", "include"})
    EXPECT_EQ(QvIsScriptName(name), 1) << name;
  for (const char* name : {"sine", "x", "Temperature", "", "sin2", "ALLX"})
    EXPECT_EQ(QvIsScriptName(name), 0) << name;
  EXPECT_EQ(QvIsScriptName(nullptr), 0);
}

// A catalogue command with two arguments, registered as a module registers
// one, whose handler keeps what it was given and how it writes itself.
enum : uint16_t { kProbeLabel = 9901, kProbeCount = 9902 };
// The ids end with a 0, and the count of 3 in the list below includes that terminator.
const uint16_t kProbeIds[] = {kProbeLabel, kProbeCount, 0};
const QV_ATTR_ID_LIST kProbeList = {3, kProbeIds};
// One row per argument, closed by the QV_ATTR_TABLE_END row. The ids here must agree with those in
// kProbeIds.
const QV_ATTR_DESCRIPTOR kProbeTable[] = {
    {kProbeLabel, "Label", "", QV_KIND_TEXT, 8, 0, 0, 0, nullptr, "&Label:", 4, "",
     RUNTIME_CLASS(CQvTextValue)},
    {kProbeCount, "Count", "1", QV_KIND_INTEGER, 2, 0, 0, 0, nullptr, "&Count:", 14, "",
     RUNTIME_CLASS(CQvIntValue)},
    {QV_ATTR_TABLE_END, "", "", 0, 1, 0, 0, 0, nullptr, "", 0, "", RUNTIME_CLASS(CQvIntValue)},
};
// Registration takes the addresses of these records, so they have static storage and do not live
// on the test's stack.
CQvTypeRecord g_probe;
CQvPageRecord g_probePage;
std::vector<std::string> g_probeSeen;

// Adds two entries per call, first "label|count" and then the command's own text. Entries 0 and 1
// therefore belong to the first run and 2 and 3 to the second. An argument that comes back null is
// kept as "<absent>" and so differs from an empty one.
int16_t ProbeHandler(CQvCommand* c) {
  const char* label = c->GetArgumentText(kProbeLabel);
  const char* count = c->GetArgumentText(kProbeCount);
  g_probeSeen.push_back(std::string(label ? label : "<absent>") + "|" +
                        (count ? count : "<absent>"));
  g_probeSeen.push_back(c->GetScriptText());
  return 1;
}

TEST_F(Interpreter, ARegisteredCommandGetsItsSubCommandsAndReadsBackItsOwnText) {
  QVCMDINIT();
  ASSERT_EQ(QvRegisterAttributeTable(kProbeTable), 1);
  ASSERT_EQ(QvRegisterType(&g_probe, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr,
                           &kProbeList, "ScriptProbe", "ScriptProbe"),
            1);
  ASSERT_EQ(QvRegisterPropertyPage(20, &g_probe, "Script Probe", ProbeHandler, &g_probePage), 1);
  g_probeSeen.clear();
  // After C++ unescaping the label is written with a comma, an equals sign and escaped quotes
  // inside its quotes, none of which may split the argument list. Count is an expression: with n =
  // 3 it reaches the handler as 6.
  EXPECT_EQ(QvExecuteScriptText("n = 3\nscriptprobe Label=\"a, b = \\\"c\\\"\", Count=(n * 2)\n"),
            0);
  ASSERT_EQ(g_probeSeen.size(), 2u);
  EXPECT_EQ(g_probeSeen[0], "a, b = \"c\"|6");
  // What the command writes of itself runs again to the same effect.
  std::string written = g_probeSeen[1];
  EXPECT_EQ(QvExecuteScriptText((written + "\n").c_str()), 0);
  ASSERT_EQ(g_probeSeen.size(), 4u);
  EXPECT_EQ(g_probeSeen[2], g_probeSeen[0]);
  // The text is a fixed point: running what the command wrote makes it write the same again.
  EXPECT_EQ(g_probeSeen[3], written);
  // The type refers to the argument ids, so it is withdrawn before the table that describes them,
  // and both before the command library is shut down.
  QvUnregisterType(&g_probe);
  QvUnregisterAttributeTable(kProbeTable);
  QVCMDEXIT();
}

TEST_F(Interpreter, StartUpIsCounted) {
  // SetUp made the first call, so these are the second and third. Two exits bring the count back
  // to one, which TearDown then uses up.
  EXPECT_EQ(QVINTINIT(), 2);
  EXPECT_EQ(QVINTINIT(), 3);
  QVINTEXIT();
  QVINTEXIT();
}

TEST_F(Interpreter, FloatBlocksHoldTheirValuesFourBytesIn) {
  QvFloatBlock* b = QvAllocFloatBlock(3, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->count, 3u);
  // The count takes the first four bytes and the values follow it without padding.
  EXPECT_EQ(reinterpret_cast<char*>(b->Values()) - reinterpret_cast<char*>(b), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b->Values()[i], 0.0f);
  QvFreeFloatBlock(b);
  // Half of SIZE_MAX elements at four bytes each does not fit in size_t, so the request must be
  // refused and not wrap to a small allocation.
  EXPECT_EQ(QvAllocFloatBlock(SIZE_MAX / 2, 0), nullptr);
}

// ---------------------------------------------------------------- tasks

QvProgram* g_program = nullptr;
int32_t g_result = -1;
int g_ends = 0;

// The script's error code goes to g_result, while the task itself returns 1 however the script
// ended. A stopped script therefore still counts as a completed task.
int16_t ScriptBody(QvTaskId, QV_TASK_CREATE*) {
  QvRunProgram(g_program, &g_result);
  return 1;
}

// A normal completion adds 1 and anything else 100, so a total of exactly 1 proves one call with
// the right argument.
void ScriptEnd(uintptr_t, int16_t completed) { g_ends += completed == 1 ? 1 : 100; }

// Reads the script's counter from outside its task. This works between turns because the
// interpreter's variables can be read while the script is suspended.
int32_t N() {
  int32_t n = -1;
  QvGetIntVariable("n", &n);
  return n;
}

TEST_F(Interpreter, PauseStepContinueAndStopARunningScript) {
  ASSERT_EQ(QvNewProgram(&g_program, 24, &owner, 0), 0);
  // The loop has no end of its own, so QvRunTasks returns only because a running script gives up
  // the processor by itself.
  uint32_t code = Check(g_program, "n = 0\nwhile 1\n  n = n + 1\nend\n");
  ASSERT_EQ(QvPrepareProgram(g_program, code), 0);
  ASSERT_EQ(QvCreateTask(&ScriptBody, nullptr, nullptr, 2, 0, &ScriptEnd, 0, 1, 2), 0);
  for (int i = 0; i < 3; ++i) QvRunTasks();
  int32_t running = N();
  EXPECT_GT(running, 0);

  QvTaskPause(2);
  // One turn is allowed for the pause to take hold before the value is read; after that the
  // counter must stand still.
  QvRunTasks();
  int32_t paused = N();
  for (int i = 0; i < 3; ++i) QvRunTasks();
  EXPECT_EQ(N(), paused);

  // A stepped script runs one statement per step.
  QvTaskStep(2);
  QvRunTasks();
  int32_t stepped = N();
  // The pause may have landed on any statement of the loop, so the first step may or may not be
  // the increment. The second step must add exactly one, and a further turn without a new step
  // adds nothing.
  EXPECT_LE(stepped - paused, 1);
  QvTaskStep(2);
  QvRunTasks();
  EXPECT_EQ(N(), stepped + 1);
  QvRunTasks();
  EXPECT_EQ(N(), stepped + 1);

  QvTaskResume(2);
  for (int i = 0; i < 3; ++i) QvRunTasks();
  EXPECT_GT(N(), stepped + 1);

  QvTaskRequestAbortById(2);
  QvRunTasks();
  EXPECT_EQ(QvTaskExists(2), 0);
  // The stop ends the script as a run-time error, so QvRunProgram returns to ScriptBody with that
  // number and the task finishes in the ordinary way.
  EXPECT_EQ(g_result, 20273);
  EXPECT_EQ(g_ends, 1);
  ASSERT_FALSE(reporter->reports.empty());
  EXPECT_EQ(reporter->reports.back().id, 20273);
  EXPECT_GE(reporter->reports.back().line, 2);  // inside the loop
  EXPECT_LE(reporter->reports.back().line, 4);
  EXPECT_EQ(out->texts.back(), "User break.");
  QvFreeCompiled(g_program, &code);
  QvDeleteProgram(&g_program, 24, &owner);
}

// Starts at 1, so the test also fails if the task does not get to run the script.
int g_deepResult = 1;
// Builds 29 pairs of parentheses around a 1, then 25 nested ifs, each indented one space more than
// the last. As x is 1, every condition holds and the innermost print is reached.
int16_t DeepBody(QvTaskId, QV_TASK_CREATE*) {
  // As deeply nested as the language allows, checked and run on a task's
  // own stack.
  std::string text = "x = " + std::string(29, '(') + "1" + std::string(29, ')') + "\n";
  for (int i = 0; i < 25; ++i) text += std::string(i, ' ') + "if x\n";
  text += "print x\n";
  for (int i = 0; i < 25; ++i) text += "end\n";
  g_deepResult = QvExecuteScriptText(text.c_str());
  return 1;
}

TEST_F(Interpreter, TheDeepestScriptFitsATasksStack) {
  ASSERT_EQ(QvCreateTask(&DeepBody, nullptr, nullptr, 7, 0, nullptr, 0, 1, 2), 0);
  for (int i = 0; i < 10 && QvTaskExists(7); ++i) QvRunTasks();
  EXPECT_EQ(g_deepResult, 0);
  EXPECT_EQ(out->texts.back(), "1");
}

// Holds each run's argument with its success flag, so a completion can be matched to the run that
// caused it.
std::vector<std::pair<void*, int>> g_fileDone;
void FileDone(void* arg, int success) { g_fileDone.emplace_back(arg, success); }

TEST_F(Interpreter, HistoryFilesRunOnTasksAndComplete) {
  g_done.clear();
  std::string first = WriteScript("qvint_hist1.qvs", "print \"first\"\n");
  std::string last = WriteScript("qvint_hist2.qvs", "print \"last\"\n");
  const char* status = "Processing script files specified on the command line... ";
  EXPECT_EQ(COMMANDLINEPROCESSHISTORYFILE(first.c_str(), nullptr, &HistoryDone, 0, status), 1);
  EXPECT_EQ(COMMANDLINEPROCESSHISTORYFILE(last.c_str(), nullptr, &HistoryDone, 1, status), 1);
  for (int i = 0; i < 20 && g_done.size() < 2; ++i) QvRunTasks();
  ASSERT_EQ(g_done.size(), 2u);
  // The fourth argument marks the last file: its completion value is 2, while an earlier file
  // completes with 3 or more.
  EXPECT_GE(g_done[0], 3u);
  EXPECT_EQ(g_done[1], 2u);  // the last file of the command line
  EXPECT_EQ(out->texts, (std::vector<std::string>{"first", "last"}));
  fs::remove(first);
  fs::remove(last);
}

TEST_F(Interpreter, HistoryFilesOnARequestQueueRunInOrder) {
  g_done.clear();
  // The first file needs many more statements than the second. If the queue ran them side by side,
  // "quick" would be printed first.
  std::string slow =
      WriteScript("qvint_q1.qvs", "for i = 1 to 200\n  x = i\nend\nprint \"slow\"\n");
  std::string quick = WriteScript("qvint_q2.qvs", "print \"quick\"\n");
  auto* queue = new CQvRequestQueue(0, 0);
  // The test keeps its own reference, so the queue object stays valid until the Release below,
  // whatever the queued files do.
  queue->AddRef();
  EXPECT_EQ(PROCESSHISTORYFILE(slow.c_str(), queue, &HistoryDone, 0, "Running... "), 1);
  EXPECT_EQ(PROCESSHISTORYFILE(quick.c_str(), queue, &HistoryDone, 1, "Running... "), 1);
  for (int i = 0; i < 200 && g_done.size() < 2; ++i) QvRunTasks();
  ASSERT_EQ(g_done.size(), 2u);
  EXPECT_EQ(g_done[1], 2u);
  EXPECT_EQ(out->texts, (std::vector<std::string>{"slow", "quick"}));
  queue->Release();
  fs::remove(slow);
  fs::remove(quick);
}

TEST_F(Interpreter, AHistoryFileWhoseQueueTaskIsRemovedStillCompletes) {
  std::string slow =
      WriteScript("qvint_k1.qvs", "for i = 1 to 200\n  x = i\nend\nprint \"slow\"\n");
  std::string quick = WriteScript("qvint_k2.qvs", "print \"quick\"\n");
  // Removed after each number of turns in turn, until the slow file ends
  // before its task is removed.
  bool finished = false;
  // Starts with zero turns, so the first removal happens before the slow file has run at all. Each
  // round then lets it get one turn further.
  for (int turns = 0; !finished && turns < 400; ++turns) {
    SCOPED_TRACE(turns);
    g_done.clear();
    out->texts.clear();
    auto* queue = new CQvRequestQueue(0, 0);
    queue->AddRef();
    ASSERT_EQ(PROCESSHISTORYFILE(slow.c_str(), queue, &HistoryDone, 0, "Running... "), 1);
    ASSERT_EQ(PROCESSHISTORYFILE(quick.c_str(), queue, &HistoryDone, 1, "Running... "), 1);
    for (int i = 0; i < turns && g_done.empty(); ++i) QvRunTasks();
    finished = !g_done.empty();
    if (!finished) QvKillTask(queue->GetTaskId(), 0);
    ASSERT_EQ(g_done.size(), 1u) << "the slow file's completion, once";
    EXPECT_GE(g_done[0], 3u);
    // The next file of the queue runs on a task of its own.
    for (int i = 0; i < 200 && g_done.size() < 2; ++i) QvRunTasks();
    ASSERT_EQ(g_done.size(), 2u);
    EXPECT_EQ(g_done[1], 2u);
    EXPECT_EQ(out->texts.back(), "quick");
    // The output was cleared for this round, so "quick" in front means that the removed file was
    // not run to its end.
    EXPECT_EQ(out->texts.front(), finished ? "slow" : "quick");
    queue->Release();
  }
  // Guards against the round limit ending the loop while the slow file had still not once finished
  // by itself.
  EXPECT_TRUE(finished);
  fs::remove(slow);
  fs::remove(quick);
}

TEST_F(Interpreter, ScriptFileRunsReportSuccessAndFailure) {
  // The included file is named without a directory and is written next to this one.
  std::string good = WriteScript("qvint_good.qvs", "include \"qvint_inc.qvs\"\nprint v\n");
  std::string inc = WriteScript("qvint_inc.qvs", "v = 42\n");
  std::string bad = WriteScript("qvint_bad.qvs", "print 1 +\n");
  int a = 0, b = 0, c = 0;
  EXPECT_NE(QvRunScriptFile(good.c_str(), "Merging project... ", &FileDone, &a), 0);
  EXPECT_NE(QvRunScriptFile(bad.c_str(), nullptr, &FileDone, &b), 0);
  // Even a file that does not exist gives a nonzero answer here; its failure arrives later through
  // the callback, with success 0.
  EXPECT_NE(QvRunScriptFile("/nonexistent/x.qvs", nullptr, &FileDone, &c), 0);
  for (int i = 0; i < 20 && g_fileDone.size() < 3; ++i) QvRunTasks();
  ASSERT_EQ(g_fileDone.size(), 3u);
  EXPECT_EQ(g_fileDone[0], std::make_pair(static_cast<void*>(&a), 1));
  EXPECT_EQ(g_fileDone[1], std::make_pair(static_cast<void*>(&b), 0));
  EXPECT_EQ(g_fileDone[2], std::make_pair(static_cast<void*>(&c), 0));
  EXPECT_EQ(out->texts.front(), "42");
  ASSERT_GE(reporter->reports.size(), 2u);
  EXPECT_EQ(reporter->reports[0].id, 302);
  EXPECT_EQ(reporter->reports[1].id, -27);
  fs::remove(good);
  fs::remove(inc);
  fs::remove(bad);
}

}  // namespace

// The libraries of other programs' formats belong to the reading program and
// the writers' module: the interpreter itself, as the program starts it,
// maps none of them.
TEST(InterpreterLibraries, StartMapsNoLibraryOfOtherProgramsFormats) {
  std::ifstream maps("/proc/self/maps");
  ASSERT_TRUE(maps.is_open());
  bool interpreter = false;
  for (std::string line; std::getline(maps, line);) {
    // Finding the interpreter's own library shows that the list really was read, so the absence of
    // the others means something.
    interpreter = interpreter || line.find("libqvint.so") != std::string::npos;
    for (const char* lib : {"libreadstat", "libfreexl", "libshp"})
      EXPECT_EQ(line.find(lib), std::string::npos) << line;
  }
  EXPECT_TRUE(interpreter);
}
