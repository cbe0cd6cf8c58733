// What the benchmarks share: running the registered benchmarks with the fastest repetition of each kept for
// the ratios, and timing two routines call by call so that both meet the same load on a shared machine.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Console output as usual; the fastest repetition of each benchmark is kept: interference only adds time.
struct FastestRunReporter : benchmark::ConsoleReporter {
  explicit FastestRunReporter(OutputOptions o) : ConsoleReporter(o) {}
  std::map<std::string, double> ns;  // adjusted real time per iteration, by run name
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      std::string name = r.run_name.str();
      double t = r.GetAdjustedRealTime();
      if (!ns.count(name) || t < ns[name]) ns[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Runs the registered benchmarks (7 short repetitions unless the command line names a repetition count)
// and returns the fastest time of each, by name.
inline std::map<std::string, double> RunBenchmarksKeepingFastest(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=7", minTime = "--benchmark_min_time=0.05";
  bool given = false;
  for (int i = 1; i < argc; i++) given |= strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  if (!given) {
    args.push_back(reps.data());
    args.push_back(minTime.data());
  }
  int n = (int)args.size();
  benchmark::Initialize(&n, args.data());
  FastestRunReporter rec(isatty(1) ? benchmark::ConsoleReporter::OO_Defaults
                                   : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&rec);
  benchmark::Shutdown();
  return rec.ns;
}

// Median microseconds of `ours` and of `theirs`, called alternately `rounds` times after a short warm-up.
inline std::pair<double, double> InterleavedMedians(void (*ours)(), void (*theirs)(), int rounds = 301) {
  std::vector<double> a, b;
  for (int i = 0; i < 10; i++) ours(), theirs();
  for (int i = 0; i < rounds; i++) {
    auto t0 = std::chrono::steady_clock::now();
    ours();
    auto t1 = std::chrono::steady_clock::now();
    theirs();
    auto t2 = std::chrono::steady_clock::now();
    a.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    b.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return {a[a.size() / 2], b[b.size() / 2]};
}
