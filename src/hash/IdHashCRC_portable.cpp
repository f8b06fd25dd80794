// The portable CRC updates: slicing by 16, sixteen independent table lookups per 16 bytes instead
// of sixteen lookups in a chain, and the byte table for what is left.
#include <array>
#include <string_view>

#include "IdHashCRCPaths.h"
#include "IdHashCRCTables.h"

namespace {

template <class T>
using TSlicingTables = std::array<std::array<T, 256>, 16>;

constexpr TSlicingTables<std::uint16_t> kCRC16Slices =
    crc_tables::MakeSlicingTables<std::uint16_t, 16>(CRC16LookupTable);
constexpr TSlicingTables<std::uint32_t> kCRC32Slices =
    crc_tables::MakeSlicingTables<std::uint32_t, 16>(CRC32LookupTable);
constexpr TSlicingTables<std::uint32_t> kCRC32CSlices =
    crc_tables::MakeSlicingTables<std::uint32_t, 16>(CRC32CLookupTable);

// Little-endian whatever the processor: the compilers turn this into one load where they can.
constexpr std::uint32_t Load32(const std::uint8_t* AData) {
  return static_cast<std::uint32_t>(AData[0]) | (static_cast<std::uint32_t>(AData[1]) << 8) |
         (static_cast<std::uint32_t>(AData[2]) << 16) | (static_cast<std::uint32_t>(AData[3]) << 24);
}

// The four bytes of AWord, which lie AAfter + 3 to AAfter bytes before the end of the block.
template <class T>
constexpr T Lookup4(const TSlicingTables<T>& ATables, std::uint32_t AWord, std::size_t AAfter) {
  return static_cast<T>(ATables[AAfter + 3][AWord & 0xFFu] ^ ATables[AAfter + 2][(AWord >> 8) & 0xFFu] ^
                        ATables[AAfter + 1][(AWord >> 16) & 0xFFu] ^ ATables[AAfter][AWord >> 24]);
}

template <class T>
constexpr T Update(const TSlicingTables<T>& ATables, T ACrc, const std::uint8_t* AData, std::size_t ALength) {
  // The running value (at most four bytes wide) is xored into the first bytes of each block; after
  // 16 bytes nothing of it is left over.
  for (; ALength >= 16; AData += 16, ALength -= 16) {
    ACrc = static_cast<T>(Lookup4(ATables, ACrc ^ Load32(AData), 12) ^ Lookup4(ATables, Load32(AData + 4), 8) ^
                          Lookup4(ATables, Load32(AData + 8), 4) ^ Lookup4(ATables, Load32(AData + 12), 0));
  }
  for (; ALength > 0; ++AData, --ALength) ACrc = crc_tables::Step(ATables[0], ACrc, *AData);
  return ACrc;
}

// The slicing agrees with the byte table over whole blocks and a tail, from a running value that
// is not zero.
constexpr bool SlicingAgreesWithTheByteTable() {
  constexpr std::string_view text = "The quick brown fox jumps over the lazy dog, 0123456789";
  std::array<std::uint8_t, text.size()> bytes{};
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
  return Update<std::uint16_t>(kCRC16Slices, 0x1234, bytes.data(), bytes.size()) ==
             crc_tables::Checksum<std::uint16_t>(CRC16LookupTable, 0x1234, 0, text) &&
         Update<std::uint32_t>(kCRC32Slices, 0x89ABCDEFu, bytes.data(), bytes.size()) ==
             crc_tables::Checksum<std::uint32_t>(CRC32LookupTable, 0x89ABCDEFu, 0, text);
}
static_assert(SlicingAgreesWithTheByteTable());

}  // namespace

namespace crc_portable {

std::uint16_t CRC16Update(std::uint16_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  return Update(kCRC16Slices, ACrc, AData, ALength);
}

std::uint32_t CRC32Update(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  return Update(kCRC32Slices, ACrc, AData, ALength);
}

std::uint32_t CRC32CUpdate(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  return Update(kCRC32CSlices, ACrc, AData, ALength);
}

}  // namespace crc_portable
