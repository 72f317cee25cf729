// The data-sheet commands over 10 million rows, each beside the same work on
// plain arrays in the same run. The command side is the whole command: the
// statement parsed, the sheet's columns read from their blocks, the result
// computed and written into the sheet in one undoable step. The baseline
// starts from plain float arrays holding the same cells and does the same
// computation:
// - Stats of one column with 1% missing cells (every statistic, the median
//   and the 95% interval): the floats into doubles without the missing ones,
//   then the same numerical routine (compensated sum, GSL's variance,
//   median and t quantile). Goal: the command within 1.5x.
// - Regress of one column on another: the same design built from the floats
//   and the same least-squares routine (GSL's SVD). Goal: within 1.5x.
// - Sort of four columns by two keys (the first ascending with missing
//   cells, the second descending): std::stable_sort of the rows' keys under
//   the same rules, then the four columns gathered into new arrays in that
//   order. Goal: within 2x.
// - The script statement @C = @X*2 + sin(@Y) on the sheet (the columns read
//   from their blocks, the result written into column C): the same loop over
//   plain float arrays into an array made once, missing where either cell
//   is. Goal: within 1.3x.
// Between iterations (untimed) the command is undone, so every iteration
// sorts the same unsorted sheet, and the undo list is emptied.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "dscontext.h"
#include "dsexports.h"
#include "dsstartup.h"
#include "dsvector.h"
#include "qvcommand.h"
#include "qvint.h"
#include "qvint_sheet.h"
#include "qvint_num.h"
#include "qvproj.h"
#include "ratio.h"

namespace {

constexpr int32_t kRows = 10'000'000;
const float kMissing = std::bit_cast<float>(0xFFFFFFFFu);

struct Data {
  std::vector<float> x, y, k1, k2;
};

const Data& Columns() {
  static const Data d = [] {
    Data d;
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int32_t i = 0; i < kRows; ++i) {
      const float x = static_cast<float>(i % 100000) * 0.01f;
      d.x.push_back(x);
      d.y.push_back(i % 100 == 0 ? kMissing
                                 : 3.0f + 2.0f * x + static_cast<float>(next() % 1000) * 1e-3f);
      d.k1.push_back(next() % 50 == 0 ? kMissing : static_cast<float>(next() % 1000));
      d.k2.push_back(static_cast<float>(next() % 1000) * 0.5f);
    }
    return d;
  }();
  return d;
}

// The program's modules started once, with one sheet of the four columns.
int32_t Sheet() {
  static const int32_t id = [] {
    QVPROJINIT();
    QVDATASYSINIT();
    QVINTINIT();
    int16_t context = 0;
    OpenDsysContext(&context, 1);
    QvEnableUndo(2);
    int32_t sheet = -1;
    DSCreateSheet(context, "DS1", &sheet, 0);
    const Data& d = Columns();
    const std::vector<float>* cols[] = {&d.x, &d.y, &d.k1, &d.k2};
    const char* names[] = {"X", "Y", "K1", "K2"};
    for (int16_t c = 1; c <= 4; ++c) {
      DSCreateColumn(sheet, c, 'F');
      DSRenameColumn(sheet, c, names[c - 1]);
      DSVector* v = NewDSVector(kRows, 'F');
      size_t at = 0;
      for (int32_t k = 0; k < GetDSVectorBlockCount(v); ++k) {
        const size_t len = static_cast<size_t>(GetDSVectorBlockLength(v, k));
        std::memcpy(GetDSVectorBlock(v, k), cols[c - 1]->data() + at, len * sizeof(float));
        at += len;
      }
      DSAttachColumnVector(sheet, c, v);
    }
    QvSetContextDataSheet(sheet);
    return sheet;
  }();
  return id;
}

void Command(benchmark::State& state, const char* statement) {
  Sheet();
  for (auto _ : state) {
    if (QvRunCommandText(statement) != 1) state.SkipWithError("the command failed");
    state.PauseTiming();
    QvUndoLastCommand(1);
    QvClearUndo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StatsCommand(benchmark::State& state) {
  Command(state, "Stats 54=Y, ByVariable=0, OutputDS=Out");
}

void BM_StatsPlainArray(benchmark::State& state) {
  const Data& d = Columns();
  for (auto _ : state) {
    std::vector<double> v;
    v.reserve(d.y.size());
    for (float f : d.y)
      if (std::isfinite(f)) v.push_back(f);
    qvint::num::Summary s = qvint::num::summarize(v.data(), v.size(), true);
    qvint::num::Interval ci = qvint::num::mean_interval(s, 0.95);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(ci);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RegressCommand(benchmark::State& state) {
  Command(state, "Regress 69=Y, 70=X, OutputDS=Out");
}

void BM_RegressPlainArray(benchmark::State& state) {
  const Data& d = Columns();
  for (auto _ : state) {
    std::vector<double> design, y;
    design.reserve(2 * d.y.size());
    y.reserve(d.y.size());
    for (size_t i = 0; i < d.y.size(); ++i) {
      if (!std::isfinite(d.y[i]) || !std::isfinite(d.x[i])) continue;
      design.push_back(1);
      design.push_back(d.x[i]);
      y.push_back(d.y[i]);
    }
    qvint::num::LinearFit fit = qvint::num::linear_fit(design, 2, y, true);
    benchmark::DoNotOptimize(fit.coef.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SortCommand(benchmark::State& state) {
  Command(state, "Sort 66=ALL, AscendingBy=K1, DescendingBy=K2");
}

void BM_SortStdStableSort(benchmark::State& state) {
  const Data& d = Columns();
  struct Key {
    float k1, k2;
    uint32_t row;
  };
  for (auto _ : state) {
    std::vector<Key> keys(kRows);
    for (int32_t i = 0; i < kRows; ++i) keys[i] = {d.k1[i], d.k2[i], static_cast<uint32_t>(i)};
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      const bool am = !std::isfinite(a.k1), bm = !std::isfinite(b.k1);
      if (am != bm) return bm;
      if (!am && a.k1 != b.k1) return a.k1 < b.k1;
      return a.k2 > b.k2;
    });
    const std::vector<float>* cols[] = {&d.x, &d.y, &d.k1, &d.k2};
    for (const auto* c : cols) {
      std::vector<float> out(kRows);
      for (int32_t i = 0; i < kRows; ++i) out[i] = (*c)[keys[i].row];
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SheetStatement(benchmark::State& state) {
  Sheet();
  for (auto _ : state)
    if (QvExecuteScriptText("@C = @X*2 + sin(@Y)\n") != 0)
      state.SkipWithError("the statement failed");
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StatementPlainLoop(benchmark::State& state) {
  const Data& d = Columns();
  std::vector<float> c(kRows);
  for (auto _ : state) {
    for (int32_t i = 0; i < kRows; ++i) {
      const double x = d.x[i], y = d.y[i];
      c[i] = std::isfinite(x) && std::isfinite(y) ? static_cast<float>(x * 2 + std::sin(y))
                                                  : kMissing;
    }
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_StatsPlainArray)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatsCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegressPlainArray)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegressCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortStdStableSort)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatementPlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SheetStatement)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return vexo_bench::RunWithRatios(argc, argv,
                                   {{"BM_StatsCommand", "BM_StatsPlainArray", 1.5},
                                    {"BM_RegressCommand", "BM_RegressPlainArray", 1.5},
                                    {"BM_SortCommand", "BM_SortStdStableSort", 2.0},
                                    {"BM_SheetStatement", "BM_StatementPlainLoop", 1.3}});
}
