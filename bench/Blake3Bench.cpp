// BLAKE3 throughput on one thread: ours through the public interface (HashBytes) against a plain
// BLAKE3 of our own in the shape of the tree's definition (the test oracle: one block at a time,
// the tree by recursion) on 1 KiB, 4 KiB (a small file: four chunks, one small tree), 256 KiB and
// 64 MiB buffers; every implementation of the
// many-input compression on its own; and, by the clock on the wall, 64 MiB on two threads. The
// ratios ours/peer are printed at the end, from the medians when the run has repetitions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "EngineBench.h"
#include "hash/IdHashBLAKE3.h"
#include "support/Oracles.h"

namespace {

constexpr std::int64_t kSizes[] = {std::int64_t{1} << 10, std::int64_t{4} << 10, std::int64_t{256} << 10,
                                   std::int64_t{64} << 20};
constexpr std::int64_t kLarge = kSizes[3];

void Ours(benchmark::State& AState, std::int64_t ASize, int AThreads) {
  const TByteBuffer& data = BenchData(ASize);
  TIdHashBLAKE3 hash;
  hash.SetThreadCount(AThreads);
  for (auto _ : AState) benchmark::DoNotOptimize(hash.HashBytes(data));
  SetBytesProcessed(AState, ASize);
}

void PlainTree(benchmark::State& AState, std::int64_t ASize) {
  const TByteBuffer& data = BenchData(ASize);
  for (auto _ : AState) benchmark::DoNotOptimize(oracle::BLAKE3(data));
  SetBytesProcessed(AState, ASize);
}

void RegisterAll() {
  for (const std::int64_t size : kSizes) {
    const std::string suffix = SizeSuffix(size);
    benchmark::RegisterBenchmark(("BLAKE3/Ours" + suffix).c_str(), [size](auto& AState) { Ours(AState, size, 1); });
    benchmark::RegisterBenchmark(("BLAKE3/PlainTree" + suffix).c_str(),
                                 [size](auto& AState) { PlainTree(AState, size); });
  }
  // Two threads: CPU time would count only the calling thread's share.
  const std::int64_t large = kLarge;
  benchmark::RegisterBenchmark(("BLAKE3/Ours2Threads" + SizeSuffix(large)).c_str(), [large](auto& AState) {
    Ours(AState, large, 2);
  })->UseRealTime();
  benchmark::RegisterBenchmark(("BLAKE3/Ours1ThreadWallClock" + SizeSuffix(large)).c_str(), [large](auto& AState) {
    Ours(AState, large, 1);
  })->UseRealTime();
  RegisterPathBenchmarks(
      "blake3", "BLAKE3", [] { return std::make_unique<TIdHashBLAKE3>(); }, kSizes);
}

std::vector<TComparison> Comparisons() {
  std::vector<TComparison> comparisons;
  for (const std::int64_t size : kSizes) {
    comparisons.push_back(
        {AtSize("BLAKE3 / PlainTree", size), "BLAKE3/Ours" + SizeSuffix(size), "BLAKE3/PlainTree" + SizeSuffix(size)});
  }
  comparisons.push_back({AtSize("BLAKE3 2 threads / 1 thread (wall)", kLarge),
                         "BLAKE3/Ours2Threads" + SizeSuffix(kLarge) + "/real_time",
                         "BLAKE3/Ours1ThreadWallClock" + SizeSuffix(kLarge) + "/real_time"});
  return comparisons;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  PrintSelectedPaths();
  return RunWithRatios(argc, argv, Comparisons());
}
