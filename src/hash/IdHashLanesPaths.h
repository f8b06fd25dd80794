// The block steps that hash up to sixteen messages at once, one message per 32-bit lane (MD4, MD5,
// SHA-1, SHA-256), and the choice among their implementations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashDispatch.h"

inline constexpr std::size_t kLaneCount = 16;
inline constexpr std::size_t kLaneBlockSize = 64;

// One chaining word of every lane: VState[w][lane] is word w of that lane's message.
using TLaneWords = std::uint32_t[kLaneCount];

// ACount blocks of 64 bytes for every lane whose bit is set in AActive (bit i: lane i), lane i's
// blocks at ABlocks[i] one after another, into VState (4 words for MD4 and MD5, 5 for SHA-1, 8
// for SHA-256). The words of the other lanes are left as they are; their ABlocks are not read.
using TLaneBlocks = void(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive,
                         std::size_t ACount);

TDispatcher<TLaneBlocks>& MD4LanePaths();
TDispatcher<TLaneBlocks>& MD5LanePaths();
TDispatcher<TLaneBlocks>& SHA1LanePaths();
TDispatcher<TLaneBlocks>& SHA256LanePaths();

// The lanes one after another through the portable single-stream steps (IdHashLanes_portable.cpp).
namespace lanes_portable {
TLaneBlocks MD4Blocks;
TLaneBlocks MD5Blocks;
TLaneBlocks SHA1Blocks;
TLaneBlocks SHA256Blocks;
}  // namespace lanes_portable

#if defined(__x86_64__) || defined(__i386__)
// Eight lanes per AVX2 register, the sixteen as two groups (IdHashLanes_avx2.cpp, x86 only).
namespace lanes_avx2 {
TLaneBlocks MD4Blocks;
TLaneBlocks MD5Blocks;
TLaneBlocks SHA1Blocks;
TLaneBlocks SHA256Blocks;
}  // namespace lanes_avx2

// All sixteen lanes in one AVX-512 register (IdHashLanes_avx512.cpp, x86 only).
namespace lanes_avx512 {
TLaneBlocks MD4Blocks;
TLaneBlocks MD5Blocks;
TLaneBlocks SHA1Blocks;
TLaneBlocks SHA256Blocks;
}  // namespace lanes_avx512

// SHA-256 only: the lanes two at a time through the SHA extensions, their rounds interleaved
// (IdHashLanes_shani.cpp, x86 only).
namespace lanes_shani {
TLaneBlocks SHA256Blocks;
}  // namespace lanes_shani
#endif
