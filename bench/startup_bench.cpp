// Start-up time: from starting the vexo program to its main window mapped on
// an X server, as users start it, against a bare Qt program that shows an
// empty QMainWindow, in the same run. The bench starts its own X server and
// window manager (cmake/x11env.cpp) before main. Both programs report the
// moment their main window is first exposed, seen from the event loop (vexo
// through an extension module of the bench's own, loaded as every extension
// is; the bare program itself), and then close it; the time until that
// report is what is measured, the closing is not. Goal: vexo within 1.3x of
// the bare program under X. The same two start offscreen too, where the bare
// program pays no display connection: that ratio is for information.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ratio.h"

extern char** environ;

namespace {

const std::string kBin = VEXO_BENCH_BIN;
const std::string kWorld = std::string(VEXO_BENCH_DATA) + "/startup";

// A configuration folder whose settings file names the required modules
// and the bench's own, and a folder to start in.
void MakeWorld() {
  std::filesystem::create_directories(kWorld + "/config/vexo");
  std::filesystem::create_directories(kWorld + "/start");
  std::filesystem::create_directories(kWorld + "/run");
  std::filesystem::permissions(kWorld + "/run", std::filesystem::perms::owner_all);
  std::ofstream ini(kWorld + "/config/vexo/VEXO.INI", std::ios::trunc);
  ini << "[Extensions]\n";
  const char* modules[] = {"QVGED.DLL", "QVDED.DLL", "QVSCRIPT.DLL", "QVGR.DLL",
                           "QVGRA.DLL", "QVGR2.DLL", "QVTED.DLL",    "QVBENCHSHOWN.DLL"};
  int n = 1;
  for (const char* m : modules) ini << "Extension" << n++ << "=" << m << "\n";
  ini << "[Paths]\n";
  for (const char* key : {"Utility", "DataSheets", "GraphSheets", "Scripts", "Projects"})
    ini << key << "=" << kWorld << "/start/\n";
}

// Starts the program and waits for its "shown" line; the wait for its end
// is not timed.
bool RunOnce(benchmark::State& state, const std::string& program, bool x11) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env = {"HOME=" + kWorld, "XDG_CONFIG_HOME=" + kWorld + "/config",
                                  "XDG_RUNTIME_DIR=" + kWorld + "/run"};
  if (x11) {
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back(std::string("DISPLAY=") + std::getenv("DISPLAY"));
  } else {
    env.push_back("QT_QPA_PLATFORM=offscreen");
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = kBin + "/" + program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  bool shown = false;
  if (rc == 0) {
    std::string got;
    char buf[256];
    ssize_t n;
    while (!shown && (n = read(out[0], buf, sizeof buf)) > 0) {
      got.append(buf, static_cast<size_t>(n));
      shown = got.find("shown\n") != std::string::npos;
    }
  }
  state.PauseTiming();
  close(out[0]);
  // A program that does not end after its window closed is stopped.
  for (int i = 0; rc == 0 && i < 600; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    if (i == 599) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    usleep(100000);
  }
  state.ResumeTiming();
  return shown;
}

void Measure(benchmark::State& state, const char* program, bool x11) {
  MakeWorld();
  if (chdir((kWorld + "/start").c_str()) != 0) {
    state.SkipWithError("no start folder");
    return;
  }
  for (auto _ : state)
    if (!RunOnce(state, program, x11)) {
      state.SkipWithError("the program did not show its window");
      return;
    }
}

void BM_VexoStartUpX11(benchmark::State& state) { Measure(state, "vexo", true); }
void BM_BareMainWindowStartUpX11(benchmark::State& state) {
  Measure(state, "bare_mainwindow", true);
}
void BM_VexoStartUpOffscreen(benchmark::State& state) { Measure(state, "vexo", false); }
void BM_BareMainWindowStartUpOffscreen(benchmark::State& state) {
  Measure(state, "bare_mainwindow", false);
}

BENCHMARK(BM_BareMainWindowStartUpX11)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_VexoStartUpX11)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_BareMainWindowStartUpOffscreen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);
BENCHMARK(BM_VexoStartUpOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  return vexo_bench::RunWithRatios(argc, argv,
                                   {{"BM_VexoStartUpX11", "BM_BareMainWindowStartUpX11", 1.3},
                                    {"BM_VexoStartUpOffscreen",
                                     "BM_BareMainWindowStartUpOffscreen", 0}});
}
