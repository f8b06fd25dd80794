// XXH32, XXH64, XXH3 and XXH128: the vectors of xxhash.txt and libxxhash on random inputs, on every
// path, through streams that deliver short reads or lend short views; ranges, streams that end
// early and read errors, as for every hash.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "hash/IdHashXXHash.h"
#include "rtl/Classes.h"
#include "support/Paths.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"
#include "support/XXHashOracle.h"

namespace {

struct TXXHash {
  const char* FName;  // also libxxhash's, for the oracle
  const char* FStep;  // the engine step whose paths it runs on
  std::function<std::unique_ptr<TIdHash>()> FCreate;
  int FColumn;  // in xxhash.txt
  std::size_t FHexLength;
};

const TXXHash kAlgorithms[] = {
    {"XXH32", "xxh32", [] { return std::make_unique<TIdHashXXH32>(); }, 1, 8},
    {"XXH64", "xxh64", [] { return std::make_unique<TIdHashXXH64>(); }, 2, 16},
    {"XXH3", "xxh3", [] { return std::make_unique<TIdHashXXH3>(); }, 3, 16},
    {"XXH128", "xxh3", [] { return std::make_unique<TIdHashXXH128>(); }, 4, 32},
};

void PrintTo(const TXXHash& AAlgorithm, std::ostream* AOut) { *AOut << AAlgorithm.FName; }

// The input stream of xxhash.txt: xorshift32 from 2463534242, the low byte of each step.
TBytes XorShiftStream(std::size_t ACount) {
  TBytes bytes(ACount);
  std::uint32_t x = 2463534242u;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

struct TPrefixVector {
  std::size_t FLength;
  std::string FExpected;
};

// xxhash.txt: "LENGTH XXH32 XXH64 XXH3 XXH128".
std::vector<TPrefixVector> LoadPrefixVectors(int AColumn) {
  std::vector<TPrefixVector> vectors;
  std::ifstream in(DataPath("xxhash.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TPrefixVector v;
    fields >> v.FLength;
    for (int i = 0; i < AColumn; ++i) fields >> v.FExpected;
    vectors.push_back(v);
  }
  return vectors;
}

class XXHash : public ::testing::TestWithParam<TXXHash> {
protected:
  std::string Hex(TIdHash& AHash, TStream& AStream) const { return Narrow(AHash.HashStreamAsHex(AStream)); }
  std::string Expected(std::span<const std::uint8_t> AData) const { return oracle::XXHash(GetParam().FName, AData); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(All, XXHash, ::testing::ValuesIn(kAlgorithms),
                         [](const auto& AInfo) { return std::string(AInfo.param.FName); });

TEST_P(XXHash, KnownAnswersOnEveryPathWhateverTheReadSizes) {
  const std::vector<TPrefixVector> vectors = LoadPrefixVectors(GetParam().FColumn);
  ASSERT_GT(vectors.size(), 390u) << "xxhash.txt";
  const TBytes stream = XorShiftStream(vectors.back().FLength);
  const auto hash = GetParam().FCreate();
  for (const auto& path : SupportedPaths(GetParam().FStep)) {
    const TScopedPath scoped(path);
    for (std::size_t i = 0; i < vectors.size(); ++i) {
      const TPrefixVector& v = vectors[i];
      ASSERT_EQ(v.FExpected.size(), GetParam().FHexLength) << "xxhash.txt, length " << v.FLength;
      const TBytes data(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(v.FLength));
      EXPECT_EQ(Narrow(hash->HashBytesAsHex(data)), v.FExpected) << v.FLength << " " << path.FName;
      // Short reads, or short lent views, of 1 to 300 bytes: every stripe, block and the 240-byte
      // edge falls somewhere inside one.
      TChoppyStream choppy(data, i, 1 + static_cast<std::int64_t>(i % 300), i % 2 == 0);
      EXPECT_EQ(Hex(*hash, choppy), v.FExpected) << v.FLength << " choppy " << path.FName;
    }
  }
}

TEST_P(XXHash, AgreesWithLibxxhashOnEveryPathWhateverTheReadSizes) {
  std::vector<TBytes> inputs;
  for (std::size_t n = 0; n <= 300; ++n) inputs.push_back(RandomBytes(n, 700 + n));
  // Stripe and block edges, the input buffer's 64 KiB, and the same with a stripe or two more.
  for (const std::size_t edge : {1024u, 2048u, 16384u, 65536u, 131072u}) {
    for (std::size_t n = edge - 130; n <= edge + 130; n += 13) inputs.push_back(RandomBytes(n, n));
  }
  std::vector<std::string> wants;
  for (const auto& data : inputs) wants.push_back(Expected(data));
  const auto hash = GetParam().FCreate();
  // Pieces from single bytes up to many blocks, so that input is taken both through the engine's
  // own buffer and straight from what the stream delivers.
  const std::int64_t maxChunks[] = {1, 17, 300, 1100, 70000};
  for (const auto& path : SupportedPaths(GetParam().FStep)) {
    const TScopedPath scoped(path);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const TBytes& data = inputs[i];
      for (const bool lend : {false, true}) {
        TChoppyStream stream(data, i, maxChunks[(i + lend) % std::size(maxChunks)], lend);
        EXPECT_EQ(Hex(*hash, stream), wants[i]) << data.size() << " lend " << lend << " " << path.FName;
        EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(data.size()));
      }
      EXPECT_EQ(Narrow(hash->HashBytesAsHex(data)), wants[i]) << data.size() << " " << path.FName;
    }
  }
}

TEST_P(XXHash, ARangeHashesExactlyItsBytes) {
  const TBytes data = RandomBytes(5000, 21);
  TMemoryStream stream;
  stream.Write(data.data(), static_cast<std::int64_t>(data.size()));
  const auto hash = GetParam().FCreate();
  struct TCase {
    std::int64_t FStart, FSize;
    std::size_t FFrom, FTo;
  };
  // A negative start keeps the position the case before left; a start past the end hashes nothing.
  const TCase cases[] = {{10, 5, 10, 15},           {0, 240, 0, 240}, {3, 241, 3, 244}, {100, 1024, 100, 1124},
                         {4000, 99999, 4000, 5000}, {7, 0, 7, 7},     {-1, 3, 7, 10},   {6000, -1, 5000, 5000}};
  for (const auto& c : cases) {
    const std::span<const std::uint8_t> range(data.data() + c.FFrom, c.FTo - c.FFrom);
    EXPECT_EQ(Narrow(hash->HashStreamAsHex(stream, c.FStart, c.FSize)), Expected(range)) << c.FStart << "," << c.FSize;
    if (c.FStart > 5000) continue;
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(c.FTo));
    if (c.FStart < 0) continue;
    TChoppyStream choppy(data, 3, 40, false);  // the same through a stream that cannot lend
    EXPECT_EQ(Narrow(hash->HashStreamAsHex(choppy, c.FStart, c.FSize)), Expected(range));
  }
}

TEST_P(XXHash, AStreamThatEndsEarlyEndsTheInputThereAndAReadErrorPassesThrough) {
  // The stream promises 1000 bytes but delivers 700 (a file that shrank): the value is that of the
  // 700 bytes, with their length.
  const TBytes data = RandomBytes(700, 31);
  for (const bool lend : {false, true}) {
    TChoppyStream stream(data, 4, 90, lend);
    stream.ClaimSize(1000);
    EXPECT_EQ(Hex(*GetParam().FCreate(), stream), Expected(data)) << "lend " << lend;
    TChoppyStream failing(RandomBytes(3000, 2), 2, 200, lend);
    failing.FailAfter(1500);
    EXPECT_THROW(GetParam().FCreate()->HashStream(failing), EReadError) << "lend " << lend;
  }
}

TEST_P(XXHash, OneObjectGivesTheSameValueEveryTimeAndStringsHashTheirBytes) {
  const auto hash = GetParam().FCreate();
  const TBytes data = RandomBytes(1000, 5);
  const std::u16string first = hash->HashBytesAsHex(data);
  hash->HashBytes(RandomBytes(77, 6));  // something else in between
  EXPECT_EQ(hash->HashBytesAsHex(data), first);
  EXPECT_EQ(Narrow(first), Expected(data));
  EXPECT_EQ(hash->HashStringAsHex(u"abc"), hash->HashBytesAsHex(Bytes("abc")));
}

// The canonical order is the number's: most significant byte first, XXH128's high half first.
TEST(XXHashRendering, TheValueReadsAsTheNumberThatXxhsumPrints) {
  EXPECT_EQ(TIdHashXXH32().HashStringAsHex(u"abc"), u"32D153FF");
  EXPECT_EQ(TIdHashXXH64().HashStringAsHex(u"abc"), u"44BC2CF5AD770999");
  EXPECT_EQ(TIdHashXXH3().HashStringAsHex(u"abc"), u"78AF5F94892F3950");
  EXPECT_EQ(TIdHashXXH128().HashStringAsHex(u"abc"), u"06B05AB6733A618578AF5F94892F3950");
  EXPECT_EQ(TIdHashXXH128().HashBytes(Bytes("abc")), FromHex("06B05AB6733A618578AF5F94892F3950"));
}
