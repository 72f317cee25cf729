// Scrolling a spreadsheet control over a 10-million-row sheet (4 numeric
// columns in block vectors) from the first rows to the last and back,
// against the least any window must do for the same screen: read the cells
// in view from the vectors and format each with the same cell formatter.
// The measured side is the control's whole model work for a jump: moving
// the view, forgetting what left it, asking its owner for the rows that came
// in (the owner reads them from the vectors), and producing the text of
// every cell in view for painting. Counters: rows_asked per jump (goal: the
// rows on screen, nothing more), cells_held (goal: the cells on screen),
// time_per_jump (goal: under 16 ms). Ratio goal: within 3x of the
// baseline's read-and-format.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "dscelltext.h"
#include "dsvector.h"
#include "gridmodel.h"
#include "ratio.h"

using namespace vexo::spread;

namespace {

constexpr int32_t kRows = 10'000'000;
constexpr int kCols = 4;

void Display(double value, int fieldLength, int decimals, char format, bool, std::string& out) {
  char buf[64] = {};
  FormatCellNumber(static_cast<float>(value), decimals, format, buf, decimals + fieldLength + 1);
  out = buf;
}

struct Sheet {
  DSVector* cols[kCols] = {};
  Sheet() {
    for (int c = 0; c < kCols; ++c) {
      cols[c] = NewDSVectorUnset(kRows, 'F');
      int32_t row = 0;
      for (int32_t k = 0; k < GetDSVectorBlockCount(cols[c]); ++k) {
        auto* block = static_cast<float*>(GetDSVectorBlock(cols[c], k));
        const int32_t len = GetDSVectorBlockLength(cols[c], k);
        for (int32_t i = 0; i < len; ++i) block[i] = static_cast<float>(++row) * (c + 1) * 0.25f;
        UnlockDSVectorBlock(cols[c], k);
      }
    }
  }
  ~Sheet() {
    for (DSVector*& v : cols) FreeDSVector(&v);
  }
};
Sheet& TheSheet() {
  static Sheet s;
  return s;
}

const CellType kType = MakeFloatCellType(kAlignRight, 32, 2, -3.4e38, 3.4e38, &Display, nullptr, 'D');

struct Owner : GridOwner {
  GridModel* m = nullptr;
  int64_t rowsAsked = 0;
  bool GridDataRequest(const DataRequestRecord& r) override {
    if (r.kind == kRequestHeaders) return true;
    rowsAsked += r.rowCount;
    for (int32_t c = r.firstCol; c < r.firstCol + r.colCount; ++c) {
      if (c > kCols) {
        continue;
      }
      DSVector* v = TheSheet().cols[c - 1];
      const int32_t last = std::min(kRows, r.firstRow + r.rowCount - 1);
      m->SetBlockCellType(c, r.firstRow, c, last, kType);
      for (int32_t row = r.firstRow; row <= last; ++row) {
        float f;
        GetDSVectorFloat(v, row, &f);
        m->SetCellFloat(c, row, f);
      }
    }
    return true;
  }
};

void BM_ControlJumpToLastRow(benchmark::State& state) {
  TheSheet();
  GridModel m;
  Owner owner;
  owner.m = &m;
  m.SetOwner(&owner);
  m.SetColCount(16000);
  m.SetViewportSize(800, 600);
  m.PrepareWindow();
  std::string text;
  size_t chars = 0;
  int64_t jumps = 0;
  owner.rowsAsked = 0;
  const int32_t lastTop = kRows - m.GetVisibleRowCount() + 2;
  for (auto _ : state) {
    m.ShowCell(1, (jumps & 1) ? 1 : lastTop, kShowTopLeft);
    m.PrepareWindow();
    for (const auto& r : m.WindowRows())
      for (const auto& c : m.WindowCols()) {
        m.DisplayText(c.col, r.row, text);
        chars += text.size();
      }
    ++jumps;
  }
  benchmark::DoNotOptimize(chars);
  state.counters["rows_asked"] = static_cast<double>(owner.rowsAsked) / static_cast<double>(jumps);
  state.counters["rows_on_screen"] = static_cast<double>(m.GetVisibleRowCount());
  state.counters["cells_held"] = static_cast<double>(m.HeldCellCount());
  state.counters["time_per_jump"] = benchmark::Counter(
      1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same cells read from the vectors and formatted, nothing else.
void BM_ReadAndFormatScreen(benchmark::State& state) {
  TheSheet();
  GridModel m;  // only for the same screen geometry
  m.SetColCount(16000);
  m.SetViewportSize(800, 600);
  const int rows = m.GetVisibleRowCount();
  const int cols = static_cast<int>(m.WindowCols().size());
  const int32_t lastTop = kRows - rows + 2;
  std::string text;
  size_t chars = 0;
  int64_t jumps = 0;
  for (auto _ : state) {
    const int32_t top = (jumps & 1) ? 1 : lastTop;
    for (int32_t row = top; row < top + rows; ++row)
      for (int c = 1; c <= cols; ++c) {
        if (c > kCols || row > kRows) {
          text.clear();
          continue;
        }
        float f;
        GetDSVectorFloat(TheSheet().cols[c - 1], row, &f);
        Display(f, 32, 2, 'D', false, text);
        chars += text.size();
      }
    ++jumps;
  }
  benchmark::DoNotOptimize(chars);
}

BENCHMARK(BM_ControlJumpToLastRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndFormatScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return vexo_bench::RunWithRatios(argc, argv,
                                   {{"BM_ControlJumpToLastRow", "BM_ReadAndFormatScreen", 3.0}});
}
