// BLAKE2b: the known answers at 256, 384 and 512 bits and every digest size from 1 to 64 bytes, on
// every path. OpenSSL at every length around the block edges, through streams of every read size,
// ranges and read errors are checked for every block digest alike in DigestTest.cpp.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "hash/IdHashBLAKE2.h"
#include "rtl/SysUtils.h"
#include "support/Paths.h"
#include "support/Vectors.h"

namespace {

// blake2b_sizes.txt: "SIZE LENGTH DIGEST" over the bytes i mod 251.
struct TSized {
  std::size_t FSize;
  TBytes FInput;
  std::string FExpected;
};

std::vector<TSized> LoadSizes() {
  std::vector<TSized> cases;
  std::ifstream in(DataPath("blake2b_sizes.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TSized c;
    std::size_t length = 0;
    fields >> c.FSize >> length >> c.FExpected;
    for (std::size_t i = 0; i < length; ++i) c.FInput.push_back(static_cast<std::uint8_t>(i % 251));
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace

// Botan's file holds three digest sizes; each record's size is that of its expected digest.
TEST(BLAKE2b, KnownAnswersOnEveryPath) {
  const std::vector<TVector> vectors = LoadVecFile("blake2b.vec");
  ASSERT_GT(vectors.size(), 700u);
  for (const auto& path : SupportedPaths("blake2b")) {
    const TScopedPath scoped(path);
    for (const auto& v : vectors) {
      TIdHashBLAKE2b hash(v.FExpected.size() / 2);
      EXPECT_EQ(Narrow(hash.HashBytesAsHex(v.FInput)), v.FExpected) << v.FSource << " " << path.FName;
    }
  }
}

TEST(BLAKE2b, EveryDigestSizeAgreesWithPythonOnEveryPath) {
  const std::vector<TSized> cases = LoadSizes();
  ASSERT_EQ(cases.size(), 64u * 7u);
  for (const auto& path : SupportedPaths("blake2b")) {
    const TScopedPath scoped(path);
    for (const auto& c : cases) {
      TIdHashBLAKE2b hash(c.FSize);
      EXPECT_EQ(hash.DigestSize(), c.FSize);
      EXPECT_EQ(Narrow(hash.HashBytesAsHex(c.FInput)), c.FExpected)
          << c.FSize << " bytes of digest, " << c.FInput.size() << " of input, " << path.FName;
    }
  }
}

TEST(BLAKE2b, TheDefaultIs512BitsAndADigestSizeOutside1To64IsRefused) {
  EXPECT_EQ(TIdHashBLAKE2b().DigestSize(), 64u);
  EXPECT_EQ(
      TIdHashBLAKE2b().HashStringAsHex(u"abc"),
      u"BA80A53F981C4D0D6A2797B69F12F6E94C212F14685AC4B74B12BB6FDBFFA2D17D87C5392AAB792DC252D5DE4533CC9518D38AA8DB"
      u"F1925AB92386EDD4009923");
  EXPECT_THROW(TIdHashBLAKE2b(0), EArgumentOutOfRangeException);
  EXPECT_THROW(TIdHashBLAKE2b(65), EArgumentOutOfRangeException);
}
