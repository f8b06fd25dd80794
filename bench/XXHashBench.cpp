// xxHash throughput: ours through the public interface (HashBytes) against libxxhash's one-shot
// calls on 256 KiB and 64 MiB buffers (XXH3 and XXH128 are the targets, XXH64 and XXH32 are shown
// for information), and every implementation of XXH3's stripe step on its own. The ratios
// ours/peer are printed at the end, from the medians when the run has repetitions
// (--benchmark_repetitions=5 --benchmark_report_aggregates_only=true).
#include <xxhash.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "EngineBench.h"
#include "hash/IdHashXXHash.h"

namespace {

constexpr std::int64_t kSizes[] = {std::int64_t{256} << 10, std::int64_t{64} << 20};

// libxxhash's one-shot call, its fastest form for a buffer in memory.
template <class TCall>
void Libxxhash(benchmark::State& AState, TCall ACall, std::int64_t ASize) {
  const auto& data = BenchData(ASize);
  for (auto _ : AState) benchmark::DoNotOptimize(ACall(data.data(), data.size()));
  SetBytesProcessed(AState, ASize);
}

struct TAlgorithm {
  const char* FName;
  std::function<std::unique_ptr<TIdHash>()> FCreate;
  std::function<void(benchmark::State&, std::int64_t)> FPeer;
};

const TAlgorithm kAlgorithms[] = {
    {"XXH3", [] { return std::make_unique<TIdHashXXH3>(); },
     [](benchmark::State& s, std::int64_t n) {
       Libxxhash(
           s, [](const void* p, std::size_t c) { return XXH3_64bits(p, c); }, n);
     }},
    {"XXH128", [] { return std::make_unique<TIdHashXXH128>(); },
     [](benchmark::State& s, std::int64_t n) {
       Libxxhash(
           s, [](const void* p, std::size_t c) { return XXH3_128bits(p, c).low64; }, n);
     }},
    {"XXH64", [] { return std::make_unique<TIdHashXXH64>(); },
     [](benchmark::State& s, std::int64_t n) {
       Libxxhash(
           s, [](const void* p, std::size_t c) { return XXH64(p, c, 0); }, n);
     }},
    {"XXH32", [] { return std::make_unique<TIdHashXXH32>(); },
     [](benchmark::State& s, std::int64_t n) {
       Libxxhash(
           s, [](const void* p, std::size_t c) { return XXH32(p, c, 0); }, n);
     }},
};

void RegisterAll() {
  for (const auto& algorithm : kAlgorithms) {
    const std::string algo = algorithm.FName;
    for (const std::int64_t size : kSizes) {
      const std::string suffix = SizeSuffix(size);
      benchmark::RegisterBenchmark((algo + "/Ours" + suffix).c_str(), [create = algorithm.FCreate, size](auto& AState) {
        BenchOurs(AState, create, size);
      });
      benchmark::RegisterBenchmark((algo + "/libxxhash" + suffix).c_str(),
                                   [peer = algorithm.FPeer, size](auto& AState) { peer(AState, size); });
    }
  }
  // Every implementation of XXH3's stripes, through XXH3 itself.
  RegisterPathBenchmarks(
      "xxh3", "XXH3", [] { return std::make_unique<TIdHashXXH3>(); }, kSizes);
}

std::vector<TComparison> Comparisons() {
  std::vector<TComparison> comparisons;
  for (const auto& algorithm : kAlgorithms) {
    for (const std::int64_t size : kSizes) {
      const std::string algo = algorithm.FName;
      comparisons.push_back({AtSize((algo + " / libxxhash").c_str(), size), algo + "/Ours" + SizeSuffix(size),
                             algo + "/libxxhash" + SizeSuffix(size)});
    }
  }
  return comparisons;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  PrintSelectedPaths();
  return RunWithRatios(argc, argv, Comparisons());
}
