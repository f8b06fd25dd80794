// The portable SHA-1 compression function (FIPS 180-1).
#include <bit>
#include <utility>

#include "IdHashBlocks.h"
#include "IdHashSHAPaths.h"

namespace {

inline std::uint32_t LoadBE32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// The schedule lives in a window of 16 words: word t (t >= 16) is formed just before its round,
// in place of word t - 16, which no round needs any more.
template <unsigned T>
inline std::uint32_t Schedule(std::uint32_t (&w)[16]) {
  if constexpr (T >= 16) {
    w[T & 15] = std::rotl(w[(T - 3) & 15] ^ w[(T - 8) & 15] ^ w[(T - 14) & 15] ^ w[T & 15], 1);
  }
  return w[T & 15];
}

inline std::uint32_t Ch(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return d ^ (b & (c ^ d)); }
inline std::uint32_t Parity(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
inline std::uint32_t Maj(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return (b & c) | (d & (b | c)); }

// One round: the new a is computed into e, and b is rotated; the caller renames the variables
// instead of moving them.
template <unsigned T>
inline void Round(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d, std::uint32_t& e,
                  std::uint32_t (&w)[16]) {
  std::uint32_t f = 0;
  std::uint32_t k = 0;
  if constexpr (T < 20) {
    f = Ch(b, c, d), k = 0x5A827999u;
  } else if constexpr (T < 40) {
    f = Parity(b, c, d), k = 0x6ED9EBA1u;
  } else if constexpr (T < 60) {
    f = Maj(b, c, d), k = 0x8F1BBCDCu;
  } else {
    f = Parity(b, c, d), k = 0xCA62C1D6u;
  }
  e += std::rotl(a, 5) + f + k + Schedule<T>(w);
  b = std::rotl(b, 30);
}

// Five rounds, after which the variables stand in their original roles again.
template <unsigned T>
inline void FiveRounds(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, std::uint32_t& e,
                       std::uint32_t (&w)[16]) {
  Round<T>(a, b, c, d, e, w);
  Round<T + 1>(e, a, b, c, d, w);
  Round<T + 2>(d, e, a, b, c, w);
  Round<T + 3>(c, d, e, a, b, w);
  Round<T + 4>(b, c, d, e, a, w);
}

template <unsigned... G>
inline void AllRounds(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, std::uint32_t& e,
                      std::uint32_t (&w)[16], std::integer_sequence<unsigned, G...> /*groups*/) {
  (FiveRounds<5 * G>(a, b, c, d, e, w), ...);
}

}  // namespace

namespace sha_portable {

void SHA1Blocks(T5x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  for (std::size_t block = 0; block < ACount; ++block) {
    const std::uint8_t* p = ABlocks + 64 * block;
    FetchAhead(p, ABlocks + 64 * ACount);
    std::uint32_t w[16];
    for (std::size_t i = 0; i < 16; ++i) w[i] = LoadBE32(p + 4 * i);
    std::uint32_t a = VState[0], b = VState[1], c = VState[2], d = VState[3], e = VState[4];
    AllRounds(a, b, c, d, e, w, std::make_integer_sequence<unsigned, 16>{});
    VState[0] += a;
    VState[1] += b;
    VState[2] += c;
    VState[3] += d;
    VState[4] += e;
  }
}

}  // namespace sha_portable
