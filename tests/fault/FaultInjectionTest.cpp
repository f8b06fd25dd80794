// Every algorithm on every path of its step meets a real read error (a preloaded library fails reads
// of "faulty.bin" from byte 300,000 on), through reads and through lent views, and reports it; none
// returns a checksum of the bytes before the failure. The bytes up to the fault still hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report/FileReport.h"
#include "rtl/FileStream.h"
#include "support/AlgorithmOracles.h"
#include "support/Paths.h"
#include "support/TestFiles.h"
#include "support/Vectors.h"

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

}  // namespace

// A row added to the algorithm table needs its row in CheckedAlgorithms().
TEST(FaultInjection, CoversEveryAlgorithmOfTheReport) {
  EXPECT_EQ(OracleTableGaps(), std::vector<std::string>{});
  for (const auto& row : kReportAlgorithms) {
    EXPECT_TRUE(std::any_of(CheckedAlgorithms().begin(), CheckedAlgorithms().end(),
                            [&row](const TCheckedAlgorithm& AHash) { return AHash.Name() == row.FName; }))
        << row.FName;
  }
}

TEST(FaultInjection, EveryAlgorithmOnEveryPathReportsTheReadErrorWhetherReadingOrLending) {
  TTempDir dir;
  const std::string path = dir.Write("faulty.bin", RandomBytes(1 << 20, 1));
  for (const auto& hash : CheckedAlgorithms()) {
    for (const auto& engine : SupportedPaths(std::string(hash.FStep))) {
      const TScopedPath scoped(engine);
      for (const bool lend : {true, false}) {
        SCOPED_TRACE(std::string(hash.Name()) + " on " + engine.FName + (lend ? ", lending" : ", reading"));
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
  for (const auto& hash : CheckedAlgorithms()) {
    const std::string want = hash.FExpected(head);
    for (const bool lend : {true, false}) {
      SCOPED_TRACE(std::string(hash.Name()) + (lend ? ", lending" : ", reading"));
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
