// Sixteen messages at once, one per 32-bit lane of an AVX-512 register: the three-input functions
// are one vpternlogd each, the rotations one vprold, and each lane's block is loaded as a row of a
// 16 x 16 matrix of words and transposed.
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

  // Row i of the matrix is lane i's block; m[w] gets column w. Within each 128-bit quarter, two
  // rounds of unpacking gather word j of four rows; the quarters are then exchanged twice.
  template <bool kBigEndian>
  static void LoadBlocks(const std::uint8_t* const* ABlocks, std::size_t AOffset, V* m) {
    V r[16];
    for (std::size_t i = 0; i < 16; ++i) r[i] = _mm512_loadu_si512(ABlocks[i] + AOffset);
    if constexpr (kBigEndian) {
      const V swap = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
      for (auto& row : r) row = _mm512_shuffle_epi8(row, swap);
    }
    V u[16];  // u[4g + j]: quarter q holds word 4q + j of rows 4g .. 4g + 3
    for (std::size_t g = 0; g < 4; ++g) {
      const V t0 = _mm512_unpacklo_epi32(r[4 * g], r[4 * g + 1]);
      const V t1 = _mm512_unpackhi_epi32(r[4 * g], r[4 * g + 1]);
      const V t2 = _mm512_unpacklo_epi32(r[4 * g + 2], r[4 * g + 3]);
      const V t3 = _mm512_unpackhi_epi32(r[4 * g + 2], r[4 * g + 3]);
      u[4 * g] = _mm512_unpacklo_epi64(t0, t2);
      u[4 * g + 1] = _mm512_unpackhi_epi64(t0, t2);
      u[4 * g + 2] = _mm512_unpacklo_epi64(t1, t3);
      u[4 * g + 3] = _mm512_unpackhi_epi64(t1, t3);
    }
    for (std::size_t j = 0; j < 4; ++j) {
      const V low01 = _mm512_shuffle_i32x4(u[j], u[4 + j], 0x44);   // quarters 0, 1 of groups 0 and 1
      const V high01 = _mm512_shuffle_i32x4(u[j], u[4 + j], 0xEE);  // quarters 2, 3
      const V low23 = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0x44);
      const V high23 = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0xEE);
      m[j] = _mm512_shuffle_i32x4(low01, low23, 0x88);
      m[4 + j] = _mm512_shuffle_i32x4(low01, low23, 0xDD);
      m[8 + j] = _mm512_shuffle_i32x4(high01, high23, 0x88);
      m[12 + j] = _mm512_shuffle_i32x4(high01, high23, 0xDD);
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
