// Reading and writing byte buffers through streams.
#include "IdStreamVCL.h"

#include <algorithm>
#include <limits>

#include "rtl/Classes.h"

namespace {

// Moves bytes between a stream and a byte buffer, starting at a 32-bit offset into the buffer.
// Both directions refuse a negative offset first, then read a negative count as "all that is
// left", and touch nothing when the count comes to zero or less. Reading grows the buffer before
// the stream fills it; writing is held to the bytes the buffer has.
void CheckOffset(std::int32_t AOffset) {
  if (AOffset < 0)
    throw EArgumentOutOfRangeException(u"Buffer offset out of range: " + UTF8ToString(std::to_string(AOffset)));
}

}  // namespace

std::int32_t TIdStreamHelperVCL::ReadBytes(TStream& AStream, TByteBuffer& VBuffer, std::int32_t ACount,
                                           std::int32_t AOffset) {
  CheckOffset(AOffset);
  std::int64_t count = ACount;
  if (count < 0) {
    // The rest of the stream, as much of it as a buffer indexed by 32-bit offsets can take.
    count =
        std::min<std::int64_t>(AStream.Size() - AStream.Position(), std::numeric_limits<std::int32_t>::max() - AOffset);
  }
  if (count <= 0) return 0;
  const auto end = static_cast<std::size_t>(AOffset + count);
  // Offset 4 and count 10 need 14 bytes; they stay even if the stream delivers fewer.
  if (VBuffer.size() < end) VBuffer.resize(end);
  return static_cast<std::int32_t>(AStream.Read(VBuffer.data() + AOffset, count));
}

std::int32_t TIdStreamHelperVCL::Write(TStream& AStream, const TByteBuffer& ABuffer, std::int32_t ACount,
                                       std::int32_t AOffset) {
  CheckOffset(AOffset);
  const auto available = static_cast<std::int64_t>(ABuffer.size()) - AOffset;
  if (available <= 0) return 0;
  const std::int64_t count = ACount < 0 ? available : std::min<std::int64_t>(ACount, available);
  if (count <= 0) return 0;
  return static_cast<std::int32_t>(AStream.Write(ABuffer.data() + AOffset, count));
}
