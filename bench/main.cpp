#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ratio.h"

namespace bench {
std::vector<RatioPair>& ratios() {
  static std::vector<RatioPair> r;
  return r;
}

std::vector<Figure>& figures() {
  static std::vector<Figure> f;
  return f;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}
}  // namespace bench

namespace {
// Keeps every repetition's CPU time per iteration, keyed by the benchmark's name, in the order they
// ran (with interleaving, the n-th repetitions of two benchmarks ran close together). CPU time, as
// the machines these run on are often shared: time spent waiting for a processor is no one's cost.
struct Collect : benchmark::ConsoleReporter {
  explicit Collect(OutputOptions o) : ConsoleReporter(o) {}
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, std::map<std::string, std::vector<double>>> counters;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
        times[r.benchmark_name()].push_back(r.GetAdjustedCPUTime());
        for (auto& [name, c] : r.counters) counters[r.benchmark_name()][name].push_back(c.value);
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

bool given(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  return false;
}

// SDL turns SIGTERM into a quit event that nothing here reads, but only when the signal still has
// its default action: holding it first keeps a time-out's SIGTERM fatal.
extern "C" void onTerminate(int sig) {
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGTERM, onTerminate);
  std::signal(SIGINT, onTerminate);
  // Ratios are medians over repetitions that take turns with their pair, unless told otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=5";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  if (!given(argc, argv, "--benchmark_repetitions")) args.push_back(reps.data());
  if (!given(argc, argv, "--benchmark_enable_random_interleaving"))
    args.push_back(interleave.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  // Colour only on a terminal, and never when asked not to (a reporter of our own does not read
  // the flag).
  const bool colour = isatty(STDOUT_FILENO) && !given(argc, argv, "--benchmark_color=false");
  Collect reporter(colour ? benchmark::ConsoleReporter::OO_Defaults
                          : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (auto& p : bench::ratios()) {
    auto num = reporter.times.find(p.numerator);
    auto den = reporter.times.find(p.denominator);
    if (num == reporter.times.end() || den == reporter.times.end()) continue;
    const double d = bench::median(den->second);
    if (!(d > 0)) continue;
    // The spread: each repetition over its partner of the same turn.
    std::vector<double> paired;
    for (std::size_t i = 0; i < std::min(num->second.size(), den->second.size()); ++i)
      if (den->second[i] > 0) paired.push_back(num->second[i] / den->second[i]);
    std::sort(paired.begin(), paired.end());
    std::printf("ratio %-44s %6.2f   CPU, median of %zu/%zu (paired %.2f..%.2f)   (%s / %s)\n",
                p.label.c_str(), bench::median(num->second) / d, num->second.size(),
                den->second.size(), paired.empty() ? 0.0 : paired.front(),
                paired.empty() ? 0.0 : paired.back(), p.numerator.c_str(), p.denominator.c_str());
  }
  for (auto& f : bench::figures()) {
    auto t = reporter.times.find(f.name);
    if (t == reporter.times.end()) continue;
    std::printf("figure %-43s %6.2f us CPU, median of %zu   (%s)\n", f.label.c_str(),
                bench::median(t->second), t->second.size(), f.name.c_str());
    // Its parts, where it times them (counters in microseconds).
    for (auto& [name, values] : reporter.counters[f.name])
      if (name.size() > 3 && name.compare(name.size() - 3, 3, "_us") == 0)
        std::printf("       %-43s %6.2f us, median\n", name.c_str(), bench::median(values));
  }
  benchmark::Shutdown();
  return 0;
}
