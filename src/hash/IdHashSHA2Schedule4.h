// SHA-512 with the message schedule formed four blocks at a time in vector registers (one block
// per 64-bit lane) and stored, and the rounds in plain 64-bit code with BMI2's rotations (rorx)
// reading W(t) + K(t) from the stored schedule: the schedule's work costs a quarter, and the rounds
// keep every register for the working variables. The schedule of the next four blocks is formed
// during the rounds of these four, a word every fifth round: the vector units work beside the
// scalar ones instead of before them (a third faster than forming each schedule first, on an AMD
// EPYC). Included by the AVX2 and AVX-512 files, compiled with their flags; the AVX-512 file keeps
// the words the schedule is formed from in registers instead of storing them (IdHashSHA2_avx512.cpp).
//
// Everything here sits in an unnamed namespace on purpose: each instruction-set file gets its own
// copy, compiled with its own flags. A shared inline copy would let the linker keep the one built
// for the wider instruction set and run it on a processor that lacks it.
#pragma once

#include <immintrin.h>

#include "IdHashSHA2Rounds.h"
#include "IdHashSHAPaths.h"

namespace sha2_schedule4 {
namespace {

template <int N>
[[gnu::always_inline]] inline __m256i Rotr(__m256i x) {
  return _mm256_or_si256(_mm256_srli_epi64(x, N), _mm256_slli_epi64(x, 64 - N));
}

// A rotation by a whole byte is one shuffle.
[[gnu::always_inline]] inline __m256i Rotr8(__m256i x) {
  const __m256i rotate = _mm256_set_epi8(8, 15, 14, 13, 12, 11, 10, 9, 0, 7, 6, 5, 4, 3, 2, 1, 8, 15, 14, 13, 12, 11,
                                         10, 9, 0, 7, 6, 5, 4, 3, 2, 1);
  return _mm256_shuffle_epi8(x, rotate);
}

[[gnu::always_inline]] inline __m256i Sigma0(__m256i x) {
  return _mm256_xor_si256(_mm256_xor_si256(Rotr<1>(x), Rotr8(x)), _mm256_srli_epi64(x, 7));
}
[[gnu::always_inline]] inline __m256i Sigma1(__m256i x) {
  return _mm256_xor_si256(_mm256_xor_si256(Rotr<19>(x), Rotr<61>(x)), _mm256_srli_epi64(x, 6));
}

constexpr std::size_t kLanes = 4;
constexpr std::size_t kBlock = 128;

// W(t) + K(t) of four blocks, round by round: FWK[t][lane]; and W(t) alone, FW[t][lane], when the
// schedule is formed from the stored words (StepAt).
struct alignas(32) TSchedule4 {
  std::uint64_t FWK[80][kLanes];
  std::uint64_t FW[80][kLanes];
};
// The two schedules in use sit one TSchedule4 apart, and its size matters: the rounds' loads from
// one run beside the stores into the other. On the AMD EPYC, of 32 sizes from 5,120 to 9,088 bytes,
// six ran at 0.95-0.97x OpenSSL, 5,120 among them, and the rest at 0.81-0.85x, with the same
// instruction mix, on the stack or off it. A field added here is a speed change: measure it with
// quorvel_bench_alternating.
static_assert(sizeof(TSchedule4) == 5120);

// Word t (t >= 16, T any number equal to t modulo 16) of the four blocks, formed from the window
// of the 16 words before it, in place of word t - 16.
template <unsigned T>
[[gnu::always_inline]] inline void NextWord(__m256i (&w)[16]) {
  w[T & 15] = _mm256_add_epi64(_mm256_add_epi64(w[T & 15], Sigma1(w[(T - 2) & 15])),
                               _mm256_add_epi64(w[(T - 7) & 15], Sigma0(w[(T - 15) & 15])));
}

// A word of the four blocks with AK added to it, stored at AOut (one entry of FWK).
[[gnu::always_inline]] inline void StoreWithK(__m256i AWord, std::uint64_t AK, std::uint64_t* AOut) {
  const __m256i k = _mm256_set1_epi64x(static_cast<long long>(AK));
  _mm256_store_si256(reinterpret_cast<__m256i*>(AOut), _mm256_add_epi64(AWord, k));
}

// Word t of the four blocks, in place of word t - 16, and its sum with K(t) stored. TOut is any
// schedule with FWK[80][kLanes].
template <unsigned T, class TOut>
[[gnu::always_inline]] inline void Step(__m256i (&w)[16], TOut& VOut) {
  if constexpr (T >= 16) NextWord<T>(w);
  StoreWithK(w[T & 15], kSHA512K[T], VOut.FWK[T]);
}

template <class TOut, unsigned... T>
[[gnu::always_inline]] inline void AllSteps(__m256i (&w)[16], TOut& VOut,
                                            std::integer_sequence<unsigned, T...> /*rounds*/) {
  (Step<T>(w, VOut), ...);
}

// Words 0 to 15 of the four blocks at ABlocks, each register holding one word of all four.
[[gnu::always_inline]] inline void LoadWords(const std::uint8_t* ABlocks, __m256i (&w)[16]) {
  // Each 8-byte word is big-endian: its bytes are reversed in place.
  const __m256i reverse = _mm256_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                          14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
  for (std::size_t g = 0; g < 4; ++g) {
    __m256i in[kLanes];
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      const auto* p = reinterpret_cast<const __m256i*>(ABlocks + kBlock * lane + 32 * g);
      in[lane] = _mm256_shuffle_epi8(_mm256_loadu_si256(p), reverse);
    }
    // Words 4g..4g + 3 of each block, turned so that each register holds one word of all four.
    const __m256i lo01 = _mm256_unpacklo_epi64(in[0], in[1]);
    const __m256i hi01 = _mm256_unpackhi_epi64(in[0], in[1]);
    const __m256i lo23 = _mm256_unpacklo_epi64(in[2], in[3]);
    const __m256i hi23 = _mm256_unpackhi_epi64(in[2], in[3]);
    w[4 * g] = _mm256_permute2x128_si256(lo01, lo23, 0x20);
    w[4 * g + 1] = _mm256_permute2x128_si256(hi01, hi23, 0x20);
    w[4 * g + 2] = _mm256_permute2x128_si256(lo01, lo23, 0x31);
    w[4 * g + 3] = _mm256_permute2x128_si256(hi01, hi23, 0x31);
  }
}

// The schedule of the four blocks at ABlocks.
template <class TOut>
inline void Schedule4(const std::uint8_t* ABlocks, TOut& VOut) {
  __m256i w[16];
  LoadWords(ABlocks, w);
  AllSteps(w, VOut, std::make_integer_sequence<unsigned, 80>{});
}

// Words 0 to 15 of the four blocks at ABlocks stored, alone and with K(t), for StepAt.
inline void StoreFirstWords(const std::uint8_t* ABlocks, TSchedule4& VOut) {
  __m256i w[16];
  LoadWords(ABlocks, w);
  for (std::size_t t = 0; t < 16; ++t) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(VOut.FW[t]), w[t]);
    StoreWithK(w[t], kSHA512K[t], VOut.FWK[t]);
  }
}

// Word t (16 <= t < 80) of the four blocks, formed from the stored words before it.
[[gnu::always_inline]] inline void StepAt(std::size_t t, TSchedule4& V) {
  const auto word = [&V](std::size_t i) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(V.FW[i])); };
  const __m256i w = _mm256_add_epi64(_mm256_add_epi64(word(t - 16), Sigma1(word(t - 2))),
                                     _mm256_add_epi64(word(t - 7), Sigma0(word(t - 15))));
  _mm256_store_si256(reinterpret_cast<__m256i*>(V.FW[t]), w);
  StoreWithK(w, kSHA512K[t], V.FWK[t]);
}

// One lane of a stored schedule, as the rounds ask for it.
struct TStoredSchedule {
  const std::uint64_t* FLane;
  template <unsigned T>
  [[gnu::always_inline]] std::uint64_t At() const {
    return FLane[T * kLanes];
  }
};

// A lane of a stored schedule that forms, every fifth round, one word of the next four blocks'
// schedule: 16 words per block, words FFirst to FFirst + 15. The vector work goes to other
// execution units than the rounds' and runs beside them instead of before them.
struct TInterleavedSchedule {
  const std::uint64_t* FLane;
  TSchedule4* FNext;
  std::size_t FFirst;
  template <unsigned T>
  [[gnu::always_inline]] std::uint64_t At() const {
    if constexpr (T % 5 == 0) StepAt(FFirst + T / 5, *FNext);
    return FLane[T * kLanes];
  }
};

// The whole step: four blocks at a time while there are four, the last one to three blocks with
// the schedule formed round by round.
inline void SHA512Blocks(T8x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  using sha2_rounds::TSHA512Traits;
  TSchedule4 schedules[2];
  const std::size_t groups = ACount / kLanes;
  if (groups > 0) Schedule4(ABlocks, schedules[0]);
  for (std::size_t group = 0; group < groups; ++group) {
    // No prefetch here, unlike the AVX-512 step: with one, this step ran at 0.83x of its speed
    // without, at 256 KiB as at 64 MiB (its layout, above), and the processor's own prefetching
    // keeps up with it (0.99x OpenSSL at 64 MiB).
    const std::uint8_t* p = ABlocks + kBlock * kLanes * group;
    const TSchedule4& current = schedules[group & 1];
    if (group + 1 < groups) {
      // The next four blocks' schedule is formed during these four blocks' rounds.
      TSchedule4& next = schedules[(group + 1) & 1];
      StoreFirstWords(p + kLanes * kBlock, next);
      for (std::size_t lane = 0; lane < kLanes; ++lane) {
        TInterleavedSchedule interleaved{&current.FWK[0][lane], &next, 16 + 16 * lane};
        sha2_rounds::CompressBlock<TSHA512Traits>(VState, interleaved);
      }
    } else {
      for (std::size_t lane = 0; lane < kLanes; ++lane) {
        TStoredSchedule stored{&current.FWK[0][lane]};
        sha2_rounds::CompressBlock<TSHA512Traits>(VState, stored);
      }
    }
  }
  const std::size_t block = kLanes * groups;
  sha2_rounds::PlainBlocks<TSHA512Traits>(VState, ABlocks + kBlock * block, ACount - block);
}

}  // namespace
}  // namespace sha2_schedule4
