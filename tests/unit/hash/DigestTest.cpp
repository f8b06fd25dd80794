#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "hash/IdHashBLAKE2.h"
#include "hash/IdHashBLAKE3.h"
#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "hash/IdHashSHA3.h"
#include "hash/IdHashSHAPaths.h"
#include "hash/IdHashSM3.h"
#include "rtl/Classes.h"
#include "support/Oracles.h"
#include "support/Paths.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"

namespace {

struct TAlgorithm {
  const char* FName;
  const char* FStep;    // the engine step whose paths it runs on
  const char* FOracle;  // OpenSSL's name, or nullptr where OpenSSL has none
  std::function<std::unique_ptr<TIdHash>()> FCreate;
  const char* FVecFile;
  int FDigestColumn;  // column in digests.txt
  std::size_t FHexLength;
};

// The algorithms with vector files of their own; the SHA-2 family's vectors are read in SHA2Test.cpp.
const TAlgorithm kAlgorithms[] = {
    {"MD2", "md2", nullptr, [] { return std::make_unique<TIdHashMessageDigest2>(); }, "md2.vec", 1, 32},
    {"MD4", "md4", "MD4", [] { return std::make_unique<TIdHashMessageDigest4>(); }, "md4.vec", 2, 32},
    {"MD5", "md5", "MD5", [] { return std::make_unique<TIdHashMessageDigest5>(); }, "md5.vec", 3, 32},
    {"SHA1", "sha1", "SHA1", [] { return std::make_unique<TIdHashSHA1>(); }, "sha1.vec", 4, 40},
};

// Every block digest for what each must keep whatever its block size: the first four, SHA-2, SHA-3
// (whose blocks, the rates, are 144, 136, 104 and 72 bytes: 0..300 crosses each edge twice), BLAKE3,
// BLAKE2b (whose last block, even a whole one, is held back for the final compression) and SM3.
const TAlgorithm kAllDigests[] = {
    kAlgorithms[0],
    kAlgorithms[1],
    kAlgorithms[2],
    kAlgorithms[3],
    {"SHA224", "sha256", "SHA224", [] { return std::make_unique<TIdHashSHA224>(); }, nullptr, 0, 56},
    {"SHA256", "sha256", "SHA256", [] { return std::make_unique<TIdHashSHA256>(); }, nullptr, 0, 64},
    {"SHA384", "sha512", "SHA384", [] { return std::make_unique<TIdHashSHA384>(); }, nullptr, 0, 96},
    {"SHA512", "sha512", "SHA512", [] { return std::make_unique<TIdHashSHA512>(); }, nullptr, 0, 128},
    {"SHA3_224", "sha3", "SHA3-224", [] { return std::make_unique<TIdHashSHA3_224>(); }, nullptr, 0, 56},
    {"SHA3_256", "sha3", "SHA3-256", [] { return std::make_unique<TIdHashSHA3_256>(); }, nullptr, 0, 64},
    {"SHA3_384", "sha3", "SHA3-384", [] { return std::make_unique<TIdHashSHA3_384>(); }, nullptr, 0, 96},
    {"SHA3_512", "sha3", "SHA3-512", [] { return std::make_unique<TIdHashSHA3_512>(); }, nullptr, 0, 128},
    {"BLAKE3", "blake3", nullptr, [] { return std::make_unique<TIdHashBLAKE3>(); }, nullptr, 0, 64},
    {"BLAKE2b", "blake2b", "BLAKE2B-512", [] { return std::make_unique<TIdHashBLAKE2b>(); }, nullptr, 0, 128},
    {"SM3", "sm3", "SM3", [] { return std::make_unique<TIdHashSM3>(); }, nullptr, 0, 64},
};

void PrintTo(const TAlgorithm& AAlgorithm, std::ostream* AOut) { *AOut << AAlgorithm.FName; }

class Digest : public ::testing::TestWithParam<TAlgorithm> {
protected:
  std::string Hex(const TBytes& AData) const { return Narrow(GetParam().FCreate()->HashBytesAsHex(AData)); }
  // The expected digest, never the engine's own: OpenSSL's where it has the algorithm, else the
  // plain MD2 written from RFC 1319 or the plain BLAKE3 tree.
  std::string Expected(const TBytes& AData) const {
    if (GetParam().FOracle != nullptr) return oracle::Digest(GetParam().FOracle, AData);
    return std::string(GetParam().FName) == "BLAKE3" ? ToHex(oracle::BLAKE3(AData)) : ToHex(oracle::MD2(AData));
  }
};

class DigestVectors : public Digest {};

void Fill(TMemoryStream& VStream, const TBytes& AData) {
  VStream.Write(AData.data(), static_cast<std::int64_t>(AData.size()));
  VStream.SetPosition(0);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(All, Digest, ::testing::ValuesIn(kAllDigests),
                         [](const auto& AInfo) { return std::string(AInfo.param.FName); });
INSTANTIATE_TEST_SUITE_P(All, DigestVectors, ::testing::ValuesIn(kAlgorithms),
                         [](const auto& AInfo) { return std::string(AInfo.param.FName); });

TEST_P(DigestVectors, KnownAnswersOnEveryPath) {
  std::vector<TVector> vectors = LoadVecFile(GetParam().FVecFile);
  for (auto& v : LoadDigestTable(GetParam().FDigestColumn)) vectors.push_back(std::move(v));
  for (auto& v : LoadRfcSuites(GetParam().FName)) vectors.push_back(std::move(v));
  if (std::string(GetParam().FName) == "SHA1") {
    for (auto& v : LoadRspFile("SHA1ShortMsg.rsp")) vectors.push_back(std::move(v));
    for (auto& v : LoadRspFile("SHA1LongMsg.rsp")) vectors.push_back(std::move(v));
  }
  ASSERT_GT(vectors.size(), 300u);
  for (const auto& path : SupportedPaths(GetParam().FStep)) {
    const TScopedPath scoped(path);
    for (const auto& v : vectors) {
      const std::string hex = Hex(v.FInput);
      EXPECT_EQ(hex, v.FExpected) << v.FSource << " " << path.FName;
      EXPECT_EQ(hex.size(), GetParam().FHexLength);
    }
  }
}

// Every path against OpenSSL; MD2 and BLAKE3, which OpenSSL lacks, against the plain MD2 of RFC 1319
// and the plain BLAKE3 tree.
TEST_P(Digest, AgreesWithAnIndependentResultAcrossBlockEdgesOnEveryPathWhateverTheReadSizes) {
  const auto hash = GetParam().FCreate();
  std::vector<TBytes> inputs;
  for (std::size_t n = 0; n <= 300; ++n) inputs.push_back(RandomBytes(n, 100 + n));
  for (const std::size_t edge : {1024u, 4096u, 65536u, 262144u}) {
    for (std::size_t n = edge - 129; n <= edge + 129; n += 8) inputs.push_back(RandomBytes(n, n));
  }
  std::vector<std::string> wants;
  for (const auto& data : inputs) wants.push_back(Expected(data));
  for (const auto& path : SupportedPaths(GetParam().FStep)) {
    const TScopedPath scoped(path);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const TBytes& data = inputs[i];
      for (const bool lend : {false, true}) {
        TChoppyStream stream(data, i, 1 + static_cast<std::int64_t>(i % 300), lend);
        EXPECT_EQ(Narrow(hash->HashStreamAsHex(stream)), wants[i])
            << data.size() << " lend " << lend << " " << path.FName;
        EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(data.size()));
      }
      EXPECT_EQ(Narrow(hash->HashBytesAsHex(data)), wants[i]) << data.size() << " " << path.FName;
    }
  }
}

TEST_P(Digest, ARangeHashesExactlyItsBytes) {
  const TBytes data = RandomBytes(5000, 21);
  TMemoryStream stream;
  Fill(stream, data);
  const auto hash = GetParam().FCreate();
  struct TCase {
    std::int64_t FStart, FSize;
    std::size_t FFrom, FTo;
  };
  // A negative start keeps the position the case before left; a start past the end hashes nothing.
  const TCase cases[] = {{10, 5, 10, 15},           {0, 64, 0, 64}, {0, 128, 0, 128}, {100, 1000, 100, 1100},
                         {4000, 99999, 4000, 5000}, {7, 0, 7, 7},   {-1, 3, 7, 10},   {6000, -1, 5000, 5000}};
  for (const auto& c : cases) {
    const TBytes range(data.begin() + static_cast<std::ptrdiff_t>(c.FFrom),
                       data.begin() + static_cast<std::ptrdiff_t>(c.FTo));
    EXPECT_EQ(Narrow(hash->HashStreamAsHex(stream, c.FStart, c.FSize)), Expected(range)) << c.FStart << "," << c.FSize;
    if (c.FStart > 5000) continue;
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(c.FTo));
    if (c.FStart < 0) continue;
    TChoppyStream choppy(data, 3, 40, false);  // the same through a stream that cannot lend
    EXPECT_EQ(Narrow(hash->HashStreamAsHex(choppy, c.FStart, c.FSize)), Expected(range));
  }
}

TEST_P(Digest, OneObjectGivesTheSameDigestEveryTime) {
  const TBytes data = RandomBytes(1000, 5);
  TMemoryStream stream;
  Fill(stream, data);
  const auto hash = GetParam().FCreate();
  const std::u16string first = hash->HashStreamAsHex(stream);
  hash->HashBytes(RandomBytes(77, 6));  // something else in between
  stream.SetPosition(0);
  EXPECT_EQ(hash->HashStreamAsHex(stream), first);
  EXPECT_EQ(Narrow(first), Expected(data));
  EXPECT_EQ(hash->HashStringAsHex(u"abc"), hash->HashBytesAsHex(Bytes("abc")));
}

TEST_P(Digest, APositionBeyondTheEndGivesTheDigestOfTheEmptyInput) {
  TMemoryStream stream;
  Fill(stream, RandomBytes(50, 8));
  const auto hash = GetParam().FCreate();
  stream.SetPosition(80);
  EXPECT_EQ(Narrow(hash->HashStreamAsHex(stream)), Expected({}));
  EXPECT_EQ(Narrow(hash->HashStreamAsHex(stream, 90, -1)), Expected({}));
}

TEST_P(Digest, AStreamThatEndsEarlyEndsTheMessageThere) {
  // The stream promises 1000 bytes but delivers 700 (a file that shrank): the digest is that of
  // the 700 bytes, with their length, and no stale buffer content takes the place of the rest.
  const TBytes data = RandomBytes(700, 31);
  for (const bool lend : {false, true}) {
    TChoppyStream stream(data, 4, 90, lend);
    stream.ClaimSize(1000);
    EXPECT_EQ(Narrow(GetParam().FCreate()->HashStreamAsHex(stream)), Expected(data)) << "lend " << lend;
  }
}

TEST_P(Digest, AReadErrorPassesThrough) {
  for (const bool lend : {false, true}) {
    TChoppyStream stream(RandomBytes(3000, 2), 2, 200, lend);
    stream.FailAfter(1500);
    EXPECT_THROW(GetParam().FCreate()->HashStream(stream), EReadError);
  }
}

TEST(SHA1, MonteCarloCheckpoints) {
  const TMonteCarlo monte = LoadMonteCarlo("SHA1Monte.rsp");
  ASSERT_EQ(monte.FCheckpoints.size(), 100u);
  TIdHashSHA1 sha;
  TBytes seed = monte.FSeed;
  for (const auto& checkpoint : monte.FCheckpoints) {
    seed = MonteCarloCheckpoint(seed, [&sha](const TBytes& AMessage) { return sha.HashBytes(AMessage); });
    ASSERT_EQ(ToHex(seed), checkpoint);
  }
}

namespace {

// Descendants that replace only the block step, counting the blocks: the shared computation must
// still reach their step for every block.
template <class TBase>
class TCountingDigest : public TBase {
public:
  std::size_t FBlocks = 0;
  std::size_t BufferSize() const { return this->FCBuffer.size(); }

protected:
  void TransformBlock() override {
    ++FBlocks;
    TBase::TransformBlock();
  }
};

}  // namespace

TEST(MessageDigest, BlockCountsAtThePaddingEdges) {
  struct TCase {
    std::size_t FLength, FMd2Blocks, FMd5Blocks;
  };
  // MD2 always pads and then adds the checksum block; MD4/MD5 need a second block from 56 bytes on.
  const TCase cases[] = {{0, 2, 1},  {15, 2, 1}, {16, 3, 1}, {55, 5, 1},
                         {56, 5, 2}, {63, 5, 2}, {64, 6, 2}, {120, 9, 3}};
  for (const auto& c : cases) {
    const TBytes data = RandomBytes(c.FLength, c.FLength);
    TCountingDigest<TIdHashMessageDigest2> md2;
    EXPECT_EQ(Narrow(md2.HashBytesAsHex(data)), ToHex(oracle::MD2(data)));
    EXPECT_EQ(md2.FBlocks, c.FMd2Blocks) << c.FLength;
    TCountingDigest<TIdHashMessageDigest5> md5;
    EXPECT_EQ(Narrow(md5.HashBytesAsHex(data)), oracle::Digest("MD5", data));
    EXPECT_EQ(md5.FBlocks, c.FMd5Blocks) << c.FLength;
  }
}

TEST(MessageDigest, AnMD5ObjectHasA64ByteBufferAndComputesMD5NotMD4) {
  TCountingDigest<TIdHashMessageDigest5> md5;
  EXPECT_EQ(md5.BufferSize(), 64u);
  EXPECT_EQ(TCountingDigest<TIdHashMessageDigest2>().BufferSize(), 16u);
  EXPECT_EQ(TIdHashMessageDigest5().HashStringAsHex(u"abc"), u"900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(TIdHashMessageDigest4().HashStringAsHex(u"abc"), u"A448017AAF21D8525FC10AE87AA6729D");
}

#if defined(__x86_64__) || defined(__i386__)
// A processor check that never passes would leave every other test green on the portable path.
TEST(SHA1, TheSHAExtensionsRunWhereTheProcessorHasThem) {
  const TCpuFeatures& features = CpuFeatures();
  if (!features.FSha || !features.FSse41 || !features.FSsse3) GTEST_SKIP() << "no SHA extensions, or portable forced";
  EXPECT_EQ(SHA1Paths().Name(), "shani");
}
#endif
