#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <utility>
#include <vector>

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
    if (!*c.err) {
      EXPECT_EQ(o.err, "") << c.script;
    }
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

// The script dialogs' library is unloaded at the end: a message window a
// script left open goes with it, and the program ends cleanly.
TEST(Batch, AMessageWindowLeftOpenByAScriptEndsWithTheProgram) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({}));
  WriteFile(w.start + "/msg.zys",
            "w = OpenDialog(0, 1, 1, -1, -1, 200, 101, \"Msg\", \"text\")\n"
            "print w\n");
  Outcome o = RunVexo(w, {QStringLiteral("-Q"), QStringLiteral("msg.zys")});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "1\n");
  EXPECT_EQ(o.err, "");
}

// An extension whose start throws is named with its reason on standard
// error; the others start and the script runs as if it were not listed.
TEST(Batch, AnExtensionThatFailsIsNamedWithItsReasonAndTheScriptStillRuns) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({"QVTESTTHROW.DLL", "QVTESTNOTE.DLL"}));
  WriteFile(w.start + "/a.zys", "print 6 * 7\n");
  Outcome o = RunVexo(w, {QStringLiteral("-Q"), QStringLiteral("a.zys")});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "42\n");
  EXPECT_NE(o.err.find("The extension QVTESTTHROW.DLL is switched off: its start failed: qvtestthrow "
                       "is broken on purpose: its start throws."),
            std::string::npos)
      << o.err;
}

TEST(Batch, NothingToRunEndsAtOnce) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({}));
  Outcome o = RunVexo(w, {QStringLiteral("-Q")});
  EXPECT_EQ(o.status, 0) << o.err;
}

// ---------------------------------------------------------------- a downloaded folder

namespace {

// The options file with the automatic project merge (4149) on.
std::string OptionsMergeOn() {
  std::string bytes("ZYOPT\0\0\0\0\0\x80\x40", 12);
  bytes += std::string("\x35\x10\x01" "1", 4);
  bytes += std::string("\0\0", 2);
  return bytes;
}

// A folder as it may come from anywhere: a settings file naming the default
// modules (and the tests' module that answers the program's boxes and
// closes it), its Utility and Projects paths pointing at the folder itself,
// an options file there turning the automatic merge on, and a project.
void PlantFolder(const World& w) {
  std::string ini = "[Extensions]\n";
  int n = 1;
  for (const char* m : {"QVGED.DLL", "QVDED.DLL", "QVSCRIPT.DLL", "QVGR.DLL", "QVGRA.DLL", "QVGR2.DLL",
                        "QVGR3.DLL", "QVTED.DLL", "QVGRP.DLL", "QVTESTANSWER.DLL"})
    ini += "Extension" + std::to_string(n++) + "=" + m + "\n";
  ini += "[Paths]\nUtility=" + w.start + "/\nProjects=" + w.start + "/\n";
  WriteFile(w.start + "/VEXO.INI", ini);
  WriteFile(w.start + "/zyopt.dft", OptionsMergeOn());
  WriteFile(w.start + "/PROJECT.ZYP", "print \"the project ran\"\n");
}

std::vector<std::pair<QString, QString>> Answering(const World& w, const char* button) {
  return {{QStringLiteral("VEXO_TEST_LOG"), QString::fromStdString(w.log)},
          {QStringLiteral("VEXO_TEST_ANSWER"), QString::fromLatin1(button)}};
}

}  // namespace

// Started with no switch in such a folder, the program asks before it runs
// the project, naming it and the settings file; only Yes runs it.
TEST(StartFolder, AProjectThatTheFoldersSettingsChoseRunsOnlyWhenTheUserSaysYes) {
  struct Case {
    const char* answer;
    bool runs;
  };
  for (const Case& c : {Case{"No", false}, Case{"Yes", true}}) {
    World w;
    PlantFolder(w);
    Outcome o = RunVexo(w, {}, BinDir() + "/vexo", Answering(w, c.answer));
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::string> boxes = Lines(w.log);
    ASSERT_FALSE(boxes.empty()) << "no question was asked; " << o.err;
    const std::string& question = boxes.front();
    EXPECT_NE(question.find("merge the project " + w.start + "/PROJECT.ZYP"), std::string::npos) << question;
    EXPECT_NE(question.find(w.start + "/VEXO.INI"), std::string::npos) << question;
    bool ran = false;
    for (const std::string& b : boxes) ran = ran || b == "box: the project ran";
    EXPECT_EQ(ran, c.runs) << c.answer << ": " << Slurp(w.log);
  }
}

// A project named on the command line is the user's own choice: it runs
// without a question, even from such a folder.
TEST(StartFolder, AScriptNamedOnTheCommandLineRunsAsAsked) {
  World w;
  PlantFolder(w);
  WriteFile(w.start + "/PROJECT.ZYP", "");
  WriteFile(w.start + "/mine.zys", "print \"mine ran\"\n");
  Outcome o = RunVexo(w, {QStringLiteral("mine.zys")}, BinDir() + "/vexo", Answering(w, "No"));
  EXPECT_EQ(o.status, 0) << o.err;
  std::vector<std::string> boxes = Lines(w.log);
  ASSERT_FALSE(boxes.empty()) << o.err;
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "box: mine ran"), boxes.end()) << Slurp(w.log);
}

// A new settings file keeps the options file beside it in the configuration
// folder; the start folder gets nothing.
TEST(StartFolder, ANewSettingsFilesOptionsFileGoesIntoTheConfigurationFolder) {
  World w;
  WriteFile(w.start + "/hello.zys", "print \"hello\"\n");
  Outcome o = RunVexo(w, {QStringLiteral("-Q"), QStringLiteral("hello.zys")});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(std::filesystem::exists(w.config + "/vexo/VEXO.INI"));
  EXPECT_TRUE(std::filesystem::exists(w.config + "/vexo/zyopt.dft"));
  EXPECT_FALSE(std::filesystem::exists(w.start + "/zyopt.dft"));
  EXPECT_FALSE(std::filesystem::exists(w.start + "/VEXO.INI"));
}

// A settings file of the configuration folder whose list names one module
// only: the program starts with that module (which closes it again) and
// asks nothing first.
TEST(StartFolder, ASettingsFileNamingOneModuleStartsWithThatModule) {
  World w;
  std::filesystem::create_directories(w.config + "/vexo");
  WriteFile(w.config + "/vexo/VEXO.INI", "[Extensions]\nExtension1=QVTESTANSWER.DLL\n");
  Outcome o = RunVexo(w, {}, BinDir() + "/vexo", Answering(w, "No"), 60000);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Slurp(w.log), "");
  EXPECT_EQ(Slurp(w.config + "/vexo/VEXO.INI").rfind("[Extensions]\nExtension1=QVTESTANSWER.DLL\n", 0), 0u);
}
