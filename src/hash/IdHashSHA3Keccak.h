// Keccak-f[1600] (FIPS 202, section 3) written once over a lane type, so that each path file
// instantiates it with its own lanes and its own instruction set: 64-bit integers in general
// registers, or one lane per 128-bit register with AVX-512's three-way logic and rotations. Every
// index is a compile-time constant, so the 25 lanes live in registers (or as few spills as the
// register file forces), the rounds' steps with no loop or table lookup at run time.
//
// Everything here sits in an unnamed namespace on purpose: each instruction-set file gets its own
// copy, compiled with its own flags. A shared inline copy would let the linker keep the one built
// for the wider instruction set and run it on a processor that lacks it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace keccak {
namespace {

// Lane (x, y) is lane x + 5y of the state; each holds the bits z = 0..63 of its column, bit z at
// the value's bit z, so that a lane is read from the message as a little-endian 64-bit word.
constexpr std::size_t kLanes = 25;
constexpr std::size_t kRounds = 24;

// rc(t) of FIPS 202 (Algorithm 5): an LFSR over x^8 + x^6 + x^5 + x^4 + 1, bit j of R being R[j].
constexpr unsigned RoundBit(unsigned AT) {
  unsigned r = 1;
  for (unsigned i = 0; i < AT % 255; ++i) {
    r <<= 1;
    if ((r & 0x100u) != 0) r ^= 0x171u;
  }
  return r & 1u;
}

// The round constants of iota (Algorithm 6): bit 2^j - 1 of round i's constant is rc(j + 7i).
constexpr std::array<std::uint64_t, kRounds> MakeRoundConstants() {
  std::array<std::uint64_t, kRounds> rc{};
  for (unsigned i = 0; i < kRounds; ++i) {
    for (unsigned j = 0; j <= 6; ++j) rc[i] |= std::uint64_t{RoundBit(j + 7 * i)} << ((1u << j) - 1);
  }
  return rc;
}
inline constexpr std::array<std::uint64_t, kRounds> kRoundConstants = MakeRoundConstants();
static_assert(kRoundConstants[0] == 0x0000000000000001u && kRoundConstants[1] == 0x0000000000008082u &&
              kRoundConstants[23] == 0x8000000080008008u);

// The offsets of rho (Algorithm 2): walking (x, y) from (1, 0) by (y, 2x + 3y), step t rotates by
// (t + 1)(t + 2) / 2.
constexpr std::array<unsigned, kLanes> MakeRho() {
  std::array<unsigned, kLanes> rho{};
  unsigned x = 1, y = 0;
  for (unsigned t = 0; t < 24; ++t) {
    rho[x + 5 * y] = ((t + 1) * (t + 2) / 2) % 64;
    const unsigned next = (2 * x + 3 * y) % 5;
    x = y;
    y = next;
  }
  return rho;
}
inline constexpr std::array<unsigned, kLanes> kRho = MakeRho();
static_assert(kRho[0] == 0 && kRho[1] == 1 && kRho[2] == 62 && kRho[24] == 14);

// pi (Algorithm 3) takes lane (x, y) to (y, 2x + 3y).
constexpr std::size_t PiTarget(std::size_t AIndex) {
  const std::size_t x = AIndex % 5, y = AIndex / 5;
  return y + 5 * ((2 * x + 3 * y) % 5);
}

// Calls AStep(std::integral_constant<std::size_t, I>) for I = 0 .. N - 1: constant indices without
// relying on the optimiser to unroll a loop.
template <class TStep, std::size_t... I>
inline void Each(TStep&& AStep, std::index_sequence<I...>) {
  (AStep(std::integral_constant<std::size_t, I>{}), ...);
}
template <std::size_t N, class TStep>
inline void Each(TStep&& AStep) {
  Each(std::forward<TStep>(AStep), std::make_index_sequence<N>{});
}

inline std::uint64_t LoadLE64(const std::uint8_t* AData) {
  std::uint64_t v;
  std::memcpy(&v, AData, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The lane operations of the general registers. A lane type supplies the same set: Load, Store,
// Input (a lane of message bytes), Xor, Xor3, Xor5, Rotate<N>, Chi (a ^ (~b & c)) and Iota.
struct TScalarLanes {
  using TLane = std::uint64_t;
  static TLane Load(const std::uint64_t* A) { return *A; }
  static void Store(std::uint64_t* A, TLane AValue) { *A = AValue; }
  static TLane Input(const std::uint8_t* A) { return LoadLE64(A); }
  static TLane Xor(TLane A, TLane B) { return A ^ B; }
  static TLane Xor3(TLane A, TLane B, TLane C) { return A ^ B ^ C; }
  static TLane Xor5(TLane A, TLane B, TLane C, TLane D, TLane E) { return A ^ B ^ C ^ D ^ E; }
  template <unsigned N>
  static TLane Rotate(TLane A) {
    return std::rotl(A, static_cast<int>(N));
  }
  static TLane Chi(TLane A, TLane B, TLane C) { return A ^ (~B & C); }
  static TLane Iota(TLane A, std::uint64_t AConstant) { return A ^ AConstant; }
};

// One round on the lanes in VA. Plain arrays: a vector lane type in std::array loses its alignment
// attributes.
template <class TOps>
inline void Round(typename TOps::TLane (&VA)[kLanes], std::uint64_t AConstant) {
  using TLane = typename TOps::TLane;
  // theta: each column's parity, and the parities of the columns on either side xored into every
  // lane (the right one moved one bit on).
  TLane c[5];
  Each<5>([&](auto x) { c[x] = TOps::Xor5(VA[x], VA[x + 5], VA[x + 10], VA[x + 15], VA[x + 20]); });
  TLane d[5];
  Each<5>([&](auto x) { d[x] = TOps::Xor(c[(x + 4) % 5], TOps::template Rotate<1>(c[(x + 1) % 5])); });
  // theta's xor, rho's rotation and pi's move in one pass.
  TLane b[kLanes];
  Each<kLanes>([&](auto i) {
    constexpr std::size_t kI = decltype(i)::value;
    constexpr unsigned kR = kRho[kI];
    if constexpr (kR == 0) {
      b[PiTarget(kI)] = TOps::Xor(VA[kI], d[kI % 5]);
    } else {
      b[PiTarget(kI)] = TOps::template Rotate<kR>(TOps::Xor(VA[kI], d[kI % 5]));
    }
  });
  // chi along each row, and iota into lane (0, 0).
  Each<kLanes>([&](auto i) {
    constexpr std::size_t kI = decltype(i)::value;
    constexpr std::size_t kRow = kI / 5 * 5, kX = kI % 5;
    VA[kI] = TOps::Chi(b[kI], b[kRow + (kX + 1) % 5], b[kRow + (kX + 2) % 5]);
  });
  VA[0] = TOps::Iota(VA[0], AConstant);
}

// Absorbs ACount blocks of kRate bytes each: every block xored into the first kRate / 8 lanes, then
// the permutation. The state is loaded once and stored once. Everything inside is inlined (flatten):
// a round left as a call keeps the lanes in memory, and ran at half the speed.
template <class TOps, std::size_t kRate>
[[gnu::flatten]] inline void AbsorbBlocks(std::uint64_t* VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  static_assert(kRate % 8 == 0 && kRate < 200);
  typename TOps::TLane a[kLanes];
  Each<kLanes>([&](auto i) { a[i] = TOps::Load(VState + i); });
  for (; ACount > 0; --ACount, ABlocks += kRate) {
    Each<kRate / 8>([&](auto i) { a[i] = TOps::Xor(a[i], TOps::Input(ABlocks + 8 * i)); });
    for (std::size_t round = 0; round < kRounds; round += 2) {
      Round<TOps>(a, kRoundConstants[round]);
      Round<TOps>(a, kRoundConstants[round + 1]);
    }
  }
  Each<kLanes>([&](auto i) { TOps::Store(VState + i, a[i]); });
}

// The absorbing step for a rate given at run time: one copy per SHA-3 rate.
template <class TOps>
inline void Absorb(std::uint64_t* VState, const std::uint8_t* ABlocks, std::size_t ACount, std::size_t ARate) {
  switch (ARate) {
    case 144:
      return AbsorbBlocks<TOps, 144>(VState, ABlocks, ACount);
    case 136:
      return AbsorbBlocks<TOps, 136>(VState, ABlocks, ACount);
    case 104:
      return AbsorbBlocks<TOps, 104>(VState, ABlocks, ACount);
    case 72:
      return AbsorbBlocks<TOps, 72>(VState, ABlocks, ACount);
    default:
      break;
  }
}

}  // namespace
}  // namespace keccak
