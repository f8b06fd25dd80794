// Many messages at once in vector lanes: sixteen buffers of 64 KiB in memory, one thread, hashed by
// the lane scheduler (on each path the processor has) against OpenSSL's one-shot MD5(), MD4(),
// SHA1() and SHA256() called on the sixteen one after another, and against our own single-stream
// engine the same way. The ratios are printed at the end, from the medians when the run has
// repetitions; run them interleaved so that a processor whose speed moves treats both sides alike:
//
//     quorvel_bench_lanes --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//                         --benchmark_report_aggregates_only=true
//
// On the 15-core AMD EPYC with AVX-512 where the lanes were written, such runs (load average 5 to
// 10) gave the lanes 10.8-11.1 times OpenSSL for MD5, 1.96-2.00 for SHA-256, 3.5-3.6 for SHA-1 and
// 10.0-10.2 for MD4, once the scheduler spread lanes that shared cache sets; the sixteen messages
// here are pieces of one buffer 64 KiB apart, the case that spreading serves. bench/README.md has the
// SHA-256 runs of each pass over its step, and those of the SHA extensions two messages at a time
// (the path `shani`, 1.45-1.70 times OpenSSL there).
//
// OpenSSL 3 deprecates the one-shot MD4() and MD5(); they are still what a caller of OpenSSL
// hashing a file list would call, and the peer the figures are stated against.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md4.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "hash/IdHashLanes.h"
#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "rtl/Classes.h"

namespace {

constexpr std::size_t kMessages = 16;
constexpr std::int64_t kMessageSize = 64 * 1024;
constexpr std::int64_t kBatchBytes = static_cast<std::int64_t>(kMessages) * kMessageSize;

// The sixteen messages: consecutive pieces of one random buffer.
std::span<const std::uint8_t> Message(std::size_t AIndex) {
  return std::span<const std::uint8_t>(BenchData(kBatchBytes))
      .subspan(AIndex * static_cast<std::size_t>(kMessageSize), static_cast<std::size_t>(kMessageSize));
}

using TOpenSslOneShot = unsigned char*(const unsigned char* AData, std::size_t ASize, unsigned char* AOut);

struct TAlgorithm {
  const char* FName;
  TLaneAlgorithm FLanes;
  TDispatcher<TLaneBlocks>& (*FPaths)();
  TOpenSslOneShot* FOpenSsl;
  const char* FOpenSslName;
  std::function<std::unique_ptr<TIdHash>()> FCreate;
};

const TAlgorithm kAlgorithms[] = {
    {"MD5", TLaneAlgorithm::MD5, MD5LanePaths, MD5, "MD5", [] { return std::make_unique<TIdHashMessageDigest5>(); }},
    {"SHA256", TLaneAlgorithm::SHA256, SHA256LanePaths, SHA256, "SHA256",
     [] { return std::make_unique<TIdHashSHA256>(); }},
    {"SHA1", TLaneAlgorithm::SHA1, SHA1LanePaths, SHA1, "SHA1", [] { return std::make_unique<TIdHashSHA1>(); }},
    {"MD4", TLaneAlgorithm::MD4, MD4LanePaths, MD4, "MD4", [] { return std::make_unique<TIdHashMessageDigest4>(); }},
};

// The scheduler as a caller would use it: one stream per message, all submitted, every result taken.
void BenchLanes(benchmark::State& AState, const TAlgorithm& AAlgorithm, const std::string& APath) {
  TDispatcher<TLaneBlocks>& paths = AAlgorithm.FPaths();
  if (!paths.Select(APath)) {
    AState.SkipWithError("path not supported");
    return;
  }
  std::vector<std::unique_ptr<TPointerStream>> streams;
  for (std::size_t i = 0; i < kMessages; ++i) streams.push_back(std::make_unique<TPointerStream>(Message(i)));
  for (auto _ : AState) {
    TIdHashLanes lanes(AAlgorithm.FLanes);
    for (std::size_t i = 0; i < kMessages; ++i) {
      streams[i]->SetPosition(0);
      lanes.Submit(i, *streams[i]);
    }
    while (auto result = lanes.Next()) benchmark::DoNotOptimize(result->FDigest.data());
  }
  paths.SelectBest();
  SetBytesProcessed(AState, kBatchBytes);
}

void BenchOpenSsl(benchmark::State& AState, const TAlgorithm& AAlgorithm) {
  std::array<unsigned char, 64> out{};
  for (auto _ : AState) {
    for (std::size_t i = 0; i < kMessages; ++i) {
      const auto message = Message(i);
      AAlgorithm.FOpenSsl(message.data(), message.size(), out.data());
      benchmark::DoNotOptimize(out);
    }
  }
  SetBytesProcessed(AState, kBatchBytes);
}

// Our single-stream engine on the sixteen in turn (SHA-NI for SHA-1 and SHA-256 where there is one).
void BenchSingleStream(benchmark::State& AState, const TAlgorithm& AAlgorithm) {
  const auto hash = AAlgorithm.FCreate();
  std::vector<TByteBuffer> messages;
  for (std::size_t i = 0; i < kMessages; ++i) messages.emplace_back(Message(i).begin(), Message(i).end());
  for (auto _ : AState) {
    for (const auto& message : messages) benchmark::DoNotOptimize(hash->HashBytes(message));
  }
  SetBytesProcessed(AState, kBatchBytes);
}

std::vector<TComparison> RegisterAll() {
  std::vector<TComparison> comparisons;
  for (const auto& algorithm : kAlgorithms) {
    const std::string algo = algorithm.FName;
    const std::string openssl = algo + "/OpenSSL_" + algorithm.FOpenSslName + "()";
    benchmark::RegisterBenchmark(openssl.c_str(), [&algorithm](auto& AState) { BenchOpenSsl(AState, algorithm); });
    benchmark::RegisterBenchmark((algo + "/OursSingleStream").c_str(),
                                 [&algorithm](auto& AState) { BenchSingleStream(AState, algorithm); });
    for (const auto& impl : algorithm.FPaths().Implementations()) {
      if (!impl.FSupported(DetectedCpuFeatures())) continue;
      const std::string path(impl.FName);
      const std::string lanes = algo + "/Lanes_" + path;
      benchmark::RegisterBenchmark(lanes.c_str(),
                                   [&algorithm, path](auto& AState) { BenchLanes(AState, algorithm, path); });
      comparisons.push_back(
          {algo + " 16 x 64 KiB, lanes (" + path + ") / OpenSSL " + algorithm.FOpenSslName + "()", lanes, openssl});
    }
    comparisons.push_back({algo + " 16 x 64 KiB, single stream / OpenSSL " + std::string(algorithm.FOpenSslName) + "()",
                           algo + "/OursSingleStream", openssl});
  }
  return comparisons;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<TComparison> comparisons = RegisterAll();
  std::printf("best lane paths: md5 %s, sha256 %s, sha1 %s, md4 %s\n", std::string(MD5LanePaths().Name()).c_str(),
              std::string(SHA256LanePaths().Name()).c_str(), std::string(SHA1LanePaths().Name()).c_str(),
              std::string(MD4LanePaths().Name()).c_str());
  return RunWithRatios(argc, argv, std::move(comparisons));
}
