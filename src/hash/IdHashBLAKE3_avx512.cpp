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
  static V Set1(std::uint32_t A) { return _mm512_set1_epi32(static_cast<int>(A)); }
  static V Load(const std::uint32_t* A) { return _mm512_load_si512(A); }
  static V Add(V A, V B) { return _mm512_add_epi32(A, B); }
  static V Xor(V A, V B) { return _mm512_xor_si512(A, B); }
  static constexpr __mmask16 kAll = 0xFFFF;
  static V Rotr16(V A) { return _mm512_maskz_ror_epi32(kAll, A, 16); }
  static V Rotr12(V A) { return _mm512_maskz_ror_epi32(kAll, A, 12); }
  static V Rotr8(V A) { return _mm512_maskz_ror_epi32(kAll, A, 8); }
  static V Rotr7(V A) { return _mm512_maskz_ror_epi32(kAll, A, 7); }

  // Lanes 0-7 and 8-15 transposed in AVX2 halves, then joined.
  static void LoadMessage(const std::uint8_t* const* AInputs, std::size_t AOffset, V* m) {
    for (std::size_t half = 0; half < 2; ++half) {
      __m256i low[8];
      __m256i high[8];
      blake3::LoadTransposed8(AInputs, 0, AOffset + 32 * half, low);
      blake3::LoadTransposed8(AInputs, 8, AOffset + 32 * half, high);
      for (std::size_t w = 0; w < 8; ++w) {
        m[8 * half + w] = _mm512_maskz_inserti64x4(0xFF, _mm512_zextsi256_si512(low[w]), high[w], 1);
      }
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
