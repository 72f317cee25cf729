/*
 * Loads a small test module through the module calls and checks which files a name may reach, what
 * a loaded handle answers and what a failure leaves behind. The plain tests work in the library's
 * own directory. The fixture tests move the current directory or the module directory, both shared
 * by the whole process, so its teardown puts both back before the next test runs.
 */
#include "modload.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
using EntryFn = int (*)();

std::string TestModuleFile() { return QvGetModuleDirectory() + "/qvwin_testmod.so"; }

// A scratch directory that is removed again, with the module directory put
// back to the library's own.
class ModuleDirTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the X's in place, so the template is a writable array. The current directory
  // is noted here because a test may move into the scratch directory.
  void SetUp() override {
    char tmpl[] = "/tmp/qvwin-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    scratch_ = tmpl;
    ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
  }
  // Runs even when SetUp failed. If no scratch directory was made, oldCwd_ is still empty, chdir
  // fails and the removal is not reached. Otherwise the process leaves the scratch directory
  // before it is deleted.
  void TearDown() override {
    QvSetModuleDirectory("");
    ASSERT_EQ(chdir(oldCwd_), 0);
    fs::remove_all(scratch_);
  }
  fs::path scratch_;
  char oldCwd_[4096]{};
};
}  // namespace

TEST(Modules, DirectoryIsWhereTheLibraryLives) {
  std::string dir = QvGetModuleDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir[0], '/');
  EXPECT_TRUE(fs::exists(dir + "/libqvwin.so"));
}

TEST(Modules, LoadsByNameAndBindsAnEntryPoint) {
  HQVMODULE m = QvLoadModule("qvwin_testmod");
  ASSERT_NE(m, nullptr) << QvModuleError();
  EXPECT_EQ(QvModulePath(m), TestModuleFile());
  auto fn = reinterpret_cast<EntryFn>(QvGetProcAddress(m, "QvWinTestEntry"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 4711);
  EXPECT_EQ(QvGetProcAddress(m, "NoSuchEntry"), nullptr);
  EXPECT_NE(QvModuleError().find("NoSuchEntry"), std::string::npos);
  QvFreeModule(m);
}

// A program start loads its extensions and frees them at its end; the next
// start in the same process loads them again. The module of an address must
// then be the module as it is loaded now.
TEST(Modules, TheModuleOfAnAddressFollowsAModuleLoadedAgain) {
  // Each round frees the module at its end, so a handle remembered from an earlier round would
  // show up in the second or third.
  for (int round = 0; round < 3; ++round) {
    HQVMODULE m = QvLoadModule("qvwin_testmod");
    ASSERT_NE(m, nullptr) << QvModuleError();
    void* entry = QvGetProcAddress(m, "QvWinTestEntry");
    ASSERT_NE(entry, nullptr);
    HQVMODULE of = QvGetModuleOf(entry);
    ASSERT_NE(of, nullptr) << round;
    EXPECT_EQ(QvModulePath(of), TestModuleFile());
    auto fn = reinterpret_cast<EntryFn>(QvGetOwnProcAddress(of, "QvWinTestEntry"));
    ASSERT_EQ(reinterpret_cast<void*>(fn), entry) << round;
    EXPECT_EQ(fn(), 4711);
    QvFreeModule(m);
  }
}

TEST(Modules, RefusesNamesThatAreNotBareFileNames) {
  for (const char* name : {"", ".", "..", "../bin/qvwin_testmod", "/tmp/x", "sub/qvwin_testmod"}) {
    EXPECT_EQ(QvLoadModule(name), nullptr) << name;
  }
  EXPECT_EQ(QvLoadModule("no_such_module_here"), nullptr);
  EXPECT_NE(QvModuleError().find("no_such_module_here"), std::string::npos);
}

TEST_F(ModuleDirTest, IgnoresAModulePlantedInTheCurrentDirectory) {
  // Both copies are loadable modules under the two file names a lookup tries, so a null answer can
  // only come from where they lie.
  fs::copy_file(TestModuleFile(), scratch_ / "planted.so");
  fs::copy_file(TestModuleFile(), scratch_ / "libplanted2.so");
  ASSERT_EQ(chdir(scratch_.c_str()), 0);
  EXPECT_EQ(QvLoadModule("planted"), nullptr);
  EXPECT_EQ(QvLoadModule("planted2"), nullptr);
}

TEST_F(ModuleDirTest, FindsLibPrefixedFileInAnOverriddenDirectory) {
  fs::copy_file(TestModuleFile(), scratch_ / "libother.so");
  // The slash at the end is deliberate: the next line expects the directory back without it.
  QvSetModuleDirectory(scratch_.string() + "/");
  EXPECT_EQ(QvGetModuleDirectory(), scratch_.string());
  HQVMODULE m = QvLoadModule("other");
  ASSERT_NE(m, nullptr) << QvModuleError();
  EXPECT_EQ(QvModulePath(m), (scratch_ / "libother.so").string());
  EXPECT_NE(QvGetProcAddress(m, "QvWinTestEntry"), nullptr);
  QvFreeModule(m);
  // The library's own directory is no longer searched.
  EXPECT_EQ(QvLoadModule("qvwin_testmod"), nullptr);
}

TEST_F(ModuleDirTest, ADamagedModuleFileIsAFailureWithAReason) {
  { std::FILE* f = std::fopen((scratch_ / "broken.so").c_str(), "w"); std::fputs("not elf", f); std::fclose(f); }
  QvSetModuleDirectory(scratch_.string());
  EXPECT_EQ(QvLoadModule("broken"), nullptr);
  EXPECT_FALSE(QvModuleError().empty());
}
