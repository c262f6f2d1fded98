// main of the Google Benchmark programs: the library's own --benchmark_*
// flags, then --quick; anything else is refused with status 2. A case whose
// check failed (SkipWithError) fails the program with status 1.
#pragma once
#include <benchmark/benchmark.h>

#include "bench_options.h"

namespace benchopt {

class CheckingReporter : public benchmark::ConsoleReporter {
public:
  CheckingReporter() : ConsoleReporter(OO_Tabular) {}
  int failed = 0;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.error_occurred) ++failed;
    ConsoleReporter::ReportRuns(runs);
  }
};

// The program's status: 1 when a case's check failed.
inline int Result(const CheckingReporter& reporter) {
  if (reporter.failed > 0) {
    std::fprintf(stderr, "check FAILED: %d cases\n", reporter.failed);
    return 1;
  }
  std::printf("check: every case's result ok\n");
  return 0;
}

// `sizes` picks the sizes once the options are known.
inline int RunBenchmarks(int argc, char** argv, void (*sizes)() = nullptr) {
  benchmark::Initialize(&argc, argv);
  Parse(argc, argv, "[--quick] [--benchmark_* flags]");
  if (sizes) sizes();
  CheckingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return Result(reporter);
}

} // namespace benchopt

#define TAVO_BENCHMARK_MAIN()                                                                      \
  int main(int argc, char** argv) { return benchopt::RunBenchmarks(argc, argv); }
