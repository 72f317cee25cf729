#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "modload.h"
#include "qvexcept.h"
#include "qvinit.h"
#include "qvlock.h"
#include "qvreport.h"
#include "qvswitch.h"

namespace fs = std::filesystem;

namespace {

// A module directory of its own for one test, with copies of the recording
// module under the names the library loads.
class ModuleDir {
 public:
  ModuleDir() {
    char tmpl[] = "/tmp/qvutl-modules-XXXXXX";
    // mkdtemp writes the generated name over the X characters, so the template has to be a
    // writable array and not a literal.
    dir_ = mkdtemp(tmpl);
    // Read before Use changes the module directory, since the recording module lies in the
    // original one.
    recording_ = QvGetModuleDirectory() + "/qvutl_testmod.so";
  }
  ~ModuleDir() {
    // The library is turned away from the directory before its files are deleted.
    QvSetModuleDirectory("");
    fs::remove_all(dir_);
  }
  // Copies a module in under the name it is to be loaded by, taking the recording module if no
  // source is given. copy_file throws if the name is already there.
  void Add(const std::string& as, const std::string& from = "") {
    fs::copy_file(from.empty() ? recording_ : from, dir_ / as);
  }
  void Use() { QvSetModuleDirectory(dir_.string()); }
  fs::path dir_;
  std::string recording_;
};

// Loads the module by name once more to read its log. While the start-up holds that module, this
// reaches the same loaded copy and thus the calls recorded so far. Copies under different names
// keep separate logs.
std::string Calls(const char* module = "qvint") {
  HQVMODULE m = QvLoadModule(module);
  if (!m) return "<no module>";
  auto calls = reinterpret_cast<const char* (*)()>(QvGetProcAddress(m, "QvTestCalls"));
  // The pointer leads into the module's own string, so the text is copied before the module is
  // freed.
  std::string out = calls ? calls() : "<no log>";
  QvFreeModule(m);
  return out;
}

TEST(Startup, CountsCallsAndBindsTheEntryPoints) {
  ModuleDir modules;
  modules.Add("qvcmd.so");
  modules.Add("libqvint.so");  // either spelling of the file is found
  modules.Use();
  ASSERT_EQ(QvGetStartupCount(), 0);
  EXPECT_THROW(QvGetDumpContext(), CQvVerifyException) << "made by the start-up";
  // The answer is the count before the call: 0 means that this call did the start-up, 1 and 2 that
  // it was already done.
  EXPECT_EQ(QVUTLINIT(), 0);
  EXPECT_NE(QvGetDumpContext(), nullptr);
  EXPECT_EQ(QVUTLINIT(), 1);
  EXPECT_EQ(QVUTLINIT(), 2);
  EXPECT_NE(QvGetCloseObjectFunction(), nullptr);
  EXPECT_NE(QvGetProcessHistoryFileFunction(), nullptr);
  EXPECT_NE(QvGetCommandLineProcessHistoryFileFunction(), nullptr);
  QVUTLEXIT();
  QVUTLEXIT();
  // Three starts less two exits leave 1, so the entry points must still be bound; the next exit
  // clears them.
  EXPECT_EQ(QvGetStartupCount(), 1);
  EXPECT_NE(QvGetCloseObjectFunction(), nullptr);
  QVUTLEXIT();
  EXPECT_EQ(QvGetStartupCount(), 0);
  EXPECT_EQ(QvGetCloseObjectFunction(), nullptr);
  QVUTLEXIT();  // one exit too many changes nothing
  EXPECT_EQ(QvGetStartupCount(), 0);
}

TEST(Startup, AMissingModuleOrEntryLeavesTheLibraryNotStarted) {
  // cmd and interp say which modules are put in place; cmdHasEntries chooses between the recording
  // module and one that loads but lacks QvCloseObject.
  struct Case {
    const char* what;
    bool cmd, cmdHasEntries, interp;
    const char* reason;
  } cases[] = {
      {"empty module directory", false, false, false,
       "the module qvcmd cannot be loaded: no module qvcmd in "},
      {"no interpreter", true, true, false, "the module qvint cannot be loaded: no module qvint in "},
      {"framework without its entry point", true, false, true,
       "the module qvcmd cannot be bound: no entry point QvCloseObject in "},
  };
  for (const Case& c : cases) {
    ModuleDir modules;
    // The source path is taken from the current module directory, so this has to come before Use.
    if (c.cmd) modules.Add("qvcmd.so", c.cmdHasEntries ? "" : QvGetModuleDirectory() + "/qvwin_testmod.so");
    if (c.interp) modules.Add("qvint.so");
    modules.Use();
    try {
      QVUTLINIT();
      ADD_FAILURE() << c.what << ": started";
    } catch (const CQvException& e) {
      EXPECT_EQ(e.GetMessageId(), 75) << c.what;
      ASSERT_EQ(e.GetArgCount(), 1) << c.what;
      // rfind with position 0 is a test for a prefix. The rest of the message names the directory,
      // which differs from run to run.
      EXPECT_EQ(std::string(e.GetArg(0)).rfind(c.reason, 0), 0u) << e.GetArg(0);
    }
    // A failed start leaves the count at 0 and the first module's binding undone, so no exit is
    // due for it.
    EXPECT_EQ(QvGetStartupCount(), 0) << c.what;
    EXPECT_EQ(QvGetCloseObjectFunction(), nullptr) << c.what;
  }
  // A later start with the modules in place works.
  ModuleDir modules;
  modules.Add("qvcmd.so");
  modules.Add("qvint.so");
  modules.Use();
  EXPECT_EQ(QVUTLINIT(), 0);
  QVUTLEXIT();
}

TEST(Startup, CommandLineFilesAreHandledInCommandLineOrder) {
  ModuleDir modules;
  modules.Add("qvcmd.so");
  modules.Add("qvint.so");
  modules.Use();
  ASSERT_EQ(QVUTLINIT(), 0);
  // This handle is used to empty the log, and it must be freed again before the last exit.
  HQVMODULE interp = QvLoadModule("qvint");
  ASSERT_NE(interp, nullptr);
  reinterpret_cast<void (*)()>(QvGetProcAddress(interp, "QvTestReset"))();
  // Static, because the callback is a lambda without captures and can reach only objects of static
  // storage.
  static std::vector<std::string> order;
  order.clear();
  QvSetOpenDocumentFunction([](const char* f) {
    // What the interpreter was handed before this document opened.
    order.push_back(std::string("open ") + f + " after " + Calls());
    return 1;
  });
  QvProcessCommandLine("a.zys b.zyd c.zys");
  QvSetOpenDocumentFunction(nullptr);
  const std::string status = "Processing script files specified on the command line... ";
  // When b.zyd opens, a.zys has been handed over and c.zys has not, so documents and scripts are
  // handled in one pass and not in two groups.
  EXPECT_EQ(order, std::vector<std::string>{"open b.zyd after script(a.zys,queue,0," + status +
                                            ");"});
  // Only the final script carries the last flag 1.
  EXPECT_EQ(Calls(), "script(a.zys,queue,0," + status + ");script(c.zys,queue,1," + status + ");");
  QvFreeModule(interp);
  QVUTLEXIT();
}

TEST(Startup, TheLastExitFreesTheFrameworkBeforeTheInterpreter) {
  ModuleDir modules;
  modules.Add("qvcmd.so");
  modules.Add("qvint.so");
  modules.Use();
  const std::string log = (modules.dir_ / "unloads").string();
  // The module reads this variable while it is being unloaded, so it must be set before the last
  // exit and stay set until that is over.
  setenv("QVUTL_TESTMOD_UNLOADS", log.c_str(), 1);
  ASSERT_EQ(QVUTLINIT(), 0);
  QVUTLEXIT();
  unsetenv("QVUTL_TESTMOD_UNLOADS");
  std::string order;
  if (std::FILE* f = std::fopen(log.c_str(), "r")) {
    char buffer[256] = {};
    // The names are separated by semicolons without a line end, so one fgets gets them all.
    // Without a log file the order stays empty and the check fails.
    order = std::fgets(buffer, sizeof buffer, f) ? buffer : "";
    std::fclose(f);
  }
  EXPECT_EQ(order, "qvcmd.so;qvint.so;");
}

TEST(Startup, LoadsTheProgramsOwnModules) {
  std::string dir = QvGetModuleDirectory();
  // No ModuleDir is used here, so this is the directory of the real build; it may lack these
  // modules, and then the test is skipped.
  if (!fs::exists(dir + "/libqvcmd.so") || !fs::exists(dir + "/libqvint.so"))
    GTEST_SKIP() << "the framework and interpreter modules are not built";
  EXPECT_EQ(QVUTLINIT(), 0);
  EXPECT_NE(QvGetCloseObjectFunction(), nullptr);
  QVUTLEXIT();
}

TEST(Startup, CommandLineScriptsReachTheInterpreterAsWritten) {
  ModuleDir modules;
  modules.Add("qvcmd.so");
  modules.Add("qvint.so");
  modules.Use();
  ASSERT_EQ(QVUTLINIT(), 0);
  static std::vector<std::string> opened;
  static int closed;
  opened.clear();
  closed = 0;
  QvSetOpenDocumentFunction([](const char* f) {
    opened.push_back(f);
    return 1;
  });
  QvSetCloseMainWindowFunction([] { ++closed; });
  // The quoted path stays one file despite its blank, and extensions match in any case: RUN.ZYGX
  // goes to the interpreter, graph.Zyg opens as a document.
  QvProcessCommandLine(
      "/q \"/home/u/My Data/sheet.zyd\" first.zys /home/u/RUN.ZYGX graph.Zyg last.zys");
  EXPECT_EQ(opened, (std::vector<std::string>{"/home/u/My Data/sheet.zyd", "graph.Zyg"}));
  const std::string status = "Processing script files specified on the command line... ";
  EXPECT_EQ(Calls(), "script(first.zys,queue,0," + status + ");script(/home/u/RUN.ZYGX,queue,0," +
                         status + ");script(last.zys,queue,1," + status + ");");
  // The recording module calls its completion function with 2 for the last script only, so one
  // close is expected for three scripts.
  EXPECT_EQ(closed, 1) << "switch Q and completion value 2 close the main window";
  EXPECT_EQ(*QvGetSwitchValue(1), 0) << "processing has handed over its files";
  QvSetOpenDocumentFunction(nullptr);
  QvSetCloseMainWindowFunction(nullptr);
  QVUTLEXIT();
}

TEST(GlobalCells, HoldWhatTheirSettersGive) {
  EXPECT_EQ(QvAddDdeUser(1), 1);
  EXPECT_EQ(QvAddDdeUser(1), 2);
  EXPECT_EQ(QvIsDdeLoaded(), 1);
  EXPECT_EQ(QvAddDdeUser(0), 0) << "any other flag resets the count";
  // Removing a user at 0 stays at 0 and does not go negative.
  EXPECT_EQ(QvRemoveDdeUser(), 0);
  EXPECT_EQ(QvIsDdeLoaded(), 0);

  QvSetSavedString("");
  EXPECT_EQ(QvGetSavedString(), nullptr);
  std::string longText(300, 'x');
  QvSetSavedString(longText.c_str());
  // At most 259 characters are kept, so 300 are cut without an error.
  EXPECT_EQ(std::string(QvGetSavedString()), std::string(259, 'x'));
  QvSetSavedString(nullptr);
  EXPECT_EQ(QvGetSavedString(), nullptr);

  char buffer[64];
  // 127 is refused and 128 accepted, so the limit lies between them; a negative number is refused
  // as well.
  EXPECT_EQ(QvFormatDocumentObjectName(buffer, sizeof buffer, 127, 5), nullptr);
  EXPECT_EQ(QvFormatDocumentObjectName(buffer, sizeof buffer, 128, -1), nullptr);
  ASSERT_EQ(QvFormatDocumentObjectName(buffer, sizeof buffer, 128, 5), buffer);
  EXPECT_STREQ(buffer, "CQvDocumentObject5");
  char small[8];
  // Eight bytes hold "CQvDocu" and the terminator.
  QvFormatDocumentObjectName(small, sizeof small, 200, 123456);
  EXPECT_STREQ(small, "CQvDocu") << "cut to the buffer";
  EXPECT_STREQ(QvGetDocumentObjectCountName(), "CQvDocumentObjectCount");

  EXPECT_EQ(QvCallHook(1, 2, 3, 4, 5, 6, 7), 0);
  QvSetCallHook([](uint32_t a, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t g) {
    return static_cast<int16_t>(a + g);
  });
  // The hook adds its first and last arguments, 1 + 7 = 8, which shows that both ends of the list
  // arrive in place. Without a hook the answer was 0.
  EXPECT_EQ(QvCallHook(1, 2, 3, 4, 5, 6, 7), 8);
  QvSetCallHook(nullptr);
  EXPECT_EQ(QvSetAppStarted(1), 1);
  EXPECT_EQ(QvIsAppStarted(), 1);
}

}  // namespace

#include "lock_fixture.h"
#include "qvtask.h"

namespace {
TEST(Startup, AnObjectLockedWithTheCloseFlagIsClosedAtUnlock) {
  ModuleDir modules;
  modules.Add("qvcmd.so");
  modules.Add("qvint.so");
  modules.Use();
  ASSERT_EQ(QVUTLINIT(), 0);
  // Static so that the task body, a lambda without captures, can use them; ra and rb own the
  // objects.
  static TestObject* a;
  static TestObject* b;
  CQvRef<TestObject> ra(new TestObject("A")), rb(new TestObject("B"));
  a = ra.get();
  b = rb.get();
  auto body = [](QvTaskId, QV_TASK_CREATE*) -> int16_t {
    QvLockObject(a, 3, CQvObjectLock::flagClose);
    QvLockObject(b, 3, CQvObjectLock::flagClose);
    QvLockObject(b, 3, 0);  // locking again clears the flag
    QvUnlockAllObjects();
    return 1;
  };
  // The locks are taken and released inside a task, and waiting for its end makes the log complete
  // before it is read.
  ASSERT_EQ(QvRunTaskAndWait(body, nullptr, nullptr, 5, 0, 1, 2), 0);
  // One close for two objects: A kept its flag, while B's second lock had cleared it.
  EXPECT_EQ(Calls("qvcmd"), "close(1,0,3,2,0);");
  EXPECT_EQ(ra->GetRefCount(), 1) << "a closed entry still gives its reference back";
  QVUTLEXIT();
}
}  // namespace

namespace {

// Passes variable arguments on to a function that takes a va_list.
int DumpF(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = QvDumpVPrintf(format, ap);
  va_end(ap);
  return n;
}

TEST(Startup, TheDumpContextWritesToItsFileOrTheDebugStream) {
  ModuleDir modules;
  modules.Add("qvcmd.so");
  modules.Add("qvint.so");
  modules.Use();
  ASSERT_EQ(QVUTLINIT(), 0);
  std::string path = modules.dir_.string() + "/dump.txt";
  {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    // The context writes through this file but the block owns it, so the context is switched to
    // the debug stream before the file is destroyed.
    QvInitDumpContext(QvGetDumpContext(), &file);
    EXPECT_EQ(DumpF("sheet %s has %d columns\n", "DS1", 3), 24);
    EXPECT_THROW(DumpF("%s", std::string(2048, 'x').c_str()), CQvVerifyException);
    QvInitDebugDumpContext(QvGetDumpContext());  // the file closes below
  }
  CFile in(path, CFile::modeRead);
  char text[64] = {};
  // Up to 64 bytes are asked for and just the 24 of the first text come back, so the text of 2048
  // characters that threw left nothing in the file. Read adds no terminator; the zeroed array
  // supplies it.
  EXPECT_EQ(in.Read(text, sizeof text), 24u);
  EXPECT_STREQ(text, "sheet DS1 has 3 columns\n");
  QVUTLEXIT();
}

}  // namespace
