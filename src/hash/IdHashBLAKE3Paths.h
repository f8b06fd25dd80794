// BLAKE3's compression over many inputs at once (whole chunks, or parents), and the choice among
// its implementations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashDispatch.h"

// Compresses ACount inputs of ABlocks whole 64-byte blocks each, the i-th beginning at AInputs[i],
// each from the key words, and writes the 32-byte chaining value of input i to VOut + 32 i. Input i
// takes the counter ACounter + i (ACounter for all when not AIncrement); every block takes AFlags,
// the first also AFlagsStart and the last also AFlagsEnd. Chunks: 16 blocks, incrementing
// counters, chunk start and end. Parents: 1 block of two chaining values, counter 0, the parent flag.
using TBLAKE3Many = void(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks,
                         std::uint64_t ACounter, bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart,
                         std::uint32_t AFlagsEnd, std::uint8_t* VOut);

TDispatcher<TBLAKE3Many>& BLAKE3Paths();

// The chaining value of one chunk of ALength bytes (at most 1024; none is one empty block) with the
// counter ACounter, written to VOut: its blocks in turn from the key words, the last zero-padded
// with its length and AFlagsEnd beside the chunk's end flag (kRoot for an input of one chunk).
using TBLAKE3Chunk = void(const std::uint8_t* AData, std::size_t ALength, std::uint64_t ACounter,
                          std::uint32_t AFlagsEnd, std::uint8_t* VOut);

// The chunk's compression that goes with the path BLAKE3Paths() runs: the portable one on the
// portable path, AVX-512's on its own, the SSE4.1 one on every other.
TBLAKE3Chunk* BLAKE3ChunkFunction();

namespace blake3_portable {
void Chunk(const std::uint8_t* AData, std::size_t ALength, std::uint64_t ACounter, std::uint32_t AFlagsEnd,
           std::uint8_t* VOut);
void Many(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
          bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
          std::uint8_t* VOut);
}  // namespace blake3_portable

#if defined(__x86_64__) || defined(__i386__)
// 4, 8 and 16 inputs at once, one per 32-bit lane (IdHashBLAKE3_sse41.cpp, _avx2.cpp, _avx512.cpp,
// built on x86 only); what is left over goes to the narrower paths.
namespace blake3_sse41 {
// TBLAKE3Chunk in the rows of SSE4.1 registers: every path but the portable one has SSE4.1.
void Chunk(const std::uint8_t* AData, std::size_t ALength, std::uint64_t ACounter, std::uint32_t AFlagsEnd,
           std::uint8_t* VOut);
void Many(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
          bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
          std::uint8_t* VOut);
}  // namespace blake3_sse41
namespace blake3_avx2 {
void Many(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
          bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
          std::uint8_t* VOut);
}  // namespace blake3_avx2
namespace blake3_avx512 {
// TBLAKE3Chunk in rows with AVX-512's one-instruction rotations.
void Chunk(const std::uint8_t* AData, std::size_t ALength, std::uint64_t ACounter, std::uint32_t AFlagsEnd,
           std::uint8_t* VOut);
void Many(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
          bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
          std::uint8_t* VOut);
}  // namespace blake3_avx512
#endif
