// The reflected lookup tables of CRC-16/ARC, CRC-32/ISO-HDLC and CRC-32C (CRC-32/ISCSI), built at
// compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace crc_tables {

// Reflected table: bit 0 is the first bit on the wire. Entry i is i run through eight shifts, each
// xoring in the bit-reversed polynomial when the bit shifted out was 1.
template <class T>
constexpr std::array<T, 256> MakeReflectedTable(T APolynomial) {
  std::array<T, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    T c = static_cast<T>(i);
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 1u) != 0 ? static_cast<T>((c >> 1) ^ APolynomial) : static_cast<T>(c >> 1);
    table[i] = c;
  }
  return table;
}

template <class T>
constexpr T Step(const std::array<T, 256>& ATable, T AValue, std::uint8_t AByte) {
  return static_cast<T>(ATable[(AValue ^ AByte) & 0xFFu] ^ (AValue >> 8));
}

// Slicing tables: ATables[k][b] is the running value, from zero, after the byte b and k zero bytes.
// A block of n bytes then folds in with one lookup per byte, all independent: the byte i places
// from the end (0 for the last) is looked up in table i.
template <class T, std::size_t N>
constexpr std::array<std::array<T, 256>, N> MakeSlicingTables(const std::array<T, 256>& ATable) {
  std::array<std::array<T, 256>, N> tables{};
  tables[0] = ATable;
  for (std::size_t k = 1; k < N; ++k) {
    for (std::size_t b = 0; b < 256; ++b) tables[k][b] = Step(ATable, tables[k - 1][b], 0);
  }
  return tables;
}

template <class T>
constexpr T Checksum(const std::array<T, 256>& ATable, T AInit, T AXorOut, std::string_view AText) {
  T value = AInit;
  for (const char c : AText) value = Step(ATable, value, static_cast<std::uint8_t>(c));
  return static_cast<T>(value ^ AXorOut);
}

}  // namespace crc_tables

// 0xA001 is 0x8005 bit-reversed.
inline constexpr std::array<std::uint16_t, 256> CRC16LookupTable =
    crc_tables::MakeReflectedTable<std::uint16_t>(0xA001);
// 0xEDB88320 is 0x04C11DB7 bit-reversed.
inline constexpr std::array<std::uint32_t, 256> CRC32LookupTable =
    crc_tables::MakeReflectedTable<std::uint32_t>(0xEDB88320u);
// 0x82F63B78 is Castagnoli's 0x1EDC6F41 bit-reversed.
inline constexpr std::array<std::uint32_t, 256> CRC32CLookupTable =
    crc_tables::MakeReflectedTable<std::uint32_t>(0x82F63B78u);

static_assert(CRC16LookupTable[0] == 0x0000 && CRC16LookupTable[1] == 0xC0C1 && CRC16LookupTable[2] == 0xC181 &&
              CRC16LookupTable[3] == 0x0140 && CRC16LookupTable[128] == 0xA001 && CRC16LookupTable[255] == 0x4040);
static_assert(CRC32LookupTable[0] == 0x00000000u && CRC32LookupTable[1] == 0x77073096u &&
              CRC32LookupTable[2] == 0xEE0E612Cu && CRC32LookupTable[3] == 0x990951BAu &&
              CRC32LookupTable[128] == 0xEDB88320u && CRC32LookupTable[255] == 0x2D02EF8Du);
// The catalogue's check values: the CRC of the nine ASCII bytes "123456789".
static_assert(crc_tables::Checksum<std::uint16_t>(CRC16LookupTable, 0x0000, 0x0000, "123456789") == 0xBB3D);
static_assert(crc_tables::Checksum<std::uint32_t>(CRC32LookupTable, 0xFFFFFFFFu, 0xFFFFFFFFu, "123456789") ==
              0xCBF43926u);
static_assert(crc_tables::Checksum<std::uint32_t>(CRC32CLookupTable, 0xFFFFFFFFu, 0xFFFFFFFFu, "123456789") ==
              0xE3069283u);
