// Streams that misbehave on purpose, for driving the engine through its awkward paths.
#include "support/TestStreams.h"

#include <algorithm>
#include <cstring>

// Serves bytes to the engine in awkward ways: TChoppyStream cuts held data into random pieces, and
// TZeroStream makes up zeros on demand. In the first, NextChunk settles the size of a piece for
// both Read and Lend, which then move FPosition themselves. Read, Lend and Seek share that one
// position, so mixed calls carry on from each other.
TChoppyStream::TChoppyStream(TBytes AData, std::uint64_t ASeed, std::int64_t AMaxChunk, bool ALend)
    : FData(std::move(AData)),
      FRandom(ASeed),
      FMaxChunk(AMaxChunk),
      FLend(ALend),
      FClaimedSize(static_cast<std::int64_t>(FData.size())) {}

std::int64_t TChoppyStream::NextChunk(std::int64_t AMaxCount) {
  ++FReadCalls;
  const auto held = static_cast<std::int64_t>(FData.size());
  // The end is set by the bytes held, not by FClaimedSize. It is tested before the failure point,
  // so a FailAfter at or past the end raises nothing.
  if (AMaxCount <= 0 || FPosition >= held) return 0;
  if (FFailAfter >= 0 && FPosition >= FFailAfter) throw EReadError(u"Cannot read file \"test\". Input/output error");
  std::uniform_int_distribution<std::int64_t> size(1, FMaxChunk);
  std::int64_t n = std::min({size(FRandom), AMaxCount, held - FPosition});
  // Stops exactly at the failure point: with FFailAfter 250 and FPosition 200, a draw of 80
  // becomes 50, and the next call throws.
  if (FFailAfter >= 0) n = std::min(n, FFailAfter - FPosition);
  return n;
}

std::int64_t TChoppyStream::Read(void* ABuffer, std::int64_t ACount) {
  const std::int64_t n = NextChunk(ACount);
  if (n > 0) std::memcpy(ABuffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::span<const std::uint8_t> TChoppyStream::Lend(std::int64_t AMaxCount) {
  const std::int64_t n = NextChunk(AMaxCount);
  std::span<const std::uint8_t> view(FData.data() + FPosition, static_cast<std::size_t>(n));
  if (FViews == TViews::Brief) {
    // The same buffer each time, so that what was lent before now holds other bytes.
    FBrief.reserve(
        static_cast<std::size_t>(std::min<std::int64_t>(FMaxChunk, static_cast<std::int64_t>(FData.size()))));
    // A piece never exceeds the capacity reserved above, so this overwrites in place and does not
    // reallocate, which would leave earlier views dangling.
    FBrief.assign(view.begin(), view.end());
    view = FBrief;
  }
  FPosition += n;
  return view;
}

std::int64_t TChoppyStream::Write(const void* /*ABuffer*/, std::int64_t /*ACount*/) { return 0; }

std::int64_t TChoppyStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  FPosition = SeekTarget(AOffset, AOrigin, FPosition, FClaimedSize);
  return FPosition;
}

namespace {

// One block of 1 MiB, made on the first call and shared by all TZeroStream objects. Lend's cap
// must not exceed its size.
const std::uint8_t* Zeros() {
  static const std::vector<std::uint8_t> zeros(1 << 20);
  return zeros.data();
}

}  // namespace

std::int64_t TZeroStream::Read(void* ABuffer, std::int64_t ACount) {
  const std::int64_t n = std::max<std::int64_t>(0, std::min(ACount, FSize - FPosition));
  if (n > 0) std::memset(ABuffer, 0, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::span<const std::uint8_t> TZeroStream::Lend(std::int64_t AMaxCount) {
  // A stream of 2 MiB and 5 bytes is lent as 1 MiB, 1 MiB and 5 bytes. The floor of 0 keeps a
  // position past the end from becoming a huge unsigned size.
  const std::int64_t n = std::max<std::int64_t>(0, std::min({AMaxCount, FSize - FPosition, std::int64_t{1} << 20}));
  FPosition += n;
  return {Zeros(), static_cast<std::size_t>(n)};
}

std::int64_t TZeroStream::Write(const void* /*ABuffer*/, std::int64_t /*ACount*/) { return 0; }

std::int64_t TZeroStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  FPosition = SeekTarget(AOffset, AOrigin, FPosition, FSize);
  return FPosition;
}
