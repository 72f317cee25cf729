// A sheet of 10 million rows in 4 numeric columns saved as a data sheet file
// and loaded again, against the same bytes through stdio in the same run.
// Save: the sheet's save (a temporary file, written, synced, renamed over
// the old one, the folder synced) against fwrite of the 4 columns into a
// temporary file, fflush, fsync, rename and fsync of the folder. Load: reading the file into a new sheet and summing
// every value through the block walk, against fread of the same bytes into
// memory allocated once and summing every value. Both sides start warm: the
// data is built and written once before timing, the file is in the page
// cache, the raw side's memory and the sheet's heap blocks are reused.
// Goals: save within 1.1x, load within 1.2x.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive.h"
#include "dscontext.h"
#include "dsexports.h"
#include "dsfile.h"
#include "dssheet.h"
#include "dssheetfile.h"
#include "file.h"
#include "qvmetadoc.h"
#include "ratio.h"

using namespace vexo::datasys;

namespace {

constexpr int32_t kRows = 10'000'000;
constexpr int kColumns = 4;

std::string Path(const char* what) {
  return std::string(VEXO_BENCH_DATA) + "/dssheet-" + what + "-" + std::to_string(getpid());
}

float ValueAt(int c, int32_t i) { return static_cast<float>(i % 100000) * 0.25f + static_cast<float>(c); }

std::vector<std::vector<float>>& RawValues() {
  static std::vector<std::vector<float>> v = [] {
    std::vector<std::vector<float>> cols(kColumns, std::vector<float>(kRows));
    for (int c = 0; c < kColumns; ++c)
      for (int32_t i = 0; i < kRows; ++i) cols[c][static_cast<size_t>(i)] = ValueAt(c, i);
    return cols;
  }();
  return v;
}

int16_t Context() {
  static int16_t context = [] {
    int16_t c = 0;
    OpenDsysContext(&c, 1);
    return c;
  }();
  return context;
}

// The same values in a sheet of the framework.
int32_t SheetId() {
  static int32_t id = [] {
    int32_t sheet = -1;
    DSCreateSheet(Context(), "Bench", &sheet, 0);
    for (int16_t n = 1; n <= kColumns; ++n) {
      DSVector* v = NewDSVectorUnset(kRows, 'F');
      int32_t row = 0;
      for (int32_t k = 0; k < GetDSVectorBlockCount(v); ++k) {
        auto* b = static_cast<float*>(GetDSVectorBlock(v, k));
        for (int32_t i = 0; i < GetDSVectorBlockLength(v, k); ++i) b[i] = ValueAt(n - 1, row++);
      }
      DSAttachColumnVector(sheet, n, v);
    }
    return sheet;
  }();
  return id;
}

// As the save does: the new bytes synced, renamed over the old file, and
// the folder synced so that the rename lasts.
void RawSave(const std::string& path) {
  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  for (const auto& c : RawValues()) std::fwrite(c.data(), sizeof(float), c.size(), f);
  std::fflush(f);
  ::fsync(fileno(f));
  std::fclose(f);
  std::rename(temp.c_str(), path.c_str());
  const int folder = ::open(VEXO_BENCH_DATA, O_RDONLY | O_DIRECTORY);
  ::fsync(folder);
  ::close(folder);
}

void SheetSave(const std::string& path) { DSSaveSheetFile(SheetId(), path.c_str()); }

void BM_RawSave(benchmark::State& state) {
  const std::string path = Path("raw");
  RawSave(path);
  for (auto _ : state) RawSave(path);
  std::remove(path.c_str());
}

void BM_SheetFileSave(benchmark::State& state) {
  const std::string path = Path("sheet");
  SheetSave(path);
  for (auto _ : state) SheetSave(path);
  std::remove(path.c_str());
}

void BM_RawLoad(benchmark::State& state) {
  const std::string path = Path("raw");
  RawSave(path);
  std::vector<std::unique_ptr<float[]>> back;
  for (int c = 0; c < kColumns; ++c) {
    back.emplace_back(new float[kRows]);
    std::fill_n(back.back().get(), kRows, 0.0f);
  }
  double sum = 0;
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    sum = 0;
    for (int c = 0; c < kColumns; ++c) {
      const float* p = back[static_cast<size_t>(c)].get();
      if (std::fread(back[static_cast<size_t>(c)].get(), sizeof(float), kRows, f) != kRows)
        state.SkipWithError("short read");
      for (int32_t i = 0; i < kRows; ++i) sum += p[i];
    }
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["sum"] = sum;
  std::remove(path.c_str());
}

void BM_SheetFileLoad(benchmark::State& state) {
  const std::string path = Path("sheet");
  SheetSave(path);
  double sum = 0;
  for (auto _ : state) {
    int32_t id = -1;
    DSCreateSheet(Context(), "Back", &id, 0);
    {
      CFile f(path, CFile::modeRead);
      CArchive ar(&f, CArchive::load);
      ReadDataSheetFile(ar, DSGetSheet(id));
    }
    sum = 0;
    for (int16_t n = 1; n <= kColumns; ++n) {
      const DSVector* v = DSGetColumnVector(id, n);
      for (int32_t k = 0; k < GetDSVectorBlockCount(v); ++k) {
        const auto* b = static_cast<const float*>(GetDSVectorBlock(v, k));
        const int32_t len = GetDSVectorBlockLength(v, k);
        for (int32_t i = 0; i < len; ++i) sum += b[i];
      }
    }
    benchmark::DoNotOptimize(sum);
    DSCloseSheet(id);
  }
  state.counters["sum"] = sum;
  std::remove(path.c_str());
}

BENCHMARK(BM_RawSave)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SheetFileSave)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RawLoad)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SheetFileLoad)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  RawValues();
  SheetId();
  return vexo_bench::RunWithRatios(argc, argv,
                                   {{"BM_SheetFileSave", "BM_RawSave", 1.1},
                                    {"BM_SheetFileLoad", "BM_RawLoad", 1.2}});
}
