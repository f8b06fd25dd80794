// XXH3's stripes on AVX-512: all eight accumulators in one 512-bit register. Compiled with
// -mavx512f; run only where the processor and the operating system support it.
// GCC 12 warns wrongly (maybe-uninitialized) about the shift, shuffle and broadcast intrinsics,
// which start from an undefined register whose every lane they then write.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>

#include "IdHashXXHashPaths.h"

namespace xxh_avx512 {

namespace {

// How far ahead of the stripe being accumulated the input is asked for.
constexpr std::size_t kFetchDistance = 512;

inline __m512i Accumulate(__m512i AAcc, const std::uint8_t* AStripe, const std::uint8_t* AKey) {
  const __m512i data = _mm512_loadu_si512(AStripe);
  const __m512i mixed = _mm512_xor_si512(data, _mm512_loadu_si512(AKey));
  // The low half of each lane times its high half, and the input lanes swapped in pairs.
  const __m512i product = _mm512_mul_epu32(mixed, _mm512_srli_epi64(mixed, 32));
  const __m512i swapped = _mm512_shuffle_epi32(data, _MM_PERM_BADC);
  return _mm512_add_epi64(AAcc, _mm512_add_epi64(product, swapped));
}

inline __m512i Scramble(__m512i AAcc) {
  const __m512i key = _mm512_loadu_si512(xxh::kSecret.data() + xxh::kScrambleOffset);
  // lane ^ (lane >> 47) ^ key in one three-way exclusive or.
  const __m512i lane = _mm512_ternarylogic_epi64(AAcc, _mm512_srli_epi64(AAcc, 47), key, 0x96);
  const __m512i prime = _mm512_set1_epi64(xxh::kPrime32_1);
  const __m512i low = _mm512_mul_epu32(lane, prime);
  const __m512i high = _mm512_mul_epu32(_mm512_srli_epi64(lane, 32), prime);
  return _mm512_add_epi64(low, _mm512_slli_epi64(high, 32));
}

}  // namespace

std::size_t XXH3Stripes(xxh::TXXH3Acc& VAcc, const std::uint8_t* AStripes, std::size_t ACount,
                        std::size_t AStripeInBlock) {
  __m512i acc = _mm512_load_si512(VAcc.FLanes.data());
  const std::uint8_t* secret = xxh::kSecret.data();
  std::size_t stripe = AStripeInBlock;
  while (ACount > 0) {
    if (stripe == 0 && ACount >= xxh::kStripesPerBlock) {
      // A whole block, with the secret's offsets known to the compiler.
      for (std::size_t k = 0; k < xxh::kStripesPerBlock; ++k) {
        __builtin_prefetch(AStripes + xxh::kStripe * k + kFetchDistance);
        acc = Accumulate(acc, AStripes + xxh::kStripe * k, secret + 8 * k);
      }
      acc = Scramble(acc);
      AStripes += xxh::kBlock;
      ACount -= xxh::kStripesPerBlock;
      continue;
    }
    const std::size_t take = std::min(ACount, xxh::kStripesPerBlock - stripe);
    for (std::size_t k = 0; k < take; ++k)
      acc = Accumulate(acc, AStripes + xxh::kStripe * k, secret + 8 * (stripe + k));
    AStripes += xxh::kStripe * take;
    ACount -= take;
    stripe += take;
    if (stripe == xxh::kStripesPerBlock) {
      acc = Scramble(acc);
      stripe = 0;
    }
  }
  _mm512_store_si512(VAcc.FLanes.data(), acc);
  return stripe;
}

}  // namespace xxh_avx512
