// XXH3's stripes on AVX2: the eight accumulators in two 256-bit registers, four lanes each.
// Compiled with -mavx2; run only where the processor has it.
#include <immintrin.h>

#include <algorithm>

#include "IdHashXXHashPaths.h"

namespace xxh_avx2 {

namespace {

// How far ahead of the stripe being accumulated the input is asked for.
constexpr std::size_t kFetchDistance = 512;

struct TAcc {
  __m256i FHalf[2];
};

inline void Accumulate(TAcc& VAcc, const std::uint8_t* AStripe, const std::uint8_t* AKey) {
  for (std::size_t h = 0; h < 2; ++h) {
    const __m256i data = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AStripe + 32 * h));
    const __m256i key = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AKey + 32 * h));
    const __m256i mixed = _mm256_xor_si256(data, key);
    // The low half of each lane times its high half, and the input lanes swapped in pairs.
    const __m256i product = _mm256_mul_epu32(mixed, _mm256_srli_epi64(mixed, 32));
    const __m256i swapped = _mm256_shuffle_epi32(data, _MM_SHUFFLE(1, 0, 3, 2));
    VAcc.FHalf[h] = _mm256_add_epi64(VAcc.FHalf[h], _mm256_add_epi64(product, swapped));
  }
}

inline void Scramble(TAcc& VAcc) {
  const __m256i prime = _mm256_set1_epi64x(xxh::kPrime32_1);
  for (std::size_t h = 0; h < 2; ++h) {
    const __m256i key =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xxh::kSecret.data() + xxh::kScrambleOffset + 32 * h));
    __m256i lane = VAcc.FHalf[h];
    lane = _mm256_xor_si256(_mm256_xor_si256(lane, _mm256_srli_epi64(lane, 47)), key);
    // A 64-bit lane times a 32-bit prime: its low half's product plus its high half's, shifted.
    const __m256i low = _mm256_mul_epu32(lane, prime);
    const __m256i high = _mm256_mul_epu32(_mm256_srli_epi64(lane, 32), prime);
    VAcc.FHalf[h] = _mm256_add_epi64(low, _mm256_slli_epi64(high, 32));
  }
}

}  // namespace

std::size_t XXH3Stripes(xxh::TXXH3Acc& VAcc, const std::uint8_t* AStripes, std::size_t ACount,
                        std::size_t AStripeInBlock) {
  TAcc acc{{_mm256_load_si256(reinterpret_cast<const __m256i*>(VAcc.FLanes.data())),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(VAcc.FLanes.data() + 4))}};
  const std::uint8_t* secret = xxh::kSecret.data();
  std::size_t stripe = AStripeInBlock;
  while (ACount > 0) {
    if (stripe == 0 && ACount >= xxh::kStripesPerBlock) {
      // A whole block, with the secret's offsets known to the compiler.
      for (std::size_t k = 0; k < xxh::kStripesPerBlock; ++k) {
        __builtin_prefetch(AStripes + xxh::kStripe * k + kFetchDistance);
        Accumulate(acc, AStripes + xxh::kStripe * k, secret + 8 * k);
      }
      Scramble(acc);
      AStripes += xxh::kBlock;
      ACount -= xxh::kStripesPerBlock;
      continue;
    }
    const std::size_t take = std::min(ACount, xxh::kStripesPerBlock - stripe);
    for (std::size_t k = 0; k < take; ++k) Accumulate(acc, AStripes + xxh::kStripe * k, secret + 8 * (stripe + k));
    AStripes += xxh::kStripe * take;
    ACount -= take;
    stripe += take;
    if (stripe == xxh::kStripesPerBlock) {
      Scramble(acc);
      stripe = 0;
    }
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(VAcc.FLanes.data()), acc.FHalf[0]);
  _mm256_store_si256(reinterpret_cast<__m256i*>(VAcc.FLanes.data() + 4), acc.FHalf[1]);
  return stripe;
}

}  // namespace xxh_avx2
