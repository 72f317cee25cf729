// The data sheet editor's costs over the data, in the program as it runs:
// qvded.so loaded, a main frame offscreen.
//   Import: delimited text of 1 and 10 million rows of 4 numbers through the
//   Import command as the Import Data dialog's OK runs it, into a sheet whose
//   window is open and takes the new cells in, against (1) the interpreter's reader called
//   directly into a sheet and (2) one core reading the same file in 64 KB
//   blocks and parsing every cell with std::from_chars into float arrays
//   allocated before timing. Goal: the command and the window add at most 10%
//   to the reader (they copy nothing); the reader's own goals against the
//   loop are the text benchmark's. The command alone is measured too, to tell
//   the command's share from the window's.
//   Peak memory: the largest resident set of `vexo -Q` running a script
//   that imports the 10 million rows, against that of this program's own
//   process (the same libraries, a main frame) calling the reader directly
//   into a sheet, each a first import in a process of its own (goal 1.1x:
//   the command keeps no second copy of the cells).
//   Type and undo: a value typed into a cell of a sheet of 1 and of 10
//   million rows (the control's editor, the edit's commit and undo record,
//   the windows' refresh) and undone. Goal: 10 million rows cost what 1
//   million cost (within 1.2x): nothing of it grows with the rows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "dsvector.h"
#include "modentry.h"
#include "modload.h"
#include "qvcmd.h"
#include "qvcmddlg.h"
#include "qvcommand.h"
#include "qvdocument.h"
#include "qvinit.h"
#include "qvint.h"
#include "qvint_sheet.h"
#include "qvproj.h"
#include "qvreport.h"
#include "ratio.h"
#include "spreadgrid.h"
#include "uiapp.h"
#include "uiframe.h"

namespace {

constexpr int kColumns = 4;
constexpr size_t kBlock = 65536;
int16_t g_context = 0;

std::string DataFile(int64_t rows) {
  return std::string(VEXO_BENCH_DATA) + "/dataeditor-" + std::to_string(rows) + ".csv";
}

void MakeFile(int64_t rows) {
  const std::string path = DataFile(rows);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) return;
  const std::string part = path + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  std::vector<char> buf(1 << 20);
  size_t used = 0;
  for (int64_t i = 1; i <= rows; ++i) {
    const float v[kColumns] = {float(i), float(i) * 0.125f, 1.0f / float(i), float(i % 1009) - 504.5f};
    for (int c = 0; c < kColumns; ++c) {
      used = static_cast<size_t>(std::to_chars(buf.data() + used, buf.data() + buf.size(), v[c]).ptr - buf.data());
      buf[used++] = c + 1 < kColumns ? ',' : '\n';
    }
    if (used > buf.size() - 256) {
      std::fwrite(buf.data(), 1, used, f);
      used = 0;
    }
  }
  std::fwrite(buf.data(), 1, used, f);
  std::fclose(f);
  std::rename(part.c_str(), path.c_str());
}

void CloseSheet(const char* name) {
  if (CQvMetaDocument* s = QvFindDataSheet(name)) {
    if (CQvDocument* d = s->GetDocument()) {
      CQvRef<CQvDocument> keep(d);
      d->SetModifiedFlag(0);
      d->OnCloseDocument();
    } else {
      QvCloseObject(s, 1, 2, 0, 0, 1, nullptr, 0);
    }
  }
  QApplication::processEvents();
  // The closed window and what it holds of the sheet go as the program's
  // event loop lets them go: a bench that runs no loop of its own must say
  // so, or every closed sheet stays and each import fills fresh pages.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window of a sheet, opened and filled.
vexo::spread::SpreadGrid* OpenWindow(CQvMetaDocument* sheet) {
  CQvDocument* doc = QvFindTemplateByExtension("zyd")->OpenDocumentForObject(sheet, 1);
  if (!doc || doc->GetFrames().empty()) return nullptr;
  auto* frame = dynamic_cast<QWidget*>(doc->GetFrames().front());
  auto* g = dynamic_cast<vexo::spread::SpreadGrid*>(frame->findChild<QWidget*>("DataSheetGrid"));
  for (int i = 0; g && i < 1000 && (g->HasPendingRequests() || !g->isVisible()); ++i)
    QApplication::processEvents();
  return g;
}

// The whole process's processor time and page faults of what is timed, per
// iteration, beside the wall time: under a heavy load the wall time of work
// on several cores says little, these say what the work cost.
class ProcessCost {
 public:
  void Start() { ::getrusage(RUSAGE_SELF, &m_start); }
  void Stop() {
    struct rusage end {};
    ::getrusage(RUSAGE_SELF, &end);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    m_cpuMs += ms(end.ru_utime) - ms(m_start.ru_utime) + ms(end.ru_stime) - ms(m_start.ru_stime);
    m_faults += double(end.ru_minflt - m_start.ru_minflt);
  }
  void Report(benchmark::State& state) const {
    state.counters["cpu_ms"] = benchmark::Counter(m_cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["faults"] = benchmark::Counter(m_faults, benchmark::Counter::kAvgIterations);
  }

 private:
  struct rusage m_start {};
  double m_cpuMs = 0, m_faults = 0;
};

void BM_FromCharsLoop(benchmark::State& state) {
  const int64_t rows = state.range(0);
  MakeFile(rows);
  std::vector<std::vector<float>> cols(kColumns, std::vector<float>(static_cast<size_t>(rows), 0.0f));
  std::vector<char> buf(kBlock + 256);
  for (auto _ : state) {
    int fd = ::open(DataFile(rows).c_str(), O_RDONLY);
    size_t carry = 0, row = 0;
    int col = 0;
    ssize_t n;
    while ((n = ::read(fd, buf.data() + carry, kBlock)) > 0 || carry) {
      const char* p = buf.data();
      const char* end = buf.data() + carry + static_cast<size_t>(std::max<ssize_t>(n, 0));
      const char* last = end;
      if (n > 0)
        while (last > p && last[-1] != '\n') --last;
      while (p < last) {
        float v = 0;
        auto r = std::from_chars(p, last, v);
        if (row < static_cast<size_t>(rows)) cols[static_cast<size_t>(col)][row] = v;
        p = r.ptr;
        if (p < last && *p == ',') ++col;
        else if (p < last && *p == '\n') ++row, col = 0;
        ++p;
      }
      carry = static_cast<size_t>(end - last);
      std::memmove(buf.data(), last, carry);
      if (n <= 0) break;
    }
    ::close(fd);
    benchmark::DoNotOptimize(cols[3][static_cast<size_t>(rows) - 1]);
  }
}

void BM_ReaderDirect(benchmark::State& state) {
  ProcessCost cost;
  const int64_t rows = state.range(0);
  MakeFile(rows);
  for (auto _ : state) {
    state.PauseTiming();
    CloseSheet("BENCH");
    int32_t id = -1;
    DSCreateSheet(g_context, "BENCH", &id, 0);
    state.ResumeTiming();
    cost.Start();
    QvImportFileIntoSheet(0, DataFile(rows).c_str(), "BENCH", 1, 0, 0, 1, -1, 0, 0, ",", 0,
                          static_cast<int32_t>(kBlock), -1);
    cost.Stop();
  }
  cost.Report(state);
  CloseSheet("BENCH");
}

// What the Import Data dialog's OK hands the command.
void RunImportCommand(int64_t rows) {
  CQvRef<CQvCommand> command(QvCreateCommandByName("Import"));
  command->SetSubCommand(1133, DataFile(rows).c_str());
  command->SetSubCommand(93, "ASCII");
  command->SetSubCommand(15, "BENCH");
  command->SetSubCommand(98, ",");
  QvExecuteCommand(command.get(), 1, 0);
}

// The command alone, to tell its share from the window's.
void BM_ImportCommand(benchmark::State& state) {
  ProcessCost cost;
  const int64_t rows = state.range(0);
  MakeFile(rows);
  for (auto _ : state) {
    state.PauseTiming();
    CloseSheet("BENCH");
    state.ResumeTiming();
    cost.Start();
    RunImportCommand(rows);
    cost.Stop();
  }
  cost.Report(state);
  CloseSheet("BENCH");
}

// Into a sheet whose window is open: the window takes the new cells in.
void BM_ImportCommandAndWindow(benchmark::State& state) {
  ProcessCost cost;
  const int64_t rows = state.range(0);
  MakeFile(rows);
  for (auto _ : state) {
    state.PauseTiming();
    CloseSheet("BENCH");
    int32_t id = -1;
    DSCreateSheet(g_context, "BENCH", &id, 0);
    vexo::spread::SpreadGrid* g = OpenWindow(QvFindDataSheet("BENCH"));
    state.ResumeTiming();
    cost.Start();
    RunImportCommand(rows);
    QApplication::processEvents();
    for (int i = 0; g && i < 1000 && g->HasPendingRequests(); ++i) QApplication::processEvents();
    cost.Stop();
  }
  cost.Report(state);
  CloseSheet("BENCH");
}

constexpr char kReaderPeakFlag[] = "--reader-peak";

// The largest resident set of a process started with argv, in KB; -1 when
// it could not run or failed.
long PeakKb(std::vector<std::string> args, bool offscreen) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (offscreen) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

void BM_ImportPeak(benchmark::State& state) {
  const int64_t rows = state.range(0);
  MakeFile(rows);
  const std::string script = std::string(VEXO_BENCH_DATA) + "/dataeditor-import.zys";
  std::ofstream(script) << "Import FileName=\"" << DataFile(rows)
                        << "\", FileType=ASCII, 15=BENCH, Delimiters=\",\"\n";
  char self[4096] = {};
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) state.SkipWithError("no self");
  long vexo = 0, reader = 0;
  for (auto _ : state) {
    vexo = PeakKb({std::string(VEXO_BENCH_BIN) + "/vexo", "-Q", script}, true);
    reader = PeakKb({self, kReaderPeakFlag, std::to_string(rows)}, true);
  }
  if (vexo <= 0 || reader <= 0) state.SkipWithError("a process failed");
  state.counters["vexo_MB"] = static_cast<double>(vexo) / 1024;
  state.counters["reader_MB"] = static_cast<double>(reader) / 1024;
  state.counters["peak_ratio"] = reader > 0 ? static_cast<double>(vexo) / static_cast<double>(reader) : 0;
}

void BM_TypeAndUndo(benchmark::State& state) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  CloseSheet("TYPING");
  int32_t id = -1;
  DSCreateSheet(g_context, "TYPING", &id, 0);
  DSVector* v = NewDSVectorUnset(rows, 'F');
  for (int32_t k = 0; k < GetDSVectorBlockCount(v); ++k) {
    auto* block = static_cast<float*>(GetDSVectorBlock(v, k));
    for (int32_t i = 0; i < GetDSVectorBlockLength(v, k); ++i) block[i] = float(i);
    UnlockDSVectorBlock(v, k);
  }
  DSCreateColumn(id, 1, 'F');
  DSAttachColumnVector(id, 1, v);
  vexo::spread::SpreadGrid* g = OpenWindow(QvFindDataSheet("TYPING"));
  const int32_t row = rows / 2;
  for (auto _ : state) {
    g->SetActiveCell(1, row);
    g->StartEdit(true, "42");
    g->CommitEdit(vexo::spread::EnterAction::Stay);
    QvUndoLastCommand(1);
    QApplication::processEvents();
  }
  CloseSheet("TYPING");
}

BENCHMARK(BM_FromCharsLoop)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The imports run on several cores: their wall times move with the machine's
// load, so each side is repeated in random order beside the others and the
// ratios are of the medians.
void Repeated(benchmark::internal::Benchmark* b) {
  b->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
}
BENCHMARK(BM_ReaderDirect)->Apply(Repeated);
BENCHMARK(BM_ImportCommand)->Apply(Repeated);
BENCHMARK(BM_ImportCommandAndWindow)->Apply(Repeated);
BENCHMARK(BM_ImportPeak)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeAndUndo)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  vexo::ui::CUiApp app(argc, argv);
  CQvRef<CQvMessageBoxReporter> output(new CQvMessageBoxReporter(0xFFFF));
  CQvRef<CQvMessageReporter> reporter(new CQvMessageReporter(output.get(), 0xFFFF));
  QvSetGlobalOutput(output.get());
  QvSetGlobalReporter(reporter.get());
  QVUTLINIT();
  QVCMDINIT();
  QVPROJINIT();
  QVDATASYSINIT();
  QVINTINIT();
  QvInstallCommandDialogs();
  auto* frame = new vexo::ui::CUiMainFrame;
  frame->resize(1000, 750);
  app.SetMainFrame(frame);
  frame->show();
  OpenDsysContext(&g_context, 1);
  HQVMODULE qvded = QvLoadModule("qvded");
  if (!qvded) return 2;
  auto call = [&](const char* name) {
    void* f = QvGetProcAddress(qvded, name);
    if (f && std::string_view(name).ends_with("QVEXTENSION"))
      reinterpret_cast<QvExtensionStartFn*>(f)();
    else
      QvCallBroadcastEntry(f, name, nullptr);
  };
  call("INITQVEXTENSION");
  call("BINDEXTENSIONS");
  // In a process started for it: one import, straight from the reader.
  if (argc == 3 && std::strcmp(argv[1], kReaderPeakFlag) == 0) {
    int32_t id = -1;
    DSCreateSheet(g_context, "BENCH", &id, 0);
    const int16_t read = QvImportFileIntoSheet(0, DataFile(std::atoll(argv[2])).c_str(), "BENCH", 1,
                                               0, 0, 1, -1, 0, 0, ",", 0,
                                               static_cast<int32_t>(kBlock), -1);
    std::fflush(nullptr);
    ::_exit(read == 1 ? 0 : 1);
  }
  const int result = vexo_bench::RunWithRatios(
      argc, argv,
      {{"BM_ImportCommandAndWindow/1000000", "BM_ReaderDirect/1000000", 1.1},
       {"BM_ImportCommandAndWindow/1000000", "BM_ImportCommand/1000000", 1.1},
       {"BM_ImportCommandAndWindow/10000000", "BM_ReaderDirect/10000000", 1.1},
       {"BM_ImportCommandAndWindow/10000000", "BM_ImportCommand/10000000", 1.1},
       {"BM_ReaderDirect/1000000", "BM_FromCharsLoop/1000000", 1.2},
       {"BM_ReaderDirect/10000000", "BM_FromCharsLoop/10000000", 1.0},
       {"BM_TypeAndUndo/10000000", "BM_TypeAndUndo/1000000", 1.2}},
      true);
  QvGetProjectObject()->CloseAll();
  call("UNBINDEXTENSIONS");
  call("EXITQVEXTENSION");
  delete frame;
  CloseDsysContext(&g_context);
  QVINTEXIT();
  QVDATASYSEXIT();
  QVPROJEXIT();
  QVCMDEXIT();
  QVUTLEXIT();
  QvSetGlobalReporter(nullptr);
  QvSetGlobalOutput(nullptr);
  return result;
}
