// C = A * 2 + sin(B) over 10 million rows with missing values, as a script
// statement on script variables and as the same loop written in C++, in the
// same run. Goal: the script within 1.3x of the loop (the same statement on
// sheet columns is in datacmd_bench).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "qvint_core.h"
#include "qvint_task.h"
#include "ratio.h"

namespace {

constexpr size_t kRows = 10'000'000;

std::shared_ptr<qvint::NumColumn> MakeColumn(float scale) {
  auto c = std::make_shared<qvint::NumColumn>(kRows);
  for (size_t i = 0; i < kRows; ++i)
    (*c)[i] = (i % 97 == 0) ? QvGetMissingFloat() : static_cast<float>(i % 1000) * scale;
  return c;
}

void BM_PlainLoop(benchmark::State& state) {
  auto a = MakeColumn(0.5f), b = MakeColumn(0.001f);
  qvint::NumColumn c(kRows);
  for (auto _ : state) {
    const float* pa = a->data();
    const float* pb = b->data();
    for (size_t i = 0; i < kRows; ++i) {
      double x = pa[i], y = pb[i];
      c[i] = (std::isfinite(x) && std::isfinite(y)) ? qvint::ToCell(x * 2 + std::sin(y))
                                                    : QvGetMissingFloat();
    }
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

void BM_ScriptStatement(benchmark::State& state) {
  qvint::vars_at(qvint::vars_slot("A")) = MakeColumn(0.5f);
  qvint::vars_at(qvint::vars_slot("B")) = MakeColumn(0.001f);
  qvint::TaskHost host;
  auto prog = qvint::parse_program("C = A * 2 + sin(B)\n", qvint::CheckOptions{}, host);
  for (auto _ : state) {
    qvint::vm_run(*prog, host);
    benchmark::DoNotOptimize(&qvint::vars_at(qvint::vars_slot("C")));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptStatement)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return vexo_bench::RunWithRatios(argc, argv, {{"BM_ScriptStatement", "BM_PlainLoop", 1.3}});
}
