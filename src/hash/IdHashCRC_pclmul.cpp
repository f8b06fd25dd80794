// CRC-16 and CRC-32 by folding 128-bit blocks with carry-less multiplication (PCLMULQDQ, SSE4.1).
#include "IdHashCRCClmul.h"
#include "IdHashCRCPaths.h"

namespace crc_pclmul {

// Below one block the slicing tables finish sooner than the folding's last reduction would.

std::uint16_t CRC16Update(std::uint16_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  if (ALength < 16) return crc_portable::CRC16Update(ACrc, AData, ALength);
  return static_cast<std::uint16_t>(crc_clmul::Update128<crc_fold::kCRC16Poly>(ACrc, AData, ALength));
}

std::uint32_t CRC32Update(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength) {
  if (ALength < 16) return crc_portable::CRC32Update(ACrc, AData, ALength);
  return crc_clmul::Update128<crc_fold::kCRC32Poly>(ACrc, AData, ALength);
}

}  // namespace crc_pclmul
