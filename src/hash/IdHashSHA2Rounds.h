// The rounds of the SHA-256 and SHA-512 compression functions (FIPS 180-4, 6.2.2 and 6.4.2), one
// template over what tells the two apart, for the portable step and the fast ones that form the
// message schedule in their own way.
//
// The round templates are always inlined: fully unrolled, the eight working variables live in
// registers; a round left out of line takes them through memory (a third of the speed lost).
//
// Everything here sits in an unnamed namespace on purpose: each instruction-set file gets its own
// copy, compiled with its own flags. A shared inline copy would let the linker keep the one built
// for the wider instruction set and run it on a processor that lacks it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "IdHashBlocks.h"
#include "IdHashSHA2Constants.h"

namespace sha2_rounds {
namespace {

// The word size, the round count, the constants and the rotations of the four functions
// (FIPS 180-4, 4.1.2 and 4.1.3).
struct TSHA256Traits {
  using TWord = std::uint32_t;
  static constexpr unsigned kRounds = 64;
  static constexpr const auto& kK = kSHA256K;
  static TWord Sum0(TWord x) { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
  static TWord Sum1(TWord x) { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
  static TWord Sigma0(TWord x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
  static TWord Sigma1(TWord x) { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }
};

struct TSHA512Traits {
  using TWord = std::uint64_t;
  static constexpr unsigned kRounds = 80;
  static constexpr const auto& kK = kSHA512K;
  static TWord Sum0(TWord x) { return std::rotr(x, 28) ^ std::rotr(x, 34) ^ std::rotr(x, 39); }
  static TWord Sum1(TWord x) { return std::rotr(x, 14) ^ std::rotr(x, 18) ^ std::rotr(x, 41); }
  static TWord Sigma0(TWord x) { return std::rotr(x, 1) ^ std::rotr(x, 8) ^ (x >> 7); }
  static TWord Sigma1(TWord x) { return std::rotr(x, 19) ^ std::rotr(x, 61) ^ (x >> 6); }
};

// One word, most significant byte first. The byte loop is left for other compilers: g++ turns it
// into vector code that makes a single block twice as slow.
template <class TWord>
[[gnu::always_inline]] inline TWord LoadBigEndian(const std::uint8_t* p) {
#if defined(__GNUC__)
  TWord w = 0;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) return w;
  if constexpr (sizeof(TWord) == 8) {
    return __builtin_bswap64(w);
  } else {
    return __builtin_bswap32(w);
  }
#else
  TWord w = 0;
  for (std::size_t i = 0; i < sizeof(TWord); ++i) w = static_cast<TWord>((w << 8) | p[i]);
  return w;
#endif
}

// The schedule in a window of 16 words: word t (t >= 16) is formed when its round asks for it, in
// place of word t - 16, which no round needs any more. At<T>() gives W(t) + K(t).
template <class TTraits>
struct TScheduleWindow {
  using TWord = typename TTraits::TWord;
  TWord FW[16];

  template <unsigned T>
  [[gnu::always_inline]] TWord At() {
    if constexpr (T >= 16) {
      FW[T & 15] += TTraits::Sigma1(FW[(T - 2) & 15]) + FW[(T - 7) & 15] + TTraits::Sigma0(FW[(T - 15) & 15]);
    }
    return FW[T & 15] + TTraits::kK[T];
  }
};

// One round, given W(t) + K(t). Only d and h change (d gains T1, h becomes the new a); the caller
// renames the variables instead of moving them. Fewer instructions than the standard's forms:
// Ch(e, f, g) = (e & f) + (~e & g), the two parts having no bit in common; Maj(a, b, c) =
// b ^ ((a ^ b) & (b ^ c)), where b ^ c is the a ^ b of the round before, carried in VXor.
template <class TTraits, class TWord = typename TTraits::TWord>
[[gnu::always_inline]] inline void Round(TWord a, TWord b, TWord /*c*/, TWord& d, TWord e, TWord f, TWord g, TWord& h,
                                         TWord AWK, TWord& VXor) {
  const TWord t1 = h + AWK + (e & f) + (~e & g) + TTraits::Sum1(e);
  const TWord ab = a ^ b;
  d += t1;
  h = t1 + TTraits::Sum0(a) + (b ^ (ab & VXor));
  VXor = ab;
}

// Eight rounds from round T on, after which the variables stand in their original roles again.
template <class TTraits, unsigned T, class TSchedule, class TWord = typename TTraits::TWord>
[[gnu::always_inline]] inline void EightRounds(TWord (&s)[8], TWord& VXor, TSchedule& ASchedule) {
  TWord& a = s[0];
  TWord& b = s[1];
  TWord& c = s[2];
  TWord& d = s[3];
  TWord& e = s[4];
  TWord& f = s[5];
  TWord& g = s[6];
  TWord& h = s[7];
  Round<TTraits>(a, b, c, d, e, f, g, h, ASchedule.template At<T>(), VXor);
  Round<TTraits>(h, a, b, c, d, e, f, g, ASchedule.template At<T + 1>(), VXor);
  Round<TTraits>(g, h, a, b, c, d, e, f, ASchedule.template At<T + 2>(), VXor);
  Round<TTraits>(f, g, h, a, b, c, d, e, ASchedule.template At<T + 3>(), VXor);
  Round<TTraits>(e, f, g, h, a, b, c, d, ASchedule.template At<T + 4>(), VXor);
  Round<TTraits>(d, e, f, g, h, a, b, c, ASchedule.template At<T + 5>(), VXor);
  Round<TTraits>(c, d, e, f, g, h, a, b, ASchedule.template At<T + 6>(), VXor);
  Round<TTraits>(b, c, d, e, f, g, h, a, ASchedule.template At<T + 7>(), VXor);
}

template <class TTraits, class TSchedule, unsigned... G, class TWord = typename TTraits::TWord>
[[gnu::always_inline]] inline void AllRoundsOf(TWord (&s)[8], TSchedule& ASchedule,
                                               std::integer_sequence<unsigned, G...> /*groups*/) {
  TWord xorBC = s[1] ^ s[2];
  (EightRounds<TTraits, 8 * G>(s, xorBC, ASchedule), ...);
}

// Every round of one block, folded into the chaining state.
template <class TTraits, class TState, class TSchedule>
[[gnu::always_inline]] inline void CompressBlock(TState& VState, TSchedule& ASchedule) {
  using TWord = typename TTraits::TWord;
  TWord s[8];
  for (std::size_t i = 0; i < 8; ++i) s[i] = VState[i];
  AllRoundsOf<TTraits>(s, ASchedule, std::make_integer_sequence<unsigned, TTraits::kRounds / 8>{});
  for (std::size_t i = 0; i < 8; ++i) VState[i] += s[i];
}

// The whole step on one block at a time, the schedule formed round by round.
template <class TTraits, class TState>
inline void PlainBlocks(TState& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  using TWord = typename TTraits::TWord;
  constexpr std::size_t kBlock = 16 * sizeof(TWord);
  for (std::size_t block = 0; block < ACount; ++block) {
    const std::uint8_t* p = ABlocks + kBlock * block;
    FetchAhead(p, ABlocks + kBlock * ACount);
    TScheduleWindow<TTraits> schedule;
    for (std::size_t i = 0; i < 16; ++i) schedule.FW[i] = LoadBigEndian<TWord>(p + sizeof(TWord) * i);
    CompressBlock<TTraits>(VState, schedule);
  }
}

}  // namespace
}  // namespace sha2_rounds
