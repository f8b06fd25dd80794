// SHA-224, SHA-256, SHA-384 and SHA-512: the NIST and generated vectors and the Monte Carlo
// checkpoints on every path. OpenSSL at every length around the block edges, ranges, streams that end
// early and read errors are checked for every block digest alike in DigestTest.cpp.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "hash/IdHashSHA.h"
#include "hash/IdHashSHAPaths.h"
#include "rtl/Classes.h"
#include "support/Oracles.h"
#include "support/Paths.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"

namespace {

struct TSha2 {
  const char* FName;  // also OpenSSL's name
  const char* FStep;  // the engine step whose paths it runs on
  std::function<std::unique_ptr<TIdHash>()> FCreate;
  int FColumn;        // in sha2.txt
  const char* FNist;  // the prefix of the NIST CAVP files; nullptr for SHA-384, which has none
  std::size_t FHexLength;
};

const TSha2 kAlgorithms[] = {
    {"SHA224", "sha256", [] { return std::make_unique<TIdHashSHA224>(); }, 1, "SHA224", 56},
    {"SHA256", "sha256", [] { return std::make_unique<TIdHashSHA256>(); }, 2, "SHA256", 64},
    {"SHA384", "sha512", [] { return std::make_unique<TIdHashSHA384>(); }, 3, nullptr, 96},
    {"SHA512", "sha512", [] { return std::make_unique<TIdHashSHA512>(); }, 4, "SHA512", 128},
};

void PrintTo(const TSha2& AAlgorithm, std::ostream* AOut) { *AOut << AAlgorithm.FName; }

// Appends what a vector file holds, and fails when it holds less than expected: a parser that
// finds nothing must not pass for a test that checked nothing.
void Append(std::vector<TVector>& VVectors, std::vector<TVector> AMore, std::size_t AMinimum,
            const std::string& AFile) {
  ASSERT_GE(AMore.size(), AMinimum) << AFile;
  for (auto& v : AMore) VVectors.push_back(std::move(v));
}

// The digests of 1,000,000 x "a", in the comment line that closes sha2.txt.
std::string MillionAs(int AColumn) {
  std::ifstream in(DataPath("sha2.txt"));
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find("'a'");
    if (line.rfind("# 1,000,000", 0) != 0 || colon == std::string::npos) continue;
    std::istringstream fields(line.substr(line.find(':', colon) + 1));
    std::string digest;
    for (int i = 0; i < AColumn; ++i) fields >> digest;
    return ToUpper(digest);
  }
  return {};
}

class SHA2 : public ::testing::TestWithParam<TSha2> {
protected:
  std::string Hex(const TBytes& AData) const { return Narrow(GetParam().FCreate()->HashBytesAsHex(AData)); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(All, SHA2, ::testing::ValuesIn(kAlgorithms),
                         [](const auto& AInfo) { return std::string(AInfo.param.FName); });

TEST_P(SHA2, KnownAnswersOnEveryPath) {
  const TSha2& algorithm = GetParam();
  std::vector<TVector> vectors;
  // 301 prefixes and the three FIPS 180-4 examples.
  Append(vectors, LoadSha2Table(algorithm.FColumn), 304, "sha2.txt");
  if (algorithm.FNist != nullptr) {
    const std::string nist = algorithm.FNist;
    Append(vectors, LoadRspFile(nist + "ShortMsg.rsp"), 65, nist + "ShortMsg.rsp");
    Append(vectors, LoadRspFile(nist + "LongMsg.rsp"), 64, nist + "LongMsg.rsp");
  }
  TVector million{"sha2.txt: 1,000,000 x 'a'", TBytes(1000000, 'a'), MillionAs(algorithm.FColumn)};
  ASSERT_EQ(million.FExpected.size(), algorithm.FHexLength);
  vectors.push_back(std::move(million));
  for (const auto& path : SupportedPaths(algorithm.FStep)) {
    const TScopedPath scoped(path);
    for (const auto& v : vectors) {
      const std::string hex = Hex(v.FInput);
      EXPECT_EQ(hex, v.FExpected) << v.FSource << " " << path.FName;
      EXPECT_EQ(hex.size(), algorithm.FHexLength);
    }
  }
}

// SHAVS Monte Carlo: 100 chains of 1000 digests each, every one over the three before it.
TEST(SHA2Monte, CheckpointsOnEveryPath) {
  for (const auto& algorithm : kAlgorithms) {
    if (algorithm.FNist == nullptr) continue;  // there is no SHA-384 file
    const TMonteCarlo monte = LoadMonteCarlo(std::string(algorithm.FNist) + "Monte.rsp");
    ASSERT_EQ(monte.FCheckpoints.size(), 100u) << algorithm.FName;
    const auto hash = algorithm.FCreate();
    for (const auto& path : SupportedPaths(algorithm.FStep)) {
      const TScopedPath scoped(path);
      TBytes seed = monte.FSeed;
      for (const auto& checkpoint : monte.FCheckpoints) {
        seed = MonteCarloCheckpoint(seed, [&hash](const TBytes& AMessage) { return hash->HashBytes(AMessage); });
        ASSERT_EQ(ToHex(seed), checkpoint) << algorithm.FName << " " << path.FName;
      }
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
// A processor check that never passes would leave every other test green on the portable path.
TEST(SHA256, TheSHAExtensionsRunWhereTheProcessorHasThem) {
  const TCpuFeatures& features = CpuFeatures();
  if (!features.FSha || !features.FSse41 || !features.FSsse3) GTEST_SKIP() << "no SHA extensions, or portable forced";
  EXPECT_EQ(SHA256Paths().Name(), "shani");
}
#endif
