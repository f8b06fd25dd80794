// Every algorithm on every path of its step meets a real read error (a preloaded library fails reads
// of "faulty.bin" from byte 300,000 on), through reads and through lent views, and reports it; none
// returns a checksum of the bytes before the failure. The bytes up to the fault still hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "hash/IdHashBLAKE2.h"
#include "hash/IdHashBLAKE3.h"
#include "hash/IdHashCRC.h"
#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "hash/IdHashSHA3.h"
#include "hash/IdHashSM3.h"
#include "hash/IdHashXXHash.h"
#include "report/FileReport.h"
#include "rtl/FileStream.h"
#include "support/Oracles.h"
#include "support/Paths.h"
#include "support/TestFiles.h"
#include "support/Vectors.h"
#include "support/XXHashOracle.h"

namespace {

// Forwards reads to a file stream but lends nothing, so the engine takes its reading path.
class TNonLendingStream : public TStream {
public:
  explicit TNonLendingStream(TStream& AInner) : FInner(AInner) {}
  std::int64_t Read(void* ABuffer, std::int64_t ACount) override { return FInner.Read(ABuffer, ACount); }
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override { return FInner.Write(ABuffer, ACount); }
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override { return FInner.Seek(AOffset, AOrigin); }
  std::int64_t Size() override { return FInner.Size(); }

private:
  TStream& FInner;
};

constexpr std::int64_t kFaultAt = 300000;  // QUORVEL_FAULT_AFTER in the test's environment

// Every file of this binary past 64 KiB is one the stream would map: the faulty one cannot be
// mapped (the preloaded library refuses), so each test below also shows that the stream falls back
// to reading it, and meets the fault there.
class TMapSmallFiles : public ::testing::Environment {
public:
  void SetUp() override { TFileStream::SetMapping({64 * 1024, 128 * 1024}); }
};
[[maybe_unused]] ::testing::Environment* const kMapSmallFiles = ::testing::AddGlobalTestEnvironment(new TMapSmallFiles);

struct THash {
  std::string_view FAlgorithm;  // its -a name
  const char* FStep;
  std::function<std::unique_ptr<TIdHash>()> FCreate;
  std::function<std::string(const TBytes&)> FExpected;  // an independent result
};

std::string Crc16Hex(std::uint16_t AValue) { return ToHex(TBytes{std::uint8_t(AValue >> 8), std::uint8_t(AValue)}); }

const THash kHashes[] = {
    {"crc16", "crc16", [] { return std::make_unique<TIdHashCRC16>(); },
     [](const TBytes& A) { return Crc16Hex(oracle::Crc16Arc(A)); }},
    {"crc32", "crc32", [] { return std::make_unique<TIdHashCRC32>(); },
     [](const TBytes& A) { return Narrow(HexOfLongWord(oracle::Crc32(A))); }},
    {"md2", "md2", [] { return std::make_unique<TIdHashMessageDigest2>(); },
     [](const TBytes& A) { return ToHex(oracle::MD2(A)); }},
    {"md4", "md4", [] { return std::make_unique<TIdHashMessageDigest4>(); },
     [](const TBytes& A) { return oracle::Digest("MD4", A); }},
    {"md5", "md5", [] { return std::make_unique<TIdHashMessageDigest5>(); },
     [](const TBytes& A) { return oracle::Digest("MD5", A); }},
    {"sha1", "sha1", [] { return std::make_unique<TIdHashSHA1>(); },
     [](const TBytes& A) { return oracle::Digest("SHA1", A); }},
    {"sha224", "sha256", [] { return std::make_unique<TIdHashSHA224>(); },
     [](const TBytes& A) { return oracle::Digest("SHA224", A); }},
    {"sha256", "sha256", [] { return std::make_unique<TIdHashSHA256>(); },
     [](const TBytes& A) { return oracle::Digest("SHA256", A); }},
    {"sha384", "sha512", [] { return std::make_unique<TIdHashSHA384>(); },
     [](const TBytes& A) { return oracle::Digest("SHA384", A); }},
    {"sha512", "sha512", [] { return std::make_unique<TIdHashSHA512>(); },
     [](const TBytes& A) { return oracle::Digest("SHA512", A); }},
    {"sha3-224", "sha3", [] { return std::make_unique<TIdHashSHA3_224>(); },
     [](const TBytes& A) { return oracle::Digest("SHA3-224", A); }},
    {"sha3-256", "sha3", [] { return std::make_unique<TIdHashSHA3_256>(); },
     [](const TBytes& A) { return oracle::Digest("SHA3-256", A); }},
    {"sha3-384", "sha3", [] { return std::make_unique<TIdHashSHA3_384>(); },
     [](const TBytes& A) { return oracle::Digest("SHA3-384", A); }},
    {"sha3-512", "sha3", [] { return std::make_unique<TIdHashSHA3_512>(); },
     [](const TBytes& A) { return oracle::Digest("SHA3-512", A); }},
    {"crc32c", "crc32c", [] { return std::make_unique<TIdHashCRC32C>(); },
     [](const TBytes& A) { return Narrow(HexOfLongWord(oracle::Crc32C(A))); }},
    {"blake3", "blake3", [] { return std::make_unique<TIdHashBLAKE3>(); },
     [](const TBytes& A) { return ToHex(oracle::BLAKE3(A)); }},
    {"blake2b", "blake2b", [] { return std::make_unique<TIdHashBLAKE2b>(); },
     [](const TBytes& A) { return oracle::Digest("BLAKE2B-512", A); }},
    {"sm3", "sm3", [] { return std::make_unique<TIdHashSM3>(); },
     [](const TBytes& A) { return oracle::Digest("SM3", A); }},
    {"xxh3", "xxh3", [] { return std::make_unique<TIdHashXXH3>(); },
     [](const TBytes& A) { return oracle::XXHash("XXH3", A); }},
    {"xxh128", "xxh3", [] { return std::make_unique<TIdHashXXH128>(); },
     [](const TBytes& A) { return oracle::XXHash("XXH128", A); }},
    {"xxh64", "xxh64", [] { return std::make_unique<TIdHashXXH64>(); },
     [](const TBytes& A) { return oracle::XXHash("XXH64", A); }},
    {"xxh32", "xxh32", [] { return std::make_unique<TIdHashXXH32>(); },
     [](const TBytes& A) { return oracle::XXHash("XXH32", A); }},
};

}  // namespace

// A row added to the algorithm table needs its entry above.
TEST(FaultInjection, CoversEveryAlgorithmOfTheReport) {
  for (const auto& row : kReportAlgorithms) {
    EXPECT_TRUE(std::any_of(std::begin(kHashes), std::end(kHashes), [&row](const THash& AHash) {
      return AHash.FAlgorithm == row.FName;
    })) << row.FName;
  }
}

TEST(FaultInjection, EveryAlgorithmOnEveryPathReportsTheReadErrorWhetherReadingOrLending) {
  TTempDir dir;
  const std::string path = dir.Write("faulty.bin", RandomBytes(1 << 20, 1));
  for (const auto& hash : kHashes) {
    for (const auto& engine : SupportedPaths(hash.FStep)) {
      const TScopedPath scoped(engine);
      for (const bool lend : {true, false}) {
        SCOPED_TRACE(std::string(hash.FAlgorithm) + " on " + engine.FName + (lend ? ", lending" : ", reading"));
        TFileStream file(UTF8ToString(path));
        TNonLendingStream reader(file);
        TStream& stream = lend ? static_cast<TStream&>(file) : reader;
        try {
          const std::u16string hex = hash.FCreate()->HashStreamAsHex(stream);
          ADD_FAILURE() << "listed " << Narrow(hex) << " for a file that cannot be read";
        } catch (const EReadError& e) {
          EXPECT_EQ(Narrow(e.Message()), "Cannot read file \"" + path + "\". Input/output error");
        }
      }
    }
  }
}

// The same file without the fault is mapped; with it, the stream reads it instead.
TEST(FaultInjection, AFaultyFileIsReadWhereAHealthyOneIsMapped) {
  TTempDir dir;
  const TBytes data = RandomBytes(1 << 20, 1);
  TFileStream healthy(UTF8ToString(dir.Write("healthy.bin", data)));
  healthy.SetPosition(kFaultAt);
  EXPECT_EQ(healthy.Lend(100).size(), 100U);
  EXPECT_TRUE(healthy.IsMapped());
  TFileStream faulty(UTF8ToString(dir.Write("faulty.bin", data)));
  EXPECT_TRUE(faulty.IsMapped());  // until the first read tries
  EXPECT_FALSE(faulty.Lend(100).empty());
  EXPECT_FALSE(faulty.IsMapped());
}

// A range that ends at the fault hashes as the independent result of those bytes; one byte more
// reaches the fault and fails.
TEST(FaultInjection, TheBytesUpToTheFaultHashAndOneMoreFailsWhetherReadingOrLending) {
  TTempDir dir;
  const TBytes data = RandomBytes(1 << 20, 1);
  const std::string path = dir.Write("faulty.bin", data);
  const TBytes head(data.begin(), data.begin() + kFaultAt);
  for (const auto& hash : kHashes) {
    const std::string want = hash.FExpected(head);
    for (const bool lend : {true, false}) {
      SCOPED_TRACE(std::string(hash.FAlgorithm) + (lend ? ", lending" : ", reading"));
      TFileStream file(UTF8ToString(path));
      TNonLendingStream reader(file);
      TStream& stream = lend ? static_cast<TStream&>(file) : reader;
      EXPECT_EQ(Narrow(hash.FCreate()->HashStreamAsHex(stream, 0, kFaultAt)), want);
      EXPECT_THROW(hash.FCreate()->HashStream(stream, 0, kFaultAt + 1), EReadError);
    }
  }
}

TEST(FaultInjection, TheReportFailsWithTheReadErrorAndStoresNothingWhetherPassesRunInOrderOrAtOnce) {
  TTempDir dir;
  const std::string path = dir.Write("faulty.bin", RandomBytes(1 << 20, 1));
  for (const int threads : {1, 2, 6}) {
    THashValues values;
    values.fill(u"old");
    TReportOptions options;
    options.FConcurrentPasses = threads;
    try {
      RunFileReport(UTF8ToString(path), values, options);
      ADD_FAILURE() << "listed a file that cannot be read, " << threads << " at once";
    } catch (const EReadError& e) {
      EXPECT_EQ(Narrow(e.Message()), "Cannot read file \"" + path + "\". Input/output error");
    }
    for (const auto& value : values) EXPECT_EQ(value, u"old") << threads << " at once";
  }
}
