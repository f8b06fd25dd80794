// The 8 x 8 transpose of 32-bit words in AVX2 registers, shared by BLAKE3's AVX2 and AVX-512 paths
// (included only by files compiled for AVX2 or more).
#pragma once

#include <immintrin.h>

namespace blake3 {

// r[i] holds row i; afterwards r[i] holds column i.
inline void Transpose8(__m256i* r) {
  const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]);
  const __m256i t1 = _mm256_unpackhi_epi32(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]);
  const __m256i t3 = _mm256_unpackhi_epi32(r[2], r[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]);
  const __m256i t5 = _mm256_unpackhi_epi32(r[4], r[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]);
  const __m256i t7 = _mm256_unpackhi_epi32(r[6], r[7]);
  // Words 0|4, 1|5, 2|6, 3|7 of rows 0-3 and 4-7 in each 128-bit half.
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2);
  const __m256i u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3);
  const __m256i u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6);
  const __m256i u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7);
  const __m256i u7 = _mm256_unpackhi_epi64(t5, t7);
  r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

inline __m256i LoadU256(const std::uint8_t* A) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(A)); }

// Word w of the 32 bytes at AInputs[l] + AOffset for lanes AFirst to AFirst + 7, into r[w].
inline void LoadTransposed8(const std::uint8_t* const* AInputs, std::size_t AFirst, std::size_t AOffset, __m256i* r) {
  for (std::size_t l = 0; l < 8; ++l) r[l] = LoadU256(AInputs[AFirst + l] + AOffset);
  Transpose8(r);
}

}  // namespace blake3
