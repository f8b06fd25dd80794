// The SHA-1 compression function on the SHA extensions (sha1rnds4, sha1nexte, sha1msg1, sha1msg2),
// as Intel's paper on them lays it out: four rounds per instruction, the schedule four words at a
// time. Compiled with -msha -msse4.1 -mssse3; run only where the processor has them.
#include <immintrin.h>

#include <utility>

#include "IdHashSHAPaths.h"

namespace {

// Rounds 4G to 4G + 3. The words W(4G)..W(4G + 3) stand in AMsg[G % 4], W(4G) in the top lane;
// from G = 4 on they are formed there from the four previous groups' words. AAbcd holds A..D (A on
// top); APrevious the A..D before the previous group, whose A rotated gives this group's E.
template <int G>
inline void FourRounds(__m128i& AAbcd, __m128i& APrevious, __m128i& AE, __m128i (&AMsg)[4]) {
  if constexpr (G >= 4) {
    __m128i& w = AMsg[G % 4];
    w = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w, AMsg[(G + 1) % 4]), AMsg[(G + 2) % 4]),
                           AMsg[(G + 3) % 4]);
  }
  const __m128i e = G == 0 ? _mm_add_epi32(AE, AMsg[0]) : _mm_sha1nexte_epu32(APrevious, AMsg[G % 4]);
  APrevious = AAbcd;
  AAbcd = _mm_sha1rnds4_epu32(AAbcd, e, G / 5);  // the function and constant of rounds 20 (G / 5) on
}

template <int... G>
inline void AllRounds(__m128i& AAbcd, __m128i& APrevious, __m128i& AE, __m128i (&AMsg)[4],
                      std::integer_sequence<int, G...> /*groups*/) {
  (FourRounds<G>(AAbcd, APrevious, AE, AMsg), ...);
}

}  // namespace

namespace sha_shani {

void SHA1Blocks(T5x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  // The block's words are big-endian; reversing all 16 bytes puts W0 in the top lane.
  const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(VState.data())), 0x1B);
  __m128i e = _mm_set_epi32(static_cast<int>(VState[4]), 0, 0, 0);
  for (std::size_t block = 0; block < ACount; ++block) {
    const std::uint8_t* p = ABlocks + 64 * block;
    // Long inputs in memory: the block 2 KiB ahead is asked for now, as in the portable steps.
    if (block + 32 < ACount) _mm_prefetch(reinterpret_cast<const char*>(p + 2048), _MM_HINT_T0);
    __m128i msg[4];
    for (std::size_t i = 0; i < 4; ++i) {
      msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), reverse);
    }
    const __m128i abcdIn = abcd;
    const __m128i eIn = e;
    __m128i previous = abcd;
    AllRounds(abcd, previous, e, msg, std::make_integer_sequence<int, 20>{});
    // The E after round 79 is the A before the last group, rotated; the chaining adds the inputs.
    e = _mm_sha1nexte_epu32(previous, eIn);
    abcd = _mm_add_epi32(abcd, abcdIn);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(VState.data()), _mm_shuffle_epi32(abcd, 0x1B));
  VState[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace sha_shani
