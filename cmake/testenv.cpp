// Linked into every test program. Each test runs as a process of its own, and
// several builds of the tree may run their suites on one machine at once: a
// test that names a file in the temporary folder, or a program instance that
// opens its DDE socket folder, must not meet another process's file. So every
// test process gets a temporary folder and a runtime folder of its own before
// main runs (the programs' own mains make their QApplication there), which its
// child processes inherit and which go when it ends. Every test program draws
// with the program's own faces, as the program does, so that its pictures are
// the same on every machine.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "programfonts.h"

namespace {

struct PrivateFolders {
  std::string root;
  pid_t owner = getpid();

  PrivateFolders() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vexo-test-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    root = pattern;
    const std::string temp = root + "/tmp", run = root + "/run";
    std::error_code ec;
    std::filesystem::create_directory(temp, ec);
    std::filesystem::create_directory(run, ec);
    // The temporary folder keeps the rights of the system's own, since tests
    // that drop to an unprivileged user still write there.
    namespace fs = std::filesystem;
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace, ec);
    fs::permissions(temp, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace, ec);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace, ec);
    setenv("TMPDIR", temp.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  }

  // A forked child that ends normally must not take its parent's folders.
  ~PrivateFolders() {
    if (root.empty() || getpid() != owner) return;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

PrivateFolders g_folders;

const int g_programFonts = VexoUseProgramFonts();

}  // namespace
