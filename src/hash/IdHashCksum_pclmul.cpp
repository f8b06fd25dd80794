// cksum's CRC by folding 128-bit blocks with carry-less multiplication (PCLMULQDQ, SSSE3, SSE4.1).
//
// The CRC is not reflected, so the folding is the plain one (Intel, "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ Instruction", 2009), without the reflections of IdHashCRCFold's: a
// block is read with its bytes reversed, so that bit 127 of the register is the first bit of the
// message, the highest power of x. A block X = H·x^64 + L moved D bits on is
// H·(x^(D+64) mod P) + L·(x^D mod P) (mod P): two products of a 64-bit lane and a 32-bit constant,
// 96 bits, xored into the block D bits further on. Four blocks are carried at once (D = 512) so
// that the multiplications of one step do not wait for each other; the four are folded into one,
// and the last block X leaves the running value (X·x^32) mod P, which the byte table gives from its
// 16 bytes. The constants are computed from P when compiled (crc_fold::XPowMod works in this
// plain bit order).
#include <immintrin.h>

#include "IdHashCRCFold.h"
#include "IdHashCksumPaths.h"

namespace {

constexpr std::uint64_t kPoly = crc_fold::kCRC32Poly;  // x^32 + 0x04C11DB7, as cksum's

// The pair that moves a block D bits on: x^D mod P for the low lane, x^(D+64) mod P for the high.
__m128i Keys(unsigned ADistance) {
  return _mm_set_epi64x(static_cast<long long>(crc_fold::XPowMod(ADistance + 64, kPoly)),
                        static_cast<long long>(crc_fold::XPowMod(ADistance, kPoly)));
}

__m128i Fold(__m128i AX, __m128i AKeys) {
  return _mm_xor_si128(_mm_clmulepi64_si128(AX, AKeys, 0x00), _mm_clmulepi64_si128(AX, AKeys, 0x11));
}

// 16 bytes with their order reversed: the first byte in the top of the register.
__m128i LoadReversed(const std::uint8_t* AData) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(AData)), reverse);
}

}  // namespace

namespace cksum_pclmul {

std::uint32_t CksumCRCUpdate(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  // Below four blocks the slicing tables finish sooner than the folding's set-up and last steps.
  if (ALength < 64) return cksum_portable::CksumCRCUpdate(ACrc, AData, ALength);
  // The running value is the first 32 bits of the message added in.
  const __m128i start = _mm_set_epi32(static_cast<int>(ACrc), 0, 0, 0);
  __m128i x0 = _mm_xor_si128(LoadReversed(AData), start);
  __m128i x1 = LoadReversed(AData + 16);
  __m128i x2 = LoadReversed(AData + 32);
  __m128i x3 = LoadReversed(AData + 48);
  AData += 64;
  ALength -= 64;
  static const __m128i kBy512 = Keys(512);
  for (; ALength >= 64; AData += 64, ALength -= 64) {
    x0 = _mm_xor_si128(Fold(x0, kBy512), LoadReversed(AData));
    x1 = _mm_xor_si128(Fold(x1, kBy512), LoadReversed(AData + 16));
    x2 = _mm_xor_si128(Fold(x2, kBy512), LoadReversed(AData + 32));
    x3 = _mm_xor_si128(Fold(x3, kBy512), LoadReversed(AData + 48));
  }
  static const __m128i kBy384 = Keys(384);
  static const __m128i kBy256 = Keys(256);
  static const __m128i kBy128 = Keys(128);
  __m128i x = _mm_xor_si128(_mm_xor_si128(Fold(x0, kBy384), Fold(x1, kBy256)), _mm_xor_si128(Fold(x2, kBy128), x3));
  for (; ALength >= 16; AData += 16, ALength -= 16) x = _mm_xor_si128(Fold(x, kBy128), LoadReversed(AData));
  // The last block's bytes in message order, through the table from 0, then the bytes left.
  alignas(16) std::uint8_t last[16];
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(x, reverse));
  const std::uint32_t crc = cksum_portable::CksumCRCUpdate(0, last, sizeof last);
  return cksum_portable::CksumCRCUpdate(crc, AData, ALength);
}

}  // namespace cksum_pclmul
