// 10 million floats through CArchive to a file and back, beside fwrite/fread
// of the same bytes in the same run. The archive should stay within 2x.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive.h"

namespace {

// Both benchmarks write the same 10 million floats to one scratch file and read them back into a
// vector allocated before timing. The raw side moves the array in a single call each way, the
// archive side one float per operator call, so the ratio shows the per-element cost.
constexpr size_t kCount = 10'000'000;

// The process id keeps concurrent runs off each other's file.
std::string Path() { return "/tmp/vexo-archive-bench-" + std::to_string(getpid()); }

void BM_RawFwriteFread(benchmark::State& state) {
  std::vector<float> data(kCount, 1.5f), back(kCount);
  for (auto _ : state) {
    FILE* f = std::fopen(Path().c_str(), "wb");
    std::fwrite(data.data(), sizeof(float), kCount, f);
    std::fclose(f);
    f = std::fopen(Path().c_str(), "rb");
    size_t n = std::fread(back.data(), sizeof(float), kCount, f);
    std::fclose(f);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(back.data());
  }
  std::remove(Path().c_str());
  // Counts both directions: 10,000,000 * 4 * 2 = 80 MB per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCount * sizeof(float) * 2));
}

void BM_ArchiveFloats(benchmark::State& state) {
  std::vector<float> back(kCount);
  for (auto _ : state) {
    {
      CFile f(Path(), CFile::modeCreate | CFile::modeWrite);
      CArchive ar(&f, CArchive::store);
      for (size_t i = 0; i < kCount; ++i) ar << 1.5f;
      // The archive closes first, since its buffered floats still need the open file.
      ar.Close();
      f.Close();
    }
    {
      CFile f(Path(), CFile::modeRead);
      // Declared after the file, so destroyed before it at the scope's end.
      CArchive ar(&f, CArchive::load);
      for (size_t i = 0; i < kCount; ++i) ar >> back[i];
    }
    benchmark::DoNotOptimize(back.data());
  }
  std::remove(Path().c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCount * sizeof(float) * 2));
}

BENCHMARK(BM_RawFwriteFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveFloats)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
