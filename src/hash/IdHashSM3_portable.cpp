// The portable SM3 compression function: the 64 rounds unrolled with the eight working variables
// renamed from round to round instead of moved.
#include <bit>
#include <utility>

#include "IdHashSM3Paths.h"

namespace {

inline std::uint32_t LoadBE32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline std::uint32_t P0(std::uint32_t x) { return x ^ std::rotl(x, 9) ^ std::rotl(x, 17); }
inline std::uint32_t P1(std::uint32_t x) { return x ^ std::rotl(x, 15) ^ std::rotl(x, 23); }

// The round constant of round J, already rotated left by J mod 32.
template <unsigned J>
constexpr std::uint32_t kT = std::rotl(J < 16 ? 0x79CC4519u : 0x7A879D8Au, static_cast<int>(J % 32));

// Round J. The new A is computed into D and the new E into H; B and F are rotated in place: the
// caller renames the variables (D, A, B, C, H, E, F, G) for the next round.
//
// Word J + 4 of the expanded message is formed here, four rounds before it is needed: formed in a
// loop of its own beforehand, GCC turns that loop into slow vector code. The sums are grouped so
// that E, which is ready last, enters them last: a new E costs an add, a rotation, an add and
// the three operations of P0.
template <unsigned J>
inline void Round(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t& d, std::uint32_t e,
                  std::uint32_t& f, std::uint32_t g, std::uint32_t& h, std::uint32_t* w) {
  if constexpr (J + 4 >= 16 && J + 4 < 68) {
    constexpr unsigned K = J + 4;
    w[K] = P1(w[K - 16] ^ w[K - 9] ^ std::rotl(w[K - 3], 15)) ^ std::rotl(w[K - 13], 7) ^ w[K - 6];
  }
  const std::uint32_t a12 = std::rotl(a, 12);
  const std::uint32_t ss1 = std::rotl((a12 + kT<J>)+e, 7);
  const std::uint32_t ss2 = ss1 ^ a12;
  std::uint32_t ff, gg;
  if constexpr (J < 16) {
    ff = a ^ b ^ c;
    gg = e ^ f ^ g;
  } else {
    ff = (a & b) | (c & (a | b));
    gg = (e & f) | (~e & g);
  }
  const std::uint32_t tt1 = ((d + (w[J] ^ w[J + 4])) + ff) + ss2;
  const std::uint32_t tt2 = ((h + w[J]) + gg) + ss1;
  b = std::rotl(b, 9);
  f = std::rotl(f, 19);
  d = tt1;
  h = P0(tt2);
}

template <unsigned J>
inline void Rounds4(std::uint32_t (&s)[8], std::uint32_t* w) {
  Round<J>(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], w);
  Round<J + 1>(s[3], s[0], s[1], s[2], s[7], s[4], s[5], s[6], w);
  Round<J + 2>(s[2], s[3], s[0], s[1], s[6], s[7], s[4], s[5], w);
  Round<J + 3>(s[1], s[2], s[3], s[0], s[5], s[6], s[7], s[4], w);
}

template <unsigned... K>
inline void AllRounds(std::uint32_t (&s)[8], std::uint32_t* w, std::integer_sequence<unsigned, K...>) {
  (Rounds4<4 * K>(s, w), ...);
}

inline void Blocks(TSM3State& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  for (std::size_t i = 0; i < ACount; ++i, ABlocks += 64) {
    std::uint32_t w[68];
    for (std::size_t j = 0; j < 16; ++j) w[j] = LoadBE32(ABlocks + 4 * j);
    std::uint32_t s[8];
    for (std::size_t j = 0; j < 8; ++j) s[j] = VState[j];
    AllRounds(s, w, std::make_integer_sequence<unsigned, 16>{});
    for (std::size_t j = 0; j < 8; ++j) VState[j] ^= s[j];
  }
}

}  // namespace

namespace sm3_portable {

void SM3Blocks(TSM3State& VState, const std::uint8_t* ABlocks, std::size_t ACount) { Blocks(VState, ABlocks, ACount); }

}  // namespace sm3_portable
