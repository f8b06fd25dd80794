// Many files hashed with one algorithm at once, in vector lanes.
#include "LaneBatcher.h"

#include <memory>
#include <optional>
#include <string_view>

#include "hash/IdGlobal.h"
#include "hash/IdHashLanes.h"
#include "report/FileReport.h"
#include "rtl/FileStream.h"
#include "rtl/SysUtils.h"

namespace {

std::optional<TLaneAlgorithm> LaneAlgorithmOf(std::size_t ASlot) {
  if (ASlot >= ReportAlgorithms().size()) return std::nullopt;
  const std::string_view name = ReportAlgorithms()[ASlot].FName;
  if (name == "md4") return TLaneAlgorithm::MD4;
  if (name == "md5") return TLaneAlgorithm::MD5;
  if (name == "sha1") return TLaneAlgorithm::SHA1;
  if (name == "sha256") return TLaneAlgorithm::SHA256;
  return std::nullopt;
}

// A file as the lanes read it: its size the one it had when opened, so that no lane asks the
// system again (with many small files each call counts); a change shows in the check after it.
class TKnownSizeStream : public TStream {
public:
  TKnownSizeStream(TStream& AInner, std::int64_t ASize) : FInner(AInner), FSize(ASize) {}
  std::int64_t Read(void* ABuffer, std::int64_t ACount) override { return FInner.Read(ABuffer, ACount); }
  std::int64_t Write(const void* /*ABuffer*/, std::int64_t /*ACount*/) override { return 0; }
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override { return FInner.Seek(AOffset, AOrigin); }
  std::int64_t Size() override { return FSize; }
  bool CanLend() const override { return FInner.CanLend(); }
  std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override { return FInner.Lend(AMaxCount); }

private:
  TStream& FInner;
  std::int64_t FSize;
};

// A file submitted to the lanes, kept open until its result is taken.
struct TOpenFile {
  std::size_t FIndex = 0;  // in the paths given
  std::u16string FName;
  std::unique_ptr<TFileStream> FStream;
  TFileStamp FOpened;
  std::unique_ptr<TKnownSizeStream> FRead;
};

}  // namespace

bool TLaneBatcher::Takes(std::size_t ASlot) {
  const auto algorithm = LaneAlgorithmOf(ASlot);
  return algorithm && TIdHashLanes::Faster(*algorithm);
}

std::vector<TLaneValue> TLaneBatcher::Hash(const std::vector<std::string>& APaths, std::size_t ASlot,
                                           const std::atomic<bool>* ACancel) {
  std::vector<TLaneValue> values(APaths.size());
  const auto algorithm = LaneAlgorithmOf(ASlot);
  if (!algorithm) return values;
  std::vector<TOpenFile> open;
  open.reserve(APaths.size());
  TIdHashLanes lanes(*algorithm);
  for (std::size_t i = 0; i < APaths.size(); ++i) {
    if (ACancel != nullptr && ACancel->load(std::memory_order_relaxed)) break;
    TOpenFile file;
    file.FIndex = i;
    file.FName = UTF8ToString(APaths[i]);
    try {
      // Regular files alone: a FIFO or a device is refused before it is opened, and read its own way;
      // the status checked after reading (CheckFileReading) tells a name replaced meanwhile.
      file.FStream = std::make_unique<TFileStream>(file.FName, fkRegular | fkStatusCheckedAfter);
    } catch (const Exception&) {
      continue;  // the single-stream path opens it again and says why it cannot
    }
    file.FOpened = FileStampAtOpen(*file.FStream);
    if (file.FOpened.FSize >= kMaxLaneBytes) continue;
    file.FRead = std::make_unique<TKnownSizeStream>(*file.FStream, file.FOpened.FSize);
    open.push_back(std::move(file));
  }
  for (std::size_t id = 0; id < open.size(); ++id) lanes.Submit(id, *open[id].FRead);
  while (auto result = lanes.Next()) {
    TOpenFile& file = open[result->FId];
    TLaneValue& value = values[file.FIndex];
    value.FTaken = true;
    try {
      if (result->FError) RaiseReadError(result->FError, *file.FStream, file.FOpened, file.FName);
      CheckFileReading(*file.FStream, file.FStream->Position(), file.FOpened, file.FName);
      value.FValue = HexOfBytes(result->FDigest);
      value.FSize = file.FOpened.FSize;
    } catch (...) {
      value.FError = std::current_exception();
    }
    file.FRead.reset();
    file.FStream.reset();
  }
  return values;
}
