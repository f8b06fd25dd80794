// CRC-32C with SSE4.2's crc32 instruction, which is CRC-32C's step over 8 bytes. One instruction
// after another on one running value would wait for each result (3 cycles); three streams over
// three neighbouring stretches of the data keep the unit busy, and their values are then joined:
// the first moved past the other two stretches, the second past the third. Moving a value on by n
// bytes is a multiplication by x^(8n) mod P, done with one carry-less multiplication and one more
// crc32 instruction. Compiled with -msse4.2 -mpclmul; run only where the processor has them.
#include <immintrin.h>

#include <cstring>

#include "IdHashCRCFold.h"
#include "IdHashCRCPaths.h"

namespace {

using crc_fold::kCRC32CPoly;

inline std::uint64_t Load64(const std::uint8_t* AData) {
  std::uint64_t v;
  std::memcpy(&v, AData, 8);
  return v;
}

// The constant that moves a running value on by ABytes bytes. The register's bit i stands for
// x^(31-i). The carry-less product of two such 32-bit values has bit m for x^(62-m); the crc32
// instruction over 64 bits D (starting from zero) gives D·x^32 mod P reading bit m as x^(63-m), so
// as its input the product stands for itself times x. With K = x^(8n-33) mod P the instruction
// therefore gives C·x^(8n) mod P.
constexpr std::uint64_t ShiftKey(std::size_t ABytes) {
  return crc_fold::Reflect(crc_fold::XPowMod(static_cast<unsigned>(8 * ABytes - 33), kCRC32CPoly), 32);
}

// Whole groups of three kStream-byte stretches, from VData on; leaves VData and VLength after the
// last group.
template <std::size_t kStream>
inline std::uint32_t ThreeStreams(std::uint32_t ACrc, const std::uint8_t*& VData, std::size_t& VLength) {
  static_assert(kStream % 8 == 0);
  const __m128i past2 = _mm_cvtsi64_si128(static_cast<long long>(ShiftKey(2 * kStream)));
  const __m128i past1 = _mm_cvtsi64_si128(static_cast<long long>(ShiftKey(kStream)));
  for (; VLength >= 3 * kStream; VData += 3 * kStream, VLength -= 3 * kStream) {
    std::uint64_t c0 = ACrc, c1 = 0, c2 = 0;
    for (std::size_t i = 0; i < kStream; i += 8) {
      c0 = _mm_crc32_u64(c0, Load64(VData + i));
      c1 = _mm_crc32_u64(c1, Load64(VData + kStream + i));
      c2 = _mm_crc32_u64(c2, Load64(VData + 2 * kStream + i));
    }
    const __m128i moved = _mm_xor_si128(_mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(c0)), past2, 0),
                                        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(c1)), past1, 0));
    ACrc = static_cast<std::uint32_t>(_mm_crc32_u64(0, static_cast<std::uint64_t>(_mm_cvtsi128_si64(moved))) ^ c2);
  }
  return ACrc;
}

}  // namespace

namespace crc_sse42 {

std::uint32_t CRC32CUpdate(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  // Long stretches where the data is long (the join costs some 15 cycles), shorter ones for what is
  // left, then one stream of 8-byte steps and the last bytes one by one.
  ACrc = ThreeStreams<4096>(ACrc, AData, ALength);
  ACrc = ThreeStreams<512>(ACrc, AData, ALength);
  ACrc = ThreeStreams<128>(ACrc, AData, ALength);
  ACrc = ThreeStreams<32>(ACrc, AData, ALength);
  std::uint64_t c = ACrc;
  for (; ALength >= 8; AData += 8, ALength -= 8) c = _mm_crc32_u64(c, Load64(AData));
  auto crc = static_cast<std::uint32_t>(c);
  for (; ALength > 0; ++AData, --ALength) crc = _mm_crc32_u8(crc, *AData);
  return crc;
}

}  // namespace crc_sse42
