// A range of 1,000,000 cells (100,000 rows of 10 numeric columns) over DDE
// between two processes, against the same work in one process, same run.
// Request: a second process (forked at start, serving the sheet through the
// DDE module) answers XTYP_REQUEST of R1C1:R100000C10 with the cells as text
// over the socket; the baseline formats the same cells of the same sheet
// into one text buffer here. Poke: the same text poked into the other
// process's sheet (parsed and stored there, one undo step) against parsing
// and storing it into a sheet here. Goals: request within 2x, poke within 2x.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ddeml.h"
#include "dscontext.h"
#include "dsexports.h"
#include "dsstartup.h"
#include "dssheet.h"
#include "modload.h"
#include "qvcommand.h"
#include "qvmetadoc.h"
#include "qvproj.h"
#include "ratio.h"

namespace {

constexpr int32_t kRows = 100000;
constexpr int16_t kColumns = 10;
const char* kItem = "R1C1:R100000C10";

int32_t MakeSheet(int16_t* context) {
  OpenDsysContext(context, 1);
  int32_t id = -1;
  DSCreateSheet(*context, "DS1", &id, 0);
  for (int16_t c = 1; c <= kColumns; ++c)
    for (int32_t r = 1; r <= kRows; ++r)
      DSSetFloatCell(id, c, r, static_cast<float>(r % 1000) * 0.25f + c);
  return id;
}

// The serving process: the program's model with the DDE module, until the
// parent closes the pipe.
[[noreturn]] void Serve(int parentPipe, int readyPipe) {
  QVPROJINIT();
  HQVMODULE m = QvLoadModule("qvdde");
  if (!m) _exit(3);
  reinterpret_cast<int (*)()>(QvGetProcAddress(m, "QVDDEINIT"))();
  QVDATASYSINIT();
  QvEnableUndo(1);
  int16_t context = 0;
  MakeSheet(&context);
  if (write(readyPipe, "r", 1) != 1) _exit(4);
  for (;;) {
    vexo::dde::Pump(20);
    pollfd p{parentPipe, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) _exit(0);
  }
}

uint32_t g_inst = 0;
HCONV g_conv = 0;
HSZ g_item = 0;
pid_t g_child = -1;
int g_keepAlive = -1;
int32_t g_local = -1;
std::string g_text;

HDDEDATA Callback(unsigned, unsigned, HCONV, HSZ, HSZ, HDDEDATA, uint32_t, uint32_t) { return 0; }

void Request(benchmark::State& state) {
  for (auto _ : state) {
    HDDEDATA d =
        DdeClientTransaction(nullptr, 0, g_conv, g_item, CF_TEXT, XTYP_REQUEST, 60000, nullptr);
    if (!d) {
      state.SkipWithError("the request was refused");
      return;
    }
    benchmark::DoNotOptimize(DdeGetData(d, nullptr, 0, 0));
    DdeFreeDataHandle(d);
  }
}
BENCHMARK(Request)->Unit(benchmark::kMillisecond)->UseRealTime();

void FormatHere(benchmark::State& state) {
  CQvDataSheet* sheet = DSGetSheet(g_local);
  std::string text, cell;
  for (auto _ : state) {
    text.clear();
    for (int32_t r = 1; r <= kRows; ++r)
      for (int16_t c = 1; c <= kColumns; ++c) {
        cell.clear();
        sheet->PeekColumn(c)->GetCellText(r, cell);
        text += cell;
        text += c < kColumns ? "\t" : "\r\n";
      }
    text.append(2, '\0');
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(FormatHere)->Unit(benchmark::kMillisecond)->UseRealTime();

void Poke(benchmark::State& state) {
  for (auto _ : state) {
    if (!DdeClientTransaction(g_text.data(), static_cast<uint32_t>(g_text.size()), g_conv, g_item,
                              CF_TEXT, XTYP_POKE, 60000, nullptr)) {
      state.SkipWithError("the poke was refused");
      return;
    }
  }
}
BENCHMARK(Poke)->Unit(benchmark::kMillisecond)->UseRealTime();

void ParseHere(benchmark::State& state) {
  CQvDataSheet* sheet = DSGetSheet(g_local);
  HDDEDATA d = DdeCreateDataHandle(g_inst, g_text.data(), static_cast<uint32_t>(g_text.size()), 0,
                                   0, CF_TEXT, 0);
  for (auto _ : state) benchmark::DoNotOptimize(sheet->ReceiveDDEData(d, 1, kColumns, 1, kRows, 0));
  DdeFreeDataHandle(d);
}
BENCHMARK(ParseHere)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/ddebenchXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  setenv("XDG_RUNTIME_DIR", tmpl, 1);
  int keep[2], ready[2];
  if (pipe(keep) != 0 || pipe(ready) != 0) return 1;
  g_child = fork();
  if (g_child == 0) {
    close(keep[1]);
    close(ready[0]);
    Serve(keep[0], ready[1]);
  }
  close(keep[0]);
  close(ready[1]);
  g_keepAlive = keep[1];
  char ch;
  if (read(ready[0], &ch, 1) != 1) return 1;

  QVPROJINIT();
  QVDATASYSINIT();
  QvEnableUndo(1);
  int16_t context = 0;
  g_local = MakeSheet(&context);
  DdeInitialize(&g_inst, Callback, 0, 0);
  HSZ s = DdeCreateStringHandle(g_inst, "VEXO", CP_WINANSI);
  HSZ t = DdeCreateStringHandle(g_inst, "DS1", CP_WINANSI);
  g_item = DdeCreateStringHandle(g_inst, kItem, CP_WINANSI);
  g_conv = DdeConnect(g_inst, s, t, nullptr);
  if (!g_conv) return 1;
  HDDEDATA d = DdeClientTransaction(nullptr, 0, g_conv, g_item, CF_TEXT, XTYP_REQUEST, 60000, nullptr);
  uint32_t n = 0;
  const uint8_t* p = DdeAccessData(d, &n);
  g_text.assign(reinterpret_cast<const char*>(p), n);
  DdeFreeDataHandle(d);

  int rc = vexo_bench::RunWithRatios(argc, argv,
                                     {{"Request", "FormatHere", 2.0}, {"Poke", "ParseHere", 2.0}});
  DdeDisconnect(g_conv);
  close(g_keepAlive);
  int status = 0;
  waitpid(g_child, &status, 0);
  std::filesystem::remove_all(tmpl);
  return rc;
}
