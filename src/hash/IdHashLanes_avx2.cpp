// Eight messages at once, one per 32-bit lane of an AVX2 register, the sixteen lanes as two groups
// one after the other: each lane's block is loaded as two rows of 8 x 8 matrices and transposed.
#include <immintrin.h>

#include "IdHashLanesRounds.h"

namespace {

struct TAvx2Lanes {
  using V = __m256i;
  static constexpr std::size_t kLanes = 8;
  // SHA-256's schedule just in time (IdHashLanesRounds.h): sixteen registers hold no more.
  static constexpr std::size_t kSHA256Ahead = 0;

  static V Set1(std::uint32_t AValue) { return _mm256_set1_epi32(static_cast<int>(AValue)); }
  static V Load(const std::uint32_t* AWords) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AWords)); }
  // maskstore writes the lanes whose top bit is set: bit i of AMask is moved to bit 31 of lane i.
  static void Store(std::uint32_t* VWords, V AValue, std::uint32_t AMask) {
    const V shifts = _mm256_setr_epi32(31, 30, 29, 28, 27, 26, 25, 24);
    const V mask = _mm256_sllv_epi32(_mm256_set1_epi32(static_cast<int>(AMask)), shifts);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(VWords), mask, AValue);
  }
  static V Add(V a, V b) { return _mm256_add_epi32(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  template <int kCount>
  static V Rotl(V a) {
    return _mm256_or_si256(_mm256_slli_epi32(a, kCount), _mm256_srli_epi32(a, 32 - kCount));
  }
  template <int kCount>
  static V Shr(V a) {
    return _mm256_srli_epi32(a, kCount);
  }
  static V Ch(V x, V y, V z) { return _mm256_xor_si256(z, _mm256_and_si256(x, _mm256_xor_si256(y, z))); }
  static V Maj(V x, V y, V z) {
    return _mm256_or_si256(_mm256_and_si256(x, y), _mm256_and_si256(z, _mm256_or_si256(x, y)));
  }
  static V Xor3(V x, V y, V z) { return _mm256_xor_si256(_mm256_xor_si256(x, y), z); }
  static V MD5G(V x, V y, V z) { return _mm256_xor_si256(y, _mm256_and_si256(z, _mm256_xor_si256(x, y))); }
  static V MD5I(V x, V y, V z) {
    return _mm256_xor_si256(y, _mm256_or_si256(x, _mm256_xor_si256(z, _mm256_set1_epi32(-1))));
  }

  // Words 0-7 of the eight blocks form one 8 x 8 matrix, words 8-15 another; m[w] gets column w.
  template <bool kBigEndian>
  static void LoadBlocks(const std::uint8_t* const* ABlocks, std::size_t AOffset, V* m) {
    for (std::size_t half = 0; half < 2; ++half) {
      V r[8];
      for (std::size_t i = 0; i < 8; ++i)
        r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ABlocks[i] + AOffset) + half);
      if constexpr (kBigEndian) {
        const V swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4,
                                        11, 10, 9, 8, 15, 14, 13, 12);
        for (auto& row : r) row = _mm256_shuffle_epi8(row, swap);
      }
      V u[8];  // u[4g + j]: half q holds word 4q + j of rows 4g .. 4g + 3
      for (std::size_t g = 0; g < 2; ++g) {
        const V t0 = _mm256_unpacklo_epi32(r[4 * g], r[4 * g + 1]);
        const V t1 = _mm256_unpackhi_epi32(r[4 * g], r[4 * g + 1]);
        const V t2 = _mm256_unpacklo_epi32(r[4 * g + 2], r[4 * g + 3]);
        const V t3 = _mm256_unpackhi_epi32(r[4 * g + 2], r[4 * g + 3]);
        u[4 * g] = _mm256_unpacklo_epi64(t0, t2);
        u[4 * g + 1] = _mm256_unpackhi_epi64(t0, t2);
        u[4 * g + 2] = _mm256_unpacklo_epi64(t1, t3);
        u[4 * g + 3] = _mm256_unpackhi_epi64(t1, t3);
      }
      V* out = m + 8 * half;
      for (std::size_t j = 0; j < 4; ++j) {
        out[j] = _mm256_permute2x128_si256(u[j], u[4 + j], 0x20);
        out[4 + j] = _mm256_permute2x128_si256(u[j], u[4 + j], 0x31);
      }
    }
  }
};

}  // namespace

namespace lanes_avx2 {

void MD4Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  for (std::size_t first = 0; first < kLaneCount; first += TAvx2Lanes::kLanes) {
    lanes::MD4Lanes<TAvx2Lanes>(VState, first, ABlocks, AActive, ACount);
  }
}

void MD5Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  for (std::size_t first = 0; first < kLaneCount; first += TAvx2Lanes::kLanes) {
    lanes::MD5Lanes<TAvx2Lanes>(VState, first, ABlocks, AActive, ACount);
  }
}

void SHA1Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  for (std::size_t first = 0; first < kLaneCount; first += TAvx2Lanes::kLanes) {
    lanes::SHA1Lanes<TAvx2Lanes>(VState, first, ABlocks, AActive, ACount);
  }
}

void SHA256Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  for (std::size_t first = 0; first < kLaneCount; first += TAvx2Lanes::kLanes) {
    lanes::SHA256Lanes<TAvx2Lanes>(VState, first, ABlocks, AActive, ACount);
  }
}

}  // namespace lanes_avx2
