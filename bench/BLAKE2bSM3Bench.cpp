// BLAKE2b and SM3 throughput: ours through the public interface (HashBytes) against OpenSSL
// (BLAKE2B-512, SM3) and libb2 (BLAKE2b) on 1 KiB, 256 KiB and 64 MiB buffers, and every
// implementation of each block step on its own. The ratios ours/peer are printed at the end, from
// the medians when the run has repetitions (--benchmark_repetitions=5
// --benchmark_report_aggregates_only=true).
#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <array>
#include <blake2.h>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "EngineBench.h"
#include "hash/IdHashBLAKE2.h"
#include "hash/IdHashSM3.h"
#include "support/Oracles.h"

namespace {

// Times each contender on the same buffer for a given size and feeds the closing ratio table.
// RegisterAll names each benchmark by algorithm, contender and size suffix, and Comparisons builds
// the same strings a second time, since rates are looked up by exact name. main therefore
// registers first, prints the chosen paths, and leaves the runs and the table to RunWithRatios.
constexpr std::int64_t kSizes[] = {std::int64_t{1} << 10, std::int64_t{256} << 10, std::int64_t{64} << 20};

// A whole message per iteration through one reused context.
void OpenSsl(benchmark::State& AState, const char* AName, std::int64_t ASize) {
  const EVP_MD* md = oracle::OpenSSLDigest(AName);
  const TByteBuffer& data = BenchData(ASize);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int length = 0;
  for (auto _ : AState) {
    // A finalised context takes no more data until it is initialised again, so each pass starts
    // here; the setup cost is part of the timing and weighs most at 1 KiB.
    EVP_DigestInit_ex2(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, data.data(), data.size());
    EVP_DigestFinal_ex(ctx, out.data(), &length);
    benchmark::DoNotOptimize(out);
  }
  EVP_MD_CTX_free(ctx);
  SetBytesProcessed(AState, ASize);
}

// libb2's one-shot unkeyed BLAKE2b-512.
void Libb2(benchmark::State& AState, std::int64_t ASize) {
  const TByteBuffer& data = BenchData(ASize);
  std::array<std::uint8_t, 64> out{};
  for (auto _ : AState) {
    // The three pointers (output, input, key) come first, then their lengths in the same order. A
    // null key of length 0 selects the unkeyed hash, and the 64-byte output matches BLAKE2B-512.
    blake2b(out.data(), data.data(), nullptr, out.size(), data.size(), 0);
    benchmark::DoNotOptimize(out);
  }
  SetBytesProcessed(AState, ASize);
}

const std::function<std::unique_ptr<TIdHash>()> kBLAKE2b = [] { return std::make_unique<TIdHashBLAKE2b>(); };
const std::function<std::unique_ptr<TIdHash>()> kSM3 = [] { return std::make_unique<TIdHashSM3>(); };

void RegisterAll() {
  for (const std::int64_t size : kSizes) {
    const std::string suffix = SizeSuffix(size);
    // The lambda runs only later, inside RunWithRatios, so it copies size; a reference to the loop
    // variable would dangle by then.
    benchmark::RegisterBenchmark(("BLAKE2b/Ours" + suffix).c_str(), [size](auto& s) { BenchOurs(s, kBLAKE2b, size); });
    benchmark::RegisterBenchmark(("BLAKE2b/OpenSSL" + suffix).c_str(),
                                 [size](auto& s) { OpenSsl(s, "BLAKE2B-512", size); });
    benchmark::RegisterBenchmark(("BLAKE2b/libb2" + suffix).c_str(), [size](auto& s) { Libb2(s, size); });
  }
  for (const std::int64_t size : kSizes) {
    const std::string suffix = SizeSuffix(size);
    benchmark::RegisterBenchmark(("SM3/Ours" + suffix).c_str(), [size](auto& s) { BenchOurs(s, kSM3, size); });
    benchmark::RegisterBenchmark(("SM3/OpenSSL" + suffix).c_str(), [size](auto& s) { OpenSsl(s, "SM3", size); });
  }
  // The first argument must be a dispatcher's step name: DispatcherOf throws on an unknown one,
  // before any benchmark has run.
  RegisterPathBenchmarks("blake2b", "BLAKE2b", kBLAKE2b, kSizes);
  RegisterPathBenchmarks("sm3", "SM3", kSM3, kSizes);
}

std::vector<TComparison> Comparisons() {
  std::vector<TComparison> comparisons;
  const std::pair<const char*, const char*> pairs[] = {
      {"BLAKE2b", "OpenSSL"}, {"BLAKE2b", "libb2"}, {"SM3", "OpenSSL"}};
  for (const auto& [algorithm, peer] : pairs) {
    for (const std::int64_t size : kSizes) {
      const std::string algo = algorithm;
      // For BLAKE2b, libb2 and 1024 this gives the label "BLAKE2b / libb2 at 1 KiB" and the names
      // "BLAKE2b/Ours/1024" and "BLAKE2b/libb2/1024". A peer spelled differently from its
      // registration would lose its row without an error.
      comparisons.push_back({AtSize((algo + " / " + peer).c_str(), size), algo + "/Ours" + SizeSuffix(size),
                             algo + "/" + peer + SizeSuffix(size)});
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
