// CRC-16 and CRC-32 throughput: ours through the public interface against zlib, ISA-L and a plain
// byte-at-a-time table, on 1 KiB, 256 KiB and 64 MiB buffers.
#include <isa-l/crc.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "hash/IdHashCRC.h"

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

void Sizes(benchmark::internal::Benchmark* ABench) { ABench->Arg(1 << 10)->Arg(256 << 10)->Arg(64 << 20); }

}  // namespace

BENCHMARK(Ours_CRC32)->Apply(Sizes);
BENCHMARK(Zlib_CRC32)->Apply(Sizes);
BENCHMARK(IsaL_CRC32)->Apply(Sizes);
BENCHMARK(Ours_CRC16)->Apply(Sizes);
BENCHMARK(PlainTable_CRC16)->Apply(Sizes);

BENCHMARK_MAIN();
