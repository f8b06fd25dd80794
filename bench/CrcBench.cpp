// CRC-16, CRC-32 and CRC-32C throughput: ours through the public interface against zlib, ISA-L
// (crc32_gzip_refl, crc32_iscsi) and a plain byte-at-a-time table, on 1 KiB, 256 KiB and 64 MiB buffers; each of our
// implementations on its own; and at the end the ratios of the medians (or means, without repetitions) of this run.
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

#include "BenchSupport.h"
#include "EngineBench.h"
#include "hash/IdHashCRC.h"
#include "hash/IdHashCRCPaths.h"

namespace {

const std::vector<std::uint8_t>& Buffer(benchmark::State& AState) { return BenchData(AState.range(0)); }

void SetBytes(benchmark::State& AState) { SetBytesProcessed(AState, AState.range(0)); }

void Ours_CRC32(benchmark::State& AState) {
  const auto& data = Buffer(AState);
  TIdHashCRC32 crc;
  for (auto _ : AState) benchmark::DoNotOptimize(crc.HashValue(data));
  SetBytes(AState);
}

void Zlib_CRC32(benchmark::State& AState) {
  const auto& data = Buffer(AState);
  for (auto _ : AState) benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
  SetBytes(AState);
}

void IsaL_CRC32(benchmark::State& AState) {
  const auto& data = Buffer(AState);
  for (auto _ : AState) benchmark::DoNotOptimize(crc32_gzip_refl(0, data.data(), data.size()));
  SetBytes(AState);
}

void Ours_CRC32C(benchmark::State& AState) {
  const auto& data = Buffer(AState);
  TIdHashCRC32C crc;
  for (auto _ : AState) benchmark::DoNotOptimize(crc.HashValue(data));
  SetBytes(AState);
}

// ISA-L takes an int length: every buffer here is well below 2 GiB.
void IsaL_CRC32C(benchmark::State& AState) {
  const auto& data = Buffer(AState);
  auto* bytes = const_cast<unsigned char*>(data.data());
  for (auto _ : AState) benchmark::DoNotOptimize(~crc32_iscsi(bytes, static_cast<int>(data.size()), 0xFFFFFFFFu));
  SetBytes(AState);
}

void Ours_CRC16(benchmark::State& AState) {
  const auto& data = Buffer(AState);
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
  const auto& data = Buffer(AState);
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
  const auto& data = Buffer(AState);
  for (auto _ : AState) benchmark::DoNotOptimize(CRC32Paths().Function()(0xFFFFFFFFu, data.data(), data.size()));
  SetBytes(AState);
}

void Update_CRC32C(benchmark::State& AState) {
  const auto& data = Buffer(AState);
  for (auto _ : AState) benchmark::DoNotOptimize(CRC32CPaths().Function()(0xFFFFFFFFu, data.data(), data.size()));
  SetBytes(AState);
}

void Sizes(benchmark::internal::Benchmark* ABench) { ABench->Arg(1 << 10)->Arg(256 << 10)->Arg(64 << 20); }

// Each implementation of each update that this processor has, through the public interface:
// Ours_CRC32_<name>, Ours_CRC16_<name>.
template <class THash>
void RegisterPaths(const char* AName, const char* AStep) {
  TDispatcherBase& paths = DispatcherOf(AStep);
  for (const std::string& name : SupportedPathNames(paths)) {
    benchmark::RegisterBenchmark((std::string(AName) + "_" + name).c_str(), [&paths, name](benchmark::State& AState) {
      OnPath(AState, paths, name, [&AState] {
        const auto& data = Buffer(AState);
        THash crc;
        for (auto _ : AState) benchmark::DoNotOptimize(crc.HashValue(data));
        SetBytes(AState);
      });
    })->Apply(Sizes);
  }
}

}  // namespace

BENCHMARK(Ours_CRC32)->Apply(Sizes);
BENCHMARK(IsaL_CRC32)->Apply(Sizes);
BENCHMARK(Zlib_CRC32)->Apply(Sizes);
BENCHMARK(Update_CRC32)->Apply(Sizes);
BENCHMARK(Ours_CRC32C)->Apply(Sizes);
BENCHMARK(IsaL_CRC32C)->Apply(Sizes);
BENCHMARK(Update_CRC32C)->Apply(Sizes);
BENCHMARK(Ours_CRC16)->Apply(Sizes);
BENCHMARK(PlainTable_CRC16)->Apply(Sizes);

int main(int argc, char** argv) {
  RegisterPaths<TIdHashCRC32>("Ours_CRC32", "crc32");
  RegisterPaths<TIdHashCRC32C>("Ours_CRC32C", "crc32c");
  RegisterPaths<TIdHashCRC16>("Ours_CRC16", "crc16");
  std::vector<TComparison> comparisons;
  for (const std::int64_t size : {std::int64_t{1} << 10, std::int64_t{256} << 10, std::int64_t{64} << 20}) {
    const std::string arg = SizeSuffix(size);
    comparisons.push_back({AtSize("CRC-32 / ISA-L crc32_gzip_refl", size), "Ours_CRC32" + arg, "IsaL_CRC32" + arg});
    comparisons.push_back({AtSize("CRC-32 / zlib crc32", size), "Ours_CRC32" + arg, "Zlib_CRC32" + arg});
    comparisons.push_back({AtSize("CRC-32 update alone / ISA-L", size), "Update_CRC32" + arg, "IsaL_CRC32" + arg});
    comparisons.push_back({AtSize("CRC-32C / ISA-L crc32_iscsi", size), "Ours_CRC32C" + arg, "IsaL_CRC32C" + arg});
    comparisons.push_back({AtSize("CRC-32C update alone / ISA-L", size), "Update_CRC32C" + arg, "IsaL_CRC32C" + arg});
    comparisons.push_back({AtSize("CRC-16 / byte table", size), "Ours_CRC16" + arg, "PlainTable_CRC16" + arg});
  }
  PrintSelectedPaths();
  return RunWithRatios(argc, argv, std::move(comparisons));
}
