// SHA-256 of up to sixteen messages on the SHA extensions, K messages at a time with their rounds
// interleaved instruction by instruction. One stream (IdHashSHA2_shani.cpp) waits on each
// sha256rnds2 before the next, since each takes the state the one before it made; the rounds of K
// independent messages fill those waits, until the SHA units' throughput is reached. Compiled with -msha -msse4.1
// -mssse3; run only where the processor has them.
#include <immintrin.h>

#include <cstddef>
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

// ACount blocks of the K lanes ALanes[0..K - 1], their state gathered from and written back to the
// transposed words.
template <std::size_t K>
void Streams(TLaneWords* VState, const std::uint8_t* const* ABlocks, const std::size_t* ALanes, std::size_t ACount) {
  const __m128i reverse = _mm_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);
  TStreams<K> st;
  const std::uint8_t* p[K];
  EachStream<K>([&](auto s) {
    const std::size_t lane = ALanes[s];
    p[s] = ABlocks[lane];
    // A, B, E, F and C, D, G, H, A and C in the top lane.
    st.abef[s] = _mm_set_epi32(static_cast<int>(VState[0][lane]), static_cast<int>(VState[1][lane]),
                               static_cast<int>(VState[4][lane]), static_cast<int>(VState[5][lane]));
    st.cdgh[s] = _mm_set_epi32(static_cast<int>(VState[2][lane]), static_cast<int>(VState[3][lane]),
                               static_cast<int>(VState[6][lane]), static_cast<int>(VState[7][lane]));
  });
  for (std::size_t block = 0; block < ACount; ++block) {
    __m128i msg[K][4];
    EachStream<K>([&](auto s) {
      // Long inputs in memory: the block 2 KiB ahead is asked for now, as in the single stream.
      if (block + 32 < ACount) _mm_prefetch(reinterpret_cast<const char*>(p[s] + 2048), _MM_HINT_T0);
      for (std::size_t i = 0; i < 4; ++i) {
        msg[s][i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p[s] + 16 * i)), reverse);
      }
      p[s] += kLaneBlockSize;
    });
    const TStreams<K> in = st;
    AllRounds(st, msg, std::make_integer_sequence<int, 16>{});
    EachStream<K>([&](auto s) {
      st.abef[s] = _mm_add_epi32(st.abef[s], in.abef[s]);
      st.cdgh[s] = _mm_add_epi32(st.cdgh[s], in.cdgh[s]);
    });
  }
  EachStream<K>([&](auto s) {
    const std::size_t lane = ALanes[s];
    VState[0][lane] = static_cast<std::uint32_t>(_mm_extract_epi32(st.abef[s], 3));
    VState[1][lane] = static_cast<std::uint32_t>(_mm_extract_epi32(st.abef[s], 2));
    VState[4][lane] = static_cast<std::uint32_t>(_mm_extract_epi32(st.abef[s], 1));
    VState[5][lane] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(st.abef[s]));
    VState[2][lane] = static_cast<std::uint32_t>(_mm_extract_epi32(st.cdgh[s], 3));
    VState[3][lane] = static_cast<std::uint32_t>(_mm_extract_epi32(st.cdgh[s], 2));
    VState[6][lane] = static_cast<std::uint32_t>(_mm_extract_epi32(st.cdgh[s], 1));
    VState[7][lane] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(st.cdgh[s]));
  });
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
