// A block of bytes followed by the rest of another stream.
#include "IdPrefixedStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

TPrefixedStream::TPrefixedStream(std::span<const std::uint8_t> APrefix, TStream& ARest)
    : FPrefix(APrefix), FRest(ARest), FRestStart(ARest.Position()) {}

std::int64_t TPrefixedStream::Read(void* ABuffer, std::int64_t ACount) {
  if (ACount <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(ABuffer);
  std::int64_t done = 0;
  if (FPosition < PrefixSize()) {
    done = std::min(ACount, PrefixSize() - FPosition);
    std::memcpy(out, FPrefix.data() + FPosition, static_cast<std::size_t>(done));
    FPosition += done;
    if (done == ACount) return done;
  }
  const std::int64_t read = FRest.Read(out + done, ACount - done);
  FPosition += read;
  return done + read;
}

std::int64_t TPrefixedStream::Write(const void* /*ABuffer*/, std::int64_t /*ACount*/) { return 0; }

std::int64_t TPrefixedStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  const std::int64_t target = SeekTarget(AOffset, AOrigin, FPosition, AOrigin == TSeekOrigin::soEnd ? Size() : 0);
  if (target == FPosition) return FPosition;
  // The rest's position follows: at its start while the prefix is read, else where it belongs.
  FRest.SetPosition(FRestStart + std::max<std::int64_t>(target - PrefixSize(), 0));
  FPosition = target;
  return FPosition;
}

std::int64_t TPrefixedStream::Size() {
  // A pipe's size is the largest value until its end is seen: the sum stays there.
  const std::int64_t rest = std::max<std::int64_t>(FRest.Size() - FRestStart, 0);
  return rest > std::numeric_limits<std::int64_t>::max() - PrefixSize() ? std::numeric_limits<std::int64_t>::max()
                                                                        : PrefixSize() + rest;
}

std::span<const std::uint8_t> TPrefixedStream::Lend(std::int64_t AMaxCount) {
  if (AMaxCount <= 0) return {};
  if (FPosition < PrefixSize()) {
    const std::int64_t count = std::min(AMaxCount, PrefixSize() - FPosition);
    const auto view = FPrefix.subspan(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(count));
    FPosition += count;
    return view;
  }
  const auto view = FRest.Lend(AMaxCount);
  FPosition += static_cast<std::int64_t>(view.size());
  return view;
}
