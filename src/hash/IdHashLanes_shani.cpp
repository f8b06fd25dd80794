// SHA-256 of up to sixteen messages on the SHA extensions, K messages at a time with their rounds
// interleaved instruction by instruction. One stream (IdHashSHA2_shani.cpp) waits on each
// sha256rnds2 before the next, since each takes the state the one before it made; the rounds of K
// independent messages fill those waits, until the SHA units' throughput is reached. Compiled with
// -msha -msse4.1 -mssse3; run only where the processor has them.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "IdHashLanesPaths.h"
#include "IdHashSHA2Constants.h"

namespace {

// Calls AStep(std::integral_constant<std::size_t, s>) for s = 0 .. K - 1, unrolled: each stream's
// registers stay registers.
template <std::size_t K, class TStep>
inline void EachStream(TStep&& AStep) {
  [&]<std::size_t... s>(std::index_sequence<s...>) { (AStep(std::integral_constant<std::size_t, s>{}), ...); }
  (std::make_index_sequence<K>{});
}

// The state of K messages as sha256rnds2 wants it: abef[s] holds A, B, E, F and cdgh[s] C, D, G, H
// of stream s (A and C on top).
template <std::size_t K>
struct TStreams {
  __m128i abef[K];
  __m128i cdgh[K];
};

// Rounds 4G to 4G + 3 of every stream, as in the single stream: W(4G)..W(4G + 3) in msg[s][G % 4],
// formed from G = 4 on from the four previous groups' words.
template <std::size_t K, int G>
inline void FourRounds(TStreams<K>& VStreams, __m128i (&AMsg)[K][4]) {
  const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSHA256K.data() + std::ptrdiff_t{4} * G));
  __m128i wk[K];
  EachStream<K>([&](auto s) {
    __m128i(&msg)[4] = AMsg[s];
    if constexpr (G >= 4) {
      __m128i& w = msg[G % 4];
      w = _mm_sha256msg1_epu32(w, msg[(G + 1) % 4]);
      w = _mm_add_epi32(w, _mm_alignr_epi8(msg[(G + 3) % 4], msg[(G + 2) % 4], 4));
      w = _mm_sha256msg2_epu32(w, msg[(G + 3) % 4]);
    }
    wk[s] = _mm_add_epi32(msg[G % 4], k);
  });
  EachStream<K>([&](auto s) { VStreams.cdgh[s] = _mm_sha256rnds2_epu32(VStreams.cdgh[s], VStreams.abef[s], wk[s]); });
  EachStream<K>([&](auto s) {
    VStreams.abef[s] = _mm_sha256rnds2_epu32(VStreams.abef[s], VStreams.cdgh[s], _mm_shuffle_epi32(wk[s], 0x0E));
  });
}

template <std::size_t K, int... G>
inline void AllRounds(TStreams<K>& VStreams, __m128i (&AMsg)[K][4], std::integer_sequence<int, G...> /*groups*/) {
  (FourRounds<K, G>(VStreams, AMsg), ...);
}

// The block's result added to the state it started from.
template <std::size_t K>
inline void Add(TStreams<K>& VStreams, const TStreams<K>& AIn) {
  EachStream<K>([&](auto s) {
    VStreams.abef[s] = _mm_add_epi32(VStreams.abef[s], AIn.abef[s]);
    VStreams.cdgh[s] = _mm_add_epi32(VStreams.cdgh[s], AIn.cdgh[s]);
  });
}

// The state of lane ALane in the transposed words, as sha256rnds2 wants it, into stream AStream.
template <std::size_t K>
inline void Gather(TStreams<K>& VStreams, std::size_t AStream, const TLaneWords* AState, std::size_t ALane) {
  const auto word = [&](std::size_t AWord) { return static_cast<int>(AState[AWord][ALane]); };
  VStreams.abef[AStream] = _mm_set_epi32(word(0), word(1), word(4), word(5));
  VStreams.cdgh[AStream] = _mm_set_epi32(word(2), word(3), word(6), word(7));
}

template <std::size_t K>
inline void Scatter(const TStreams<K>& AStreams, std::size_t AStream, TLaneWords* VState, std::size_t ALane) {
  const __m128i abef = AStreams.abef[AStream];
  const __m128i cdgh = AStreams.cdgh[AStream];
  VState[0][ALane] = static_cast<std::uint32_t>(_mm_extract_epi32(abef, 3));
  VState[1][ALane] = static_cast<std::uint32_t>(_mm_extract_epi32(abef, 2));
  VState[4][ALane] = static_cast<std::uint32_t>(_mm_extract_epi32(abef, 1));
  VState[5][ALane] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(abef));
  VState[2][ALane] = static_cast<std::uint32_t>(_mm_extract_epi32(cdgh, 3));
  VState[3][ALane] = static_cast<std::uint32_t>(_mm_extract_epi32(cdgh, 2));
  VState[6][ALane] = static_cast<std::uint32_t>(_mm_extract_epi32(cdgh, 1));
  VState[7][ALane] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(cdgh));
}

// The 64-byte block at ABlock, its big-endian words W(4i)..W(4i + 3) in AMsg[i].
inline void LoadBlock(const std::uint8_t* ABlock, __m128i (&AMsg)[4]) {
  const __m128i reverse = _mm_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);
  for (std::size_t i = 0; i < 4; ++i) {
    AMsg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ABlock + 16 * i)), reverse);
  }
}

// ACount blocks of the K lanes ALanes[0..K - 1], their state gathered from and written back to the
// transposed words.
template <std::size_t K>
void Streams(TLaneWords* VState, const std::uint8_t* const* ABlocks, const std::size_t* ALanes, std::size_t ACount) {
  TStreams<K> st;
  const std::uint8_t* p[K];
  EachStream<K>([&](auto s) {
    Gather(st, s, VState, ALanes[s]);
    p[s] = ABlocks[ALanes[s]];
  });
  for (std::size_t block = 0; block < ACount; ++block) {
    __m128i msg[K][4];
    EachStream<K>([&](auto s) {
      // Long inputs in memory: the block 2 KiB ahead is asked for now, as in the single stream.
      if (block + 32 < ACount) _mm_prefetch(reinterpret_cast<const char*>(p[s] + 2048), _MM_HINT_T0);
      LoadBlock(p[s], msg[s]);
      p[s] += kLaneBlockSize;
    });
    const TStreams<K> in = st;
    AllRounds(st, msg, std::make_integer_sequence<int, 16>{});
    Add(st, in);
  }
  EachStream<K>([&](auto s) { Scatter(st, s, VState, ALanes[s]); });
}

// The active lanes in groups of K, a last group of fewer.
template <std::size_t K>
void Groups(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  std::size_t lanes[kLaneCount];
  std::size_t n = 0;
  for (std::size_t lane = 0; lane < kLaneCount; ++lane) {
    if ((AActive >> lane & 1u) != 0) lanes[n++] = lane;
  }
  std::size_t i = 0;
  for (; i + K <= n; i += K) Streams<K>(VState, ABlocks, lanes + i, ACount);
  switch (n - i) {
    case 3:
      if constexpr (K > 3) Streams<3>(VState, ABlocks, lanes + i, ACount);
      break;
    case 2:
      if constexpr (K > 2) Streams<2>(VState, ABlocks, lanes + i, ACount);
      break;
    case 1:
      Streams<1>(VState, ABlocks, lanes + i, ACount);
      break;
    default:
      break;
  }
}

}  // namespace

namespace lanes_shani {

// Two at a time: on the AMD EPYC (Zen 4) three and four ran no faster than two, the SHA units'
// throughput reached (bench/README.md, "Multi-buffer SHA-256").
void SHA256Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  Groups<2>(VState, ABlocks, AActive, ACount);
}

}  // namespace lanes_shani
