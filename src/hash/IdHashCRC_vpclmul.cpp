// CRC-16, CRC-32 and CRC-32C by folding 512-bit blocks with carry-less multiplication (VPCLMULQDQ on AVX-512):
// four 128-bit folds per instruction, four registers in flight.
#include "IdHashCRCClmul.h"
#include "IdHashCRCPaths.h"

namespace {

__m512i Load512(const std::uint8_t* AData) { return _mm512_loadu_si512(AData); }

// Set lane by lane, and the halves below extracted with a zero mask: GCC 12 warns wrongly
// (maybe-uninitialized) about the broadcast, cast and extract intrinsics that start from an
// undefined register.
__m512i Keys512(crc_fold::TFoldKeys AKeys) {
  const auto high = static_cast<long long>(AKeys.FHigh);
  const auto low = static_cast<long long>(AKeys.FLow);
  return _mm512_set_epi64(low, high, low, high, low, high, low, high);
}

// Each 128-bit lane of AZ moved on by the distance of AKeys and xored into ANext.
__m512i Fold(__m512i AZ, __m512i AKeys, __m512i ANext) {
  // 0x96: the three-way xor.
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(AZ, AKeys, 0x00), _mm512_clmulepi64_epi128(AZ, AKeys, 0x11),
                                   ANext, 0x96);
}

// The running value ACrc carried over ALength >= 64 bytes.
template <std::uint64_t APoly>
std::uint32_t Update512(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  using crc_fold::kFoldKeys;
  constexpr std::ptrdiff_t kBlock = 64;
  constexpr std::ptrdiff_t kRound = 4 * kBlock;
  const std::uint8_t* const end = AData + ALength;
  __m512i z = _mm512_xor_si512(Load512(AData), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(ACrc))));
  AData += kBlock;
  if (end - AData >= kRound - kBlock) {
    __m512i z1 = Load512(AData);
    __m512i z2 = Load512(AData + kBlock);
    __m512i z3 = Load512(AData + 2 * kBlock);
    AData += kRound - kBlock;
    const __m512i k2048 = Keys512(kFoldKeys<APoly, 2048>);
    const auto step = [&](bool APrefetch) {
      if (APrefetch) {
        for (std::ptrdiff_t line = 0; line < kRound; line += 64) crc_clmul::Prefetch(AData + crc_clmul::kAhead + line);
      }
      z = Fold(z, k2048, Load512(AData));
      z1 = Fold(z1, k2048, Load512(AData + kBlock));
      z2 = Fold(z2, k2048, Load512(AData + 2 * kBlock));
      z3 = Fold(z3, k2048, Load512(AData + 3 * kBlock));
      AData += kRound;
    };
    while (end - AData >= kRound + crc_clmul::kAhead) step(true);
    while (end - AData >= kRound) step(false);
    // Register i ends 64·(3 - i) bytes before the last one does.
    z = Fold(z, Keys512(kFoldKeys<APoly, 1536>), z3);
    z = Fold(z1, Keys512(kFoldKeys<APoly, 1024>), z);
    z = Fold(z2, Keys512(kFoldKeys<APoly, 512>), z);
  }
  const __m512i k512 = Keys512(kFoldKeys<APoly, 512>);
  for (; end - AData >= kBlock; AData += kBlock) z = Fold(z, k512, Load512(AData));
  // Lane j ends 16·(3 - j) bytes before the last lane does; the last lane takes a zero key and stays.
  constexpr crc_fold::TFoldKeys k384 = kFoldKeys<APoly, 384>, k256 = kFoldKeys<APoly, 256>,
                                k128 = kFoldKeys<APoly, 128>;
  const __m512i lanes = _mm512_set_epi64(0, 0, static_cast<long long>(k128.FLow), static_cast<long long>(k128.FHigh),
                                         static_cast<long long>(k256.FLow), static_cast<long long>(k256.FHigh),
                                         static_cast<long long>(k384.FLow), static_cast<long long>(k384.FHigh));
  const __m512i moved = Fold(z, lanes, _mm512_maskz_mov_epi64(0xC0, z));
  const __m256i half =
      _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xF, moved, 0), _mm512_maskz_extracti64x4_epi64(0xF, moved, 1));
  const __m128i x = _mm_xor_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
  // The rest needs 128 bits only. Clearing the upper halves here spares the caller's SSE code the
  // penalty of a dirty upper state: GCC 12 puts no vzeroupper before the tail call into Finish, and
  // without it a 1 KiB HashValue took 175 ns instead of about 60.
  _mm256_zeroupper();
  return crc_clmul::Finish<APoly>(x, AData, end);
}

}  // namespace

namespace crc_vpclmul {

// Below one 512-bit block a single 128-bit block is folded; below one of those the slicing tables
// finish sooner.

std::uint16_t CRC16Update(std::uint16_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  constexpr std::uint64_t kPoly = crc_fold::kCRC16Poly;
  if (ALength >= 64) return static_cast<std::uint16_t>(Update512<kPoly>(ACrc, AData, ALength));
  if (ALength >= 16) {
    return static_cast<std::uint16_t>(
        crc_clmul::Finish<kPoly>(crc_clmul::First128(ACrc, AData), AData + 16, AData + ALength));
  }
  return crc_portable::CRC16Update(ACrc, AData, ALength);
}

std::uint32_t CRC32Update(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  constexpr std::uint64_t kPoly = crc_fold::kCRC32Poly;
  if (ALength >= 64) return Update512<kPoly>(ACrc, AData, ALength);
  if (ALength >= 16) return crc_clmul::Finish<kPoly>(crc_clmul::First128(ACrc, AData), AData + 16, AData + ALength);
  return crc_portable::CRC32Update(ACrc, AData, ALength);
}

// Below a few 512-bit blocks the crc32 instruction's three streams finish sooner than the folding's
// setup and last reduction would.
std::uint32_t CRC32CUpdate(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  if (ALength < 256) return crc_sse42::CRC32CUpdate(ACrc, AData, ALength);
  return Update512<crc_fold::kCRC32CPoly>(ACrc, AData, ALength);
}

}  // namespace crc_vpclmul
