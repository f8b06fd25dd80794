// The lane scheduler: which stream each lane hashes, its reads, its last blocks and its digest.
#include "IdHashLanes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "IdHashSHAPaths.h"
#include "rtl/Classes.h"

namespace {

// FIPS 180-4 5.3.1 and 5.3.3; RFC 1320 and 1321 3.3.
constexpr std::uint32_t kMDInitial[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
constexpr std::uint32_t kSHA1Initial[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
constexpr std::uint32_t kSHA256Initial[8] = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                                             0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};

TDispatcher<TLaneBlocks>& PathsOf(TLaneAlgorithm AAlgorithm) {
  switch (AAlgorithm) {
    case TLaneAlgorithm::MD4:
      return MD4LanePaths();
    case TLaneAlgorithm::MD5:
      return MD5LanePaths();
    case TLaneAlgorithm::SHA1:
      return SHA1LanePaths();
    case TLaneAlgorithm::SHA256:
      break;
  }
  return SHA256LanePaths();
}

std::span<const std::uint32_t> InitialState(TLaneAlgorithm AAlgorithm) {
  switch (AAlgorithm) {
    case TLaneAlgorithm::MD4:
    case TLaneAlgorithm::MD5:
      return kMDInitial;
    case TLaneAlgorithm::SHA1:
      return kSHA1Initial;
    case TLaneAlgorithm::SHA256:
      break;
  }
  return kSHA256Initial;
}

bool BigEndian(TLaneAlgorithm AAlgorithm) {
  return AAlgorithm == TLaneAlgorithm::SHA1 || AAlgorithm == TLaneAlgorithm::SHA256;
}

// The level-1 data cache holds a line at one of 64 sets, chosen by address bits 6 to 11, in one of
// 8 ways (the AMD EPYC here; Intel's cores since Ice Lake have 12). Lanes whose blocks lie at the
// same offset within 4 KiB (messages in buffers whose sizes are multiples of 4 KiB, mapped files)
// read their lines into one set at every step; with more of them than ways the lines evict each
// other before they are read, and sixteen such lanes hashed SHA-256 about 10 % slower than the same
// lanes 64 bytes apart (bench/README.md, "Multi-buffer SHA-256").
constexpr std::size_t kCacheLineSize = 64;
constexpr std::size_t kCacheWays = 8;
constexpr std::size_t kCacheSets = 64;
// Lanes moved ahead of the others by this many blocks no longer share a set: a block that starts
// off its line covers two. The step that moves them leaves the others idle, so it is taken only
// where the lanes would otherwise share sets for many blocks.
constexpr std::size_t kSpreadBlocks = 2;
constexpr std::size_t kSpreadWorthBlocks = 16;

std::size_t CacheSet(const std::uint8_t* AAddress) {
  return (reinterpret_cast<std::uintptr_t>(AAddress) / kCacheLineSize) % kCacheSets;
}

// The lanes of AActive to move ahead so that no set holds the lines of more than kCacheWays of
// them: every second lane of a set that holds more. None where the sets are spread already.
std::uint32_t LanesToSpread(const std::uint8_t* const* ABlocks, std::uint32_t AActive) {
  std::array<std::uint8_t, kCacheSets> lanes{};
  for (std::size_t i = 0; i < kLaneCount; ++i) {
    if ((AActive >> i & 1u) != 0) ++lanes[CacheSet(ABlocks[i])];
  }
  std::uint32_t ahead = 0;
  std::array<std::uint8_t, kCacheSets> seen{};
  for (std::size_t i = 0; i < kLaneCount; ++i) {
    if ((AActive >> i & 1u) == 0) continue;
    const std::size_t set = CacheSet(ABlocks[i]);
    if (lanes[set] > kCacheWays && seen[set]++ % 2 == 1) ahead |= 1u << i;
  }
  return ahead;
}

}  // namespace

TIdHashLanes::TIdHashLanes(TLaneAlgorithm AAlgorithm, std::int64_t AReadSize)
    : FAlgorithm(AAlgorithm), FPaths(PathsOf(AAlgorithm)), FReadSize(std::max<std::int64_t>(AReadSize, 1)) {}

std::size_t TIdHashLanes::DigestSize() const { return 4 * InitialState(FAlgorithm).size(); }

bool TIdHashLanes::Faster(TLaneAlgorithm AAlgorithm) {
  const std::string_view path = PathsOf(AAlgorithm).Name();
  if (path == "portable") return false;
  return !(AAlgorithm == TLaneAlgorithm::SHA256 && path == "avx2" && SHA256Paths().Name() == "shani");
}

void TIdHashLanes::Submit(std::uint64_t AId, TStream& AStream) {
  FQueue.push_back({AId, &AStream});
  ++FOutstanding;
}

std::optional<TLaneResult> TIdHashLanes::Next() {
  while (FDone.empty() && Step()) {
  }
  if (FDone.empty()) return std::nullopt;
  TLaneResult result = std::move(FDone.front());
  FDone.pop_front();
  --FOutstanding;
  return result;
}

// Gives every lane blocks to hash (starting the next queued stream where a lane is free), then
// hashes as many blocks as every busy lane has. False when no lane has anything left.
bool TIdHashLanes::Step() {
  std::uint32_t active = 0;
  std::size_t count = std::numeric_limits<std::size_t>::max();
  const std::uint8_t* blocks[kLaneCount] = {};
  for (std::size_t i = 0; i < kLaneCount; ++i) {
    TLane& lane = FLanes[i];
    while (!lane.FBusy || lane.FViewBlocks == 0) {
      if (lane.FBusy && lane.FFinishing) {
        Finish(i);
      } else if (!lane.FBusy) {
        if (FQueue.empty()) break;
        const TQueued next = FQueue.front();
        FQueue.pop_front();
        Start(i, next);
      } else {
        try {
          Refill(lane);
        } catch (...) {
          Fail(i);
        }
      }
    }
    if (!lane.FBusy) continue;
    active |= 1u << i;
    blocks[i] = lane.FView;
    count = std::min(count, lane.FViewBlocks);
  }
  if (active == 0) return false;
  if (const std::uint32_t ahead = count >= kSpreadWorthBlocks ? LanesToSpread(blocks, active) : 0; ahead != 0) {
    active = ahead;
    count = kSpreadBlocks;
  }
  FPaths.Function()(FState, blocks, active, count);
  for (std::size_t i = 0; i < kLaneCount; ++i) {
    if ((active >> i & 1u) == 0) continue;
    FLanes[i].FView += count * kLaneBlockSize;
    FLanes[i].FViewBlocks -= count;
  }
  return true;
}

void TIdHashLanes::Start(std::size_t ALane, const TQueued& AQueued) {
  TLane& lane = FLanes[ALane];
  lane.FBusy = true;
  lane.FFinishing = false;
  lane.FId = AQueued.FId;
  lane.FStream = AQueued.FStream;
  lane.FLength = 0;
  lane.FView = nullptr;
  lane.FViewBlocks = 0;
  lane.FTaken = {};
  lane.FCarry = 0;
  const auto initial = InitialState(FAlgorithm);
  for (std::size_t w = 0; w < initial.size(); ++w) FState[w][ALane] = initial[w];
  try {
    lane.FRemaining = std::max<std::int64_t>(lane.FStream->Size() - lane.FStream->Position(), 0);
  } catch (...) {
    Fail(ALane);
  }
}

// Points the lane's view at its next whole blocks: in place in what the stream delivered where
// they lie whole, through FPartial where a block spans two deliveries, and the padded last blocks
// once the stream has given all it will.
void TIdHashLanes::Refill(TLane& VLane) {
  for (;;) {
    if (!VLane.FTaken.empty()) {
      if (VLane.FCarry > 0) {  // complete the block begun by the previous delivery
        const std::size_t take = std::min(kLaneBlockSize - VLane.FCarry, VLane.FTaken.size());
        std::memcpy(VLane.FPartial.data() + VLane.FCarry, VLane.FTaken.data(), take);
        VLane.FCarry += take;
        VLane.FTaken = VLane.FTaken.subspan(take);
        if (VLane.FCarry < kLaneBlockSize) continue;
        VLane.FCarry = 0;
        VLane.FView = VLane.FPartial.data();
        VLane.FViewBlocks = 1;
        return;
      }
      const std::size_t whole = VLane.FTaken.size() / kLaneBlockSize;
      if (whole > 0) {
        VLane.FView = VLane.FTaken.data();
        VLane.FViewBlocks = whole;
        VLane.FTaken = VLane.FTaken.subspan(whole * kLaneBlockSize);
        return;
      }
      std::memcpy(VLane.FPartial.data(), VLane.FTaken.data(), VLane.FTaken.size());
      VLane.FCarry = VLane.FTaken.size();
      VLane.FTaken = {};
    }
    if (VLane.FRemaining == 0) return Pad(VLane);
    const std::int64_t want = std::min(VLane.FRemaining, FReadSize);
    if (VLane.FStream->CanLend()) {
      VLane.FTaken = VLane.FStream->Lend(want);
    } else {
      VLane.FReadBuffer.resize(static_cast<std::size_t>(FReadSize));
      const std::int64_t got = VLane.FStream->Read(VLane.FReadBuffer.data(), want);
      VLane.FTaken = std::span<const std::uint8_t>(VLane.FReadBuffer.data(),
                                                   static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    }
    // A stream that ends before its size ends the message there, as in the single-stream engine.
    if (VLane.FTaken.empty()) {
      VLane.FRemaining = 0;
    } else {
      VLane.FRemaining -= static_cast<std::int64_t>(VLane.FTaken.size());
      VLane.FLength += VLane.FTaken.size();
    }
  }
}

// The marker byte 0x80, zeros, and the length in bits in the last 8 bytes: low byte first for MD4
// and MD5, high byte first for SHA. One block, or two where the tail leaves no room for the length.
void TIdHashLanes::Pad(TLane& VLane) {
  const std::size_t tail = VLane.FCarry;
  const std::size_t total = tail + 9 <= kLaneBlockSize ? kLaneBlockSize : 2 * kLaneBlockSize;
  std::uint8_t* block = VLane.FPartial.data();
  block[tail] = 0x80;
  std::memset(block + tail + 1, 0, total - tail - 1);
  const std::uint64_t bits = VLane.FLength * 8;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::size_t at = BigEndian(FAlgorithm) ? total - 1 - i : total - 8 + i;
    block[at] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  VLane.FCarry = 0;
  VLane.FView = block;
  VLane.FViewBlocks = total / kLaneBlockSize;
  VLane.FFinishing = true;
}

void TIdHashLanes::Finish(std::size_t ALane) {
  TLane& lane = FLanes[ALane];
  TLaneResult result;
  result.FId = lane.FId;
  const std::size_t words = InitialState(FAlgorithm).size();
  result.FDigest.resize(4 * words);
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint32_t word = FState[w][ALane];
    for (std::size_t b = 0; b < 4; ++b) {
      const std::size_t shift = BigEndian(FAlgorithm) ? 8 * (3 - b) : 8 * b;
      result.FDigest[4 * w + b] = static_cast<std::uint8_t>(word >> shift);
    }
  }
  FDone.push_back(std::move(result));
  lane.FBusy = false;
  lane.FStream = nullptr;
}

// Called from inside a catch block: the lane's message ends with what its stream raised.
void TIdHashLanes::Fail(std::size_t ALane) {
  TLane& lane = FLanes[ALane];
  TLaneResult result;
  result.FId = lane.FId;
  result.FError = std::current_exception();
  FDone.push_back(std::move(result));
  lane.FBusy = false;
  lane.FStream = nullptr;
  lane.FTaken = {};
  lane.FViewBlocks = 0;
}
