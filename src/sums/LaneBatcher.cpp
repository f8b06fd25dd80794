// Many files hashed with one algorithm at once, in vector lanes.
#include "LaneBatcher.h"

#include <algorithm>
#include <memory>
#include <numeric>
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
// Each piece read is counted in the progress as the lane takes it, and a cancelled run ends the
// file at its next piece, so that a large file in a lane neither sits at 0 % nor holds a stop.
class TLaneStream : public TStream {
public:
  TLaneStream(TStream& AInner, std::int64_t ASize, const std::atomic<bool>* ACancel, const TLaneProgress& AOnBytes)
      : FInner(AInner), FSize(ASize), FCancel(ACancel), FOnBytes(AOnBytes) {}
  std::int64_t Read(void* ABuffer, std::int64_t ACount) override {
    CheckCancel();
    return Counted(FInner.Read(ABuffer, ACount));
  }
  std::int64_t Write(const void* /*ABuffer*/, std::int64_t /*ACount*/) override { return 0; }
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override { return FInner.Seek(AOffset, AOrigin); }
  std::int64_t Size() override { return FSize; }
  bool CanLend() const override { return FInner.CanLend(); }
  std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override {
    CheckCancel();
    const auto view = FInner.Lend(AMaxCount);
    Counted(static_cast<std::int64_t>(view.size()));
    return view;
  }
  std::int64_t CountedBytes() const { return FCounted; }

private:
  void CheckCancel() const {
    if (FCancel != nullptr && FCancel->load(std::memory_order_relaxed)) throw EAbort();
  }
  std::int64_t Counted(std::int64_t ABytes) {
    if (ABytes > 0 && FOnBytes) {
      FOnBytes(ABytes);
      FCounted += ABytes;
    }
    return ABytes;
  }

  TStream& FInner;
  std::int64_t FSize;
  const std::atomic<bool>* FCancel;
  const TLaneProgress& FOnBytes;
  std::int64_t FCounted = 0;
};

// A file in a lane, open until its result is taken.
struct TOpenFile {
  std::size_t FIndex = 0;  // in the paths given
  std::u16string FName;
  std::unique_ptr<TFileStream> FStream;
  TFileStamp FOpened;
  std::unique_ptr<TLaneStream> FRead;
};

std::atomic<std::uint64_t> gTaken{0};

bool Cancelled(const std::atomic<bool>* ACancel) {
  return ACancel != nullptr && ACancel->load(std::memory_order_relaxed);
}

}  // namespace

std::uint64_t TLaneBatcher::TakenSoFar() { return gTaken.load(std::memory_order_relaxed); }

bool TLaneBatcher::Takes(std::size_t ASlot) {
  const auto algorithm = LaneAlgorithmOf(ASlot);
  return algorithm && TIdHashLanes::Faster(*algorithm);
}

std::vector<bool> TLaneBatcher::Balanced(std::size_t ASlot, const std::vector<std::int64_t>& ASizes) {
  const auto algorithm = LaneAlgorithmOf(ASlot);
  const std::int64_t gain = algorithm == TLaneAlgorithm::MD4 || algorithm == TLaneAlgorithm::MD5 ? 8
                            : algorithm == TLaneAlgorithm::SHA1                                  ? 2
                                                                                                 : 1;
  const auto sizeOf = [&](std::size_t AIndex) { return std::max<std::int64_t>(ASizes[AIndex], 0); };
  std::vector<std::size_t> order(ASizes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t A, std::size_t B) { return sizeOf(A) > sizeOf(B); });
  std::int64_t total = 0;
  for (std::size_t i = 0; i < ASizes.size(); ++i) total += sizeOf(i);
  std::vector<bool> balanced(ASizes.size(), true);
  const auto lanes = static_cast<std::int64_t>(kLaneCount);
  // In sixteenths of a lane's time: with the largest (L) in, max(T, 16 L); left out, the lanes'
  // time without it (its next, L2) and its own by the single stream.
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const std::int64_t largest = sizeOf(order[i]);
    const std::int64_t in = std::max(total, lanes * largest);
    const std::int64_t out = std::max(total - largest, lanes * sizeOf(order[i + 1])) + gain * largest;
    if (out >= in) break;
    balanced[order[i]] = false;
    total -= largest;
  }
  return balanced;
}

std::vector<TLaneValue> TLaneBatcher::Hash(const std::vector<std::string>& APaths,
                                           const std::vector<std::int64_t>& ASizes, std::size_t ASlot,
                                           const std::atomic<bool>* ACancel, const TLaneProgress& AOnBytes,
                                           const std::vector<const struct stat*>& ALooks) {
  std::vector<TLaneValue> values(APaths.size());
  const auto algorithm = LaneAlgorithmOf(ASlot);
  if (!algorithm) return values;
  const auto sizeOf = [&](std::size_t AIndex) {
    return AIndex < ASizes.size() ? std::max<std::int64_t>(ASizes[AIndex], 0) : 0;
  };
  // The largest first: the run's tail is its smallest files, which end close together.
  std::vector<std::size_t> order(APaths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t A, std::size_t B) { return sizeOf(A) > sizeOf(B); });
  std::vector<std::int64_t> sizes(APaths.size());
  for (std::size_t i = 0; i < APaths.size(); ++i) sizes[i] = sizeOf(i);
  const std::vector<bool> balanced = Balanced(ASlot, sizes);
  std::erase_if(order, [&](std::size_t AIndex) { return !balanced[AIndex]; });
  if (order.size() < 2) return values;

  TIdHashLanes lanes(*algorithm);
  std::vector<TOpenFile> open(kLaneCount);  // by lane id: a slot is reused as its file ends
  std::vector<std::size_t> freeIds(kLaneCount);
  std::iota(freeIds.rbegin(), freeIds.rend(), std::size_t{0});
  std::size_t next = 0;
  // Opens files in order until one can be submitted to the free id AId; false when none is left.
  const auto submitNext = [&](std::size_t AId) {
    while (next < order.size() && !Cancelled(ACancel)) {
      TOpenFile& file = open[AId];
      file = TOpenFile();
      file.FIndex = order[next++];
      file.FName = UTF8ToString(APaths[file.FIndex]);
      try {
        // Regular files alone: a FIFO or a device is refused before it is opened, and read its own way;
        // the status checked after reading (CheckFileReading) tells a name replaced meanwhile.
        file.FStream = std::make_unique<TFileStream>(file.FName, fkRegular | fkStatusCheckedAfter,
                                                     file.FIndex < ALooks.size() ? ALooks[file.FIndex] : nullptr);
      } catch (const Exception&) {
        continue;  // the single-stream path opens it again and says why it cannot
      }
      file.FOpened = FileStampAtOpen(*file.FStream);
      file.FRead = std::make_unique<TLaneStream>(*file.FStream, file.FOpened.FSize, ACancel, AOnBytes);
      lanes.Submit(AId, *file.FRead);
      return true;
    }
    return false;
  };
  while (!freeIds.empty() && submitNext(freeIds.back())) freeIds.pop_back();
  while (auto result = lanes.Next()) {
    TOpenFile& file = open[result->FId];
    TLaneValue& value = values[file.FIndex];
    value.FTaken = true;
    gTaken.fetch_add(1, std::memory_order_relaxed);
    value.FCounted = file.FRead->CountedBytes();
    try {
      if (result->FError) RaiseReadError(result->FError, *file.FStream, file.FOpened, file.FName);
      CheckFileReading(*file.FStream, file.FStream->Position(), file.FOpened, file.FName);
      value.FValue = HexOfBytes(result->FDigest);
      value.FSize = file.FOpened.FSize;
    } catch (...) {
      value.FError = std::current_exception();
    }
    file = TOpenFile();  // closed before the next is opened
    submitNext(result->FId);
  }
  return values;
}
