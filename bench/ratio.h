// The main of every benchmark program: the usual table, then each measured
// side over its baseline of the same run, with the goal beside it. Times are
// real (wall) times per iteration, so work on other threads counts; where a
// benchmark runs repeated, its median is taken.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vexo_bench {

struct Ratio {
  std::string measured;
  std::string baseline;
  double goal;  // the measured side may take at most goal times the baseline; 0: none
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios)
      : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular),
        m_ratios(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name =
          r.run_name.function_name +
          (r.run_name.args.empty() ? std::string() : "/" + r.run_name.args);
      if (r.run_type == Run::RT_Iteration && !m_medians.count(name))
        m_times[name] = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        m_medians.insert(name);
        m_times[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Ratio& q : m_ratios) {
      auto m = m_times.find(q.measured), b = m_times.find(q.baseline);
      if (m == m_times.end() || b == m_times.end() || b->second <= 0) continue;
      const double ratio = m->second / b->second;
      if (q.goal <= 0) {
        std::printf("ratio %-44s / %-36s = %6.3f  (for information)\n", q.measured.c_str(),
                    q.baseline.c_str(), ratio);
        continue;
      }
      std::printf("ratio %-44s / %-36s = %6.3f  (goal <= %.2f) %s\n", q.measured.c_str(),
                  q.baseline.c_str(), ratio, q.goal, ratio <= q.goal ? "met" : "MISSED");
    }
    std::fflush(stdout);
  }

 private:
  std::vector<Ratio> m_ratios;
  std::map<std::string, double> m_times;
  std::set<std::string> m_medians;
};

// `interleaved`: repetitions of the benchmarks run in random order, so that
// a change of the machine's load falls on both sides of each ratio alike.
inline int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios,
                         bool interleaved = false) {
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (interleaved) args.insert(args.begin() + 1, interleave);
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace vexo_bench
