// CRC-16 and CRC-32 throughput: ours through the public interface against zlib, ISA-L and a plain
// byte-at-a-time table, on 1 KiB, 256 KiB and 64 MiB buffers; each of our implementations on its
// own; and at the end the ratios of the medians (or means, without repetitions) of this run.
//   quorvel_bench_crc --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <isa-l/crc.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "hash/IdHashCRC.h"
#include "hash/IdHashCRCPaths.h"

namespace {

const std::vector<std::uint8_t>& Buffer(std::size_t ASize) {
  static std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> bytes(64u << 20);
    std::mt19937_64 rng(42);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
  }();
  static std::vector<std::uint8_t> view;
  view.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(ASize));
  return view;
}

void SetBytes(benchmark::State& AState) {
  AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations()) * AState.range(0));
}

void Ours_CRC32(benchmark::State& AState) {
  const auto& data = Buffer(static_cast<std::size_t>(AState.range(0)));
  TIdHashCRC32 crc;
  for (auto _ : AState) benchmark::DoNotOptimize(crc.HashValue(data));
  SetBytes(AState);
}

void Zlib_CRC32(benchmark::State& AState) {
  const auto& data = Buffer(static_cast<std::size_t>(AState.range(0)));
  for (auto _ : AState) benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
  SetBytes(AState);
}

void IsaL_CRC32(benchmark::State& AState) {
  const auto& data = Buffer(static_cast<std::size_t>(AState.range(0)));
  for (auto _ : AState) benchmark::DoNotOptimize(crc32_gzip_refl(0, data.data(), data.size()));
  SetBytes(AState);
}

void Ours_CRC16(benchmark::State& AState) {
  const auto& data = Buffer(static_cast<std::size_t>(AState.range(0)));
  TIdHashCRC16 crc;
  for (auto _ : AState) benchmark::DoNotOptimize(crc.HashValue(data));
  SetBytes(AState);
}

// The plain form: one table lookup, one shift and one xor per byte.
void PlainTable_CRC16(benchmark::State& AState) {
  static const auto table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      auto c = static_cast<std::uint16_t>(i);
      for (int k = 0; k < 8; ++k)
        c = (c & 1) != 0 ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001) : static_cast<std::uint16_t>(c >> 1);
      t[i] = c;
    }
    return t;
  }();
  const auto& data = Buffer(static_cast<std::size_t>(AState.range(0)));
  for (auto _ : AState) {
    std::uint16_t crc = 0;
    for (const std::uint8_t b : data) crc = static_cast<std::uint16_t>(table[(crc ^ b) & 0xFF] ^ (crc >> 8));
    benchmark::DoNotOptimize(crc);
  }
  SetBytes(AState);
}

// The update alone, without the public interface around it (stream, result buffer, virtual
// steps): what the interface costs shows at 1 KiB.
void Update_CRC32(benchmark::State& AState) {
  const auto& data = Buffer(static_cast<std::size_t>(AState.range(0)));
  for (auto _ : AState) benchmark::DoNotOptimize(CRC32Paths().Function()(0xFFFFFFFFu, data.data(), data.size()));
  SetBytes(AState);
}

void Sizes(benchmark::internal::Benchmark* ABench) { ABench->Arg(1 << 10)->Arg(256 << 10)->Arg(64 << 20); }

// Each implementation of each update that this processor has, through the public interface:
// Ours_CRC32_<name>, Ours_CRC16_<name>.
template <class THash, class TFunction>
void RegisterPaths(const char* AName, TDispatcher<TFunction>& APaths) {
  for (const auto& impl : APaths.Implementations()) {
    if (!impl.FSupported(DetectedCpuFeatures())) continue;
    const std::string name(impl.FName);
    benchmark::RegisterBenchmark((std::string(AName) + "_" + name).c_str(), [&APaths, name](benchmark::State& AState) {
      APaths.Select(name);
      const auto& data = Buffer(static_cast<std::size_t>(AState.range(0)));
      THash crc;
      for (auto _ : AState) benchmark::DoNotOptimize(crc.HashValue(data));
      SetBytes(AState);
      APaths.SelectBest();
    })->Apply(Sizes);
  }
}

// The console output, and at the end the ratios of this run's times: the median of the
// repetitions where there are some, else the mean. CPU time, as in the throughput column: on a
// machine shared with other work the wall time also counts the time the benchmark was not running.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& ARuns) override {
    for (const auto& run : ARuns) {
      const std::string key = run.run_name.function_name + "/" + run.run_name.args;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        FMedians[key] = run.GetAdjustedCPUTime();
      } else if (run.run_type == Run::RT_Iteration) {
        auto& [sum, count] = FMeans[key];
        sum += run.GetAdjustedCPUTime();
        ++count;
      }
    }
    ConsoleReporter::ReportRuns(ARuns);
  }

  void Finalize() override {
    std::printf("\nRatios of throughput in this run (%s), ours over the peer:\n",
                FMedians.empty() ? "means" : "medians of the repetitions");
    for (const char* size : {"1024", "262144", "67108864"}) {
      std::printf("  %9s bytes:", size);
      Ratio("CRC-32 / ISA-L", "Ours_CRC32", "IsaL_CRC32", size);
      Ratio("CRC-32 / zlib", "Ours_CRC32", "Zlib_CRC32", size);
      Ratio("CRC-32 update alone / ISA-L", "Update_CRC32", "IsaL_CRC32", size);
      Ratio("CRC-16 / byte table", "Ours_CRC16", "PlainTable_CRC16", size);
      std::printf("\n");
    }
    ConsoleReporter::Finalize();
  }

private:
  double Time(const std::string& AKey) const {
    if (const auto m = FMedians.find(AKey); m != FMedians.end()) return m->second;
    if (const auto m = FMeans.find(AKey); m != FMeans.end()) return m->second.first / m->second.second;
    return 0;
  }
  void Ratio(const char* ALabel, const std::string& AOurs, const std::string& APeer, const std::string& ASize) const {
    const double ours = Time(AOurs + "/" + ASize);
    const double peer = Time(APeer + "/" + ASize);
    if (ours > 0 && peer > 0) std::printf("  %s %.2fx", ALabel, peer / ours);
  }

  std::map<std::string, double> FMedians;
  std::map<std::string, std::pair<double, int>> FMeans;
};

}  // namespace

BENCHMARK(Ours_CRC32)->Apply(Sizes);
BENCHMARK(IsaL_CRC32)->Apply(Sizes);
BENCHMARK(Zlib_CRC32)->Apply(Sizes);
BENCHMARK(Update_CRC32)->Apply(Sizes);
BENCHMARK(Ours_CRC16)->Apply(Sizes);
BENCHMARK(PlainTable_CRC16)->Apply(Sizes);

int main(int argc, char** argv) {
  RegisterPaths<TIdHashCRC32>("Ours_CRC32", CRC32Paths());
  RegisterPaths<TIdHashCRC16>("Ours_CRC16", CRC16Paths());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
