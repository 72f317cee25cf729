#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <sys/stat.h>

#include "app_fixture.h"
#include "extensions.h"
#include "mainframe.h"
#include "modload.h"
#include "profile.h"
#include "settings.h"
#include "uiapp.h"

using namespace apptest;

namespace {
VexoDirectories Dirs(const World& w) {
  VexoDirectories d;
  d.exe = w.root + "/exe/";
  d.current = w.start + "/";
  d.windows = w.config + "/vexo/";
  std::filesystem::create_directories(d.exe);
  std::filesystem::create_directories(d.windows);
  return d;
}
std::string List(const std::vector<std::string>& entries) {
  std::string text = "[Extensions]\n";
  for (size_t i = 0; i < entries.size(); ++i)
    text += "Extension" + std::to_string(i + 1) + "=" + entries[i] + "\n";
  return text;
}
}  // namespace

TEST(Settings, TheListMustNameTheSevenRequiredModules) {
  World w;
  std::string p = w.start + "/VEXO.INI";
  struct Case {
    std::vector<std::string> entries;
    bool usable;
  };
  const Case cases[] = {
      {{"QVGED.DLL", "QVDED.DLL", "QVSCRIPT.DLL", "QVGR.DLL", "QVGRA.DLL", "QVGR2.DLL", "QVTED.DLL"}, true},
      // Only the two optional ones missing: still usable.
      {{"QVGED.DLL", "QVDED.DLL", "QVSCRIPT.DLL", "QVGR.DLL", "QVGRA.DLL", "QVGR2.DLL", "QVGR3.DLL", "QVTED.DLL", "QVGRP.DLL"}, true},
      {{"QVGED.DLL", "QVDED.DLL", "QVSCRIPT.DLL", "QVGR.DLL", "QVGRA.DLL", "QVTED.DLL"}, false},
      // Lower case does not count; a name split over two entries does.
      {{"qvged.dll", "QVDED.DLL", "QVSCRIPT.DLL", "QVGR.DLL", "QVGRA.DLL", "QVGR2.DLL", "QVTED.DLL"}, false},
      {{"QVG", "ED.DLL", "QVDED.DLL", "QVSCRIPT.DLL", "QVGR.DLL", "QVGRA.DLL", "QVGR2.DLL", "QVTED.DLL"}, true},
  };
  for (const Case& c : cases) {
    WriteFile(p, List(c.entries));
    EXPECT_EQ(CheckExtensionList(p), c.usable) << List(c.entries);
  }
}

TEST(Settings, AUsableFileIsUsedAsItIsAndANewOneGetsTheDefaults) {
  World w;
  VexoDirectories d = Dirs(w);
  // Nothing anywhere: a new file in the Windows directory with the defaults.
  std::string chosen = LocateIniFile(d);
  EXPECT_EQ(chosen, d.windows + "VEXO.INI");
  vexo::win::Profile written(chosen);
  ASSERT_TRUE(written.Load());
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(written.GetString("Extensions", "Extension" + std::to_string(i + 1), ""),
              kVexoDefaultExtensions[i]);
  EXPECT_EQ(written.GetString("Paths", "Application", ""), d.exe);
  for (const char* key : {"DataSheets", "GraphSheets", "Scripts"})
    EXPECT_EQ(written.GetString("Paths", key, ""), d.current) << key;
  // The options file and the automatic project live beside the settings
  // file, never in the folder the program happened to start in.
  for (const char* key : {"Utility", "Projects"})
    EXPECT_EQ(written.GetString("Paths", key, ""), d.windows) << key;
  // A usable file in the current directory is chosen and left untouched.
  std::string mine = w.Settings({"MINE.DLL"});
  WriteFile(d.current + "VEXO.INI", mine);
  EXPECT_EQ(LocateIniFile(d), d.current + "VEXO.INI");
  EXPECT_EQ(Slurp(d.current + "VEXO.INI"), mine);
}

TEST(Settings, TheConfigurationFoldersOwnFileIsUsedAsItIsWhateverItsList) {
  World w;
  VexoDirectories d = Dirs(w);
  // A writable but unusable file in the current directory is not chosen
  // and never rewritten.
  std::string unusable = List({"QVDED.DLL"}) + "[Paths]\nProjects=/keep/\n";
  WriteFile(d.current + "VEXO.INI", unusable);
  // The configuration folder's file names one module: it is the user's
  // choice, taken as it is, with no question that would hold the start.
  for (const std::string& theirs :
       {List({"QVBENCHSHOWN.DLL"}),
        List({"QVGED.DLL", "A.DLL", "B.DLL", "C.DLL", "D.DLL", "E.DLL", "F.DLL", "G.DLL", "H.DLL",
              "EXTRA10.DLL", "EXTRA11.DLL"})}) {
    WriteFile(d.windows + "VEXO.INI", theirs);
    EXPECT_EQ(LocateIniFile(d), d.windows + "VEXO.INI");
    EXPECT_EQ(Slurp(d.windows + "VEXO.INI"), theirs);
    EXPECT_EQ(Slurp(d.current + "VEXO.INI"), unusable);
  }
}

TEST(Settings, AUsableFileInTheWindowsDirectoryWinsOverAnUnusableOneHere) {
  World w;
  VexoDirectories d = Dirs(w);
  WriteFile(d.current + "VEXO.INI", List({"QVDED.DLL"}));
  std::string good = w.Settings({});
  WriteFile(d.windows + "VEXO.INI", good);
  EXPECT_EQ(LocateIniFile(d), d.windows + "VEXO.INI");
  EXPECT_EQ(Slurp(d.windows + "VEXO.INI"), good);
  // A usable file that cannot be written is passed over as well.
  std::string ro = d.exe + "VEXO.INI";
  WriteFile(ro, good);
  chmod(ro.c_str(), 0444);
  WriteFile(d.windows + "VEXO.INI", good);
  EXPECT_EQ(LocateIniFile(d), getuid() == 0 ? ro : d.windows + "VEXO.INI");
}

TEST(CommandLine, SwitchesAreWholeWordsInAnyCase) {
  struct Case {
    std::vector<std::string> args;
    bool behind, tutor, minimize, hide, batch;
  };
  const Case cases[] = {
      {{"-behind"}, true, false, false, false, false},
      {{"-Tutor", "a.zys"}, false, true, false, false, false},
      // File names that hold a switch's text turn nothing on.
      {{"/data/MY-TUTORIAL.ZYD", "RUN-HIDEOUT.ZYD"}, false, false, false, false, false},
      {{"-HIDEX", "-MINIMIZEIT"}, false, false, false, false, false},
      {{"-MINIMIZE", "-HIDE"}, false, false, true, true, false},
      {{"-q", "s.zys"}, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    VexoStart s = VexoParseCommandLine(c.args);
    EXPECT_EQ(s.behind, c.behind);
    EXPECT_EQ(s.tutor, c.tutor);
    EXPECT_EQ(s.minimize, c.minimize);
    EXPECT_EQ(s.hide, c.hide);
    EXPECT_EQ(s.batch, c.batch);
  }
  EXPECT_EQ(VexoParseCommandLine({"-Q", "my script.zys"}).commandLine, "-Q \"my script.zys\"");
}

TEST(Extensions, EntriesNameModulesOfTheModuleFolderOnly) {
  EXPECT_EQ(ExtensionModuleName("QVDED.DLL"), "qvded");
  EXPECT_EQ(ExtensionModuleName("QvTestRec1.dll"), "qvtestrec1");
  EXPECT_EQ(ExtensionModuleName("qvgr"), "qvgr");
  // A path stays a path, and the loader refuses it.
  EXPECT_EQ(ExtensionModuleName("/tmp/evil.DLL"), "/tmp/evil.DLL");
  EXPECT_EQ(QvLoadModule(ExtensionModuleName("/tmp/evil.DLL")), nullptr);
  EXPECT_EQ(QvLoadModule(ExtensionModuleName("../evil.DLL")), nullptr);
}

TEST(Placement, TheSavedPlacementIsSignedAndLandsOnTheScreens) {
  World w;
  static apptest::Args args({});
  vexo::ui::CUiApp app(args.argc, args.argv.data());
  std::string profile = w.start + "/VEXO.INI";
  CMainFrame frame;
  frame.LoadFrame();
  EXPECT_FALSE(frame.RestoreWindowPlacement(profile));
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* value;
    QRect expect;
    bool maximized;
  };
  const Case cases[] = {
      {"30,40,530,440,0", QRect(30, 40, 500, 400), false},
      // Left of the screen, as a signed number: pulled onto it.
      {"-20,10,480,410,0", QRect(0, 10, 500, 400), false},
      // Only four numbers: not maximised.
      {"50,60,350,260", QRect(50, 60, 300, 200), false},
      {"10,20,500,400,1", QRect(10, 20, 490, 380), true},
  };
  for (const Case& c : cases) {
    frame.showNormal();
    vexo::win::WritePrivateProfileString("General", "AppWindow", c.value, profile);
    ASSERT_TRUE(frame.RestoreWindowPlacement(profile));
    vexo::ui::UiPlacement p = frame.GetPlacement();
    EXPECT_EQ(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), c.expect.translated(screen.topLeft()))
        << c.value;
    EXPECT_EQ(p.maximized, c.maximized) << c.value;
  }
  frame.showNormal();
  frame.setGeometry(-15, 25, 400, 300);
  frame.SaveWindowPlacement(profile);
  EXPECT_EQ(vexo::win::GetPrivateProfileString("General", "AppWindow", "", profile), "-15,25,385,325,0");
}
