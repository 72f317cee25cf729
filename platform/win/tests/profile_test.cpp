/*
 * Runs the settings file code against literal texts and against real files in scratch directories.
 * The first tests work on a Profile in memory; the later ones go through the platform-style calls
 * and compare the bytes on disk with what a lookup answers. Those calls share one cache of parsed
 * files, one batch depth and one chosen program file for the whole process, so most tests use a
 * path of their own, and faults, limits and the program file are put back after use.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "profile.h"
#include "safesave.h"

using namespace vexo::win;

namespace {

// mkdtemp changes the array in place and returns a pointer to it; the std::string return type
// copies the name before the array goes away.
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

// Each line serves a case: a comment, blanks around a value, enclosing quotes, a key repeated in
// other letter case, digits followed by letters, no digits at all, and a minus sign. The carriage
// returns must vanish on reading.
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
  // A key that is present without leading digits gives 0, not the default; only the absent key two
  // lines below gives 5.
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
  // The section does not exist yet and the last line is not blank, so Set adds a blank line, the
  // header and the key at the end.
  p.Set("Extensions", "Extension1", "QVGED.DLL");
  p.RemoveKey("paths", "Bad");
  // Untouched lines come back as they were, down to the blank after 200; only the carriage returns
  // are gone.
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
  // Unchecked, the first row would add a section of its own. A carriage return alone counts as a
  // line break too, and the key of one blank is empty once trimmed.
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
  // The refused writes return before any save, so the file still holds only the first write.
  EXPECT_EQ(Slurp(file), "[Paths]\nScripts=/s\n");
}

TEST(Profile, PlatformCallsOnAFile) {
  std::string file = TempDir() + "/VEXO.INI";
  EXPECT_EQ(GetPrivateProfileString("General", "AppWindow", "none", file), "none");
  ASSERT_TRUE(WritePrivateProfileString("General", "AppWindow", "1 2 3", file));
  ASSERT_TRUE(WritePrivateProfileString("Paths", "Scripts", "/s", file));
  EXPECT_EQ(GetPrivateProfileString("general", "appwindow", "", file), "1 2 3");
  // The length is given because the closing NUL counts: 7 letters and a NUL make 8. The section
  // list below is 7 + 1 + 5 + 1 = 14.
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
  // Only the soft limit drops to 64 bytes. The hard limit stays, so the old value can be set again
  // without privileges. With SIGXFSZ ignored, the oversized write returns an error instead of
  // ending the process.
  struct rlimit small = {64, old.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  bool saved = WritePrivateProfileString("General", "A", std::string(1000, 'x').c_str(), file);
  // Put back before the checks, since the limit applies to every file the process writes.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(saved);
  EXPECT_EQ(Slurp(file), "[General]\nA=1\n");
}

TEST(Profile, LinesEndingInCarriageReturnsAreStableAcrossSaves) {
  // Runs of carriage returns before a line break, at the end of a text without one, and on lines
  // that are otherwise empty.
  const char* texts[] = {
      "[S]\r\r\nk=v\r\r\r\n",
      "k=v\r\r",
      "[A]\r\n\r\r\n;c\r\r\n",
      "\r\r\r\n",
  };
  std::string file = TempDir() + "/VEXO.INI";
  for (const char* text : texts) {
    std::ofstream(file, std::ios::binary) << text;
    Profile first(file);
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(first.Save());
    // The first save may change the bytes, as it drops the carriage returns; from then on, loading
    // and saving must reproduce them exactly.
    const std::string once = Slurp(file);
    Profile second(file);
    ASSERT_TRUE(second.Load());
    ASSERT_TRUE(second.Save());
    EXPECT_EQ(Slurp(file), once) << "saved twice: " << text;
    EXPECT_EQ(once.find('\r'), std::string::npos) << text;
  }
}

TEST(Profile, OversizedFilesAndLinesCostNothingAndLoseNothing) {
  std::string dir = TempDir();
  const std::string big = dir + "/BIG.INI";
  {
    // The inner block closes the stream, so the whole file is on disk before it is read.
    std::ofstream out(big, std::ios::binary);
    // The key at the top is well formed, but 5 MiB is over the 4 MiB limit, so the file is refused
    // as a whole and the lookup falls back to its default.
    out << "[Paths]\nScripts=/s\n" << std::string(5 * 1024 * 1024, ';') << "\n";
  }
  const std::string bigBefore = Slurp(big);
  EXPECT_EQ(GetPrivateProfileString("Paths", "Scripts", "default", big), "default")
      << "a file far larger than a settings file is not read";
  EXPECT_FALSE(WritePrivateProfileString("Paths", "Scripts", "/t", big));
  EXPECT_EQ(Slurp(big), bigBefore) << "nor cut down by a write";

  const std::string longLine = dir + "/LONG.INI";
  // Over 100 KiB, past the 64 KiB limit for one line: a lookup does not see it as a key, yet a
  // save must carry it along unchanged.
  const std::string line = "Long=" + std::string(100 * 1024, 'x');
  {
    std::ofstream out(longLine, std::ios::binary);
    out << "[Paths]\n" << line << "\nScripts=/s\n";
  }
  EXPECT_EQ(GetPrivateProfileString("Paths", "Long", "absent", longLine), "absent");
  EXPECT_EQ(GetPrivateProfileString("Paths", "Scripts", "", longLine), "/s");
  ASSERT_TRUE(WritePrivateProfileString("Paths", "Scripts", "/t", longLine));
  EXPECT_EQ(Slurp(longLine), "[Paths]\n" + line + "\nScripts=/t\n") << "the long line is kept";
  EXPECT_FALSE(WritePrivateProfileString("Paths", "Key", std::string(70 * 1024, 'v').c_str(),
                                         longLine))
      << "a value that could not be read back is not written";
}

TEST(Profile, AFileIsReadOnceAndAgainOnlyWhenItChanges) {
  std::string file = TempDir() + "/VEXO.INI";
  std::ofstream(file) << "[A]\nk=one\n";
  EXPECT_EQ(GetPrivateProfileString("A", "k", "", file), "one");
  // Same size, same time, same file: taken as unchanged, so the parsed copy
  // answers (the proof that the file is not read at every call).
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(7);
    f << "two";
  }
  // The stamp compares the modification time down to the nanosecond, so the exact times are put
  // back. Writing in place has already kept the inode.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(GetPrivateProfileString("A", "k", "", file), "one");
  // A change seen on disk is read.
  std::ofstream(file) << "[A]\nk=three\n";
  // The new text is 12 bytes where the old was 10, so the stamp differs even if both writes fell
  // on the same clock tick.
  EXPECT_EQ(GetPrivateProfileString("A", "k", "", file), "three");
  ASSERT_TRUE(WritePrivateProfileString("A", "j", "4", file));
  EXPECT_EQ(GetPrivateProfileString("A", "j", "", file), "4");
  // The write built on the text changed from outside: k=three survives beside the new key.
  EXPECT_EQ(Slurp(file), "[A]\nk=three\nj=4\n");
}

// The settings saver failed at each of its writes and allocations in turn:
// the call fails, the old file stays whole with nothing beside it, and the
// next lookup still answers the old value.
TEST(Profile, AWriteFailedAtEveryStepLeavesTheOldFile) {
  std::string dir = TempDir();
  std::string file = dir + "/VEXO.INI";
  std::string old;
  for (int i = 0; i < 40; ++i) old += "[S" + std::to_string(i) + "]\nKey=value " + std::to_string(i) + "\n";
  // Counted as the failing writes will run: with the file read already.
  auto restore = [&] {
    // The temporary stream closes at the end of the statement. The lookup after it then puts the
    // parsed file in the cache, so the write that follows does not have to load it.
    std::ofstream(file) << old;
    ASSERT_EQ(GetPrivateProfileString("S3", "Key", "", file), "value 3");
  };
  restore();
  ASSERT_TRUE(WritePrivateProfileString("S3", "Key", "new", file));
  // One successful write measures how many writes and allocations a save takes; these totals bound
  // the loops below, which fail each of them once.
  const SaveCounts counts = GetSaveCounts();
  ASSERT_GE(counts.writes, 1);
  ASSERT_GT(counts.allocations, 0) << "the allocation counter is linked";
  // A new file, so that the parsed copy cannot be taken for current.
  std::filesystem::remove(file);
  restore();
  // Kind 0 fails the n-th write, kind 1 the n-th allocation, both counted from 1.
  for (int kind = 0; kind < 2; ++kind) {
    const long total = kind == 0 ? counts.writes : counts.allocations;
    for (long n = 1; n <= total; ++n) {
      SaveFaults faults;
      (kind == 0 ? faults.failWriteAt : faults.failAllocationAt) = n;
      SetSaveFaults(faults);
      bool saved = false, outOfMemory = false;
      try {
        saved = WritePrivateProfileString("S3", "Key", "new", file);
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
      }
      // Cleared at once, so that none of the checks below runs with a fault still set.
      SetSaveFaults({});
      EXPECT_FALSE(saved) << kind << " " << n;
      // The two kinds fail differently: a file error is caught in Save and answered as false,
      // while a failed allocation passes through to the caller as bad_alloc.
      EXPECT_EQ(outOfMemory, kind == 1) << kind << " " << n;
      EXPECT_EQ(Slurp(file), old) << kind << " " << n;
      int entries = 0;
      for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it)
        ++entries;
      EXPECT_EQ(entries, 1) << kind << " " << n << ": nothing left beside the file";
      // The write changes a copy of the cached profile and moves it into the cache only after a
      // good save, so a failed one leaves the old value there.
      EXPECT_EQ(GetPrivateProfileString("S3", "Key", "", file), "value 3") << kind << " " << n;
    }
  }
}

// Answers 0 when the file cannot be examined.
ino_t InodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A save writes a new file and renames it over the old one, so the inode
// tells whether the file was saved.
TEST(Profile, WritesInABatchAreSavedOnceWhenTheOutermostBatchCloses) {
  std::string dir = TempDir();
  std::string file = dir + "/v.ini";
  std::ofstream(file) << "; kept\n[General]\nAppWindow=0,0,1,1,0\n";
  const ino_t before = InodeOf(file);
  {
    ProfileWriteBatch outer;
    {
      // Closing this one only lowers the depth from 2 to 1, so nothing is saved until the outer
      // batch ends.
      ProfileWriteBatch inner;
      EXPECT_TRUE(WritePrivateProfileString("General", "AppWindow", "5,6,700,500,1", file));
      for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(WritePrivateProfileString("Recent File List", ("File" + std::to_string(i)).c_str(),
                                              ("/d/" + std::to_string(i) + ".zyd").c_str(), file));
      EXPECT_TRUE(WritePrivateProfileString("Recent File List", "File4", nullptr, file));
      // Refused at once, as outside a batch, and nothing of it is kept.
      EXPECT_FALSE(WritePrivateProfileString("General", "Bad", "two\nlines", file));
    }
    // Reads see the writes; the file does not have them yet.
    EXPECT_EQ(GetPrivateProfileString("General", "AppWindow", "", file), "5,6,700,500,1");
    // The default comes back because the removal, too, is already in the kept copy.
    EXPECT_EQ(GetPrivateProfileString("Recent File List", "File4", "gone", file), "gone");
    EXPECT_EQ(InodeOf(file), before);
    EXPECT_EQ(Slurp(file), "; kept\n[General]\nAppWindow=0,0,1,1,0\n");
  }
  // The new file exists beside the old one until the rename, so the two cannot share an inode
  // number.
  EXPECT_NE(InodeOf(file), before);
  EXPECT_EQ(Slurp(file),
            "; kept\n[General]\nAppWindow=5,6,700,500,1\n\n[Recent File List]\n"
            "File1=/d/1.zyd\nFile2=/d/2.zyd\nFile3=/d/3.zyd\n");
  // Outside a batch every write is saved at once again.
  const ino_t saved = InodeOf(file);
  EXPECT_TRUE(WritePrivateProfileString("General", "AppWindow", "1,1,2,2,0", file));
  EXPECT_NE(InodeOf(file), saved);
  std::filesystem::remove_all(dir);
}

// A batch whose save fails leaves the file as it was, and later reads answer
// from the file, not from writes that never reached it.
TEST(Profile, ABatchThatCannotBeSavedLeavesTheFile) {
  std::string dir = TempDir();
  std::string file = dir + "/v.ini";
  std::ofstream(file) << "[General]\nAppWindow=0,0,1,1,0\n";
  {
    ProfileWriteBatch batch;
    EXPECT_TRUE(WritePrivateProfileString("General", "AppWindow", "9,9,9,9,0", file));
    // Set while the batch is still open, because the save runs in its destructor at the closing
    // brace. The write above has already answered true by then.
    SetSaveFaults({1, 0});
  }
  SetSaveFaults({0, 0});
  EXPECT_EQ(Slurp(file), "[General]\nAppWindow=0,0,1,1,0\n");
  // After the failed save the batch drops its cache entry, so this lookup loads the file again.
  EXPECT_EQ(GetPrivateProfileString("General", "AppWindow", "", file), "0,0,1,1,0");
  std::filesystem::remove_all(dir);
}

TEST(Profile, WindowsDirectoryFollowsXdgConfigHome) {
  std::string dir = TempDir();
  // The variable counts only when it begins with a slash, as a path under /tmp does; otherwise
  // HOME would decide.
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(WindowsDirectory(), dir + "/vexo");
  struct stat st;
  // The call above created the folder as a side effect, which is what lets the next write save
  // there.
  EXPECT_EQ(stat((dir + "/vexo").c_str(), &st), 0);
  ASSERT_TRUE(WriteProfileString("windows", "DragScrollDelay", "50"));
  EXPECT_EQ(GetProfileInt("Windows", "dragscrolldelay", 0), 50);
}

}  // namespace

TEST(Profile, TheProgramsSettingsFileAnswersForItsBareName) {
  std::string dir = TempDir();
  std::string chosen = dir + "/VEXO.INI";
  std::ofstream(chosen) << "[Data Sheets]\nFloatMissing=--\n";
  SetProgramProfile(chosen);
  // A bare name equal to the chosen file's name, letter case aside, leads to that file instead of
  // the Windows directory.
  EXPECT_EQ(GetPrivateProfileString("Data Sheets", "FloatMissing", "", "vexo.ini"), "--");
  EXPECT_TRUE(WritePrivateProfileString("General", "AppWindow", "1,2,3,4,0", "VEXO.INI"));
  EXPECT_NE(Slurp(chosen).find("AppWindow=1,2,3,4,0"), std::string::npos);
  // Other bare names still live in the Windows directory.
  EXPECT_EQ(GetPrivateProfileString("Data Sheets", "FloatMissing", "none", "OTHER.INI"), "none");
  // The choice is global, so it is cleared before its directory is removed; otherwise a later bare
  // VEXO.INI would lead to a path that is gone.
  SetProgramProfile("");
  std::filesystem::remove_all(dir);
}
