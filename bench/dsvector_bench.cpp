// 100 million floats filled and read through the block vector functions,
// beside a plain std::vector<float> in the same run. Goals: sequential access
// through the block walk within 2x of the plain vector, and the vector's
// memory within 1.1x of the raw bytes (counter mem_ratio: the bytes the
// vector holds, header, table and blocks, over 4 bytes a float).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "dsvector.h"

namespace {

constexpr int32_t kCount = 100'000'000;

void BM_StdVectorFillRead(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<float> v(kCount);
    for (int32_t i = 0; i < kCount; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i);
    double sum = 0;
    for (int32_t i = 0; i < kCount; ++i) sum += v[static_cast<size_t>(i)];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount * 2);
}

// The way the graph modules walk a column: block by block.
void BM_DSVectorBlockWalkFillRead(benchmark::State& state) {
  double memRatio = 0;
  for (auto _ : state) {
    DSVector* v = NewDSVectorZero(kCount, 'F');
    int32_t row = 0;
    for (int32_t k = 0; k < GetDSVectorBlockCount(v); ++k) {
      auto* block = static_cast<float*>(GetDSVectorBlock(v, k));
      const int32_t len = GetDSVectorBlockLength(v, k);
      for (int32_t i = 0; i < len; ++i) block[i] = static_cast<float>(row++);
      UnlockDSVectorBlock(v, k);
    }
    double sum = 0;
    for (int32_t k = 0; k < GetDSVectorBlockCount(v); ++k) {
      auto* block = static_cast<const float*>(GetDSVectorBlock(v, k));
      const int32_t len = GetDSVectorBlockLength(v, k);
      for (int32_t i = 0; i < len; ++i) sum += block[i];
      UnlockDSVectorBlock(v, k);
    }
    benchmark::DoNotOptimize(sum);
    const double held = static_cast<double>(sizeof(DSVector)) +
                        static_cast<double>(v->blockCount) * sizeof(void*) +
                        static_cast<double>(v->blockCount - 1) * v->perBlock * 4.0 +
                        static_cast<double>(v->lastCapacity) * 4.0;
    memRatio = held / (static_cast<double>(kCount) * 4.0);
    FreeDSVector(&v);
  }
  state.counters["mem_ratio"] = memRatio;
  state.SetItemsProcessed(state.iterations() * kCount * 2);
}

// Row by row through the element functions, as cell code does.
void BM_DSVectorElementFillRead(benchmark::State& state) {
  for (auto _ : state) {
    DSVector* v = NewDSVectorZero(kCount, 'F');
    for (int32_t n = 1; n <= kCount; ++n) SetDSVectorFloat(v, n, static_cast<float>(n));
    double sum = 0;
    for (int32_t n = 1; n <= kCount; ++n) {
      float f;
      GetDSVectorFloat(v, n, &f);
      sum += f;
    }
    benchmark::DoNotOptimize(sum);
    FreeDSVector(&v);
  }
  state.SetItemsProcessed(state.iterations() * kCount * 2);
}

}  // namespace

BENCHMARK(BM_StdVectorFillRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DSVectorBlockWalkFillRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DSVectorElementFillRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
