#include <gtest/gtest.h>

#include "app_fixture.h"

using namespace apptest;


TEST(Batch, AScriptRunsWithoutWindowsPrintsAndWritesItsFile) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({"QVTESTNOTE.DLL"}));
  std::string note = "VEXONOTE\nfirst\nsecond\n";
  WriteFile(w.start + "/input.zyn", note);
  WriteFile(w.start + "/make.zys",
            "x = 6 * 7\n"
            "print \"answer\", x\n"
            "Open FileName=input.zyn, Type=Note\n"
            "SaveObject Name=input, Type=Note, 1133=written.zyn\n"
            "print \"done\"\n");
  Outcome o = RunVexo(w, {QStringLiteral("-Q"), QStringLiteral("make.zys")});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("answer 42"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("done"), std::string::npos) << o.out;
  EXPECT_EQ(Slurp(w.start + "/written.zyn"), note);
  EXPECT_EQ(o.err, "");
}

TEST(Batch, AFailingScriptEndsWithAStatusAndItsMessageWhereItFailed) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({}));
  WriteFile(w.start + "/bad.zys", "x = 1\ny = (x +\n");
  Outcome o = RunVexo(w, {QStringLiteral("-q"), QStringLiteral("bad.zys")});
  EXPECT_NE(o.status, 0);
  // The message, with the file, line and column it is about.
  EXPECT_NE(o.err.find("bad.zys:2:"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("Syntax error"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
}

// Every message of a run names the script, line and column it stands at,
// also when a command reports it without a place of its own; OpenDS of a
// name no sheet file has is no error.
TEST(Batch, EveryMessageOfAScriptStandsAtItsStatement) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({"QVGR3.DLL"}));
  const struct {
    const char* script;
    int status;
    const char* out;
    const char* err;  // the start of standard error
  } cases[] = {
      {"OpenDS 20=NEWSHEET\n@A = replicate(1, 2)\nprint \"made\"\n", 0, "made\n", ""},
      {"print 1\n  Open Type=DataSheet, FileName=nothere.zyd\nprint 2\n", 1, "1\n",
       "run.zys:2:3: The file \"nothere.zyd\" cannot be opened"},
      {"x = 1\nSet3DViewAxesUnits Name=NoGraph\n", 1, "",
       "run.zys:2:1: There is no 3D graph for Set3DViewAxesUnits."},
  };
  for (const auto& c : cases) {
    WriteFile(w.start + "/run.zys", c.script);
    Outcome o = RunVexo(w, {QStringLiteral("-Q"), QStringLiteral("run.zys")});
    EXPECT_EQ(o.status, c.status) << c.script << o.err;
    EXPECT_EQ(o.out, c.out) << c.script;
    EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << c.script << o.err;
    if (!*c.err) EXPECT_EQ(o.err, "") << c.script;
  }
}

// The folder the program starts in may hold anything a user downloaded: a
// library there named as one the program needs is never loaded.
TEST(Batch, ALibraryInTheStartFolderIsNeverLoaded) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({}));
  std::filesystem::copy_file(BinDir() + "/qvteststray.so", w.start + "/libQt6Core.so.6");
  WriteFile(w.start + "/hello.zys", "print \"hello\"\n");
  Outcome o = RunVexo(w, {QStringLiteral("-Q"), QStringLiteral("hello.zys")});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "hello\n");
  EXPECT_FALSE(std::filesystem::exists(w.start + "/stray-library-loaded"));
}

// The starter loads the program only from the folder it is in itself: moved
// away from it, it says what it missed, and a program library offered by the
// start folder is not taken instead.
TEST(Batch, TheStarterTakesTheProgramFromItsOwnFolderOnly) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({}));
  const std::string alone = w.root + "/alone";
  std::filesystem::create_directories(alone);
  std::filesystem::copy_file(BinDir() + "/vexo", alone + "/vexo");
  std::filesystem::copy_file(BinDir() + "/qvteststray.so", w.start + "/libvexoprog.so");
  WriteFile(w.start + "/hello.zys", "print \"hello\"\n");
  Outcome o = RunVexo(w, {QStringLiteral("-Q"), QStringLiteral("hello.zys")}, alone + "/vexo");
  EXPECT_NE(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("vexo: cannot start the program: " + alone + "/libvexoprog.so: "),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(std::filesystem::exists(w.start + "/stray-library-loaded"));
}

TEST(Batch, NothingToRunEndsAtOnce) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({}));
  Outcome o = RunVexo(w, {QStringLiteral("-Q")});
  EXPECT_EQ(o.status, 0) << o.err;
}
