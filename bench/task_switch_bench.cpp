// One yield round trip between two cooperative tasks (task A to the
// scheduler, the scheduler to task B, B back to the scheduler, and the
// scheduler back to A: four stack switches, with the scheduler's picking,
// slice test and per-task state between them) against the same four
// switches made with Boost.Context's jump_fcontext alone (a loop jumping
// into two contexts that jump straight back), in the same run. Both sides
// keep the same state per switch: the registers a call keeps, MXCSR and the
// x87 control word. Goal: the round trip within 2x of the raw switches.
#include <benchmark/benchmark.h>

#include <boost/context/detail/fcontext.hpp>
#include <memory>

#include "qvtask.h"
#include "ratio.h"

namespace {

namespace bctx = boost::context::detail;

// A clock that never moves, so one scheduling pass lasts as long as the
// benchmark and only the switches are measured.
class StillHost final : public CQvTaskHost {
 public:
  uint32_t GetTickCount() override { return 0; }
};

benchmark::State* g_state;
int32_t g_done;

int16_t Measuring(QvTaskId, QV_TASK_CREATE*) {
  for (auto _ : *g_state) QvTaskYieldNow();
  g_done = 1;
  return 1;
}

int16_t Partner(QvTaskId, QV_TASK_CREATE*) {
  while (!g_done) QvTaskYieldNow();
  return 1;
}

void BM_TaskYieldRoundTrip(benchmark::State& state) {
  StillHost host;
  QvSetTaskHost(&host);
  g_state = &state;
  g_done = 0;
  QvCreateTask(Measuring, nullptr, nullptr, 1, 0, nullptr, 0, 1, 2);
  QvCreateTask(Partner, nullptr, nullptr, 2, 0, nullptr, 0, 1, 2);
  QvTaskWaitForValue(&g_done, 1, 1);
  QvRunTasks();  // lets the partner see the end and finish
  QvSetTaskHost(nullptr);
}
BENCHMARK(BM_TaskYieldRoundTrip);

// A context that hands the processor straight back every time it gets it.
void Bounce(bctx::transfer_t from) {
  for (;;) from = bctx::jump_fcontext(from.fctx, nullptr);
}

void BM_RawJumpRoundTrip(benchmark::State& state) {
  constexpr size_t kStack = 64 * 1024;
  auto stackA = std::make_unique<char[]>(kStack), stackB = std::make_unique<char[]>(kStack);
  bctx::fcontext_t a = bctx::make_fcontext(stackA.get() + kStack, kStack, &Bounce);
  bctx::fcontext_t b = bctx::make_fcontext(stackB.get() + kStack, kStack, &Bounce);
  for (auto _ : state) {
    a = bctx::jump_fcontext(a, nullptr).fctx;
    b = bctx::jump_fcontext(b, nullptr).fctx;
  }
  // Both contexts stay suspended inside Bounce; their stacks hold no
  // objects that need destroying.
}
BENCHMARK(BM_RawJumpRoundTrip);

}  // namespace

int main(int argc, char** argv) {
  return vexo_bench::RunWithRatios(argc, argv,
                                   {{"BM_TaskYieldRoundTrip", "BM_RawJumpRoundTrip", 2.0}});
}
