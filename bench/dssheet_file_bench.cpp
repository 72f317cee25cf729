// A 10-million-row sheet of 4 numeric columns written as a data sheet file
// and read back, each way beside a raw fwrite/fread of the same values in
// the same run. Goal: within 1.5x of raw in each direction.
#include <benchmark/benchmark.h>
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

using namespace vexo::datasys;

namespace {

constexpr int32_t kRows = 10'000'000;
constexpr int kColumns = 4;

std::string Path() { return "/tmp/vexo-dssheet-bench-" + std::to_string(getpid()); }

std::vector<std::vector<float>>& RawValues() {
  static std::vector<std::vector<float>> v(kColumns, std::vector<float>(kRows, 1.5f));
  return v;
}

// A sheet of the framework holding the 4 columns.
int32_t SheetId() {
  static int32_t id = [] {
    int16_t context = 0;
    OpenDsysContext(&context, 1);
    int32_t sheet = -1;
    DSCreateSheet(context, "Bench", &sheet, 0);
    for (int16_t n = 1; n <= kColumns; ++n) {
      DSVector* v = NewDSVector(kRows, 'F');
      for (int32_t k = 0; k < GetDSVectorBlockCount(v); ++k) {
        auto* b = static_cast<float*>(GetDSVectorBlock(v, k));
        for (int32_t i = 0; i < GetDSVectorBlockLength(v, k); ++i) b[i] = 1.5f;
      }
      DSAttachColumnVector(sheet, n, v);
    }
    return sheet;
  }();
  return id;
}

// The sheet's save makes its bytes durable before it replaces the old file,
// so the baseline syncs as well.
void RawWrite() {
  FILE* f = std::fopen(Path().c_str(), "wb");
  for (const auto& c : RawValues()) std::fwrite(c.data(), sizeof(float), c.size(), f);
  std::fflush(f);
  ::fsync(fileno(f));
  std::fclose(f);
}

void SheetWrite() { DSSaveSheetFile(SheetId(), Path().c_str()); }

void BM_RawWrite(benchmark::State& state) {
  for (auto _ : state) RawWrite();
  std::remove(Path().c_str());
}

void BM_SheetFileWrite(benchmark::State& state) {
  SheetId();
  for (auto _ : state) SheetWrite();
  std::remove(Path().c_str());
}

// Like the sheet's reader, the baseline takes fresh memory for what it reads.
void BM_RawRead(benchmark::State& state) {
  RawWrite();
  for (auto _ : state) {
    std::vector<std::unique_ptr<float[]>> back;
    FILE* f = std::fopen(Path().c_str(), "rb");
    size_t n = 0;
    for (int c = 0; c < kColumns; ++c) {
      back.emplace_back(new float[kRows]);
      n += std::fread(back.back().get(), sizeof(float), kRows, f);
    }
    std::fclose(f);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(back[0].get());
  }
  std::remove(Path().c_str());
}

void BM_SheetFileRead(benchmark::State& state) {
  SheetWrite();
  int16_t context = 0;
  OpenDsysContext(&context, 1);
  for (auto _ : state) {
    int32_t id = -1;
    DSCreateSheet(context, "Back", &id, 0);
    {
      CFile f(Path(), CFile::modeRead);
      CArchive ar(&f, CArchive::load);
      ReadDataSheetFile(ar, DSGetSheet(id));
    }
    benchmark::DoNotOptimize(DSGetColumnVector(id, 1));
    DSCloseSheet(id);
  }
  std::remove(Path().c_str());
}

BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetFileRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
