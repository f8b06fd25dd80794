// Sixteen messages at once, one per 32-bit lane of an AVX-512 register: the three-input functions
// are one vpternlogd each, the rotations one vprold, and the lanes' blocks are loaded a quarter at a
// time and transposed into one register per word.
// GCC 12 warns wrongly about the rotations, which start from an undefined register inside its own
// header: silenced for this file only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "IdHashLanesRounds.h"

namespace {

struct TAvx512Lanes {
  using V = __m512i;
  static constexpr std::size_t kLanes = 16;
  // SHA-256's schedule twelve words ahead of its steps (IdHashLanesRounds.h).
  static constexpr std::size_t kSHA256Ahead = 12;

  static V Set1(std::uint32_t AValue) { return _mm512_set1_epi32(static_cast<int>(AValue)); }
  static V Load(const std::uint32_t* AWords) { return _mm512_loadu_si512(AWords); }
  static void Store(std::uint32_t* VWords, V AValue, std::uint32_t AMask) {
    _mm512_mask_storeu_epi32(VWords, static_cast<__mmask16>(AMask), AValue);
  }
  static V Add(V a, V b) { return _mm512_add_epi32(a, b); }
  static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
  template <int kCount>
  static V Rotl(V a) {
    return _mm512_rol_epi32(a, kCount);
  }
  template <int kCount>
  static V Shr(V a) {
    return _mm512_srli_epi32(a, kCount);
  }
  // The truth tables of x, y, z = 0xF0, 0xCC, 0xAA.
  static V Ch(V x, V y, V z) { return _mm512_ternarylogic_epi32(x, y, z, 0xCA); }
  static V Maj(V x, V y, V z) { return _mm512_ternarylogic_epi32(x, y, z, 0xE8); }
  static V Xor3(V x, V y, V z) { return _mm512_ternarylogic_epi32(x, y, z, 0x96); }
  static V MD5G(V x, V y, V z) { return _mm512_ternarylogic_epi32(x, y, z, 0xE4); }
  static V MD5I(V x, V y, V z) { return _mm512_ternarylogic_epi32(x, y, z, 0x39); }

  // m[w] gets word w of the sixteen blocks, lane i in dword i. Register y[j] of quarter q takes the
  // sixteen bytes at 16q of lanes j, 4 + j, 8 + j and 12 + j, one in each 128-bit quarter: one load,
  // and three broadcast loads merged under a mask, which run beside the rotations where shuffles
  // would compete with them. Within each quarter the four y then form a 4 x 4 matrix of words, which
  // two rounds of unpacking transpose. Against sixteen whole-block loads transposed by unpacking
  // and exchanging quarters (64 shuffles), SHA-256's sixteen lanes ran about 1.5 % faster.
  template <bool kBigEndian>
  static void LoadBlocks(const std::uint8_t* const* ABlocks, std::size_t AOffset, V* m) {
    for (std::size_t q = 0; q < 4; ++q) {
      V y[4];
      for (std::size_t j = 0; j < 4; ++j) {
        const auto piece = [&](std::size_t AQuarter) {
          return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ABlocks[4 * AQuarter + j] + AOffset + 16 * q));
        };
        V x = _mm512_castsi128_si512(piece(0));
        x = _mm512_mask_broadcast_i32x4(x, 0x00F0, piece(1));
        x = _mm512_mask_broadcast_i32x4(x, 0x0F00, piece(2));
        x = _mm512_mask_broadcast_i32x4(x, 0xF000, piece(3));
        if constexpr (kBigEndian) {
          const V swap = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
          x = _mm512_shuffle_epi8(x, swap);
        }
        y[j] = x;
      }
      const V t0 = _mm512_unpacklo_epi32(y[0], y[1]);
      const V t1 = _mm512_unpackhi_epi32(y[0], y[1]);
      const V t2 = _mm512_unpacklo_epi32(y[2], y[3]);
      const V t3 = _mm512_unpackhi_epi32(y[2], y[3]);
      m[4 * q] = _mm512_unpacklo_epi64(t0, t2);
      m[4 * q + 1] = _mm512_unpackhi_epi64(t0, t2);
      m[4 * q + 2] = _mm512_unpacklo_epi64(t1, t3);
      m[4 * q + 3] = _mm512_unpackhi_epi64(t1, t3);
    }
  }
};

}  // namespace

namespace lanes_avx512 {

void MD4Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  lanes::MD4Lanes<TAvx512Lanes>(VState, 0, ABlocks, AActive, ACount);
}

void MD5Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  lanes::MD5Lanes<TAvx512Lanes>(VState, 0, ABlocks, AActive, ACount);
}

void SHA1Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  lanes::SHA1Lanes<TAvx512Lanes>(VState, 0, ABlocks, AActive, ACount);
}

void SHA256Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  lanes::SHA256Lanes<TAvx512Lanes>(VState, 0, ABlocks, AActive, ACount);
}

}  // namespace lanes_avx512
