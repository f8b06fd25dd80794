// The constants of the folding CRC paths, derived from the generator polynomial at compile time.
//
// Folding (Intel, "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ Instruction", 2009)
// keeps a 128-bit block X of the message and moves it D bits further on with two carry-less
// multiplications: X = H·x^64 + L, and X·x^D = H·x^(D+64) + L·x^D ≡ H·(x^(D+64) mod P) + L·(x^D mod P)
// (mod P), a 96-bit value that is xored into the block D bits further on. Only remainders mod P are
// ever needed, so every constant below is x^n mod P for some n, plus the Barrett quotient of the last
// step. Nothing here is copied from a table: each value is computed from P.
//
// Both CRCs are reflected: bit 0 of the first byte is the highest power of x. A 128-bit block read
// from memory therefore stands for sum b_m·x^(127-m), its first 64-bit lane H for sum h_i·x^(63-i)
// (times x^64 in the block), its second lane L the same. A constant K is stored as a 33-bit
// reflection, bit i for x^(32-i). The carry-less product of H and K then has bit m for x^(95-m) of
// H·K, and xored as a 128-bit block into the block D bits on (where bit m stands for x^(127-m)) it
// adds x^32·H·K. That must be H·x^(D+64), so K = x^(D+32) mod P for the first lane and, the same way,
// x^(D-32) mod P for the second.
//
// CRC-16/ARC has a polynomial of degree 16. Its value is computed as a 32-bit CRC against
// P' = x^16·P16: (M·x^32) mod P' = x^16·((M·x^16) mod P16), so the 32-bit result carries the 16-bit
// CRC in its top half, which is the low half of the reflected register; the high half stays zero.
// Every step of the folding and of the Barrett reduction needs only that P' has degree 32, not that it
// is irreducible.
#pragma once

#include <cstdint>

namespace crc_fold {

// A polynomial over GF(2) of degree below 64 in a std::uint64_t: bit e is the coefficient of x^e.
// APoly always has degree 32 (bit 32 set).

// x^AExponent mod APoly, by shifting one power of x at a time.
constexpr std::uint64_t XPowMod(unsigned AExponent, std::uint64_t APoly) {
  std::uint64_t r = 1;
  for (unsigned i = 0; i < AExponent; ++i) {
    r <<= 1;
    if ((r >> 32) != 0) r ^= APoly;
  }
  return r;
}

// The bit order of the low ABits bits reversed.
constexpr std::uint64_t Reflect(std::uint64_t AValue, unsigned ABits) {
  std::uint64_t r = 0;
  for (unsigned i = 0; i < ABits; ++i) r |= ((AValue >> i) & 1u) << (ABits - 1 - i);
  return r;
}

// floor(x^64 / APoly), of degree 32: the Barrett quotient. Long division from x^64 down to x^32;
// the first step (x^64 itself, which does not fit in 64 bits) is done by hand.
constexpr std::uint64_t BarrettQuotient(std::uint64_t APoly) {
  std::uint64_t q = std::uint64_t{1} << 32;
  std::uint64_t r = (APoly & 0xFFFFFFFFu) << 32;  // x^64 - x^32·APoly
  for (unsigned i = 63; i >= 32; --i) {
    if (((r >> i) & 1u) != 0) {
      q |= std::uint64_t{1} << (i - 32);
      r ^= APoly << (i - 32);
    }
  }
  return q;
}

// The carry-less product of two polynomials of degree below 64, as (high 64 bits, low 64 bits).
struct TProduct {
  std::uint64_t FHigh;
  std::uint64_t FLow;
};
constexpr TProduct CarrylessMultiply(std::uint64_t A, std::uint64_t B) {
  TProduct p{0, 0};
  for (unsigned i = 0; i < 64; ++i) {
    if (((B >> i) & 1u) == 0) continue;
    p.FLow ^= A << i;
    if (i != 0) p.FHigh ^= A >> (64 - i);
  }
  return p;
}

// The constant that multiplies a lane by x^n mod P, stored as a 33-bit reflection.
constexpr std::uint64_t Key(std::uint64_t APoly, unsigned AExponent) {
  return Reflect(XPowMod(AExponent, APoly), 32) << 1;
}

// The pair that moves a 128-bit block ADistance bits on: the first lane (H, the earlier 8 bytes)
// takes x^(D+32) mod P, the second (L) x^(D-32) mod P.
struct TFoldKeys {
  std::uint64_t FHigh;
  std::uint64_t FLow;
};
constexpr TFoldKeys FoldKeys(std::uint64_t APoly, unsigned ADistance) {
  return {Key(APoly, ADistance + 32), Key(APoly, ADistance - 32)};
}
// The same as constant data: the derivation runs at compile time, never at run time.
template <std::uint64_t APoly, unsigned ADistance>
inline constexpr TFoldKeys kFoldKeys = FoldKeys(APoly, ADistance);

// The last steps turn a 128-bit block X into (X·x^32) mod P:
//  - X·x^32 = H·x^96 + L·x^32 ≡ H·(x^96 mod P) + L·x^32, 96 bits;
//  - its top 32 bits G: G·x^64 ≡ G·(x^64 mod P), leaving 64 bits Z;
//  - Barrett: Q = floor(floor(Z / x^32)·μ / x^32) with μ = floor(x^64 / P) is floor(Z / P) exactly for
//    deg Z < 64, and Z mod P = (Z + Q·P) mod x^32.
struct TReduceKeys {
  std::uint64_t FX96;   // x^96 mod P, stored like Key
  std::uint64_t FX64;   // x^64 mod P, stored like Key
  std::uint64_t FMu;    // μ, reflected over its 33 bits
  std::uint64_t FPoly;  // P, reflected over its 33 bits
};
constexpr TReduceKeys ReduceKeys(std::uint64_t APoly) {
  return {Key(APoly, 96), Key(APoly, 64), Reflect(BarrettQuotient(APoly), 33), Reflect(APoly, 33)};
}

// CRC-32/ISO-HDLC: x^32 + 0x04C11DB7.
inline constexpr std::uint64_t kCRC32Poly = 0x104C11DB7u;
// CRC-32C (Castagnoli): x^32 + 0x1EDC6F41.
inline constexpr std::uint64_t kCRC32CPoly = 0x11EDC6F41u;
// CRC-16/ARC: x^16 + x^15 + x^2 + 1 (0x18005), times x^16.
inline constexpr std::uint64_t kCRC16Poly = std::uint64_t{0x18005} << 16;

// The running value after AZeros zero bytes through a reflected byte table with polynomial
// AReflectedPoly, from AStart: the table form of multiplying by x^(8·AZeros).
constexpr std::uint32_t TableZeros(std::uint32_t AReflectedPoly, std::uint32_t AStart, unsigned AZeros) {
  std::uint32_t c = AStart;
  for (unsigned i = 0; i < 8 * AZeros; ++i) c = (c & 1u) != 0 ? (c >> 1) ^ AReflectedPoly : c >> 1;
  return c;
}

// The remainders agree with the byte tables: a register that stands for 1 (x^0: the top bit of the
// reflected register) becomes x^(8k) mod P after k zero bytes. For CRC-16 the register of the 16-bit
// table stands for x^16 in the P' world.
static_assert(Reflect(XPowMod(8 * 37, kCRC32Poly), 32) == TableZeros(0xEDB88320u, 0x80000000u, 37));
static_assert(Reflect(XPowMod(8 * 300, kCRC32Poly), 32) == TableZeros(0xEDB88320u, 0x80000000u, 300));
static_assert(Reflect(XPowMod(8 * 300, kCRC32CPoly), 32) == TableZeros(0x82F63B78u, 0x80000000u, 300));
static_assert(Reflect(XPowMod(16 + 8 * 37, kCRC16Poly), 32) == TableZeros(0xA001u, 0x8000u, 37));
static_assert(Reflect(XPowMod(16 + 8 * 300, kCRC16Poly), 32) == TableZeros(0xA001u, 0x8000u, 300));
// P' is a multiple of x^16, so every remainder is too: the high half of a reflected CRC-16 register
// stays zero.
static_assert((XPowMod(1000, kCRC16Poly) & 0xFFFFu) == 0);
// μ is the quotient: μ·P + (x^64 mod P) = x^64.
constexpr bool IsBarrettQuotient(std::uint64_t APoly) {
  const TProduct p = CarrylessMultiply(BarrettQuotient(APoly), APoly);
  return p.FHigh == 1 && p.FLow == XPowMod(64, APoly);
}
static_assert(IsBarrettQuotient(kCRC32Poly) && IsBarrettQuotient(kCRC32CPoly) && IsBarrettQuotient(kCRC16Poly));

}  // namespace crc_fold
