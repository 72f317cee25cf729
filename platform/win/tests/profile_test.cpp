#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <sstream>
#include <string>

#include "profile.h"

using namespace vexo::win;

namespace {

std::string TempDir() {
  char tmpl[] = "/tmp/vexo-profile-XXXXXX";
  return mkdtemp(tmpl);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const char kIni[] =
    "; settings\r\n"
    "[General]\r\n"
    "AppWindow = 0 1 10 20 300 200 \r\n"
    "Filter1=\"Text Files (*.txt)\"\r\n"
    "\r\n"
    "[paths]\r\n"
    "DataSheets=/home/u/data\r\n"
    "datasheets=/second/wins/not\r\n"
    "Count=42abc\r\n"
    "Bad=abc\r\n"
    "Neg=-7\r\n";

TEST(Profile, LookupsIgnoreCaseTakeTheFirstMatchAndTrim) {
  Profile p;
  p.SetText(kIni);
  struct {
    const char* section;
    const char* key;
    const char* want;
  } cases[] = {
      {"general", "APPWINDOW", "0 1 10 20 300 200"},
      {"General", "Filter1", "Text Files (*.txt)"},
      {"PATHS", "DataSheets", "/home/u/data"},
      {"Paths", "Missing", "dflt"},
      {"Nowhere", "DataSheets", "dflt"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.GetString(c.section, c.key, "dflt"), c.want) << c.key;
  EXPECT_EQ(p.GetInt("Paths", "Count", 5), 42);
  EXPECT_EQ(p.GetInt("Paths", "Bad", 5), 0);
  EXPECT_EQ(p.GetInt("Paths", "Neg", 5), -7);
  EXPECT_EQ(p.GetInt("Paths", "None", 5), 5);
  EXPECT_EQ(p.Sections(), (std::vector<std::string>{"General", "paths"}));
}

TEST(Profile, WritesKeepOrderAndComments) {
  Profile p;
  p.SetText(kIni);
  p.Set("PATHS", "datasheets", "/new");      // first match replaced, its spelling kept
  p.Set("General", "Filter2", "All (*.*)");  // after the last non-blank line of the section
  p.Set("Extensions", "Extension1", "QVGED.DLL");
  p.RemoveKey("paths", "Bad");
  EXPECT_EQ(p.Text(),
            "; settings\n"
            "[General]\n"
            "AppWindow = 0 1 10 20 300 200 \n"
            "Filter1=\"Text Files (*.txt)\"\n"
            "Filter2=All (*.*)\n"
            "\n"
            "[paths]\n"
            "DataSheets=/new\n"
            "datasheets=/second/wins/not\n"
            "Count=42abc\n"
            "Neg=-7\n"
            "\n"
            "[Extensions]\n"
            "Extension1=QVGED.DLL\n");
  p.RemoveSection("general");
  EXPECT_EQ(p.Sections(), (std::vector<std::string>{"paths", "Extensions"}));
}

TEST(Profile, TextThatWouldBecomeLinesOfItsOwnIsRefused) {
  std::string file = TempDir() + "/VEXO.INI";
  ASSERT_TRUE(WritePrivateProfileString("Paths", "Scripts", "/s", file));
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } refused[] = {
      {"Paths", "Scripts", "/x\n[Extensions]\nExtension1=EVIL.DLL"},
      {"Paths", "Scripts", "/x\rY=1"},
      {"Paths", "A=B", "1"},
      {"Pa]ths", "Scripts", "1"},
      {"Paths\nX", "Scripts", "1"},
      {"Paths", " ", "1"},
  };
  for (const auto& r : refused)
    EXPECT_FALSE(WritePrivateProfileString(r.section, r.key, r.value, file)) << r.value;
  EXPECT_EQ(Slurp(file), "[Paths]\nScripts=/s\n");
}

TEST(Profile, PlatformCallsOnAFile) {
  std::string file = TempDir() + "/VEXO.INI";
  EXPECT_EQ(GetPrivateProfileString("General", "AppWindow", "none", file), "none");
  ASSERT_TRUE(WritePrivateProfileString("General", "AppWindow", "1 2 3", file));
  ASSERT_TRUE(WritePrivateProfileString("Paths", "Scripts", "/s", file));
  EXPECT_EQ(GetPrivateProfileString("general", "appwindow", "", file), "1 2 3");
  EXPECT_EQ(GetPrivateProfileString("Paths", nullptr, "", file), std::string("Scripts\0", 8));
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", file),
            std::string("General\0Paths\0", 14));
  ASSERT_TRUE(WritePrivateProfileString("General", "AppWindow", nullptr, file));
  ASSERT_TRUE(WritePrivateProfileString("Paths", nullptr, nullptr, file));
  EXPECT_EQ(Slurp(file), "[General]\n\n");  // the blank separator stays
}

TEST(Profile, FailedSaveLeavesTheOldFile) {
  std::string file = TempDir() + "/VEXO.INI";
  ASSERT_TRUE(WritePrivateProfileString("General", "A", "1", file));
  // A file size limit makes the write fail even for root.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = {64, old.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  bool saved = WritePrivateProfileString("General", "A", std::string(1000, 'x').c_str(), file);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(saved);
  EXPECT_EQ(Slurp(file), "[General]\nA=1\n");
}

TEST(Profile, WindowsDirectoryFollowsXdgConfigHome) {
  std::string dir = TempDir();
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(WindowsDirectory(), dir + "/vexo");
  struct stat st;
  EXPECT_EQ(stat((dir + "/vexo").c_str(), &st), 0);
  ASSERT_TRUE(WriteProfileString("windows", "DragScrollDelay", "50"));
  EXPECT_EQ(GetProfileInt("Windows", "dragscrolldelay", 0), 50);
}

}  // namespace
