#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "hash/IdHashSHAPaths.h"
#include "rtl/Classes.h"
#include "support/AlgorithmOracles.h"
#include "support/Oracles.h"
#include "support/Paths.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"

namespace {

// The algorithms with vector files of their own; the SHA-2 family's vectors are read in SHA2Test.cpp.
struct TVectorFiles {
  std::string_view FName;  // the -a name
  const char* FVecFile;
  int FDigestColumn;  // column in digests.txt
};

const TVectorFiles kVectorFiles[] = {
    {"md2", "md2.vec", 1}, {"md4", "md4.vec", 2}, {"md5", "md5.vec", 3}, {"sha1", "sha1.vec", 4}};

const TCheckedAlgorithm& Checked(std::string_view AName) {
  for (const auto& algorithm : CheckedAlgorithms()) {
    if (algorithm.Name() == AName) return algorithm;
  }
  throw std::invalid_argument("not in CheckedAlgorithms(): " + std::string(AName));
}

void PrintTo(const TVectorFiles& AFiles, std::ostream* AOut) { *AOut << AFiles.FName; }

// What each hash must keep whatever its block size, for every registered algorithm: SHA-3's blocks,
// the rates, are 144, 136, 104 and 72 bytes (0..300 crosses each edge twice); BLAKE2b's last block,
// even a whole one, is held back for the final compression; the CRCs and xxHash have strides and
// folds of their own.
class Digest : public ::testing::TestWithParam<TCheckedAlgorithm> {
protected:
  // The expected digest, never the engine's own (CheckedAlgorithms).
  std::string Expected(const TBytes& AData) const { return GetParam().FExpected(AData); }
};

class DigestVectors : public ::testing::TestWithParam<TVectorFiles> {};

void Fill(TMemoryStream& VStream, const TBytes& AData) {
  VStream.Write(AData.data(), static_cast<std::int64_t>(AData.size()));
  VStream.SetPosition(0);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(All, Digest, ::testing::ValuesIn(CheckedAlgorithms()),
                         [](const auto& AInfo) { return AInfo.param.TestName(); });
INSTANTIATE_TEST_SUITE_P(All, DigestVectors, ::testing::ValuesIn(kVectorFiles),
                         [](const auto& AInfo) { return Checked(AInfo.param.FName).TestName(); });

// A registered algorithm without an engine and an independent result would be checked by none of
// the tests, fuzz targets and fault injection that iterate CheckedAlgorithms().
TEST(CheckedAlgorithms, CoverTheRegistrationExactly) {
  EXPECT_EQ(OracleTableGaps(), std::vector<std::string>{});
  EXPECT_EQ(CheckedAlgorithms().size(), kReportAlgorithms.size());
}

// The engine a row of the table makes is the one the registration runs: the same digests, of the
// registered length.
TEST(CheckedAlgorithms, EachEngineIsTheOneItsRowRegisters) {
  const TBytes data = RandomBytes(3000, 17);
  for (const auto& algorithm : CheckedAlgorithms()) {
    TMemoryStream stream;
    stream.Write(data.data(), static_cast<std::int64_t>(data.size()));
    const std::string registered = Narrow(algorithm.FRow->FPass(stream, {}));
    const std::string engine = Narrow(algorithm.FCreate()->HashBytesAsHex(data));
    EXPECT_EQ(engine.size(), algorithm.FRow->FHexLength) << algorithm.Name();
    EXPECT_EQ(algorithm.FExpected(data), engine) << algorithm.Name();
    if (!HasHexValues(*algorithm.FRow)) {
      // cksum's own forms: the engine's value in decimal and the input's length (CksumTest).
      EXPECT_EQ(registered, Narrow(CksumText(algorithm.FRow->FForm,
                                             static_cast<std::uint32_t>(std::stoul(engine, nullptr, 16)), data.size())))
          << algorithm.Name();
      continue;
    }
    EXPECT_EQ(engine, registered) << algorithm.Name();
    EXPECT_EQ(registered.size(), algorithm.FRow->FHexLength) << algorithm.Name();
  }
}

TEST_P(DigestVectors, KnownAnswersOnEveryPath) {
  const TCheckedAlgorithm& algorithm = Checked(GetParam().FName);
  std::vector<TVector> vectors = LoadVecFile(GetParam().FVecFile);
  for (auto& v : LoadDigestTable(GetParam().FDigestColumn)) vectors.push_back(std::move(v));
  for (auto& v : LoadRfcSuites(std::string(algorithm.FRow->FTag))) vectors.push_back(std::move(v));
  if (GetParam().FName == "sha1") {
    for (auto& v : LoadRspFile("SHA1ShortMsg.rsp")) vectors.push_back(std::move(v));
    for (auto& v : LoadRspFile("SHA1LongMsg.rsp")) vectors.push_back(std::move(v));
  }
  ASSERT_GT(vectors.size(), 300u);
  for (const auto& path : SupportedPaths(std::string(algorithm.FStep))) {
    const TScopedPath scoped(path);
    for (const auto& v : vectors) {
      const std::string hex = Narrow(algorithm.FCreate()->HashBytesAsHex(v.FInput));
      EXPECT_EQ(hex, v.FExpected) << v.FSource << " " << path.FName;
      EXPECT_EQ(hex.size(), algorithm.FRow->FHexLength);
    }
  }
}

// Every path against the independent result: OpenSSL, zlib, ISA-L, libxxhash; MD2, BLAKE3 and
// CRC-16, which none of them has, against plain ones written from their standards.
TEST_P(Digest, AgreesWithAnIndependentResultAcrossBlockEdgesOnEveryPathWhateverTheReadSizes) {
  const auto hash = GetParam().FCreate();
  std::vector<TBytes> inputs;
  for (std::size_t n = 0; n <= 300; ++n) inputs.push_back(RandomBytes(n, 100 + n));
  for (const std::size_t edge : {1024u, 4096u, 65536u, 262144u}) {
    for (std::size_t n = edge - 129; n <= edge + 129; n += 8) inputs.push_back(RandomBytes(n, n));
  }
  std::vector<std::string> wants;
  for (const auto& data : inputs) wants.push_back(Expected(data));
  for (const auto& path : SupportedPaths(std::string(GetParam().FStep))) {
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
