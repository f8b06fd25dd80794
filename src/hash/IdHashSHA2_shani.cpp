// The SHA-256 compression function on the SHA extensions (sha256rnds2, sha256msg1, sha256msg2), as
// Intel's paper on them lays it out: two rounds per instruction, the schedule four words at a
// time. Compiled with -msha -msse4.1 -mssse3; run only where the processor has them.
#include <immintrin.h>

#include <utility>

#include "IdHashSHA2Constants.h"
#include "IdHashSHAPaths.h"

namespace {

// Rounds 4G to 4G + 3. The words W(4G)..W(4G + 3) stand in AMsg[G % 4], W(4G) in the lowest lane;
// from G = 4 on they are formed there from the four previous groups' words. The state is split as
// the instruction wants it: AAbef holds A, B, E, F and ACdgh C, D, G, H (A and C on top).
template <int G>
inline void FourRounds(__m128i& AAbef, __m128i& ACdgh, __m128i (&AMsg)[4]) {
  if constexpr (G >= 4) {
    __m128i& w = AMsg[G % 4];
    // W(t - 16) + sigma0(W(t - 15)), then + W(t - 7), then + sigma1(W(t - 2)), word by word.
    w = _mm_sha256msg1_epu32(w, AMsg[(G + 1) % 4]);
    w = _mm_add_epi32(w, _mm_alignr_epi8(AMsg[(G + 3) % 4], AMsg[(G + 2) % 4], 4));
    w = _mm_sha256msg2_epu32(w, AMsg[(G + 3) % 4]);
  }
  const __m128i wk = _mm_add_epi32(
      AMsg[G % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSHA256K.data() + std::ptrdiff_t{4} * G)));
  ACdgh = _mm_sha256rnds2_epu32(ACdgh, AAbef, wk);                           // the new A, B, E, F land in ACdgh ...
  AAbef = _mm_sha256rnds2_epu32(AAbef, ACdgh, _mm_shuffle_epi32(wk, 0x0E));  // ... and come back
}

template <int... G>
inline void AllRounds(__m128i& AAbef, __m128i& ACdgh, __m128i (&AMsg)[4], std::integer_sequence<int, G...> /*groups*/) {
  (FourRounds<G>(AAbef, ACdgh, AMsg), ...);
}

}  // namespace

namespace sha_shani {

void SHA256Blocks(T8x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  // The block's words are big-endian: each 4-byte group is reversed in place.
  const __m128i reverse = _mm_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);
  const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(VState.data()));
  const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(VState.data() + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (std::size_t block = 0; block < ACount; ++block) {
    const std::uint8_t* p = ABlocks + 64 * block;
    // Long inputs in memory: the block 2 KiB ahead is asked for now, as in the portable steps.
    if (block + 32 < ACount) _mm_prefetch(reinterpret_cast<const char*>(p + 2048), _MM_HINT_T0);
    __m128i msg[4];
    for (std::size_t i = 0; i < 4; ++i) {
      msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), reverse);
    }
    const __m128i abefIn = abef;
    const __m128i cdghIn = cdgh;
    AllRounds(abef, cdgh, msg, std::make_integer_sequence<int, 16>{});
    abef = _mm_add_epi32(abef, abefIn);
    cdgh = _mm_add_epi32(cdgh, cdghIn);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(VState.data()), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(VState.data() + 4), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace sha_shani
