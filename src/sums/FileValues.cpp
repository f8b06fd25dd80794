// A named file opened and hashed.
#include "FileValues.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>

#include "DigestMatch.h"
#include "report/StreamReport.h"
#include "rtl/SysUtils.h"

namespace {

// The open file as a pass reads it, its size the one it had when opened: asked again, a file stream
// would ask the system (the status after the reading tells a change).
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

// The one pass of a small file that nothing follows (no progress, nothing beside it), run on the
// open file with the report's checks (a read error of a file that changed is the change; the
// size read and the status after) but without its machinery: many small files, each step counts.
// False, touching nothing, for a file that is not small.
template <class TPass>
bool HashSmallFileWith(TFileStream& AFile, const std::u16string& AName, std::size_t ASlot, const TPass& APass,
                       const std::atomic<bool>* ACancel, TReportValues& VValues, std::int64_t& VSize) {
  const TFileStamp opened = FileStampAtOpen(AFile);
  if (!AFile.StatusAtOpen() || opened.FSize >= TReportOptions::kOneReadingBytes) return false;
  if (ACancel != nullptr && ACancel->load(std::memory_order_relaxed)) throw EAbort();
  TKnownSizeStream read(AFile, opened.FSize);
  std::u16string value;
  try {
    value = APass()(read, {});
  } catch (...) {
    RaiseReadError(std::current_exception(), AFile, opened, AName);
  }
  CheckFileReading(AFile, AFile.Position(), opened, AName);
  VValues[ASlot] = std::move(value);
  VSize = opened.FSize;
  return true;
}

// HashSmallFileWith for a request of one pass and nothing beside; false, touching nothing, for any
// other request.
bool HashSmallFile(TFileStream& AFile, const std::u16string& AName, const THashRequest& ARequest,
                   TReportValues& VValues, std::int64_t& VSize) {
  if (ARequest.FOnProgress || !ARequest.FBeside.empty()) return false;
  if (ARequest.FOnly) {
    return HashSmallFileWith(
        AFile, AName, ARequest.FOnly->FSlot, [&] { return PassOfKind(*ARequest.FOnly); }, ARequest.FCancel, VValues,
        VSize);
  }
  std::size_t slot = kAlgorithmCount;
  for (std::size_t s = 0; s < kAlgorithmCount; ++s) {
    if (!ARequest.FPasses[s]) continue;
    if (slot != kAlgorithmCount) return false;  // more than one
    slot = s;
  }
  if (slot == kAlgorithmCount) return false;
  return HashSmallFileWith(
      AFile, AName, slot, [&]() -> const THashPass& { return ARequest.FPasses[slot]; }, ARequest.FCancel, VValues,
      VSize);
}

}  // namespace

THashedValues HashFileValues(const std::string& AName, const THashRequest& ARequest, TReportValues& VValues) {
  const std::u16string name = UTF8ToString(AName);
  std::unique_ptr<TFileStream> stream =
      AName == "-" && (ARequest.FKinds & fkStream) != 0
          ? TFileStream::StandardInput()
          : std::make_unique<TFileStream>(name, ARequest.FKinds | fkStatusCheckedAfter);
  THashedValues hashed;
  if (stream->IsStream()) {
    hashed.FStream = true;
    hashed.FSize = ComputeStreamReport(*stream,
                                       !ARequest.FStreamKinds.empty() ? PassesFor(ARequest.FStreamKinds)
                                       : ARequest.FOnly               ? PassesFor({*ARequest.FOnly})
                                                                      : ARequest.FPasses,
                                       ARequest.FConcurrentPasses, VValues);
    return hashed;
  }
  if (HashSmallFile(*stream, name, ARequest, VValues, hashed.FSize)) return hashed;
  // Each member named: the default passes (all of the window's) are not made only to be replaced.
  TReportOptions options{.FPasses = ARequest.FOnly ? PassesFor({*ARequest.FOnly}) : ARequest.FPasses,
                         .FOnProgress = ARequest.FOnProgress,
                         .FCancel = ARequest.FCancel,
                         .FOpenStream = {},
                         .FConcurrentPasses = ARequest.FConcurrentPasses,
                         .FSharedThreads = ARequest.FSharedThreads,
                         .FOneReading = ARequest.FOneReading,
                         .FBeside = ARequest.FBeside};
  // Opened once: the report takes the stream already open.
  options.FOpenStream = [&stream](const std::u16string&) -> std::unique_ptr<TStream> { return std::move(stream); };
  hashed.FSize = ComputeFileReport(name, VValues, options);
  return hashed;
}

std::optional<std::int64_t> HashSmallFileValue(const std::string& AName, const TDigestKind& AKind,
                                               const struct stat* ALooked, const std::atomic<bool>* ACancel,
                                               TReportValues& VValues) {
  const std::u16string name = UTF8ToString(AName);
  TFileStream stream(name, fkRegular | fkStatusCheckedAfter, ALooked);
  std::int64_t size = 0;
  if (!HashSmallFileWith(
          stream, name, AKind.FSlot, [&AKind] { return PassOfKind(AKind); }, ACancel, VValues, size))
    return std::nullopt;
  return size;
}
