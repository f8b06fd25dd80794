// The 128-bit carry-less-multiply folding shared by the CRC paths that have PCLMULQDQ. Included only
// by files compiled with at least -mpclmul -msse4.1; the constants come from IdHashCRCFold.h.
//
// Everything here sits in an unnamed namespace on purpose: each instruction-set file gets its own
// copy, compiled with its own flags. A shared inline copy would let the linker keep the one built
// for the wider instruction set and run it on a processor that lacks it.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "IdHashCRCFold.h"

namespace crc_clmul {
namespace {

inline __m128i Load128(const std::uint8_t* AData) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(AData)); }

// How far ahead the main loops ask for the data: with the hardware prefetcher alone, 4 KiB ahead
// gained 10 to 30 % in cache and from memory on a Sapphire Rapids core. Only lines inside the data
// are asked for.
constexpr std::ptrdiff_t kAhead = 4096;
inline void Prefetch(const std::uint8_t* AData) { _mm_prefetch(reinterpret_cast<const char*>(AData), _MM_HINT_T0); }

// The pair of a FoldKeys as one register: first lane x^(D+32), second lane x^(D-32).
inline __m128i Keys128(crc_fold::TFoldKeys AKeys) {
  return _mm_set_epi64x(static_cast<long long>(AKeys.FLow), static_cast<long long>(AKeys.FHigh));
}

// The block AX moved on by the distance of AKeys, ready to be xored into the block there.
inline __m128i Fold(__m128i AX, __m128i AKeys) {
  return _mm_xor_si128(_mm_clmulepi64_si128(AX, AKeys, 0x00), _mm_clmulepi64_si128(AX, AKeys, 0x11));
}

// Byte shuffles: a window of 16 at offset k gives index i - 16 + k where that lies in 0..15 and
// 0x80 (the shuffle writes zero) elsewhere.
// clang-format off
alignas(16) constexpr std::array<std::uint8_t, 48> kShift = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
// clang-format on

// AX followed by the last ARest (1 to 15) bytes before AEnd, with at least 16 bytes of data before
// AEnd. The 16 + ARest bytes are split into the first ARest (zero-extended at the front: a block
// exactly 16 bytes before the rest) and the last 16, and the first are folded onto the last.
inline __m128i FoldTail(__m128i AX, const std::uint8_t* AEnd, std::size_t ARest, __m128i AKeys128) {
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShift.data() + ARest));
  const __m128i down = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShift.data() + 16 + ARest));
  const __m128i first = _mm_shuffle_epi8(AX, head);
  // Where head is zeroing (its top bit set) the bytes come from AX moved down, elsewhere from the
  // last 16 bytes of the data, whose final ARest bytes are the tail.
  const __m128i last = _mm_blendv_epi8(Load128(AEnd - 16), _mm_shuffle_epi8(AX, down), head);
  return _mm_xor_si128(Fold(first, AKeys128), last);
}

// (X·x^32) mod P of the block X that ends the message: the reflected running value.
template <std::uint64_t APoly>
std::uint32_t Reduce(__m128i AX) {
  constexpr crc_fold::TReduceKeys kKeys = crc_fold::ReduceKeys(APoly);
  const __m128i powers = _mm_set_epi64x(static_cast<long long>(kKeys.FX64), static_cast<long long>(kKeys.FX96));
  const __m128i barrett = _mm_set_epi64x(static_cast<long long>(kKeys.FPoly), static_cast<long long>(kKeys.FMu));
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  // H·(x^96 mod P) + L·x^32: bit m stands for x^(95-m).
  __m128i v = _mm_xor_si128(_mm_clmulepi64_si128(AX, powers, 0x00), _mm_srli_si128(AX, 8));
  // The top 32 bits (bits 0..31) times x^64 mod P, plus the rest: bit m stands for x^(63-m).
  v = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(v, low32), powers, 0x10), _mm_srli_si128(v, 4));
  // Barrett: the quotient from the top 32 bits, then the remainder lands in bits 32..63.
  const __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(v, low32), barrett, 0x00);
  v = _mm_xor_si128(v, _mm_clmulepi64_si128(_mm_and_si128(quotient, low32), barrett, 0x10));
  return static_cast<std::uint32_t>(_mm_extract_epi32(v, 1));
}

// The first 16 bytes with the running value xored into their first four: from here on the running
// value is part of the data (a register R before n bytes stands for R·x^(8n) = (R·x^(8n-32))·x^32).
inline __m128i First128(std::uint32_t ACrc, const std::uint8_t* AData) {
  return _mm_xor_si128(Load128(AData), _mm_cvtsi32_si128(static_cast<int>(ACrc)));
}

// From block AX, which ends at AData, to the end of the message at AEnd.
template <std::uint64_t APoly>
std::uint32_t Finish(__m128i AX, const std::uint8_t* AData, const std::uint8_t* AEnd) {
  const __m128i k128 = Keys128(crc_fold::kFoldKeys<APoly, 128>);
  for (; AEnd - AData >= 16; AData += 16) AX = _mm_xor_si128(Fold(AX, k128), Load128(AData));
  if (AData != AEnd) AX = FoldTail(AX, AEnd, static_cast<std::size_t>(AEnd - AData), k128);
  return Reduce<APoly>(AX);
}

// The running value ACrc carried over ALength >= 16 bytes, eight blocks in flight.
template <std::uint64_t APoly>
std::uint32_t Update128(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  constexpr std::ptrdiff_t kBlock = 16;
  constexpr std::ptrdiff_t kRound = 8 * kBlock;
  const std::uint8_t* const end = AData + ALength;
  __m128i x = First128(ACrc, AData);
  AData += kBlock;
  if (end - AData >= kRound - kBlock) {
    __m128i acc[8];
    acc[0] = x;
    for (std::ptrdiff_t i = 1; i < 8; ++i) acc[i] = Load128(AData + kBlock * (i - 1));
    AData += kRound - kBlock;
    const __m128i k1024 = Keys128(crc_fold::kFoldKeys<APoly, 1024>);
    const auto step = [&](bool APrefetch) {
      if (APrefetch) {
        Prefetch(AData + kAhead);
        Prefetch(AData + kAhead + 64);
      }
      for (std::ptrdiff_t i = 0; i < 8; ++i) acc[i] = _mm_xor_si128(Fold(acc[i], k1024), Load128(AData + kBlock * i));
      AData += kRound;
    };
    while (end - AData >= kRound + kAhead) step(true);
    while (end - AData >= kRound) step(false);
    // Block i ends 16·(7 - i) bytes before block 7 does.
    x = acc[7];
    x = _mm_xor_si128(x, Fold(acc[0], Keys128(crc_fold::kFoldKeys<APoly, 7 * 128>)));
    x = _mm_xor_si128(x, Fold(acc[1], Keys128(crc_fold::kFoldKeys<APoly, 6 * 128>)));
    x = _mm_xor_si128(x, Fold(acc[2], Keys128(crc_fold::kFoldKeys<APoly, 5 * 128>)));
    x = _mm_xor_si128(x, Fold(acc[3], Keys128(crc_fold::kFoldKeys<APoly, 4 * 128>)));
    x = _mm_xor_si128(x, Fold(acc[4], Keys128(crc_fold::kFoldKeys<APoly, 3 * 128>)));
    x = _mm_xor_si128(x, Fold(acc[5], Keys128(crc_fold::kFoldKeys<APoly, 2 * 128>)));
    x = _mm_xor_si128(x, Fold(acc[6], Keys128(crc_fold::kFoldKeys<APoly, 1 * 128>)));
  }
  return Finish<APoly>(x, AData, end);
}

}  // namespace
}  // namespace crc_clmul
