// One yield round trip between two cooperative tasks (task A to the
// scheduler to task B and back: four stack switches) beside a plain function
// call in the same run. The goal is under 100 ns a switch, so a round trip
// should stay under 400 ns; read it against the call.
#include <benchmark/benchmark.h>

#include "qvtask.h"

namespace {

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

__attribute__((noinline)) int Plain(int x) {
  benchmark::DoNotOptimize(x);
  return x + 1;
}

void BM_PlainFunctionCall(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    x = Plain(x);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_PlainFunctionCall);

}  // namespace

BENCHMARK_MAIN();
