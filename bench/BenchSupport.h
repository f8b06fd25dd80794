// What the benchmark programs share: the input buffers and a reporter that ends each run with the
// ratios of ours over the peer.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// ASize random bytes; every size is cut from the same stream, and each buffer is made once.
const std::vector<std::uint8_t>& BenchData(std::int64_t ASize);

// "1 KiB", "256 KiB", "64 MiB", "64 B".
std::string SizeName(std::int64_t ASize);
// "/1024": how Google Benchmark appends an argument to a name.
std::string SizeSuffix(std::int64_t ASize);
// "ALabel at 1 KiB".
std::string AtSize(const char* ALabel, std::int64_t ASize);

// Throughput is counted against CPU time (Google Benchmark's rate counters), so that on a machine
// shared with other work the time a benchmark was not running does not count.
void SetBytesProcessed(benchmark::State& AState, std::int64_t ASize);

// One line of the closing table: the benchmarks (full names) of ours and of the peer.
struct TComparison {
  std::string FLabel;
  std::string FOurs;
  std::string FPeer;
};

// The usual console table, then "ours MB/s, peer MB/s, ratio" for each comparison, from the
// medians of the repetitions where the run has them (--benchmark_repetitions=5), else from the
// single runs.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  explicit TRatioReporter(std::vector<TComparison> AComparisons) : FComparisons(std::move(AComparisons)) {}

  void ReportRuns(const std::vector<Run>& ARuns) override;
  void Finalize() override;

private:
  std::vector<TComparison> FComparisons;
  std::map<std::string, double> FRates;
};

// Runs the benchmarks registered so far with the reporter above; the main of every benchmark
// program ends in it.
int RunWithRatios(int AArgc, char** AArgv, std::vector<TComparison> AComparisons);
