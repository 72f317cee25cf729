#include <gtest/gtest.h>

#include <QMdiArea>
#include <QTimer>

#include "app_fixture.h"
#include "mainframe.h"
#include "profile.h"
#include "qvcmd.h"
#include "qvinit.h"
#include "settings.h"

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
