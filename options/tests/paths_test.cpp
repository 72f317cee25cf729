/*
 * Exercises the path slots: how slot, key and option id lead to each other, how an extension picks
 * a directory, how file names are joined, and how the settings file supplies and receives paths. A
 * slot with an option keeps its directory in the option store, so the tests write on one side, by
 * slot, key or settings file, and read on the other. The settings calls need a settings file to be
 * named first and throw without one.
 */
#include <gtest/gtest.h>

#include "optfixture.h"
#include "qvexcept.h"

namespace {

TEST_F(OptionsTest, SlotsWithoutOptionAnswerNothing) {
  EXPECT_EQ(GetPath(3), "");
  EXPECT_EQ(GetPath(7), "");
  EXPECT_EQ(GetPath(12), "");
  // Two kinds of refusal are told apart: 75 for slot 12 and for a null directory, 0 for slot 3.
  // GetPath answers an empty text for slots 3 and 12 alike.
  EXPECT_EQ(SetPath(12, dir.c_str()), 75);
  EXPECT_EQ(SetPath(0, nullptr), 75);
  EXPECT_EQ(SetPath(3, dir.c_str()), 0);
  uint16_t slot = 0;
  // An unknown key still writes the slot, unlike GetDirectoryForExtension, which leaves its output
  // untouched when it fails.
  EXPECT_EQ(FindPathSlot("Tutorial", &slot), 0);
  EXPECT_EQ(slot, QV_NO_PATH_SLOT);
  EXPECT_EQ(GetPathSlotOfOption(4152), 4);
  EXPECT_EQ(GetPathSlotOfOption(4000), QV_NO_PATH_SLOT);
}

TEST_F(OptionsTest, SlotKeysMatchWithoutRegardToCase) {
  std::string projects = MakeDir("projects");
  EXPECT_EQ(SetPathByName("projects", projects.c_str()), 1);
  // Slot 4 and option 4152 are two ways to the same text, so a path set by key shows up in both.
  EXPECT_EQ(Option(4152), projects);
  EXPECT_EQ(GetPath(QV_PATH_PROJECTS), projects);
  EXPECT_EQ(SetPathByName("Tutorial", projects.c_str()), 0);
  uint16_t slot = 99;
  EXPECT_EQ(FindPathSlot("GRAPHSHEETS", &slot), 1);
  EXPECT_EQ(slot, 2);
}

TEST_F(OptionsTest, ExtensionsChooseTheirSlotWithoutRegardToCase) {
  std::string graphs = MakeDir("graphs"), sheets = MakeDir("sheets"), scripts = MakeDir("scripts");
  ASSERT_EQ(SetPath(QV_PATH_GRAPHSHEETS, graphs.c_str()), 1);
  ASSERT_EQ(SetPath(QV_PATH_DATASHEETS, sheets.c_str()), 1);
  ASSERT_EQ(SetPath(QV_PATH_SCRIPTS, scripts.c_str()), 1);
  const struct {
    const char* ext;
    // The reference is bound to the directory strings above, which outlive the table.
    const std::string& dir;
  } cases[] = {{".GRF", graphs}, {".grf", graphs}, {".Zyg", graphs}, {".ZYD", sheets},
               {".dsf", sheets}, {".zys", scripts}, {".txt", scripts}, {"", scripts}};
  // Both ".txt" and the empty extension lead to the scripts directory, as ".zys" does. Only a null
  // extension is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    std::string got = "x";
    EXPECT_EQ(GetDirectoryForExtension(c.ext, got), 1);
    EXPECT_EQ(got, c.dir);
  }
  std::string untouched = "x";
  EXPECT_EQ(GetDirectoryForExtension(nullptr, untouched), 0);
  EXPECT_EQ(untouched, "x");
}

TEST_F(OptionsTest, BuildFileNameJoinsDirectoryNameAndDefaultExtension) {
  const struct {
    const char* name;
    const char* dir;
    const char* ext;
    const char* out;
  } cases[] = {
      {"zyopt.dft", "/a/b", ".DFT", "/a/b/zyopt.dft"},
      {"zyopt.dft", "/a/b/", ".DFT", "/a/b/zyopt.dft"},
      {"zyopt.dft", "/", ".DFT", "/zyopt.dft"},
      {"zyopt.dft", "", ".DFT", "zyopt.dft"},
      {"zyopt.dft", nullptr, ".DFT", "zyopt.dft"},
      {"Project", "/home/u/Vexo", ".ZYP", "/home/u/Vexo/Project.ZYP"},
      {"Project", "/d", nullptr, "/d/Project"},
      {"/x/Data.zyd", "/d", ".ZYD", "/x/Data.zyd"},
      {"sub/y", "/d", ".E", "sub/y.E"},
      {".hidden", "/d", ".E", "/d/.hidden.E"},
  };
  // A slash is added only if the directory lacks one. A name that holds a slash ignores the
  // directory, so "sub/y" becomes "sub/y.E". The default extension goes only to names without one;
  // the leading dot of ".hidden" does not count as the start of an extension.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(BuildFileName(out, c.name, c.dir, c.ext), 1);
    EXPECT_EQ(out, c.out);
  }
  EXPECT_TRUE(reports.Texts().empty());
}

TEST_F(OptionsTest, ATooLongFileNameIsReported) {
  // The directory is QV_MAX_FILE_NAME - 5 characters long. The slash brings it to 4 below the
  // limit, and the 9 characters of the name no longer fit.
  std::string longDir = "/" + std::string(QV_MAX_FILE_NAME - 6, 'd');
  std::string out;
  EXPECT_EQ(BuildFileName(out, "zyopt.dft", longDir.c_str(), ".DFT"), 0);
  // After a failure the output holds the parts that still fitted, here the directory and its
  // slash.
  EXPECT_EQ(out, longDir + "/");
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_EQ(reports.Texts()[0],
            "WARNING: Your file specifications (i.e., path + file name + file extension) are "
            "too long.");
  reports.Clear();
  // This name and the 4 characters of ".ZYD" make exactly QV_MAX_FILE_NAME, which is still
  // allowed. One character more fails, and the extension is left off.
  std::string fits(QV_MAX_FILE_NAME - 4, 'n');
  EXPECT_EQ(BuildFileName(out, fits.c_str(), "", ".ZYD"), 1);
  EXPECT_EQ(BuildFileName(out, (fits + "x").c_str(), "", ".ZYD"), 0);
  EXPECT_EQ(out, fits + "x");
}

TEST_F(OptionsTest, SettingsPathsOverrideOnlyWithValidDirectories) {
  std::string fromFile = MakeDir("fromfile"), fromIni = MakeDir("fromini");
  ASSERT_EQ(SetOptionString(4007, fromFile.c_str()), 1);
  ASSERT_EQ(SetOptionString(4006, fromFile.c_str()), 1);
  // One entry is valid, one names a directory that does not exist, and one has a key without a
  // slot. Only the second gives a report.
  WriteText(settings, "[Paths]\nGraphSheets=" + fromIni + "\nUtility=" + dir +
                          "/gone\nTutorial=/somewhere\n");
  ApplyProfilePaths();
  EXPECT_EQ(Option(4007), fromIni);
  // A bad entry is reported and leaves the value it would have replaced.
  EXPECT_EQ(Option(4006), fromFile);
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_NE(reports.Texts()[0].find("for the Utility path"), std::string::npos);
}

TEST_F(OptionsTest, GetPathFallsBackToTheSettingsFileAndReportsABadEntryOnce) {
  std::string sheets = MakeDir("sheets");
  WriteText(settings, "[paths]\ndatasheets=" + sheets + "/\nScripts=" + dir + "/gone\n");
  EXPECT_EQ(GetPath(QV_PATH_DATASHEETS), sheets);
  // The directory found in the settings file is also stored in the option, without its trailing
  // slash.
  EXPECT_EQ(Option(4008), sheets);
  EXPECT_EQ(GetPath(QV_PATH_SCRIPTS), "");
  EXPECT_EQ(GetPath(QV_PATH_SCRIPTS), "");
  EXPECT_EQ(reports.Texts().size(), 1u);
}

TEST_F(OptionsTest, PathOptionsAreWrittenToTheSettingsFileInOrder) {
  WriteText(settings, "; kept\n[Paths]\nTutorial=/t\n");
  std::string a = MakeDir("a"), b = MakeDir("b");
  // Projects is set before Utility, yet Utility is written first: the file follows the order of
  // the slots, not of the sets.
  ASSERT_EQ(SetOptionString(4152, a.c_str()), 1);
  ASSERT_EQ(SetOptionString(4006, b.c_str()), 1);
  WriteProfilePaths();
  std::string ini;
  {
    // The inner scope closes the stream before the settings calls that follow.
    std::ifstream in(settings);
    ini.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(ini, "; kept\n[Paths]\nTutorial=/t\nUtility=" + b + "\nProjects=" + a + "\n");
  EXPECT_EQ(WritePathToProfile(4008), 0);  // empty: nothing written
  EXPECT_EQ(WritePathToProfile(4000), 0);  // no slot
}

TEST_F(OptionsTest, SettingsOperationsNeedTheSettingsFile) {
  SetPathsSettingsFile("");
  std::string text;
  EXPECT_THROW(ReadPathFromProfile(0, text), CQvException);
  // With a settings file an empty option answers 0, as the test before shows. The exception here
  // means that the file is checked before the option's text.
  EXPECT_THROW(WritePathToProfile(4008), CQvException);
}

}  // namespace
