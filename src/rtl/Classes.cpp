// Streams of the run-time layer: the abstract TStream and the in-memory streams.
#include "Classes.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Gives streams a default size found by seeking, and keeps reading, lending and seeking over bytes
// in memory in one place. Reading copies from the view that lending returns, so the clamping to
// the end and the step of the position happen once. The writable stream fills its own vector,
// while reads go through the view, so the two must be matched again after each resize.
std::int64_t TStream::Size() {
  const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
  const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

std::span<const std::uint8_t> TStream::Lend(std::int64_t /*AMaxCount*/) {
  throw EStreamError(u"Stream cannot lend its memory");
}

std::int64_t SeekTarget(std::int64_t AOffset, TSeekOrigin AOrigin, std::int64_t APosition, std::int64_t ASize) {
  std::int64_t base = 0;
  switch (AOrigin) {
    case TSeekOrigin::soBeginning:
      base = 0;
      break;
    case TSeekOrigin::soCurrent:
      base = APosition;
      break;
    case TSeekOrigin::soEnd:
      base = ASize;
      break;
  }
  std::int64_t target = 0;
  // A target past the end passes; position 10 with offset -11 gives -1 and raises.
  if (__builtin_add_overflow(base, AOffset, &target) || target < 0) {
    throw EStreamError(u"Invalid stream position");
  }
  return target;
}

std::int64_t TCustomMemoryStream::Read(void* ABuffer, std::int64_t ACount) {
  const auto view = Lend(ACount);
  if (!view.empty()) std::memcpy(ABuffer, view.data(), view.size());
  return static_cast<std::int64_t>(view.size());
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  FPosition = SeekTarget(AOffset, AOrigin, FPosition, Size());
  return FPosition;
}

std::span<const std::uint8_t> TCustomMemoryStream::Lend(std::int64_t AMaxCount) {
  const auto size = static_cast<std::int64_t>(FView.size());
  // A seek may have left the position past the end, where subspan would be undefined.
  if (AMaxCount <= 0 || FPosition >= size) return {};
  const std::int64_t count = std::min(AMaxCount, size - FPosition);
  const auto view = FView.subspan(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(count));
  FPosition += count;
  return view;
}

std::int64_t TPointerStream::Write(const void* /*ABuffer*/, std::int64_t /*ACount*/) { return 0; }

std::int64_t TMemoryStream::Write(const void* ABuffer, std::int64_t ACount) {
  if (ACount <= 0) return 0;
  std::int64_t end = 0;
  if (__builtin_add_overflow(FPosition, ACount, &end)) throw EStreamError(u"Stream write error");
  // After a seek past the end the gap fills with zeros: size 4, position 10 and 3 bytes give size
  // 13, bytes 4 to 9 zero.
  if (end > Size()) SetSize(end);
  std::memcpy(FData.data() + FPosition, ABuffer, static_cast<std::size_t>(ACount));
  FPosition = end;
  return ACount;
}

void TMemoryStream::SetSize(std::int64_t ASize) {
  if (ASize < 0) throw EStreamError(u"Invalid stream size");
  FData.resize(static_cast<std::size_t>(ASize));
  // The resize may have moved the bytes, which leaves the old view dangling.
  SetPointer(FData);
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  SetPointer(FData);
  FPosition = 0;
}
