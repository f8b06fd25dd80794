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
inline void FetchAhead(const std::uint8_t* AAt, const std::uint8_t* AEnd) {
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
// A stream that lends its memory is hashed in place; any other is read one block at a time
// straight into VBlock. The block size is a constant of the algorithm (VBlock holds exactly one
// block), so that the arithmetic on it costs next to nothing for short messages.
template <std::size_t kBlockSize, class TTransformBlocks>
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
        ATransformBlocks(VBlock.data(), std::size_t{1});
        feed.FTail = 0;
      }
      const std::size_t whole = view.size() / kBlockSize;
      if (whole > 0) ATransformBlocks(view.data(), whole);
      feed.FTail = view.size() - whole * kBlockSize;
      if (feed.FTail > 0) std::memcpy(VBlock.data(), view.data() + whole * kBlockSize, feed.FTail);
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
