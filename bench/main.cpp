#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include "ratio.h"

namespace bench {
std::vector<RatioPair>& ratios() {
  static std::vector<RatioPair> r;
  return r;
}
}  // namespace bench

namespace {
// Keeps every run's real time per iteration, keyed by the benchmark's name.
struct Collect : benchmark::ConsoleReporter {
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (auto& p : bench::ratios()) {
    auto n = reporter.times.find(p.numerator);
    auto d = reporter.times.find(p.denominator);
    if (n != reporter.times.end() && d != reporter.times.end() && d->second > 0)
      std::printf("ratio %-40s %8.2f   (%s / %s)\n", p.label.c_str(), n->second / d->second,
                  p.numerator.c_str(), p.denominator.c_str());
  }
  benchmark::Shutdown();
  return 0;
}
