// The portable updates of cksum's CRC and of the two sums. The CRC is not reflected, so the tables
// of IdHashCRCTables (reflected CRCs) do not serve: its own, sliced by 16 (sixteen independent
// lookups per 16 bytes instead of a chain of sixteen).
#include <array>

#include "IdHashCksumPaths.h"

namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7u;

using TSlices = std::array<std::array<std::uint32_t, 256>, 16>;

// kSlices[k][b]: the CRC of byte b followed by k zero bytes, from a running value of 0.
constexpr TSlices MakeSlices() {
  TSlices slices{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t c = b << 24;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) != 0 ? (c << 1) ^ kPolynomial : c << 1;
    slices[0][b] = c;
  }
  for (std::size_t k = 1; k < 16; ++k) {
    for (std::size_t b = 0; b < 256; ++b) {
      const std::uint32_t previous = slices[k - 1][b];
      slices[k][b] = (previous << 8) ^ slices[0][previous >> 24];
    }
  }
  return slices;
}

constexpr TSlices kSlices = MakeSlices();

// Big-endian whatever the processor: the first byte is the highest, as the CRC takes it.
constexpr std::uint32_t Load32(const std::uint8_t* AData) {
  return (static_cast<std::uint32_t>(AData[0]) << 24) | (static_cast<std::uint32_t>(AData[1]) << 16) |
         (static_cast<std::uint32_t>(AData[2]) << 8) | static_cast<std::uint32_t>(AData[3]);
}

// The four bytes of AWord, the last of which lies AAfter bytes before the end of the block.
constexpr std::uint32_t Lookup4(std::uint32_t AWord, std::size_t AAfter) {
  return kSlices[AAfter + 3][AWord >> 24] ^ kSlices[AAfter + 2][(AWord >> 16) & 0xFFu] ^
         kSlices[AAfter + 1][(AWord >> 8) & 0xFFu] ^ kSlices[AAfter][AWord & 0xFFu];
}

}  // namespace

namespace cksum_portable {

std::uint32_t CksumCRCByte(std::uint32_t ACrc, std::uint8_t AByte) {
  return (ACrc << 8) ^ kSlices[0][(ACrc >> 24) ^ AByte];
}

std::uint32_t CksumCRCUpdate(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  // The running value is xored into the first four bytes of each block; after 16 bytes nothing of
  // it is left over.
  for (; ALength >= 16; AData += 16, ALength -= 16) {
    ACrc = Lookup4(ACrc ^ Load32(AData), 12) ^ Lookup4(Load32(AData + 4), 8) ^ Lookup4(Load32(AData + 8), 4) ^
           Lookup4(Load32(AData + 12), 0);
  }
  for (; ALength > 0; ++AData, --ALength) ACrc = CksumCRCByte(ACrc, *AData);
  return ACrc;
}

std::uint16_t BSDSumUpdate(std::uint16_t ASum, const std::uint8_t* AData, std::size_t ALength) {
  // Each step depends on the one before (the rotation): a chain, one byte at a time.
  for (const std::uint8_t* end = AData + ALength; AData != end; ++AData) {
    // In unsigned arithmetic: ASum would be promoted to int, whose sum can overflow.
    const unsigned sum = ASum;
    ASum = static_cast<std::uint16_t>(((sum >> 1) | ((sum & 1U) << 15)) + *AData);
  }
  return ASum;
}

std::uint32_t SysVSumUpdate(std::uint32_t ASum, const std::uint8_t* AData, std::size_t ALength) {
  // A plain sum, which the compiler vectorises.
  for (const std::uint8_t* end = AData + ALength; AData != end; ++AData) ASum += *AData;
  return ASum;
}

}  // namespace cksum_portable
