/*
 * Checks the atomic save on real files, in a fresh folder for each test. A test puts old contents
 * in place, saves through a writer callback, then compares the contents, the names left in the
 * folder and, where the save must fail, the exception. The injected faults belong to the whole
 * process, so the fixture clears them before and after each test. Tests about permissions switch
 * the effective user for a while when they start as root.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "archive.h"
#include "safesave.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Truncates and rewrites the existing file, so its other hard links see the new text too.
void Put(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Writes its text in pieces, so that a save makes several writes to fail.
std::function<void(CFile&)> Writer(const std::string& text, size_t piece = 4) {
  // The text is captured by value, so the writer does not depend on the caller's string. With
  // pieces of 4, the 12 characters of "the new text" make three writes.
  return [text, piece](CFile& out) {
    for (size_t at = 0; at < text.size(); at += piece)
      out.Write(text.data() + at, std::min(piece, text.size() - at));
  };
}

// Runs as an unprivileged user for a while, so that permissions mean what
// they mean to the program's users even when the tests run as root.
struct Unprivileged {
  bool switched = false;
  Unprivileged() {
    if (::geteuid() != 0) return;
    // The group goes first: once the user is no longer root, changing the group would be refused.
    switched = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  }
  ~Unprivileged() {
    if (switched) {
      // The reverse order, since only root may take the group back. Going on as the wrong user
      // would make later tests meaningless, so a failure ends the program.
      if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
    }
  }
};

// The errno of opening the path for writing, as whoever runs now.
int OpenForWritingErrno(const fs::path& p) {
  // Without O_NONBLOCK, opening a pipe that nobody reads would wait forever.
  int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  return errno;
}

class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvsave-XXXXXX";
    dir = ::mkdtemp(tmpl);
    // Open to all, so that an unprivileged user meets only the target's own
    // permissions.
    fs::permissions(dir, fs::perms::all);
    SetSaveFaults({});
  }
  void TearDown() override {
    // Faults go first, so that the cleanup itself is not made to fail; then the folder is opened
    // again so that its contents can be removed.
    SetSaveFaults({});
    fs::permissions(dir, fs::perms::all);
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(SafeSave, ReplacesAFileKeepingItsPermissions) {
  Put(dir / "a.txt", "old");
  fs::permissions(dir / "a.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  SaveFileAtomically((dir / "a.txt").string(), Writer("the new text"));
  EXPECT_EQ(Read(dir / "a.txt"), "the new text");
  EXPECT_EQ(fs::status(dir / "a.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(dir), std::set<std::string>{"a.txt"}) << "no temporary left";
  // The same call with no file there yet makes it.
  SaveFileAtomically((dir / "new.txt").string(), Writer("made"));
  EXPECT_EQ(Read(dir / "new.txt"), "made");
}

TEST_F(SafeSave, SavesThroughSymbolicLinksToTheirTarget) {
  fs::create_directory(dir / "real");
  Put(dir / "real" / "data.zyd", "old");
  fs::create_symlink("real/data.zyd", dir / "link1");  // relative to the link's folder
  fs::create_symlink(dir / "link1", dir / "link2");   // a chain
  // The link's target does not exist, so the save has to make it there and keep the link.
  fs::create_symlink("real/missing.zyd", dir / "dangling");
  SaveFileAtomically((dir / "link2").string(), Writer("through two links"));
  EXPECT_TRUE(fs::is_symlink(dir / "link2"));
  EXPECT_TRUE(fs::is_symlink(dir / "link1"));
  EXPECT_EQ(fs::read_symlink(dir / "link1"), "real/data.zyd");
  EXPECT_EQ(Read(dir / "real" / "data.zyd"), "through two links");
  SaveFileAtomically((dir / "dangling").string(), Writer("made where the link points"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(Read(dir / "real" / "missing.zyd"), "made where the link points");
  // The temporary must be gone from the target's folder too, not just from the links' folder.
  EXPECT_EQ(Names(dir / "real"), (std::set<std::string>{"data.zyd", "missing.zyd"}));
}

TEST_F(SafeSave, AFileWithSeveralNamesIsWrittenInPlace) {
  Put(dir / "one", "old contents");
  fs::create_hard_link(dir / "one", dir / "two");
  struct stat before;
  ::stat((dir / "one").c_str(), &before);
  SaveFileAtomically((dir / "one").string(), Writer("new"));
  EXPECT_EQ(Read(dir / "one"), "new");
  EXPECT_EQ(Read(dir / "two"), "new") << "the other name sees the new contents";
  struct stat after;
  ::stat((dir / "one").c_str(), &after);
  // The same inode shows that the file was written in place. A rename would have given "one" a new
  // inode and left "two" with the old contents.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(Names(dir), (std::set<std::string>{"one", "two"}));
}

TEST_F(SafeSave, RefusesWhatOpeningForWritingWouldRefuseAndChangesNothing) {
  Put(dir / "locked", "keep me");
  // Read-only for everyone, its owner included.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
  fs::create_symlink("locked", dir / "to-locked");
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  struct Row {
    const char* name;
    int cause;
  } rows[] = {
      {"locked", CFileException::accessDenied},
      {"to-locked", CFileException::accessDenied},
      {"folder", CFileException::accessDenied},
      {"pipe", CFileException::accessDenied},
      {"loop-a", CFileException::badPath},
      {"no-such-folder/x", CFileException::badPath},
  };
  const std::set<std::string> names = Names(dir);
  for (const Row& row : rows) {
    // Made anew for each row, so the checks after the loop run as the original user again.
    Unprivileged nobody;
    const std::string path = (dir / row.name).string();
    if (std::string(row.name) == "locked") {
      // If this user could open the file for writing, a refused save would prove nothing.
      ASSERT_EQ(OpenForWritingErrno(dir / row.name), EACCES) << "the test needs a refusal";
    }
    try {
      SaveFileAtomically(path, Writer("never"));
      ADD_FAILURE() << row.name << " was saved";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, row.cause) << row.name;
      // The exception carries the path the caller gave, also where a link was followed:
      // "to-locked", not "locked".
      EXPECT_EQ(e.m_strFileName, path) << row.name;
    }
  }
  EXPECT_EQ(Read(dir / "locked"), "keep me");
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_EQ(Names(dir), names) << "nothing made, nothing replaced";
}

TEST_F(SafeSave, AWritableFileInAFolderThatIsNotIsStillSaved) {
  fs::create_directory(dir / "shut");
  Put(dir / "shut" / "file", "old");
  fs::permissions(dir / "shut" / "file", fs::perms::all);
  // Others may list and enter the folder but not make files in it, so no temporary can be placed
  // beside the target.
  fs::permissions(dir / "shut", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  {
    Unprivileged nobody;
    // Root passes over permission bits, so the case cannot be shown when the switch failed.
    if (::geteuid() == 0) GTEST_SKIP() << "no unprivileged user to run as";
    ASSERT_EQ(OpenForWritingErrno(dir / "shut" / "file"), 0);
    SaveFileAtomically((dir / "shut" / "file").string(), Writer("saved in place"));
  }
  EXPECT_EQ(Read(dir / "shut" / "file"), "saved in place");
  EXPECT_EQ(Names(dir / "shut"), std::set<std::string>{"file"});
}

// Every write and every allocation of a save, failed in turn: the old file
// stays whole, no temporary is left beside it, and the failure passes on.
TEST_F(SafeSave, FailingAtEveryWriteAndAllocationLeavesTheOldFileWhole) {
  // In pieces of 16 this makes 13 writes: twelve full ones and a last one of 8.
  const std::string text(200, 'n');
  struct Row {
    const char* what;
    bool hardLinked;
  } rows[] = {{"replaced", false}, {"written in place", true}};
  for (const Row& row : rows) {
    fs::remove_all(dir / "f");
    fs::create_directory(dir / "f");
    const fs::path target = dir / "f" / "data";
    Put(target, "the old contents");
    // A second name makes the save take the in-place path, where the old contents have to be put
    // back after a failure.
    if (row.hardLinked) fs::create_hard_link(target, dir / "f" / "other");
    const std::set<std::string> names = Names(dir / "f");
    // A save without faults, whose counts tell the loops below how many points there are to fail.
    SaveFileAtomically(target.string(), Writer(text, 16));
    const SaveCounts counts = GetSaveCounts();
    ASSERT_GT(counts.writes, 1) << row.what;
    ASSERT_GT(counts.allocations, 0) << row.what << ": the allocation counter is linked";
    for (int kind = 0; kind < 2; ++kind) {
      const long total = kind == 0 ? counts.writes : counts.allocations;
      for (long n = 1; n <= total; ++n) {
        // Restored while no fault is set, so each round starts from the same file.
        Put(target, "the old contents");
        SaveFaults faults;
        (kind == 0 ? faults.failWriteAt : faults.failAllocationAt) = n;
        SetSaveFaults(faults);
        bool failed = false;
        try {
          SaveFileAtomically(target.string(), Writer(text, 16));
        } catch (const CFileException& e) {
          // A failed write must arrive as diskFull and a failed allocation as bad_alloc; the other
          // exception for the kind leaves the flag false.
          failed = kind == 0 && e.m_cause == CFileException::diskFull;
        } catch (const std::bad_alloc&) {
          failed = kind == 1;
        }
        // Cleared before the checks, which write and allocate themselves.
        SetSaveFaults({});
        EXPECT_TRUE(failed) << row.what << " kind " << kind << " n " << n;
        EXPECT_EQ(Read(target), "the old contents") << row.what << " kind " << kind << " n " << n;
        if (row.hardLinked) {
          EXPECT_EQ(Read(dir / "f" / "other"), "the old contents");
        }
        EXPECT_EQ(Names(dir / "f"), names) << row.what << " kind " << kind << " n " << n;
      }
    }
  }
}

TEST_F(SafeSave, AWriterThatThrowsLeavesNothingBehind) {
  Put(dir / "a", "old");
  EXPECT_THROW(SaveFileAtomically((dir / "a").string(),
                                  [](CFile& out) {
                                    out.Write("part", 4);
                                    // Thrown after one write has succeeded, so there is partial
                                    // output to throw away. The exception must reach the caller
                                    // with its own type.
                                    AfxThrowArchiveException(CArchiveException::generic);
                                  }),
               CArchiveException);
  EXPECT_EQ(Read(dir / "a"), "old");
  EXPECT_EQ(Names(dir), std::set<std::string>{"a"});
}

}  // namespace
