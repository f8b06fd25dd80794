// Feeding a stream to a block step: the shared input loop of the block digests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "IdGlobal.h"
#include "rtl/Classes.h"

// How the input of a block digest ended: the bytes of the last, partial block stand in the block
// buffer from index 0 (FTail of them, fewer than one block), and FDelivered bytes came in all.
struct TBlockFeed {
  std::size_t FTail = 0;
  std::int64_t FDelivered = 0;
};

// Asks for the input 2 KiB beyond AAt, when it lies before AEnd: on long inputs in memory the
// processor's own prefetching falls behind the block steps (a third of their speed lost at 64 MiB).
// Always inlined: g++ takes a function whose only work is a prefetch for one without effect, and
// deletes the calls it left out of line (the four-block SHA-512 steps lost every prefetch so).
[[gnu::always_inline]] inline void FetchAhead(const std::uint8_t* AAt, const std::uint8_t* AEnd) {
  constexpr std::ptrdiff_t kDistance = 2048;
#if defined(__GNUC__)
  if (AEnd - AAt > kDistance) __builtin_prefetch(AAt + kDistance);
#else
  (void)AAt;
  (void)AEnd;
#endif
}

// Reads ACount bytes into VBuffer from AIndex on, over as many reads as the stream needs; fewer
// only when the stream ends. A failing read raises and passes through.
inline std::int64_t ReadBlockFromStream(TStream& AStream, TByteBuffer& VBuffer, std::int64_t ACount,
                                        std::int32_t AIndex) {
  std::int64_t done = 0;
  while (done < ACount) {
    const std::int64_t read =
        ReadBytesFromStream(AStream, VBuffer, ACount - done, AIndex + static_cast<std::int32_t>(done));
    if (read < 1) break;
    done += read;
  }
  return done;
}

// Feeds the next ASize bytes of AStream (none when ASize is 0 or less) to ATransformBlocks(p, n),
// n whole blocks of VBlock.size() bytes at p, and leaves the last partial block in VBlock. When
// the stream ends before ASize bytes, the message ends there: only what was delivered is hashed,
// and no stale byte of VBlock is ever passed on as input.
//
// With kHoldLast the last block is held back even when it is whole: it is left in VBlock (FTail
// from 1 to a whole block; 0 only for an empty message), for a digest whose last block is
// compressed differently from the others. Without it the loops below are those of every other
// digest, unchanged.
//
// A stream that lends its memory is hashed in place; any other is read one block at a time
// straight into VBlock. The block size is a constant of the algorithm (VBlock holds exactly one
// block), so that the arithmetic on it costs next to nothing for short messages.
template <std::size_t kBlockSize, bool kHoldLast = false, class TTransformBlocks>
TBlockFeed FeedBlocks(TStream& AStream, std::int64_t ASize, TByteBuffer& VBlock, TTransformBlocks&& ATransformBlocks) {
  constexpr auto kBlockSize64 = static_cast<std::int64_t>(kBlockSize);
  TBlockFeed feed;
  std::int64_t remaining = std::max<std::int64_t>(ASize, 0);
  if (remaining > 0 && AStream.CanLend()) {
    while (remaining > 0) {
      auto view = AStream.Lend(remaining);
      if (view.empty()) break;
      remaining -= static_cast<std::int64_t>(view.size());
      feed.FDelivered += static_cast<std::int64_t>(view.size());
      if (feed.FTail > 0) {  // complete the block begun by the previous view
        const std::size_t take = std::min(kBlockSize - feed.FTail, view.size());
        std::memcpy(VBlock.data() + feed.FTail, view.data(), take);
        feed.FTail += take;
        view = view.subspan(take);
        if (feed.FTail < kBlockSize) continue;
        if constexpr (kHoldLast) {
          if (view.empty()) continue;  // it may be the last one
        }
        ATransformBlocks(VBlock.data(), std::size_t{1});
        feed.FTail = 0;
      }
      std::size_t whole = view.size() / kBlockSize;
      feed.FTail = view.size() - whole * kBlockSize;
      if constexpr (kHoldLast) {
        if (feed.FTail == 0 && whole > 0) {
          --whole;
          feed.FTail = kBlockSize;
        }
      }
      if (whole > 0) ATransformBlocks(view.data(), whole);
      if (feed.FTail > 0) std::memcpy(VBlock.data(), view.data() + whole * kBlockSize, feed.FTail);
    }
    return feed;
  }
  if constexpr (kHoldLast) {
    // A whole block is passed on only once the next read has brought at least one more byte; that
    // read lands in a second buffer, and the two change places.
    TByteBuffer next;
    while (remaining > 0) {
      const std::int64_t want = std::min(remaining, kBlockSize64);
      TByteBuffer& target = feed.FTail == kBlockSize ? next : VBlock;
      if (target.size() < kBlockSize) target.resize(kBlockSize);
      const std::int64_t got = ReadBlockFromStream(AStream, target, want, 0);
      if (got == 0) break;
      feed.FDelivered += got;
      remaining -= got;
      if (feed.FTail == kBlockSize) {
        ATransformBlocks(VBlock.data(), std::size_t{1});
        VBlock.swap(next);
      }
      feed.FTail = static_cast<std::size_t>(got);
      if (got < kBlockSize64) break;
    }
    return feed;
  }
  while (remaining > 0) {
    const std::int64_t want = std::min(remaining, kBlockSize64);
    const std::int64_t got = ReadBlockFromStream(AStream, VBlock, want, 0);
    feed.FDelivered += got;
    if (got < kBlockSize64) {
      feed.FTail = static_cast<std::size_t>(got);
      break;
    }
    ATransformBlocks(VBlock.data(), std::size_t{1});
    remaining -= got;
  }
  return feed;
}

// The order in which a digest writes the message length into its last block.
enum class TLengthOrder { LeastSignificantFirst, MostSignificantFirst };

// The end of the message of the Merkle-Damgard digests (MD4, MD5, SHA-1, SHA-2, SM3), once the
// input is fed: 0x80 after the last byte, zeros, and the length in bits in the last kLengthBytes
// bytes of the final block (a second block when the first has no room left for it), in kOrder.
// The length is counted from a 64-bit byte count, so nothing overflows at 2^32 bytes, and a
// 128-bit field gets its high bits too.
template <std::size_t kBlock, std::size_t kLengthBytes, TLengthOrder kOrder, class TBlocks>
void FinishMessage(TByteBuffer& VBuffer, const TBlockFeed& AFeed, TBlocks&& ATransformBlocks) {
  static_assert(kLengthBytes == 8 || kLengthBytes == 16);
  constexpr std::size_t kRoom = kBlock - kLengthBytes;
  const std::size_t n = AFeed.FTail;
  VBuffer[n] = 0x80;
  if (n >= kRoom) {
    std::memset(VBuffer.data() + n + 1, 0, kBlock - 1 - n);
    ATransformBlocks(VBuffer.data(), std::size_t{1});
    std::memset(VBuffer.data(), 0, kRoom);
  } else {
    std::memset(VBuffer.data() + n + 1, 0, kRoom - 1 - n);
  }
  const auto bytes = static_cast<std::uint64_t>(AFeed.FDelivered);
  const std::uint64_t low = bytes << 3;
  const std::uint64_t high = bytes >> 61;
  // Byte i of the field counted from its least significant end.
  for (std::size_t i = 0; i < kLengthBytes; ++i) {
    const auto byte = static_cast<std::uint8_t>((i < 8 ? low : high) >> (8 * (i % 8)));
    if constexpr (kOrder == TLengthOrder::MostSignificantFirst) {
      VBuffer[kBlock - 1 - i] = byte;
    } else {
      VBuffer[kRoom + i] = byte;
    }
  }
  ATransformBlocks(VBuffer.data(), std::size_t{1});
}
