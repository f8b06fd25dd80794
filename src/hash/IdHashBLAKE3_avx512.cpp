// BLAKE3: sixteen inputs at once in AVX-512 registers (eight and four for short groups).
// GCC 12 warns wrongly about the intrinsics that join and split 256-bit halves, which start from an
// undefined register inside its own header: silenced for this file only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "IdHashBLAKE3Lanes.h"
#include "IdHashBLAKE3Paths.h"
#include "IdHashBLAKE3Rows.h"
#include "IdHashBLAKE3Transpose8.h"

namespace {

struct TAvx512 {
  using V = __m512i;
  static constexpr std::size_t kLanes = 16;
  static constexpr std::size_t kPadFrom = 9;  // up to 8 fit the eight-lane variant
  static constexpr bool kSideBySide = true;   // the quarter-rounds interleaved: 7 % faster at 64 MiB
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

// Eight and four lanes for the short groups of small inputs, in the narrower registers but with
// AVX-512's one-instruction rotations (the AVX2 and SSE4.1 paths shift twice and join, or shuffle).
struct TAvx512x8 {
  using V = __m256i;
  static constexpr std::size_t kLanes = 8;
  static constexpr std::size_t kPadFrom = 5;  // up to 4 fit the four-lane variant
  static V Set1(std::uint32_t A) { return _mm256_set1_epi32(static_cast<int>(A)); }
  static V Load(const std::uint32_t* A) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(A)); }
  static V Add(V A, V B) { return _mm256_add_epi32(A, B); }
  static V Xor(V A, V B) { return _mm256_xor_si256(A, B); }
  static V Rotr16(V A) { return _mm256_ror_epi32(A, 16); }
  static V Rotr12(V A) { return _mm256_ror_epi32(A, 12); }
  static V Rotr8(V A) { return _mm256_ror_epi32(A, 8); }
  static V Rotr7(V A) { return _mm256_ror_epi32(A, 7); }
  static void LoadMessage(const std::uint8_t* const* AInputs, std::size_t AOffset, V* m) {
    blake3::LoadTransposed8(AInputs, 0, AOffset, m);
    blake3::LoadTransposed8(AInputs, 0, AOffset + 32, m + 8);
  }
  static void StoreChainingValues(const V* h, std::uint8_t* VOut) {
    V rows[8] = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]};
    blake3::Transpose8(rows);
    for (std::size_t l = 0; l < 8; ++l) _mm256_storeu_si256(reinterpret_cast<__m256i*>(VOut + 32 * l), rows[l]);
  }
};

struct TAvx512x4 {
  using V = __m128i;
  static constexpr std::size_t kLanes = 4;
  static constexpr std::size_t kPadFrom = 2;  // one input is cheaper in rows (ManyRows)
  static V Set1(std::uint32_t A) { return _mm_set1_epi32(static_cast<int>(A)); }
  static V Load(const std::uint32_t* A) { return _mm_load_si128(reinterpret_cast<const __m128i*>(A)); }
  static V Add(V A, V B) { return _mm_add_epi32(A, B); }
  static V Xor(V A, V B) { return _mm_xor_si128(A, B); }
  static V Rotr16(V A) { return _mm_ror_epi32(A, 16); }
  static V Rotr12(V A) { return _mm_ror_epi32(A, 12); }
  static V Rotr8(V A) { return _mm_ror_epi32(A, 8); }
  static V Rotr7(V A) { return _mm_ror_epi32(A, 7); }
  static void Transpose(V& a, V& b, V& c, V& d) {
    const V t0 = _mm_unpacklo_epi32(a, b);
    const V t1 = _mm_unpacklo_epi32(c, d);
    const V t2 = _mm_unpackhi_epi32(a, b);
    const V t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t1);
    b = _mm_unpackhi_epi64(t0, t1);
    c = _mm_unpacklo_epi64(t2, t3);
    d = _mm_unpackhi_epi64(t2, t3);
  }
  static void LoadMessage(const std::uint8_t* const* AInputs, std::size_t AOffset, V* m) {
    for (std::size_t q = 0; q < 4; ++q) {
      V* w = m + 4 * q;
      for (std::size_t l = 0; l < 4; ++l) {
        w[l] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AInputs[l] + AOffset + 16 * q));
      }
      Transpose(w[0], w[1], w[2], w[3]);
    }
  }
  static void StoreChainingValues(const V* h, std::uint8_t* VOut) {
    V low[4] = {h[0], h[1], h[2], h[3]};
    V high[4] = {h[4], h[5], h[6], h[7]};
    Transpose(low[0], low[1], low[2], low[3]);
    Transpose(high[0], high[1], high[2], high[3]);
    for (std::size_t l = 0; l < 4; ++l) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(VOut + 32 * l), low[l]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(VOut + 32 * l + 16), high[l]);
    }
  }
};

// One input's state in rows, with the four-lane variant's one-instruction rotations.
void Rows(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
          bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
          std::uint8_t* VOut) {
  blake3::ManyRows<TAvx512x4>(AInputs, ACount, ABlocks, ACounter, AIncrement, AFlags, AFlagsStart, AFlagsEnd, VOut);
}

void Many4(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
           bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
           std::uint8_t* VOut) {
  blake3::ManyLanes<TAvx512x4>(AInputs, ACount, ABlocks, ACounter, AIncrement, AFlags, AFlagsStart, AFlagsEnd, VOut,
                               Rows);
}

void Many8(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
           bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
           std::uint8_t* VOut) {
  blake3::ManyLanes<TAvx512x8>(AInputs, ACount, ABlocks, ACounter, AIncrement, AFlags, AFlagsStart, AFlagsEnd, VOut,
                               Many4);
}

}  // namespace

namespace blake3_avx512 {

void Chunk(const std::uint8_t* AData, std::size_t ALength, std::uint64_t ACounter, std::uint32_t AFlagsEnd,
           std::uint8_t* VOut) {
  blake3::ChunkRows<TAvx512x4>(AData, ALength, ACounter, AFlagsEnd, VOut);
}

void Many(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
          bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
          std::uint8_t* VOut) {
  blake3::ManyLanes<TAvx512>(AInputs, ACount, ABlocks, ACounter, AIncrement, AFlags, AFlagsStart, AFlagsEnd, VOut,
                             Many8);
}

}  // namespace blake3_avx512
