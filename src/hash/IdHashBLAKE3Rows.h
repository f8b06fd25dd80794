// BLAKE3's compression of one input in 128-bit registers: the 4 x 4 state held as its four rows, a
// round's four column steps made at once in them, the rows then turned so that the diagonals stand
// as columns, and back (the way the BLAKE3 paper describes). It serves what the lanes leave over:
// the one input of a group (the root of a small tree, a single chunk), where the portable path does
// the sixteen words one by one. Included by each instruction-set file with its own rotations.
//
// TRows supplies Rotr16/12/8/7 of a __m128i; the rest is SSE2/SSE4.1.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "IdHashBLAKE3Compress.h"

namespace blake3 {

template <class TRows>
[[gnu::always_inline]] inline void RowsG(__m128i& a, __m128i& b, __m128i& c, __m128i& d, __m128i x, __m128i y) {
  a = _mm_add_epi32(_mm_add_epi32(a, b), x);
  d = TRows::Rotr16(_mm_xor_si128(d, a));
  c = _mm_add_epi32(c, d);
  b = TRows::Rotr12(_mm_xor_si128(b, c));
  a = _mm_add_epi32(_mm_add_epi32(a, b), y);
  d = TRows::Rotr8(_mm_xor_si128(d, a));
  c = _mm_add_epi32(c, d);
  b = TRows::Rotr7(_mm_xor_si128(b, c));
}

// The message words of round ARound: the columns' first and second words, then the diagonals'.
template <class TRows, std::size_t ARound>
[[gnu::always_inline]] inline void RowsRound(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3,
                                             const std::uint32_t* m) {
  constexpr const auto& s = kSchedule[ARound];
  const auto words = [m](std::size_t i0, std::size_t i1, std::size_t i2, std::size_t i3) {
    return _mm_setr_epi32(static_cast<int>(m[i0]), static_cast<int>(m[i1]), static_cast<int>(m[i2]),
                          static_cast<int>(m[i3]));
  };
  RowsG<TRows>(r0, r1, r2, r3, words(s[0], s[2], s[4], s[6]), words(s[1], s[3], s[5], s[7]));
  // Lane i of row k takes word (i + k) mod 4: the diagonal (0, 5, 10, 15) is the first column.
  r1 = _mm_shuffle_epi32(r1, 0x39);
  r2 = _mm_shuffle_epi32(r2, 0x4E);
  r3 = _mm_shuffle_epi32(r3, 0x93);
  RowsG<TRows>(r0, r1, r2, r3, words(s[8], s[10], s[12], s[14]), words(s[9], s[11], s[13], s[15]));
  r1 = _mm_shuffle_epi32(r1, 0x93);
  r2 = _mm_shuffle_epi32(r2, 0x4E);
  r3 = _mm_shuffle_epi32(r3, 0x39);
}

template <class TRows, std::size_t... ARounds>
[[gnu::always_inline]] inline void RowsRounds(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3,
                                              const std::uint32_t* m, std::index_sequence<ARounds...>) {
  (RowsRound<TRows, ARounds>(r0, r1, r2, r3, m), ...);
}

// One compression of the block at ABlock (64 bytes) into the chaining value's two rows.
template <class TRows>
[[gnu::always_inline]] inline void RowsCompress(__m128i& h0, __m128i& h1, const std::uint8_t* ABlock,
                                                std::uint64_t ACounter, std::uint32_t ABlockLength,
                                                std::uint32_t AFlags) {
  std::uint32_t m[16];
  for (std::size_t w = 0; w < 16; ++w) m[w] = LoadWord(ABlock + 4 * w);
  __m128i r0 = h0;
  __m128i r1 = h1;
  __m128i r2 = _mm_setr_epi32(static_cast<int>(kIV[0]), static_cast<int>(kIV[1]), static_cast<int>(kIV[2]),
                              static_cast<int>(kIV[3]));
  __m128i r3 = _mm_setr_epi32(static_cast<int>(static_cast<std::uint32_t>(ACounter)),
                              static_cast<int>(static_cast<std::uint32_t>(ACounter >> 32)),
                              static_cast<int>(ABlockLength), static_cast<int>(AFlags));
  RowsRounds<TRows>(r0, r1, r2, r3, m, std::make_index_sequence<kSchedule.size()>());
  h0 = _mm_xor_si128(r0, r2);
  h1 = _mm_xor_si128(r1, r3);
}

inline __m128i RowsIV(std::size_t AFrom) {
  return _mm_setr_epi32(static_cast<int>(kIV[AFrom]), static_cast<int>(kIV[AFrom + 1]),
                        static_cast<int>(kIV[AFrom + 2]), static_cast<int>(kIV[AFrom + 3]));
}

// The words least significant byte first: the little-endian order of the register's lanes.
inline void StoreRows(__m128i h0, __m128i h1, std::uint8_t* VOut) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(VOut), h0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(VOut + 16), h1);
}

// TBLAKE3Many's work (IdHashBLAKE3Paths.h) one input at a time.
template <class TRows>
inline void ManyRows(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks,
                     std::uint64_t ACounter, bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart,
                     std::uint32_t AFlagsEnd, std::uint8_t* VOut) {
  for (std::size_t i = 0; i < ACount; ++i) {
    __m128i h0 = RowsIV(0);
    __m128i h1 = RowsIV(4);
    for (std::size_t b = 0; b < ABlocks; ++b) {
      std::uint32_t flags = AFlags;
      if (b == 0) flags |= AFlagsStart;
      if (b + 1 == ABlocks) flags |= AFlagsEnd;
      RowsCompress<TRows>(h0, h1, AInputs[i] + b * kBlockSize, AIncrement ? ACounter + i : ACounter,
                          static_cast<std::uint32_t>(kBlockSize), flags);
    }
    StoreRows(h0, h1, VOut + kChainingSize * i);
  }
}

// The chaining value of one chunk of ALength bytes (at most a chunk; none is one empty block), its
// last block zero-padded and taking AFlagsEnd beside the chunk's end (kRoot for an input of one
// chunk): TBLAKE3Chunk (IdHashBLAKE3Paths.h).
template <class TRows>
inline void ChunkRows(const std::uint8_t* AData, std::size_t ALength, std::uint64_t ACounter, std::uint32_t AFlagsEnd,
                      std::uint8_t* VOut) {
  __m128i h0 = RowsIV(0);
  __m128i h1 = RowsIV(4);
  const std::size_t blocks = ALength == 0 ? 1 : (ALength + kBlockSize - 1) / kBlockSize;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t length = std::min(kBlockSize, ALength - std::min(ALength, b * kBlockSize));
    std::uint32_t flags = b == 0 ? kChunkStart : 0;
    if (b + 1 == blocks) flags |= kChunkEnd | AFlagsEnd;
    if (length == kBlockSize) {
      RowsCompress<TRows>(h0, h1, AData + b * kBlockSize, ACounter, static_cast<std::uint32_t>(length), flags);
    } else {
      std::uint8_t block[kBlockSize] = {};
      if (length > 0) std::memcpy(block, AData + b * kBlockSize, length);
      RowsCompress<TRows>(h0, h1, block, ACounter, static_cast<std::uint32_t>(length), flags);
    }
  }
  StoreRows(h0, h1, VOut);
}

}  // namespace blake3
