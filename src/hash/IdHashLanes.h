// Several messages hashed at once in vector lanes (MD4, MD5, SHA-1, SHA-256): a scheduler that
// gives each lane a stream, refills the lane with the next stream as its message ends, and
// finishes each message's last blocks (padding, length) in its own lane. Every digest equals the
// single-stream engine's for the same bytes; a stream whose read fails ends its own message with
// that error and no other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <span>

#include "IdGlobal.h"
#include "IdHashLanesPaths.h"

class TStream;

enum class TLaneAlgorithm { MD4, MD5, SHA1, SHA256 };

// The outcome of one submitted message: its digest, or what its stream raised.
struct TLaneResult {
  std::uint64_t FId = 0;
  TByteBuffer FDigest;        // empty when FError is set
  std::exception_ptr FError;  // EReadError and the like, as the stream raised it
};

// Submit the streams, then take the results as they end, in the order they end:
//
//   TIdHashLanes lanes(TLaneAlgorithm::MD5);
//   for (...) lanes.Submit(id, stream);
//   while (auto result = lanes.Next()) ...;
//
// Submitting more while results are taken keeps the lanes full: a caller hashing many files keeps
// some dozens of streams submitted (open) and submits one more as each result comes out.
class TIdHashLanes {
public:
  // Each lane reads its stream in pieces of up to AReadSize bytes.
  static constexpr std::int64_t kDefaultReadSize = std::int64_t{64} * 1024;

  explicit TIdHashLanes(TLaneAlgorithm AAlgorithm, std::int64_t AReadSize = kDefaultReadSize);
  TIdHashLanes(const TIdHashLanes&) = delete;
  TIdHashLanes& operator=(const TIdHashLanes&) = delete;

  // Queues the rest of AStream, from its position to its size (as TIdHash::HashStream takes it),
  // as the message AId. The stream must live until that message's result has been taken.
  void Submit(std::uint64_t AId, TStream& AStream);
  // Hashes until a message ends and returns it; nothing once every submitted message is returned.
  std::optional<TLaneResult> Next();
  // Messages submitted and not yet returned.
  std::size_t Outstanding() const { return FOutstanding; }
  // 16 for MD4 and MD5, 20 for SHA-1, 32 for SHA-256.
  std::size_t DigestSize() const;

  // Whether the lanes beat the single-stream engine run on the streams one after another, on the
  // paths in use (bench/LanesBench.cpp, 16 x 64 KiB): not on the portable path, which is that
  // engine's step lane after lane; not for SHA-256 on AVX2 where the SHA extensions run the single
  // stream (eight lanes at a time gave 0.72 times its speed; the SHA extensions two messages at a
  // time, the path chosen there, 1.4 to 1.7 times). On AVX-512 the lanes gave 10.5 times the single
  // stream for MD5, 9.4 for MD4, 3.5 for SHA-1 (against SHA-NI) and 1.95 for SHA-256.
  static bool Faster(TLaneAlgorithm AAlgorithm);

private:
  struct TQueued {
    std::uint64_t FId;
    TStream* FStream;
  };
  struct TLane {
    // The partial block, or the padded last blocks; first, where its alignment wastes no room.
    alignas(64) std::array<std::uint8_t, 2 * kLaneBlockSize> FPartial{};
    std::uint64_t FId = 0;
    TStream* FStream = nullptr;
    std::int64_t FRemaining = 0;  // bytes still to take from the stream
    std::uint64_t FLength = 0;    // bytes taken from it so far
    const std::uint8_t* FView = nullptr;
    std::size_t FViewBlocks = 0;           // whole blocks at FView, not yet hashed
    std::span<const std::uint8_t> FTaken;  // bytes delivered by the stream, not yet in a view
    std::size_t FCarry = 0;                // bytes of a partial block in FPartial
    TByteBuffer FReadBuffer;               // for streams that cannot lend their memory
    bool FBusy = false;
    bool FFinishing = false;  // the view holds the padded last blocks
  };

  bool Step();
  void Start(std::size_t ALane, const TQueued& AQueued);
  void Refill(TLane& VLane);
  void Pad(TLane& VLane);
  void Finish(std::size_t ALane);
  void Fail(std::size_t ALane);

  TLaneAlgorithm FAlgorithm;
  TDispatcher<TLaneBlocks>& FPaths;
  std::int64_t FReadSize;
  std::size_t FOutstanding = 0;
  std::deque<TQueued> FQueue;
  std::deque<TLaneResult> FDone;
  std::array<TLane, kLaneCount> FLanes;
  alignas(64) TLaneWords FState[8] = {};
};
