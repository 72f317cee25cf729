// A second instance of the program's model, in a process of its own: it
// links a range of the first instance's sheet (DS1 R1C1:R2C1 unless the
// command line names a topic and an item, as a pasted link would) into its
// own sheet hot, says so, and reports the first change that arrives.
// "serve NAME" instead serves a sheet NAME holding 1 and 2 in its first
// column, says "serving", and works through its input's lines until "quit":
// "set column row value" changes a cell, "stop" presses Esc (stops the
// script Esc stops: "stopped" or "nothing"), "log" prints the event log
// and "end", "open PATH" makes a file ("opened" or "failed"), "cell column
// row" prints a cell, "rows" the sheet's longest column. With "box" after
// the name a message box waits 10 s for its user, as a modal box does.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ddeml.h"
#include "dscontext.h"
#include "dsdde.h"
#include "dsexports.h"
#include "dsstartup.h"
#include "modload.h"
#include "optstore.h"
#include "qvint.h"
#include "qvlock.h"
#include "qvmetadoc.h"
#include "qvcommand.h"
#include "qvproj.h"
#include "qvreport.h"
#include "qvtask.h"

namespace {

// A box nobody answers: its loop serves on meanwhile, for 10 s.
int WaitingBox(const char* text, unsigned, unsigned) {
  printf("box %s\n", text ? text : "");
  fflush(stdout);
  vexo::dde::PumpUntil([](void*) { return false; }, nullptr, 10000);
  return 1;
}

// Serves until "quit" (0) or 120 s without it (1).
int Serve(int32_t id) {
  DSSetFloatCell(id, 1, 1, 1);
  DSSetFloatCell(id, 1, 2, 2);
  QvSetEventLog(1);
  printf("serving\n");
  fflush(stdout);
  fcntl(0, F_SETFL, O_NONBLOCK);
  std::string input;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < until) {
    vexo::dde::Pump(20);
    char buf[256];
    ssize_t n;
    while ((n = read(0, buf, sizeof buf)) > 0) input.append(buf, static_cast<size_t>(n));
    size_t end;
    while ((end = input.find('\n')) != std::string::npos) {
      std::string line = input.substr(0, end);
      input.erase(0, end + 1);
      if (line == "quit") return 0;
      int c = 0, r = 0;
      float v = 0;
      if (line == "stop") {
        QvTaskId task = QvGetEscapeTask();
        if (task) QvTaskRequestAbortById(task);
        printf("%s\n", task ? "stopped" : "nothing");
      } else if (line == "log") {
        for (const std::string& e : QvGetEventLog()) printf("%s\n", e.c_str());
        printf("end\n");
      } else if (line.rfind("open ", 0) == 0) {
        int fd = open(line.c_str() + 5, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        printf("%s\n", fd >= 0 ? "opened" : "failed");
        if (fd >= 0) close(fd);
      } else if (sscanf(line.c_str(), "cell %d %d", &c, &r) == 2) {
        float value = 0;
        DSGetFloatCell(id, static_cast<int16_t>(c), r, &value);
        printf("%g\n", value);
      } else if (line == "rows") {
        printf("%d\n", static_cast<int>(DSGetLongestColumnLength(id)));
      }
      fflush(stdout);
      if (sscanf(line.c_str(), "set %d %d %f", &c, &r, &v) == 3) {
        // Written as scripts write cells: the column brought up to date after.
        DSSetFloatCell(id, static_cast<int16_t>(c), r, v);
        QvUpdateLockedObjects();
        QvUnlockAllObjects();
      }
    }
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool serve = argc > 2 && strcmp(argv[1], "serve") == 0;
  const char* topic = argc > 2 ? argv[1] : "DS1";
  const char* item = argc > 2 ? argv[2] : "R1C1:R2C1";
  if (QVPROJINIT() != 1) return 3;
  // What the DDE side says from its start on is kept.
  if (serve) QvSetEventLog(1);
  HQVMODULE module = QvLoadModule("qvdde");
  if (!module) return 4;
  auto init = reinterpret_cast<int (*)()>(QvGetProcAddress(module, "QVDDEINIT"));
  auto initiate = reinterpret_cast<vexo::datasys::DdeInitiateFn>(QvGetProcAddress(module, "DDEINITIATE"));
  auto advise = reinterpret_cast<vexo::datasys::DdeLinkFn>(QvGetProcAddress(module, "DDEADVISE"));
  if (!init || !init() || !initiate || !advise) return 5;
  if (QVDATASYSINIT() != 0) return 6;
  QVINTINIT();
  int16_t context = 0;
  OpenDsysContext(&context, 1);
  int32_t id = -1;
  DSCreateSheet(context, serve ? argv[2] : "DS9", &id, 0);
  QvSetCurrentDataSheet(QvFindDataSheet(serve ? argv[2] : "DS9"));
  if (serve) {
    if (argc > 3 && strcmp(argv[3], "box") == 0) QvSetMessageBoxFunction(&WaitingBox);
    int result = Serve(id);
    QvGetProjectObject()->CloseAll();
    CloseDsysContext(&context);
    QVINTEXIT();
    QVDATASYSEXIT();
    reinterpret_cast<void (*)()>(QvGetProcAddress(module, "QVDDEEXIT"))();
    QvFreeModule(module);
    QVPROJEXIT();
    return result;
  }
  vexo::datasys::DdeConv conv = initiate("VEXO", topic);
  if (!conv || !advise(conv, item, "R1C1:R2C1")) return 7;
  float first = 0, second = 0;
  DSGetFloatCell(id, 1, 1, &first);
  DSGetFloatCell(id, 1, 2, &second);
  printf("linked %g %g\n", first, second);
  fflush(stdout);
  struct S {
    int32_t id;
    float was;
  } s{id, first};
  bool changed = vexo::dde::PumpUntil(
      [](void* p) {
        auto* s = static_cast<S*>(p);
        float v = 0;
        DSGetFloatCell(s->id, 1, 1, &v);
        return v != s->was;
      },
      &s, 10000);
  float now = 0;
  DSGetFloatCell(id, 1, 1, &now);
  printf("%s %g\n", changed ? "updated" : "unchanged", now);
  fflush(stdout);
  QvGetProjectObject()->CloseAll();
  CloseDsysContext(&context);
  QVINTEXIT();
  QVDATASYSEXIT();
  reinterpret_cast<void (*)()>(QvGetProcAddress(module, "QVDDEEXIT"))();
  QvFreeModule(module);
  QVPROJEXIT();
  return changed ? 0 : 1;
}
