// Block-digest throughput: ours through the public interface (HashBytes) against OpenSSL for MD4,
// MD5, SHA-1, SHA-256, SHA-512, SHA3-256 and SHA3-512 and against a plain RFC 1319 MD2, on 1 KiB, 256 KiB and 64 MiB
// buffers; the fixed cost of hashing 64 bytes against OpenSSL's one-shot EVP_Digest; and every
// implementation of each block step on its own. The ratios ours/peer are printed at the end, from
// the medians when the run has repetitions (--benchmark_repetitions=5
// --benchmark_report_aggregates_only=true).
#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "EngineBench.h"
#include "support/AlgorithmOracles.h"
#include "support/Oracles.h"

namespace {

constexpr std::int64_t kSmall = 64;
constexpr std::int64_t kSizes[] = {std::int64_t{1} << 10, std::int64_t{256} << 10, std::int64_t{64} << 20};

// --- OpenSSL ---

// A whole message per iteration through one reused context: OpenSSL at its best for long inputs.
void OpenSslStreaming(benchmark::State& AState, const char* AName, std::int64_t ASize) {
  const EVP_MD* md = oracle::OpenSSLDigest(AName);
  const TByteBuffer& data = BenchData(ASize);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int length = 0;
  for (auto _ : AState) {
    EVP_DigestInit_ex2(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, data.data(), data.size());
    EVP_DigestFinal_ex(ctx, out.data(), &length);
    benchmark::DoNotOptimize(out);
  }
  EVP_MD_CTX_free(ctx);
  SetBytesProcessed(AState, ASize);
}

// The one-shot call, with the digest fetched once beforehand (OpenSSL 3's fast form).
void OpenSslOneShot(benchmark::State& AState, const char* AName, std::int64_t ASize) {
  const EVP_MD* md = oracle::OpenSSLDigest(AName);
  const TByteBuffer& data = BenchData(ASize);
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int length = 0;
  for (auto _ : AState) {
    EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr);
    benchmark::DoNotOptimize(out);
  }
  SetBytesProcessed(AState, ASize);
}

// --- A plain RFC 1319 MD2, one table lookup per step (the test oracle) ---

void PlainRfc1319MD2(benchmark::State& AState, std::int64_t ASize) {
  const TByteBuffer& data = BenchData(ASize);
  for (auto _ : AState) benchmark::DoNotOptimize(oracle::MD2(data));
  SetBytesProcessed(AState, ASize);
}

// --- Ours ---

struct TAlgorithm {
  const char* FName;            // the benchmarks' label
  std::string_view FAlgorithm;  // its -a name: the engine and its step come from CheckedAlgorithms()
  const char* FPeer;            // the peer's name in the report
  const char* FOpenSslName;     // nullptr where OpenSSL has none
  THashFactory FCreate = nullptr;
  std::string_view FStep = {};
};

std::vector<TAlgorithm> Algorithms() {
  std::vector<TAlgorithm> algorithms = {
      {"MD2", "md2", "PlainRFC1319", nullptr},
      {"MD4", "md4", "OpenSSL", "MD4"},
      {"MD5", "md5", "OpenSSL", "MD5"},
      {"SHA1", "sha1", "OpenSSL", "SHA1"},
      {"SHA256", "sha256", "OpenSSL", "SHA256"},
      {"SHA512", "sha512", "OpenSSL", "SHA512"},
      {"SHA3_256", "sha3-256", "OpenSSL", "SHA3-256"},
      {"SHA3_512", "sha3-512", "OpenSSL", "SHA3-512"},
  };
  for (auto& algorithm : algorithms) {
    for (const auto& checked : CheckedAlgorithms()) {
      if (checked.Name() != algorithm.FAlgorithm) continue;
      algorithm.FCreate = checked.FCreate;
      algorithm.FStep = checked.FStep;
    }
    if (!algorithm.FCreate) throw std::invalid_argument("not registered: " + std::string(algorithm.FAlgorithm));
  }
  return algorithms;
}

const std::vector<TAlgorithm> kAlgorithms = Algorithms();

// Every implementation of each block step on its own.
void RegisterPaths(const TAlgorithm& AAlgorithm) {
  // MD2 runs at some 20 MB/s: 256 KiB shows its step as well as 64 MiB would.
  constexpr std::int64_t kMD2Size[] = {std::int64_t{256} << 10};
  const bool md2 = std::string(AAlgorithm.FName) == "MD2";
  RegisterPathBenchmarks(AAlgorithm.FStep, AAlgorithm.FName, AAlgorithm.FCreate,
                         md2 ? std::span<const std::int64_t>(kMD2Size) : std::span<const std::int64_t>(kSizes));
}

void RegisterAll() {
  for (const auto& algorithm : kAlgorithms) {
    const std::string algo = algorithm.FName;
    for (const std::int64_t size : kSizes) {
      const std::string suffix = SizeSuffix(size);
      benchmark::RegisterBenchmark((algo + "/Ours" + suffix).c_str(), [create = algorithm.FCreate, size](auto& AState) {
        BenchOurs(AState, create, size);
      });
      if (algorithm.FOpenSslName != nullptr) {
        benchmark::RegisterBenchmark(
            (algo + "/OpenSSL" + suffix).c_str(),
            [name = algorithm.FOpenSslName, size](auto& AState) { OpenSslStreaming(AState, name, size); });
      } else {
        benchmark::RegisterBenchmark((algo + "/PlainRFC1319" + suffix).c_str(),
                                     [size](auto& AState) { PlainRfc1319MD2(AState, size); });
      }
    }
    if (algorithm.FOpenSslName != nullptr) {
      // The fixed cost of one call: 64 bytes, against OpenSSL's one-shot EVP_Digest.
      const std::string suffix = SizeSuffix(kSmall);
      benchmark::RegisterBenchmark((algo + "/Ours" + suffix).c_str(),
                                   [create = algorithm.FCreate](auto& AState) { BenchOurs(AState, create, kSmall); });
      benchmark::RegisterBenchmark(
          (algo + "/OpenSSL_EVP_Digest" + suffix).c_str(),
          [name = algorithm.FOpenSslName](auto& AState) { OpenSslOneShot(AState, name, kSmall); });
    }
  }
  for (const auto& algorithm : kAlgorithms) RegisterPaths(algorithm);
}

std::vector<TComparison> Comparisons() {
  std::vector<TComparison> comparisons;
  for (const auto& algorithm : kAlgorithms) {
    std::vector<std::pair<std::int64_t, std::string>> rows;
    for (const std::int64_t size : kSizes) rows.emplace_back(size, algorithm.FPeer);
    if (algorithm.FOpenSslName != nullptr) rows.emplace_back(kSmall, "OpenSSL_EVP_Digest");
    for (const auto& [size, peer] : rows) {
      const std::string algo = algorithm.FName;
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
