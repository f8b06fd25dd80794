// What the benchmark programs share: the input buffers and a reporter that ends each run with the
// ratios of ours over the peer.
#include "BenchSupport.h"

#include <cstdio>
#include <random>

// Makes input buffers on demand, formats sizes for names and labels, and turns finished runs into
// a ratio table. RunWithRatios drives the reporter: ReportRuns stores one rate per benchmark name
// as results arrive, and Finalize pairs those rates once all runs are over.
const std::vector<std::uint8_t>& BenchData(std::int64_t ASize) {
  // Inserting into a std::map leaves references to its other elements valid, so a caller can keep
  // one buffer while another size is made.
  static std::map<std::int64_t, std::vector<std::uint8_t>> buffers;
  auto& buffer = buffers[ASize];
  if (buffer.empty() && ASize > 0) {
    buffer.resize(static_cast<std::size_t>(ASize));
    std::mt19937_64 rng(42);
    for (auto& b : buffer) b = static_cast<std::uint8_t>(rng());
  }
  return buffer;
}

std::string SizeName(std::int64_t ASize) {
  // The shift drops any remainder: 1536 bytes would read "1 KiB".
  if (ASize >= (std::int64_t{1} << 20)) return std::to_string(ASize >> 20) + " MiB";
  if (ASize >= (std::int64_t{1} << 10)) return std::to_string(ASize >> 10) + " KiB";
  return std::to_string(ASize) + " B";
}

// Built by appending: GCC 12 warns falsely on "literal" + a temporary string.
std::string SizeSuffix(std::int64_t ASize) { return std::string("/").append(std::to_string(ASize)); }

std::string AtSize(const char* ALabel, std::int64_t ASize) {
  return std::string(ALabel).append(" at ").append(SizeName(ASize));
}

void SetBytesProcessed(benchmark::State& AState, std::int64_t ASize) {
  AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations()) * ASize);
}

void TRatioReporter::ReportRuns(const std::vector<Run>& ARuns) {
  ConsoleReporter::ReportRuns(ARuns);
  for (const auto& run : ARuns) {
    if (run.error_occurred) continue;
    const bool aggregate = run.run_type == Run::RT_Aggregate;
    if (aggregate && run.aggregate_name != "median") continue;
    // Single repetitions are passed over, so that only their median sets the rate.
    if (!aggregate && run.repetitions > 1) continue;
    const auto rate = run.counters.find("bytes_per_second");
    // run_name lacks the "_median" suffix, so a median and an unrepeated run are stored under the
    // same key.
    if (rate != run.counters.end()) FRates[run.run_name.str()] = rate->second.value;
  }
}

void TRatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::printf("\n%-44s %12s %12s %8s\n", "ours over the peer", "ours MB/s", "peer MB/s", "ratio");
  for (const auto& c : FComparisons) {
    const auto ours = FRates.find(c.FOurs);
    const auto peer = FRates.find(c.FPeer);
    // A --benchmark_filter can leave out either side; such a pair gets no row.
    if (ours == FRates.end() || peer == FRates.end()) continue;
    // Above 1 means ours is faster: 3000 against 1500 MB/s prints 2.00x.
    std::printf("%-44s %12.1f %12.1f %7.2fx\n", c.FLabel.c_str(), ours->second / 1e6, peer->second / 1e6,
                ours->second / peer->second);
  }
  std::fflush(stdout);
}

int RunWithRatios(int AArgc, char** AArgv, std::vector<TComparison> AComparisons) {
  // Initialize removes the flags it knows from the arguments, so whatever the next check finds is
  // unrecognised.
  benchmark::Initialize(&AArgc, AArgv);
  if (benchmark::ReportUnrecognizedArguments(AArgc, AArgv)) return 1;
  TRatioReporter reporter(std::move(AComparisons));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
