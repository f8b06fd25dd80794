// SHA3-224, SHA3-256, SHA3-384 and SHA3-512: Botan's vectors (NIST's short and long messages) and
// Python hashlib's digests of every length 0..300 on every path. OpenSSL at every length around the
// rate edges, ranges, streams that end early and read errors are checked for every block digest
// alike in DigestTest.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "hash/IdHashSHA3.h"
#include "support/Paths.h"
#include "support/Vectors.h"

namespace {

struct TSha3 {
  const char* FName;
  const char* FSection;  // in sha3.vec
  int FColumn;           // in sha3.txt
  std::function<std::unique_ptr<TIdHash>()> FCreate;
  std::size_t FHexLength;
};

const TSha3 kAlgorithms[] = {
    {"SHA3_224", "SHA-3(224)", 1, [] { return std::make_unique<TIdHashSHA3_224>(); }, 56},
    {"SHA3_256", "SHA-3(256)", 2, [] { return std::make_unique<TIdHashSHA3_256>(); }, 64},
    {"SHA3_384", "SHA-3(384)", 3, [] { return std::make_unique<TIdHashSHA3_384>(); }, 96},
    {"SHA3_512", "SHA-3(512)", 4, [] { return std::make_unique<TIdHashSHA3_512>(); }, 128},
};

void PrintTo(const TSha3& AAlgorithm, std::ostream* AOut) { *AOut << AAlgorithm.FName; }

class SHA3 : public ::testing::TestWithParam<TSha3> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(All, SHA3, ::testing::ValuesIn(kAlgorithms),
                         [](const auto& AInfo) { return std::string(AInfo.param.FName); });

TEST_P(SHA3, KnownAnswersOnEveryPath) {
  // A parser that finds nothing must not pass for a test that checked nothing: sha3.vec holds 101
  // entries for each length, sha3.txt 304 lines.
  std::vector<TVector> vectors = LoadVecFile("sha3.vec", GetParam().FSection);
  ASSERT_GE(vectors.size(), 100u);
  const std::vector<TVector> table = LoadSha3Table(GetParam().FColumn);
  ASSERT_EQ(table.size(), 304u);
  vectors.insert(vectors.end(), table.begin(), table.end());
  const auto hash = GetParam().FCreate();
  for (const auto& path : SupportedPaths("sha3")) {
    const TScopedPath scoped(path);
    for (const auto& v : vectors) {
      const std::string hex = Narrow(hash->HashBytesAsHex(v.FInput));
      EXPECT_EQ(hex, v.FExpected) << v.FSource << " " << path.FName;
      EXPECT_EQ(hex.size(), GetParam().FHexLength);
    }
  }
}
