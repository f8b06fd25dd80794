// Messages past 4 GiB: the 64-bit length fields of MD4, MD5, SHA-1, SHA-256 and SM3, SHA-512's
// 128-bit one, SHA-3's sponge, BLAKE2b's byte count, the CRCs, BLAKE3's chunk counter and the
// xxHash family, compared with OpenSSL, zlib, ISA-L, b3sum and libxxhash fed the same zeros.
// Labelled "large"; the release run of CI includes it.
#include <gtest/gtest.h>

#include "hash/IdHashBLAKE2.h"
#include "hash/IdHashBLAKE3.h"
#include "hash/IdHashCRC.h"
#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "hash/IdHashSHA3.h"
#include "hash/IdHashSM3.h"
#include "hash/IdHashXXHash.h"
#include "support/Oracles.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"
#include "support/XXHashOracle.h"

namespace {

// Just past 4 GiB, and not a whole number of blocks, so the length's high word and the padding
// both matter.
constexpr std::int64_t kLength = (std::int64_t{1} << 32) + 1000003;

}  // namespace

TEST(LongMessage, DigestsPastFourGiB) {
  struct TCase {
    const char* FOracle;
    std::unique_ptr<TIdHash> FHash;
  };
  TCase cases[] = {{"MD4", std::make_unique<TIdHashMessageDigest4>()},
                   {"MD5", std::make_unique<TIdHashMessageDigest5>()},
                   {"SHA1", std::make_unique<TIdHashSHA1>()}};
  for (auto& c : cases) {
    TZeroStream stream(kLength);
    EXPECT_EQ(Narrow(c.FHash->HashStreamAsHex(stream)), oracle::DigestOfZeros(c.FOracle, kLength)) << c.FOracle;
    EXPECT_EQ(stream.Position(), kLength);
  }
}

// SHA-224 and SHA-384 run the same code as SHA-256 and SHA-512, with other initial values.
TEST(LongMessage, SHA256AndSHA512PastFourGiB) {
  struct TCase {
    const char* FOracle;
    std::unique_ptr<TIdHash> FHash;
  };
  TCase cases[] = {{"SHA256", std::make_unique<TIdHashSHA256>()}, {"SHA512", std::make_unique<TIdHashSHA512>()}};
  for (auto& c : cases) {
    TZeroStream stream(kLength);
    EXPECT_EQ(Narrow(c.FHash->HashStreamAsHex(stream)), oracle::DigestOfZeros(c.FOracle, kLength)) << c.FOracle;
    EXPECT_EQ(stream.Position(), kLength);
  }
}

// BLAKE3 counts chunks, not bytes: past 4 GiB is past 2^22 chunks, a tree 23 levels deep, which no
// other test reaches. One thread and two, against b3sum fed the same zeros.
TEST(LongMessage, BLAKE3PastFourGiB) {
  if (!oracle::HaveB3sum()) GTEST_SKIP() << "b3sum is not installed";
  const std::string want = oracle::B3sumOfZeros(static_cast<std::uint64_t>(kLength));
  ASSERT_EQ(want.size(), 64u);
  for (const int threads : {1, 2}) {
    TIdHashBLAKE3 hash;
    hash.SetThreadCount(threads);
    TZeroStream stream(kLength);
    EXPECT_EQ(Narrow(hash.HashStreamAsHex(stream)), want) << threads << " threads";
    EXPECT_EQ(stream.Position(), kLength);
  }
}

// BLAKE2b's byte count passes 2^32 in its low word; SM3's 64-bit length field gets its high word.
TEST(LongMessage, BLAKE2bAndSM3PastFourGiB) {
  struct TCase {
    const char* FOracle;
    std::unique_ptr<TIdHash> FHash;
  };
  TCase cases[] = {{"BLAKE2B-512", std::make_unique<TIdHashBLAKE2b>()}, {"SM3", std::make_unique<TIdHashSM3>()}};
  for (auto& c : cases) {
    TZeroStream stream(kLength);
    EXPECT_EQ(Narrow(c.FHash->HashStreamAsHex(stream)), oracle::DigestOfZeros(c.FOracle, kLength)) << c.FOracle;
    EXPECT_EQ(stream.Position(), kLength);
  }
}

TEST(LongMessage, CRC32PastFourGiB) {
  TZeroStream stream(kLength);
  // zlib fed the same zeros in 1 MiB pieces.
  const TBytes zeros(1 << 20);
  std::uint32_t crc = 0;
  for (std::int64_t left = kLength; left > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(zeros.size())));
    crc = oracle::Crc32(std::span(zeros.data(), n), crc);
    left -= static_cast<std::int64_t>(n);
  }
  EXPECT_EQ(TIdHashCRC32().HashValue(stream), crc);
}

TEST(LongMessage, CRC32CPastFourGiB) {
  TZeroStream stream(kLength);
  // ISA-L fed the same zeros in 1 MiB pieces.
  const TBytes zeros(1 << 20);
  std::uint32_t crc = 0;
  for (std::int64_t left = kLength; left > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(zeros.size())));
    crc = oracle::Crc32C(std::span(zeros.data(), n), crc);
    left -= static_cast<std::int64_t>(n);
  }
  EXPECT_EQ(TIdHashCRC32C().HashValue(stream), crc);
}

// SHA3-224 to SHA3-512 share one sponge and one permutation; SHA3-256 stands for all four.
TEST(LongMessage, SHA3_256PastFourGiB) {
  TZeroStream stream(kLength);
  EXPECT_EQ(Narrow(TIdHashSHA3_256().HashStreamAsHex(stream)), oracle::DigestOfZeros("SHA3-256", kLength));
  EXPECT_EQ(stream.Position(), kLength);
}

// XXH32 adds only the low 32 bits of the length; the others carry all 64 of it.
TEST(LongMessage, XXHashFamilyPastFourGiB) {
  struct TCase {
    const char* FName;
    std::unique_ptr<TIdHash> FHash;
  };
  TCase cases[] = {{"XXH32", std::make_unique<TIdHashXXH32>()},
                   {"XXH64", std::make_unique<TIdHashXXH64>()},
                   {"XXH3", std::make_unique<TIdHashXXH3>()},
                   {"XXH128", std::make_unique<TIdHashXXH128>()}};
  for (auto& c : cases) {
    TZeroStream stream(kLength);
    EXPECT_EQ(Narrow(c.FHash->HashStreamAsHex(stream)), oracle::XXHashOfZeros(c.FName, kLength)) << c.FName;
    EXPECT_EQ(stream.Position(), kLength);
  }
}
