// Delimited text of 1 and 10 million rows of 4 numbers (about 42 bytes a
// row), read into a sheet and written from it, against plain loops over the
// same bytes in the same run.
//   Import: QvImportFileIntoSheet with a 64 KB read buffer (on several
//   cores) against one core reading the same file in 64 KB blocks with
//   read(), finding each cell with std::from_chars and storing it as a float
//   into arrays allocated and touched once before timing; the sheet's cells
//   are checked bit-equal to the loop's. Counter peak_ratio: the first
//   import's growth of the peak resident set over the float payload (goal
//   1.5, plus one read buffer).
//   Export: QvWriteBlockText of the sheet's 4 columns with a 64 KB write
//   buffer against formatting the same floats with std::to_chars into a
//   64 KB buffer, writing it, fsync, rename and fsync of the folder, as the
//   save does; the two files are checked byte-equal.
// Goals: import of 1M within 1.2x of the loop, of 10M below 1.0x; export
// within 1.2x. The files are made once under the build folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dscontext.h"
#include "dsexports.h"
#include "dslists.h"
#include "dsstartup.h"
#include "dsvector.h"
#include "qvint.h"
#include "qvint_sheet.h"
#include "ratio.h"

namespace {

constexpr int kColumns = 4;
constexpr size_t kBlock = 65536;

std::string DataFile(int64_t rows) {
  return std::string(VEXO_BENCH_DATA) + "/text-" + std::to_string(rows) + ".csv";
}

// Numbers of up to 8 digits with 4 decimals, some negative.
void MakeFile(int64_t rows) {
  const std::string path = DataFile(rows);
  struct stat st {};
  const std::string done = path + ".done";
  if (::stat(done.c_str(), &st) == 0) return;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::vector<char> buf(1 << 20);
  size_t used = 0;
  uint64_t seed = 88172645463325252ull;
  for (int64_t i = 0; i < rows; ++i) {
    for (int c = 0; c < kColumns; ++c) {
      seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
      const double v = static_cast<double>(static_cast<int64_t>(seed % 200000000) - 100000000) / 1e4;
      used = static_cast<size_t>(std::to_chars(buf.data() + used, buf.data() + buf.size(), v).ptr - buf.data());
      buf[used++] = c + 1 < kColumns ? ',' : '\n';
    }
    if (used > buf.size() - 256) {
      std::fwrite(buf.data(), 1, used, f);
      used = 0;
    }
  }
  std::fwrite(buf.data(), 1, used, f);
  std::fclose(f);
  std::ofstream(done) << "made\n";
}

float ToCellValue(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 3.4028234663852886e38) return std::bit_cast<float>(0xFFFFFFFFu);
  return static_cast<float>(v);
}

struct Arrays {
  int64_t rows = 0;
  std::vector<std::unique_ptr<float[]>> cols;
};

// The baseline: the file in blocks, each cell converted once.
int64_t ParseLoop(const std::string& path, Arrays& out) {
  static std::vector<char> buf(kBlock * 2);
  int fd = ::open(path.c_str(), O_RDONLY);
  size_t carry = 0;
  int64_t row = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf.data() + carry, kBlock);
    if (n <= 0) break;
    const char* p = buf.data();
    const char* end = buf.data() + carry + static_cast<size_t>(n);
    const auto* last = static_cast<const char*>(::memrchr(p, '\n', static_cast<size_t>(end - p)));
    const char* stop = last ? last + 1 : p;
    while (p < stop) {
      for (int c = 0; c < kColumns; ++c) {
        double v = 0;
        const auto r = std::from_chars(p, stop, v);
        out.cols[static_cast<size_t>(c)][static_cast<size_t>(row)] = ToCellValue(v);
        p = r.ptr + 1;
      }
      ++row;
    }
    carry = static_cast<size_t>(end - stop);
    std::memmove(buf.data(), stop, carry);
  }
  ::close(fd);
  return row;
}

int16_t Context() {
  static int16_t context = [] {
    QVINTINIT();
    QVDATASYSINIT();
    int16_t c = 0;
    OpenDsysContext(&c, 1);
    return c;
  }();
  return context;
}

int32_t NewSheet(const std::string& name) {
  int32_t id = -1;
  DSCreateSheet(Context(), name.c_str(), &id, 0);
  return id;
}

int16_t Import(const std::string& path, const std::string& sheet) {
  return QvImportFileIntoSheet(0, path.c_str(), sheet.c_str(), 1, 0, 0, 1, -1, 0, 0, ",", 0,
                               static_cast<int32_t>(kBlock), -1);
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
  return 0;
}

constexpr char kPeakFlag[] = "--import-peak";

// In a process started for it: one import, and the growth of the peak
// resident set it caused, in KB, on standard output.
int MeasurePeak(int64_t rows) {
  const std::string sheet = "Peak";
  NewSheet(sheet);
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKb("VmRSS:");
  if (Import(DataFile(rows), sheet) != 1) return 1;
  std::printf("%ld\n", StatusKb("VmHWM:") - before);
  return 0;
}

long PeakGrowthKb(int64_t rows) {
  char self[4096] = {};
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
  const std::string command =
      std::string(self) + " " + kPeakFlag + " " + std::to_string(rows);
  FILE* child = ::popen(command.c_str(), "r");
  long kb = -1;
  if (child && std::fscanf(child, "%ld", &kb) != 1) kb = -1;
  if (child) ::pclose(child);
  return kb;
}

void BM_FromCharsLoop(benchmark::State& state) {
  const int64_t rows = state.range(0);
  MakeFile(rows);
  Arrays a;
  for (int c = 0; c < kColumns; ++c) a.cols.emplace_back(new float[static_cast<size_t>(rows)]);
  ParseLoop(DataFile(rows), a);  // touches the arrays and warms the page cache
  for (auto _ : state) benchmark::DoNotOptimize(a.rows = ParseLoop(DataFile(rows), a));
  if (a.rows != rows) state.SkipWithError("the loop lost rows");
}

// Whether the sheet's cells are the loop's, bit for bit.
bool SameCells(int32_t sheet, int64_t rows) {
  Arrays a;
  for (int c = 0; c < kColumns; ++c) a.cols.emplace_back(new float[static_cast<size_t>(rows)]);
  if (ParseLoop(DataFile(rows), a) != rows) return false;
  for (int16_t n = 1; n <= kColumns; ++n) {
    const DSVector* v = DSGetColumnVector(sheet, n);
    if (!v || v->count != rows) return false;
    int64_t row = 0;
    for (int32_t k = 0; k < GetDSVectorBlockCount(v); ++k) {
      const auto* b = static_cast<const float*>(GetDSVectorBlock(v, k));
      const int32_t len = GetDSVectorBlockLength(v, k);
      if (std::memcmp(b, a.cols[static_cast<size_t>(n - 1)].get() + row, static_cast<size_t>(len) * 4) != 0)
        return false;
      row += len;
    }
  }
  return true;
}

void BM_Import(benchmark::State& state) {
  const int64_t rows = state.range(0);
  MakeFile(rows);
  const std::string sheet = "Import" + std::to_string(rows);
  const int32_t id = NewSheet(sheet);
  // The peak is that of a first import in a process of its own, whose
  // allocator has no memory from earlier imports to give back.
  static std::map<int64_t, long> growth;
  if (!growth.count(rows)) {
    growth[rows] = getenv("NOPEAK") ? 0 : PeakGrowthKb(rows);
    if (Import(DataFile(rows), sheet) != 1) state.SkipWithError("the import failed");
    if (!SameCells(id, rows)) state.SkipWithError("the cells differ from the loop's");
  }
  for (auto _ : state)
    if (Import(DataFile(rows), sheet) != 1) state.SkipWithError("the import failed");
  const double payload = static_cast<double>(rows) * kColumns * 4;
  state.counters["peak_ratio"] = static_cast<double>(growth[rows]) * 1024.0 / payload;
  state.counters["buffer_ratio"] = static_cast<double>(kBlock) / payload;
  DSCloseSheet(id);
}

// The sheet's text as the writer makes it: empty cells nothing, missing M,
// zero 0, numbers the shortest text of the float.
char* FormatCell(float v, char* out) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  if (bits == 0xFFFFFFFEu) return out;
  if (!std::isfinite(v)) {
    *out = 'M';
    return out + 1;
  }
  if (v == 0) {
    *out = '0';
    return out + 1;
  }
  return std::to_chars(out, out + 32, v).ptr;
}

void FormatLoop(const Arrays& a, const std::string& path) {
  static std::vector<char> buf(kBlock + 256);
  const std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  size_t used = 0;
  for (int64_t r = 0; r < a.rows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (c) buf[used++] = ',';
      used = static_cast<size_t>(FormatCell(a.cols[static_cast<size_t>(c)][static_cast<size_t>(r)], buf.data() + used) - buf.data());
    }
    buf[used++] = '\n';
    if (used >= kBlock) {
      if (::write(fd, buf.data(), used) != static_cast<ssize_t>(used)) std::abort();
      used = 0;
    }
  }
  if (used && ::write(fd, buf.data(), used) != static_cast<ssize_t>(used)) std::abort();
  ::fsync(fd);
  ::close(fd);
  std::rename(temp.c_str(), path.c_str());
  const int folder = ::open(VEXO_BENCH_DATA, O_RDONLY | O_DIRECTORY);
  ::fsync(folder);
  ::close(folder);
}

std::string OutFile(const char* who, int64_t rows) {
  return std::string(VEXO_BENCH_DATA) + "/out-" + who + "-" + std::to_string(rows) + ".csv";
}

void BM_ToCharsLoop(benchmark::State& state) {
  const int64_t rows = state.range(0);
  MakeFile(rows);
  Arrays a;
  for (int c = 0; c < kColumns; ++c) a.cols.emplace_back(new float[static_cast<size_t>(rows)]);
  a.rows = ParseLoop(DataFile(rows), a);
  const std::string out = OutFile("loop", rows);
  FormatLoop(a, out);
  for (auto _ : state) FormatLoop(a, out);
}

int16_t Export(const std::string& sheet, const std::string& path) {
  const int32_t id = DSFindSheetId(0, sheet.c_str());
  int16_t err = 0, status = 0;
  QvRowSelection* rows = QvSelectColumns("ALL", -1, -1, &err, id);
  DSColumnList* cols = QvParseSheetColumns(sheet.c_str(), "ALL", 1, &status);
  QvBlock* block = QvReadBlock(rows, cols);
  const int16_t ok = QvWriteBlockText(cols, block, path.c_str(), static_cast<int32_t>(kBlock), 0,
                                      ",", 0, 'C');
  QvFreeBlock(block);
  FreeDSColumnList(cols);
  QvFreeColumnSelection(rows);
  return ok;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_Export(benchmark::State& state) {
  const int64_t rows = state.range(0);
  MakeFile(rows);
  const std::string sheet = "Export" + std::to_string(rows);
  const int32_t id = NewSheet(sheet);
  if (Import(DataFile(rows), sheet) != 1) state.SkipWithError("the import failed");
  const std::string out = OutFile("sheet", rows);
  if (Export(sheet, out) != 1) state.SkipWithError("the export failed");
  if (Bytes(out) != Bytes(OutFile("loop", rows))) state.SkipWithError("the files differ");
  for (auto _ : state)
    if (Export(sheet, out) != 1) state.SkipWithError("the export failed");
  DSCloseSheet(id);
}

BENCHMARK(BM_FromCharsLoop)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Import)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToCharsLoop)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Export)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kPeakFlag) == 0) return MeasurePeak(std::atoll(argv[2]));
  return vexo_bench::RunWithRatios(argc, argv,
                                   {{"BM_Import/1000000", "BM_FromCharsLoop/1000000", 1.2},
                                    {"BM_Import/10000000", "BM_FromCharsLoop/10000000", 1.0},
                                    {"BM_Export/1000000", "BM_ToCharsLoop/1000000", 1.2},
                                    {"BM_Export/10000000", "BM_ToCharsLoop/10000000", 1.2}});
}
