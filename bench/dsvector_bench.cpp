// 100 million floats written and read back through the block vector, against
// a plain array of the same floats, in the same run. Both sides get their
// memory once, before timing, without clearing it (new float[n] and an unset
// block vector), and every iteration writes and then reads every element,
// so both touch the same bytes from the same cache state. Goals: the block
// walk the graph modules use within 2x of the array, and the vector's memory
// within 1.1x of the raw bytes (counter mem_ratio: header, table and blocks
// over 4 bytes a float). The element functions are shown for comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "dsvector.h"
#include "ratio.h"

namespace {

constexpr int32_t kCount = 100'000'000;

void BM_PlainArrayFillRead(benchmark::State& state) {
  std::unique_ptr<float[]> v(new float[kCount]);
  for (auto _ : state) {
    for (int32_t i = 0; i < kCount; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i);
    double sum = 0;
    for (int32_t i = 0; i < kCount; ++i) sum += v[static_cast<size_t>(i)];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount * 2);
}

// The way the graph modules walk a column: block by block.
void BM_DSVectorBlockWalkFillRead(benchmark::State& state) {
  DSVector* v = NewDSVectorUnset(kCount, 'F');
  for (auto _ : state) {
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
  }
  const double held = static_cast<double>(sizeof(DSVector)) +
                      static_cast<double>(v->blockCount) * sizeof(void*) +
                      static_cast<double>(v->blockCount - 1) * v->perBlock * 4.0 +
                      static_cast<double>(v->lastCapacity) * 4.0;
  state.counters["mem_ratio"] = held / (static_cast<double>(kCount) * 4.0);
  FreeDSVector(&v);
  state.SetItemsProcessed(state.iterations() * kCount * 2);
}

// Row by row through the element functions, as cell code does.
void BM_DSVectorElementFillRead(benchmark::State& state) {
  DSVector* v = NewDSVectorUnset(kCount, 'F');
  for (auto _ : state) {
    for (int32_t n = 1; n <= kCount; ++n) SetDSVectorFloat(v, n, static_cast<float>(n));
    double sum = 0;
    for (int32_t n = 1; n <= kCount; ++n) {
      float f;
      GetDSVectorFloat(v, n, &f);
      sum += f;
    }
    benchmark::DoNotOptimize(sum);
  }
  FreeDSVector(&v);
  state.SetItemsProcessed(state.iterations() * kCount * 2);
}

BENCHMARK(BM_PlainArrayFillRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DSVectorBlockWalkFillRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DSVectorElementFillRead)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  return vexo_bench::RunWithRatios(
      argc, argv, {{"BM_DSVectorBlockWalkFillRead", "BM_PlainArrayFillRead", 2.0}});
}
