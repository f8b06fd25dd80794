// The portable CRC updates: one table lookup, one shift and one xor per byte.
#include "IdHashCRCPaths.h"
#include "IdHashCRCTables.h"

namespace crc_portable {

std::uint16_t CRC16Update(std::uint16_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  for (std::size_t i = 0; i < ALength; ++i) ACrc = crc_tables::Step(CRC16LookupTable, ACrc, AData[i]);
  return ACrc;
}

std::uint32_t CRC32Update(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  for (std::size_t i = 0; i < ALength; ++i) ACrc = crc_tables::Step(CRC32LookupTable, ACrc, AData[i]);
  return ACrc;
}

}  // namespace crc_portable
