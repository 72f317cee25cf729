// Linked into the test programs that drive the program's windows the way a
// user meets them: focus, activation and window placement belong to a real X
// server and its window manager, which the offscreen platform does not have.
// Before main runs, each test process starts an X server of its own (it picks
// a free display itself) and a window manager on it, points DISPLAY and Qt's
// platform at them, and stops both when it ends. A machine without them fails
// the test with the reason; it never skips.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Test discovery runs the program only to list its tests: no server then.
bool OnlyListing() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return all.find("--gtest_list_tests") != std::string::npos;
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "x11env: %s\n", why.c_str());
  std::fflush(stderr);
  _exit(1);
}

pid_t Spawn(const char* const argv[], int keepFd = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    // A test killed at its time limit takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The server and the window manager talk to nobody on the terminal.
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      if (!std::getenv("VEXO_X11_VERBOSE")) dup2(null, 2);
    }
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keepFd) close(fd);
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  return pid;
}

bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

struct XServer {
  pid_t owner = getpid();
  pid_t server = 0, wm = 0;

  XServer() {
    if (OnlyListing()) return;
    int fds[2];
    if (pipe(fds) != 0) Fail("cannot make a pipe for the X server");
    const std::string fd = std::to_string(fds[1]);
    const char* serverArgv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x900x24",
                                "-nolisten", "tcp", "-noreset", "-nocursor", nullptr};
    server = Spawn(serverArgv, fds[1]);
    close(fds[1]);
    std::string display;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 15000) <= 0) Fail("the X server (Xvfb, package xvfb) did not start within 15 s");
      char c = 0;
      ssize_t n = read(fds[0], &c, 1);
      if (n <= 0) Fail("the X server (Xvfb, package xvfb) could not be started");
      if (c == '\n') break;
      display += c;
    }
    close(fds[0]);
    display = ":" + display;
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");

    const char* wmArgv[] = {"openbox", "--sm-disable", nullptr};
    wm = Spawn(wmArgv);
    // The window manager is up once it has named its check window on the
    // root; windows mapped before that would be placed by nobody.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    const std::string probe =
        "xprop -display " + display + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
    while (std::system(probe.c_str()) != 0) {
      if (Exited(wm)) Fail("the window manager (openbox, package openbox) could not be started");
      if (std::chrono::steady_clock::now() > until)
        Fail("the window manager did not come up within 15 s (xprop, package x11-utils, asks for it)");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // A forked child that ends normally leaves the server to its parent.
  ~XServer() {
    if (getpid() != owner) return;
    for (pid_t* p : {&wm, &server}) {
      if (*p <= 0) continue;
      kill(*p, SIGTERM);
      int status = 0;
      waitpid(*p, &status, 0);
      *p = 0;
    }
  }
};

XServer g_server;

}  // namespace

// The X platform's session bus library keeps a buffer for the life of the
// process; it is the system's, not a leak of the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
