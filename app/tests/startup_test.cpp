#include <gtest/gtest.h>

#include <QMdiArea>
#include <QTimer>

#include "app_fixture.h"
#include "extensions.h"
#include "mainframe.h"
#include "profile.h"
#include "qvcmd.h"
#include "qvinit.h"
#include "settings.h"
#include "tests/ui_test_support.h"

using namespace apptest;

namespace {
std::vector<std::string> Expect(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }
}  // namespace

TEST(StartUp, ModulesStartAndStopInTheirOrder) {
  World w;
  WriteFile(w.start + "/VEXO.INI",
            w.Settings({"QVTESTREC1.DLL", "QVTESTREC2.DLL"}, "[General]\nAppWindow=30,40,630,440,0\n"));
  std::string options = w.projects + "/zyopt.dft";
  setenv("VEXO_TEST_OPTIONS_FILE", options.c_str(), 1);
  static Args args({});
  {
    TestApp app(args.argc, args.argv.data());
    ASSERT_TRUE(app.InitInstance());
    // The settings file of the current directory was usable: chosen.
    EXPECT_EQ(app.GetProfileName(), w.start + "/VEXO.INI");
    CMainFrame* frame = app.GetMainWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    vexo::ui::UiPlacement p = frame->GetPlacement();
    EXPECT_EQ(p.right - p.left, 600);
    EXPECT_EQ(p.bottom - p.top, 400);
    EXPECT_EQ(app.statusWhileShowing, "Initializing Vexo...");
    EXPECT_EQ(frame->GetMessageText(), frame->GetIdlePrompt());
    EXPECT_EQ(frame->GetIdlePrompt(), QStringLiteral("Ready"));
    // The main task runs the loop; closing the window ends it.
    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.steps,
              Expect({"heap", "settings", "frame", "QVUTLINIT", "QVCMDINIT", "QVPROJINIT",
                      "QVDATASYSINIT", "QVINTINIT", "extensions", "reporters", "show", "dde",
                      "exit", "templates", "UNBINDEXTENSIONS", "QVINTEXIT", "QVDATASYSEXIT",
                      "QVPROJEXIT", "QVCMDEXIT", "QVUTLEXIT"}));
  }
  // Loaded last to first, started first to last; the broadcasts go through
  // the chain, newest module first (the graph editor, which joined before
  // them, hands its registry on through the chain when BINDEXTENSIONS
  // reaches it), and the reversed chain at the end, where
  // the options module (which joined before them) has written its file
  // already; exits last to first with the libraries still up.
  EXPECT_EQ(Lines(w.log),
            Expect({"qvtestrec2 load", "qvtestrec1 load", "qvtestrec1 INITQVEXTENSION utility=up",
                    "qvtestrec2 INITQVEXTENSION utility=up", "qvtestrec2 BINDEXTENSIONS broadcast",
                    "qvtestrec1 BINDEXTENSIONS broadcast", "qvtestrec2 BINDGEDEXTENSIONS",
                    "qvtestrec1 BINDGEDEXTENSIONS",
                    "qvtestrec1 UNBINDEXTENSIONS options-file-written",
                    "qvtestrec2 UNBINDEXTENSIONS options-file-written",
                    "qvtestrec2 EXITQVEXTENSION utility=up",
                    "qvtestrec1 EXITQVEXTENSION utility=up"}));
  EXPECT_EQ(QvGetStartupCount(), 0);
}

TEST(StartUp, TutorModeKeepsTheOptionsFileAsItWas) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({"QVTESTREC1.DLL"}));
  std::string options = w.projects + "/zyopt.dft";
  setenv("VEXO_TEST_OPTIONS_FILE", options.c_str(), 1);
  static Args args({"-tutor"});
  TestApp app(args.argc, args.argv.data());
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(QvGetTutorMode(), 1);
  QTimer::singleShot(0, app.GetMainWindow(), [&] { app.GetMainWindow()->close(); });
  app.Run();
  EXPECT_EQ(Lines(w.log)[4], "qvtestrec1 UNBINDEXTENSIONS options-file-missing");
}

// The real program started with the default modules until its main window
// is up: what it needs later only (SVG pictures and icons) is not mapped yet.
TEST(StartUp, TheDefaultModulesStartWithoutTheSvgLibrary) {
  World w;
  std::string ini = "[Extensions]\n";
  int n = 1;
  for (const char* m : kVexoDefaultExtensions) ini += "Extension" + std::to_string(n++) + "=" + m + "\n";
  ini += "Extension" + std::to_string(n) + "=QVTESTANSWER.DLL\n";
  WriteFile(w.start + "/VEXO.INI", ini);
  const std::string maps = w.root + "/maps.txt";
  Outcome o = RunVexo(w, {}, BinDir() + "/vexo",
                      {{QStringLiteral("VEXO_TEST_MAPS"), QString::fromStdString(maps)},
                       {QStringLiteral("VEXO_TEST_LOG"), QString::fromStdString(w.log)}});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string mapped = Slurp(maps);
  // The modules did start: the graph editor's and the data sheet editor's.
  EXPECT_NE(mapped.find("/qvged.so"), std::string::npos) << mapped;
  EXPECT_NE(mapped.find("/qvded.so"), std::string::npos) << mapped;
  for (const char* lib : {"libQt6Svg", "libqsvgicon", "libqsvg.so", "qvgc_svg.so"})
    EXPECT_EQ(mapped.find(lib), std::string::npos) << lib << " is mapped at start";
}

TEST(StartUp, ModulesThatAreNotThereAreSkippedWithoutAWord) {
  World w;
  // The default list names nine modules that the tests do not build.
  static Args args({});
  TestApp app(args.argc, args.argv.data());
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(app.GetProfileName(), w.config + "/vexo/VEXO.INI");
  EXPECT_TRUE(CheckExtensionList(app.GetProfileName()));
  QTimer::singleShot(0, app.GetMainWindow(), [&] { app.GetMainWindow()->close(); });
  EXPECT_EQ(app.Run(), 0);
}

// Broken extensions (tests/broken/) between two good ones: each is switched
// off with its own reason, said once at the start; the good ones start, get
// every broadcast and stop; nothing of a switched-off module runs again.
TEST(StartUp, ExtensionsThatFailAreSwitchedOffAndSayWhy) {
  World w;
  WriteFile(w.start + "/VEXO.INI",
            w.Settings({"QVTESTREC1.DLL", "QVTESTTHROW.DLL", "QVTESTNOSTART.DLL",
                        "QVTESTNEEDSGONE.DLL", "QVNOSUCHMODULE.DLL", "QVTESTREC2.DLL"}));
  std::string options = w.projects + "/zyopt.dft";
  setenv("VEXO_TEST_OPTIONS_FILE", options.c_str(), 1);
  std::string said;
  static Args args({});
  {
    TestApp app(args.argc, args.argv.data());
    auto answered = vexo::ui::testing::AnswerMessageBox(QStringLiteral("OK"), &said);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(*answered) << "no message said which extensions failed";
    const std::vector<ExtensionStatus>& status = GetExtensionStatus();
    ASSERT_EQ(status.size(), 14u);
    struct Row {
      size_t entry;
      ExtensionState state;
      const char* reason;  // a part of the reason; null: none
    };
    const Row rows[] = {
        {8, ExtensionState::Started, nullptr},
        {9, ExtensionState::StartFailed, "its start failed: qvtestthrow is broken on purpose: its start throws"},
        {10, ExtensionState::NoStart, "the module has no entry point INITQVEXTENSION"},
        {11, ExtensionState::LoadFailed, "libqvtestgone.so"},
        {12, ExtensionState::NotThere, nullptr},
        {13, ExtensionState::Started, nullptr},
    };
    for (const Row& r : rows) {
      const ExtensionStatus& st = status[r.entry];
      EXPECT_EQ(st.state, r.state) << st.entry;
      if (!r.reason) {
        EXPECT_EQ(st.reason, "") << st.entry;
        EXPECT_EQ(said.find(st.entry), std::string::npos) << said;
        continue;
      }
      EXPECT_NE(st.reason.find(r.reason), std::string::npos) << st.reason;
      // The message names the extension and gives its reason.
      EXPECT_NE(said.find("The extension " + st.entry + " is switched off: " + st.reason), std::string::npos)
          << said;
    }
    EXPECT_EQ(GetExtensionHandles()[9], nullptr);
    EXPECT_EQ(GetExtensionHandles()[10], nullptr);
    EXPECT_NE(GetExtensionHandles()[13], nullptr);
    QTimer::singleShot(0, app.GetMainWindow(), [&] { app.GetMainWindow()->close(); });
    EXPECT_EQ(app.Run(), 0);
  }
  EXPECT_EQ(Lines(w.log),
            Expect({"qvtestrec2 load", "qvtestrec1 load", "qvtestrec1 INITQVEXTENSION utility=up",
                    "qvtestrec2 INITQVEXTENSION utility=up", "qvtestrec2 BINDEXTENSIONS broadcast",
                    "qvtestrec1 BINDEXTENSIONS broadcast", "qvtestrec2 BINDGEDEXTENSIONS",
                    "qvtestrec1 BINDGEDEXTENSIONS",
                    "qvtestrec1 UNBINDEXTENSIONS options-file-written",
                    "qvtestrec2 UNBINDEXTENSIONS options-file-written",
                    "qvtestrec2 EXITQVEXTENSION utility=up",
                    "qvtestrec1 EXITQVEXTENSION utility=up"}));
  EXPECT_EQ(QvGetStartupCount(), 0);
}
