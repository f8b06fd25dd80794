// The CRC update over a run of bytes, and the choice among its implementations. The value passed
// and returned is the running value as the byte-at-a-time step keeps it (no final inversion).
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashDispatch.h"

using TCRC16Update = std::uint16_t(std::uint16_t ACrc, const std::uint8_t* AData, std::size_t ALength);
using TCRC32Update = std::uint32_t(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength);

TDispatcher<TCRC16Update>& CRC16Paths();
TDispatcher<TCRC32Update>& CRC32Paths();
// CRC-32C: the same form of update as CRC-32's.
TDispatcher<TCRC32Update>& CRC32CPaths();

// Slicing by 16: any processor.
namespace crc_portable {
std::uint16_t CRC16Update(std::uint16_t ACrc, const std::uint8_t* AData, std::size_t ALength);
std::uint32_t CRC32Update(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength);
std::uint32_t CRC32CUpdate(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength);
}  // namespace crc_portable

#if defined(__x86_64__) || defined(__i386__)
// Folding 128-bit blocks: PCLMULQDQ and SSE4.1.
namespace crc_pclmul {
std::uint16_t CRC16Update(std::uint16_t ACrc, const std::uint8_t* AData, std::size_t ALength);
std::uint32_t CRC32Update(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength);
}  // namespace crc_pclmul

// Folding 512-bit blocks: VPCLMULQDQ with AVX-512 F, VL and BW.
namespace crc_vpclmul {
std::uint16_t CRC16Update(std::uint16_t ACrc, const std::uint8_t* AData, std::size_t ALength);
std::uint32_t CRC32Update(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength);
// Short runs go to crc_sse42's, so this one needs SSE4.2 as well.
std::uint32_t CRC32CUpdate(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength);
}  // namespace crc_vpclmul

// CRC-32C with SSE4.2's crc32 instruction over three interleaved streams, joined by carry-less
// multiplication (PCLMULQDQ).
namespace crc_sse42 {
std::uint32_t CRC32CUpdate(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength);
}  // namespace crc_sse42
#endif
