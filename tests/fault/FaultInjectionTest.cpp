// Every engine path meets a real read error (a preloaded library fails reads of "faulty.bin" from
// byte 300,000 on) and reports it; none returns a checksum of the bytes before the failure.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "hash/IdHashCRC.h"
#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "report/FileReport.h"
#include "rtl/FileStream.h"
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

const std::function<std::unique_ptr<TIdHash>()> kHashes[] = {
    [] { return std::make_unique<TIdHashCRC16>(); },          [] { return std::make_unique<TIdHashCRC32>(); },
    [] { return std::make_unique<TIdHashMessageDigest2>(); }, [] { return std::make_unique<TIdHashMessageDigest4>(); },
    [] { return std::make_unique<TIdHashMessageDigest5>(); }, [] { return std::make_unique<TIdHashSHA1>(); },
    [] { return std::make_unique<TIdHashSHA224>(); },         [] { return std::make_unique<TIdHashSHA256>(); },
    [] { return std::make_unique<TIdHashSHA384>(); },         [] { return std::make_unique<TIdHashSHA512>(); },
};

}  // namespace

TEST(FaultInjection, EveryAlgorithmOnEveryPathReportsTheReadError) {
  TTempDir dir;
  const std::string path = dir.Write("faulty.bin", RandomBytes(1 << 20, 1));
  for (const auto& create : kHashes) {
    for (const bool lend : {true, false}) {
      TFileStream file(UTF8ToString(path));
      TNonLendingStream reader(file);
      TStream& stream = lend ? static_cast<TStream&>(file) : reader;
      try {
        const std::u16string hex = create()->HashStreamAsHex(stream);
        ADD_FAILURE() << "listed " << Narrow(hex) << " for a file that cannot be read, lend " << lend;
      } catch (const EReadError& e) {
        EXPECT_EQ(Narrow(e.Message()), "Cannot read file \"" + path + "\". Input/output error");
      }
    }
  }
}

TEST(FaultInjection, BytesBeforeTheFaultStillHash) {
  TTempDir dir;
  const TBytes data = RandomBytes(1 << 20, 1);
  const std::string path = dir.Write("faulty.bin", data);
  TFileStream file(UTF8ToString(path));
  const TBytes head(data.begin(), data.begin() + 1000);
  EXPECT_EQ(TIdHashSHA1().HashStreamAsHex(file, 0, 1000), TIdHashSHA1().HashBytesAsHex(head));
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
