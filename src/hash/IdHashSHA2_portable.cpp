// The portable SHA-256 and SHA-512 compression functions (FIPS 180-4, 6.2.2 and 6.4.2): one
// template over what tells them apart.
#include <bit>
#include <utility>

#include "IdHashBlocks.h"
#include "IdHashSHA2Constants.h"
#include "IdHashSHAPaths.h"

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

template <class TWord>
inline TWord LoadBigEndian(const std::uint8_t* p) {
  TWord w = 0;
  for (std::size_t i = 0; i < sizeof(TWord); ++i) w = static_cast<TWord>((w << 8) | p[i]);
  return w;
}

template <class TWord>
inline TWord Ch(TWord e, TWord f, TWord g) {
  return g ^ (e & (f ^ g));
}
template <class TWord>
inline TWord Maj(TWord a, TWord b, TWord c) {
  return (a & b) | (c & (a | b));
}

// One round. The schedule lives in a window of 16 words: word t (t >= 16) is formed just before
// its round, in place of word t - 16, which no round needs any more. Only d and h change (d gains
// T1, h becomes the new a); the caller renames the variables instead of moving them.
template <class TTraits, unsigned T, class TWord = typename TTraits::TWord>
inline void Round(TWord a, TWord b, TWord c, TWord& d, TWord e, TWord f, TWord g, TWord& h, TWord (&w)[16]) {
  if constexpr (T >= 16) {
    w[T & 15] += TTraits::Sigma1(w[(T - 2) & 15]) + w[(T - 7) & 15] + TTraits::Sigma0(w[(T - 15) & 15]);
  }
  const TWord t1 = h + TTraits::Sum1(e) + Ch(e, f, g) + TTraits::kK[T] + w[T & 15];
  d += t1;
  h = t1 + TTraits::Sum0(a) + Maj(a, b, c);
}

// Eight rounds, after which the variables stand in their original roles again.
template <class TTraits, unsigned T, class TWord = typename TTraits::TWord>
inline void EightRounds(TWord (&s)[8], TWord (&w)[16]) {
  TWord& a = s[0];
  TWord& b = s[1];
  TWord& c = s[2];
  TWord& d = s[3];
  TWord& e = s[4];
  TWord& f = s[5];
  TWord& g = s[6];
  TWord& h = s[7];
  Round<TTraits, T>(a, b, c, d, e, f, g, h, w);
  Round<TTraits, T + 1>(h, a, b, c, d, e, f, g, w);
  Round<TTraits, T + 2>(g, h, a, b, c, d, e, f, w);
  Round<TTraits, T + 3>(f, g, h, a, b, c, d, e, w);
  Round<TTraits, T + 4>(e, f, g, h, a, b, c, d, w);
  Round<TTraits, T + 5>(d, e, f, g, h, a, b, c, w);
  Round<TTraits, T + 6>(c, d, e, f, g, h, a, b, w);
  Round<TTraits, T + 7>(b, c, d, e, f, g, h, a, w);
}

template <class TTraits, unsigned... G, class TWord = typename TTraits::TWord>
inline void AllRounds(TWord (&s)[8], TWord (&w)[16], std::integer_sequence<unsigned, G...> /*groups*/) {
  (EightRounds<TTraits, 8 * G>(s, w), ...);
}

template <class TTraits, class TState>
void Blocks(TState& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  using TWord = typename TTraits::TWord;
  constexpr std::size_t kBlock = 16 * sizeof(TWord);
  for (std::size_t block = 0; block < ACount; ++block) {
    const std::uint8_t* p = ABlocks + kBlock * block;
    FetchAhead(p, ABlocks + kBlock * ACount);
    TWord w[16];
    for (std::size_t i = 0; i < 16; ++i) w[i] = LoadBigEndian<TWord>(p + sizeof(TWord) * i);
    TWord s[8];
    for (std::size_t i = 0; i < 8; ++i) s[i] = VState[i];
    AllRounds<TTraits>(s, w, std::make_integer_sequence<unsigned, TTraits::kRounds / 8>{});
    for (std::size_t i = 0; i < 8; ++i) VState[i] += s[i];
  }
}

}  // namespace

namespace sha_portable {

void SHA256Blocks(T8x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  Blocks<TSHA256Traits>(VState, ABlocks, ACount);
}

void SHA512Blocks(T8x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  Blocks<TSHA512Traits>(VState, ABlocks, ACount);
}

}  // namespace sha_portable
