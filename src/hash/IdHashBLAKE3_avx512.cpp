// BLAKE3: sixteen inputs at once in AVX-512 registers.
// GCC 12 warns wrongly about the intrinsics that join and split 256-bit halves, which start from an
// undefined register inside its own header: silenced for this file only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "IdHashBLAKE3Lanes.h"
#include "IdHashBLAKE3Paths.h"
#include "IdHashBLAKE3Transpose8.h"

namespace {

struct TAvx512 {
  using V = __m512i;
  static constexpr std::size_t kLanes = 16;
  static constexpr std::size_t kPadFrom = 9;  // up to 8 fit the AVX2 path
  static V Set1(std::uint32_t A) { return _mm512_set1_epi32(static_cast<int>(A)); }
  static V Load(const std::uint32_t* A) { return _mm512_load_si512(A); }
  static V Add(V A, V B) { return _mm512_add_epi32(A, B); }
  static V Xor(V A, V B) { return _mm512_xor_si512(A, B); }
  static constexpr __mmask16 kAll = 0xFFFF;
  static V Rotr16(V A) { return _mm512_maskz_ror_epi32(kAll, A, 16); }
  static V Rotr12(V A) { return _mm512_maskz_ror_epi32(kAll, A, 12); }
  static V Rotr8(V A) { return _mm512_maskz_ror_epi32(kAll, A, 8); }
  static V Rotr7(V A) { return _mm512_maskz_ror_epi32(kAll, A, 7); }

  // The 16 x 16 transpose of one block from each lane: rows loaded whole, words paired and then
  // quadrupled within 128-bit quarters, the quarters last (64 shuffles; the two 8 x 8 transposes in
  // AVX2 halves and their joining took 112).
  static void LoadMessage(const std::uint8_t* const* AInputs, std::size_t AOffset, V* m) {
    V r[16];
    for (std::size_t l = 0; l < 16; ++l) r[l] = _mm512_loadu_si512(AInputs[l] + AOffset);
    // u[4 g + j], quarter q: word 4 q + j of lanes 4 g to 4 g + 3.
    V u[16];
    for (std::size_t g = 0; g < 4; ++g) {
      const V* a = r + 4 * g;
      const V t0 = _mm512_unpacklo_epi32(a[0], a[1]);
      const V t1 = _mm512_unpackhi_epi32(a[0], a[1]);
      const V t2 = _mm512_unpacklo_epi32(a[2], a[3]);
      const V t3 = _mm512_unpackhi_epi32(a[2], a[3]);
      u[4 * g + 0] = _mm512_unpacklo_epi64(t0, t2);
      u[4 * g + 1] = _mm512_unpackhi_epi64(t0, t2);
      u[4 * g + 2] = _mm512_unpacklo_epi64(t1, t3);
      u[4 * g + 3] = _mm512_unpackhi_epi64(t1, t3);
    }
    // m[4 q + j], quarter g = u[4 g + j], quarter q: the 4 x 4 transpose of quarters, per j.
    for (std::size_t j = 0; j < 4; ++j) {
      const V t0 = _mm512_shuffle_i32x4(u[j], u[4 + j], 0x44);  // u0.0 u0.1 u1.0 u1.1
      const V t1 = _mm512_shuffle_i32x4(u[j], u[4 + j], 0xEE);  // u0.2 u0.3 u1.2 u1.3
      const V t2 = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0x44);
      const V t3 = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0xEE);
      m[j] = _mm512_shuffle_i32x4(t0, t2, 0x88);  // quarter 0 of u0 u1 u2 u3
      m[4 + j] = _mm512_shuffle_i32x4(t0, t2, 0xDD);
      m[8 + j] = _mm512_shuffle_i32x4(t1, t3, 0x88);
      m[12 + j] = _mm512_shuffle_i32x4(t1, t3, 0xDD);
    }
  }
  static void StoreChainingValues(const V* h, std::uint8_t* VOut) {
    __m256i low[8];
    __m256i high[8];
    for (std::size_t w = 0; w < 8; ++w) {
      low[w] = _mm512_castsi512_si256(h[w]);
      high[w] = _mm512_maskz_extracti64x4_epi64(0xF, h[w], 1);
    }
    blake3::Transpose8(low);
    blake3::Transpose8(high);
    for (std::size_t l = 0; l < 8; ++l) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(VOut + 32 * l), low[l]);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(VOut + 32 * (8 + l)), high[l]);
    }
  }
};

}  // namespace

namespace blake3_avx512 {

void Many(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
          bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
          std::uint8_t* VOut) {
  blake3::ManyLanes<TAvx512>(AInputs, ACount, ABlocks, ACounter, AIncrement, AFlags, AFlagsStart, AFlagsEnd, VOut,
                             blake3_avx2::Many);
}

}  // namespace blake3_avx512
