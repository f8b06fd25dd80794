// Block-digest throughput: ours through the public interface (HashBytes) against OpenSSL for MD4,
// MD5 and SHA-1 and against a plain RFC 1319 MD2, on 1 KiB, 256 KiB and 64 MiB buffers; the fixed
// cost of hashing 64 bytes against OpenSSL's one-shot EVP_Digest; and every implementation of each
// block step on its own. The ratios ours/peer are printed at the end, from the medians when the run
// has repetitions (--benchmark_repetitions=5 --benchmark_report_aggregates_only=true).
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashMessageDigestPaths.h"
#include "hash/IdHashSHA.h"
#include "hash/IdHashSHAPaths.h"

namespace {

constexpr std::int64_t kSmall = 64;
constexpr std::int64_t kSizes[] = {std::int64_t{1} << 10, std::int64_t{256} << 10, std::int64_t{64} << 20};

// One buffer of each size, all cut from the same random bytes.
const TByteBuffer& Data(std::int64_t ASize) {
  static std::map<std::int64_t, TByteBuffer> buffers;
  auto& buffer = buffers[ASize];
  if (buffer.empty() && ASize > 0) {
    buffer.resize(static_cast<std::size_t>(ASize));
    std::mt19937_64 rng(42);
    for (auto& b : buffer) b = static_cast<std::uint8_t>(rng());
  }
  return buffer;
}

// "/<size>", built by appending (GCC 12 warns falsely on "literal" + a temporary string).
std::string SizeSuffix(std::int64_t ASize) {
  std::string suffix("/");
  suffix.append(std::to_string(ASize));
  return suffix;
}

void SetBytes(benchmark::State& AState, std::int64_t ASize) {
  AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations()) * ASize);
}

// --- OpenSSL ---

// MD4 lives in OpenSSL 3's legacy provider; the default provider must then be loaded explicitly.
const EVP_MD* OpenSslDigest(const char* AName) {
  static OSSL_PROVIDER* const legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* const defaults = OSSL_PROVIDER_load(nullptr, "default");
  static std::map<std::string, EVP_MD*> fetched;
  (void)legacy;
  (void)defaults;
  EVP_MD*& md = fetched[AName];
  if (md == nullptr) md = EVP_MD_fetch(nullptr, AName, nullptr);
  if (md == nullptr) throw std::runtime_error(std::string("OpenSSL lacks ") + AName);
  return md;
}

// A whole message per iteration through one reused context: OpenSSL at its best for long inputs.
void OpenSslStreaming(benchmark::State& AState, const char* AName, std::int64_t ASize) {
  const EVP_MD* md = OpenSslDigest(AName);
  const TByteBuffer& data = Data(ASize);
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
  SetBytes(AState, ASize);
}

// The one-shot call, with the digest fetched once beforehand (OpenSSL 3's fast form).
void OpenSslOneShot(benchmark::State& AState, const char* AName, std::int64_t ASize) {
  const EVP_MD* md = OpenSslDigest(AName);
  const TByteBuffer& data = Data(ASize);
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int length = 0;
  for (auto _ : AState) {
    EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr);
    benchmark::DoNotOptimize(out);
  }
  SetBytes(AState, ASize);
}

// --- A plain RFC 1319 MD2: the 18 rounds over the 48-byte buffer, one table lookup per step ---

// clang-format off
constexpr std::array<std::uint8_t, 256> kPiSubst = {
   41,  46,  67, 201, 162, 216, 124,   1,  61,  54,  84, 161, 236, 240,   6,  19,
   98, 167,   5, 243, 192, 199, 115, 140, 152, 147,  43, 217, 188,  76, 130, 202,
   30, 155,  87,  60, 253, 212, 224,  22, 103,  66, 111,  24, 138,  23, 229,  18,
  190,  78, 196, 214, 218, 158, 222,  73, 160, 251, 245, 142, 187,  47, 238, 122,
  169, 104, 121, 145,  21, 178,   7,  63, 148, 194,  16, 137,  11,  34,  95,  33,
  128, 127,  93, 154,  90, 144,  50,  39,  53,  62, 204, 231, 191, 247, 151,   3,
  255,  25,  48, 179,  72, 165, 181, 209, 215,  94, 146,  42, 172,  86, 170, 198,
   79, 184,  56, 210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116,   4, 241,
   69, 157, 112,  89, 100, 113, 135,  32, 134,  91, 207, 101, 230,  45, 168,   2,
   27,  96,  37, 173, 174, 176, 185, 246,  28,  70,  97, 105,  52,  64, 126,  15,
   85,  71, 163,  35, 221,  81, 175,  58, 195,  92, 249, 206, 186, 197, 234,  38,
   44,  83,  13, 110, 133,  40, 132,   9, 211, 223, 205, 244,  65, 129,  77,  82,
  106, 220,  55, 200, 108, 193, 171, 250,  36, 225, 123,   8,  12, 189, 177,  74,
  120, 136, 149, 139, 227,  99, 232, 109, 233, 203, 213, 254,  59,   0,  29,  57,
  242, 239, 183,  14, 102,  88, 208, 228, 166, 119, 114, 248, 235, 117,  75,  10,
   49,  68,  80, 180, 143, 237,  31,  26, 219, 153, 141,  51, 159,  17, 131,  20,
};
// clang-format on

struct TPlainMD2 {
  std::array<std::uint8_t, 16> FState{};
  std::array<std::uint8_t, 16> FChecksum{};
  std::array<std::uint8_t, 16> FBuffer{};
  std::size_t FCount = 0;

  void Transform(const std::uint8_t* ABlock) {
    std::array<std::uint8_t, 48> x{};
    for (std::size_t i = 0; i < 16; ++i) {
      x[i] = FState[i];
      x[16 + i] = ABlock[i];
      x[32 + i] = static_cast<std::uint8_t>(FState[i] ^ ABlock[i]);
    }
    unsigned t = 0;
    for (unsigned j = 0; j < 18; ++j) {
      for (std::size_t k = 0; k < 48; ++k) t = x[k] ^= kPiSubst[t];
      t = (t + j) & 0xFF;
    }
    std::memcpy(FState.data(), x.data(), 16);
    t = FChecksum[15];
    for (std::size_t i = 0; i < 16; ++i) t = FChecksum[i] ^= kPiSubst[ABlock[i] ^ t];
  }

  void Update(const std::uint8_t* AData, std::size_t ACount) {
    for (std::size_t i = 0; i < ACount; ++i) {
      FBuffer[FCount++] = AData[i];
      if (FCount == 16) {
        Transform(FBuffer.data());
        FCount = 0;
      }
    }
  }

  std::array<std::uint8_t, 16> Final() {
    const auto pad = static_cast<std::uint8_t>(16 - FCount);
    std::array<std::uint8_t, 16> padding{};
    padding.fill(pad);
    Update(padding.data(), pad);
    const std::array<std::uint8_t, 16> checksum = FChecksum;
    Update(checksum.data(), 16);
    return FState;
  }
};

std::array<std::uint8_t, 16> PlainMD2(const std::uint8_t* AData, std::size_t ACount) {
  TPlainMD2 md2;
  // Whole blocks straight from the input; the byte-wise Update only for the tail.
  const std::size_t whole = ACount / 16 * 16;
  for (std::size_t i = 0; i < whole; i += 16) md2.Transform(AData + i);
  md2.Update(AData + whole, ACount - whole);
  return md2.Final();
}

void PlainRfc1319MD2(benchmark::State& AState, std::int64_t ASize) {
  const TByteBuffer& data = Data(ASize);
  for (auto _ : AState) benchmark::DoNotOptimize(PlainMD2(data.data(), data.size()));
  SetBytes(AState, ASize);
}

// --- Ours ---

void Ours(benchmark::State& AState, const std::function<std::unique_ptr<TIdHash>()>& ACreate, std::int64_t ASize) {
  const TByteBuffer& data = Data(ASize);
  const auto hash = ACreate();
  for (auto _ : AState) benchmark::DoNotOptimize(hash->HashBytes(data));
  SetBytes(AState, ASize);
}

// The engine on one named implementation of its block step, chosen for this benchmark alone.
template <class TFunction>
void OnPath(benchmark::State& AState, TDispatcher<TFunction>& APaths, const std::string& AName,
            const std::function<std::unique_ptr<TIdHash>()>& ACreate, std::int64_t ASize) {
  if (!APaths.Select(AName)) {
    AState.SkipWithError("not supported here");
    return;
  }
  Ours(AState, ACreate, ASize);
  APaths.SelectBest();
}

struct TAlgorithm {
  const char* FName;
  const char* FPeer;         // the peer's name in the report
  const char* FOpenSslName;  // nullptr where OpenSSL has none
  std::function<std::unique_ptr<TIdHash>()> FCreate;
};

const TAlgorithm kAlgorithms[] = {
    {"MD2", "PlainRFC1319", nullptr, [] { return std::make_unique<TIdHashMessageDigest2>(); }},
    {"MD4", "OpenSSL", "MD4", [] { return std::make_unique<TIdHashMessageDigest4>(); }},
    {"MD5", "OpenSSL", "MD5", [] { return std::make_unique<TIdHashMessageDigest5>(); }},
    {"SHA1", "OpenSSL", "SHA1", [] { return std::make_unique<TIdHashSHA1>(); }},
};

template <class TFunction>
void RegisterPaths(const TAlgorithm& AAlgorithm, TDispatcher<TFunction>& APaths) {
  for (const auto& impl : APaths.Implementations()) {
    if (!impl.FSupported(DetectedCpuFeatures())) continue;
    const std::string name(impl.FName);
    for (const std::int64_t size : kSizes) {
      // MD2 runs at some 20 MB/s: 256 KiB shows its step as well as 64 MiB would.
      if (std::string(AAlgorithm.FName) == "MD2" && size != (std::int64_t{256} << 10)) continue;
      const std::string label = std::string("Path/") + AAlgorithm.FName + "/" + name + SizeSuffix(size);
      benchmark::RegisterBenchmark(label.c_str(), [&APaths, name, create = AAlgorithm.FCreate, size](auto& AState) {
        OnPath(AState, APaths, name, create, size);
      });
    }
  }
}

void RegisterAll() {
  for (const auto& algorithm : kAlgorithms) {
    const std::string algo = algorithm.FName;
    for (const std::int64_t size : kSizes) {
      const std::string suffix = SizeSuffix(size);
      benchmark::RegisterBenchmark((algo + "/Ours" + suffix).c_str(),
                                   [create = algorithm.FCreate, size](auto& AState) { Ours(AState, create, size); });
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
                                   [create = algorithm.FCreate](auto& AState) { Ours(AState, create, kSmall); });
      benchmark::RegisterBenchmark(
          (algo + "/OpenSSL_EVP_Digest" + suffix).c_str(),
          [name = algorithm.FOpenSslName](auto& AState) { OpenSslOneShot(AState, name, kSmall); });
    }
  }
  RegisterPaths(kAlgorithms[0], MD2Paths());
  RegisterPaths(kAlgorithms[1], MD4Paths());
  RegisterPaths(kAlgorithms[2], MD5Paths());
  RegisterPaths(kAlgorithms[3], SHA1Paths());
}

// Prints the usual table, keeps each benchmark's throughput (its median when the run has
// repetitions) and ends with ours over the peer for every algorithm and size.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& AReports) override {
    ConsoleReporter::ReportRuns(AReports);
    for (const auto& run : AReports) {
      if (run.error_occurred) continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      if (!aggregate && run.repetitions > 1) continue;
      const auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) FRates[run.run_name.function_name] = it->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-6s %-10s %14s %14s %8s  %s\n", "algo", "size", "ours MB/s", "peer MB/s", "ratio", "peer");
    for (const auto& algorithm : kAlgorithms) {
      std::vector<std::pair<std::int64_t, std::string>> rows;
      for (const std::int64_t size : kSizes) rows.emplace_back(size, algorithm.FPeer);
      if (algorithm.FOpenSslName != nullptr) rows.emplace_back(kSmall, "OpenSSL_EVP_Digest");
      for (const auto& [size, peer] : rows) {
        const std::string suffix = SizeSuffix(size);
        const auto ours = FRates.find(std::string(algorithm.FName) + "/Ours" + suffix);
        const auto theirs = FRates.find(std::string(algorithm.FName) + "/" + peer + suffix);
        if (ours == FRates.end() || theirs == FRates.end()) continue;
        std::printf("%-6s %-10s %14.1f %14.1f %7.3fx  %s\n", algorithm.FName, SizeName(size).c_str(),
                    ours->second / 1e6, theirs->second / 1e6, ours->second / theirs->second, peer.c_str());
      }
    }
    std::printf("\nselected paths: md2 %s, md4 %s, md5 %s, sha1 %s\n", std::string(MD2Paths().Name()).c_str(),
                std::string(MD4Paths().Name()).c_str(), std::string(MD5Paths().Name()).c_str(),
                std::string(SHA1Paths().Name()).c_str());
  }

private:
  static std::string SizeName(std::int64_t ASize) {
    if (ASize >= (std::int64_t{1} << 20)) return std::to_string(ASize >> 20) + " MiB";
    if (ASize >= (std::int64_t{1} << 10)) return std::to_string(ASize >> 10) + " KiB";
    return std::to_string(ASize) + " B";
  }

  std::map<std::string, double> FRates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterAll();
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
