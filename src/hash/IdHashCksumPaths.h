// The updates of cksum's CRC and of the two sums over a run of bytes, and the choice among their
// implementations. The values passed and returned are the running values (no length folded in,
// nothing inverted or folded).
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashDispatch.h"

using TCksumCRCUpdate = std::uint32_t(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength);
using TBSDSumUpdate = std::uint16_t(std::uint16_t ASum, const std::uint8_t* AData, std::size_t ALength);
using TSysVSumUpdate = std::uint32_t(std::uint32_t ASum, const std::uint8_t* AData, std::size_t ALength);

TDispatcher<TCksumCRCUpdate>& CksumCRCPaths();
TDispatcher<TBSDSumUpdate>& BSDSumPaths();
TDispatcher<TSysVSumUpdate>& SysVSumPaths();

namespace cksum_portable {
// The byte-at-a-time step of the CRC, most significant bit first.
std::uint32_t CksumCRCByte(std::uint32_t ACrc, std::uint8_t AByte);
// Slicing by 16.
std::uint32_t CksumCRCUpdate(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength);
std::uint16_t BSDSumUpdate(std::uint16_t ASum, const std::uint8_t* AData, std::size_t ALength);
std::uint32_t SysVSumUpdate(std::uint32_t ASum, const std::uint8_t* AData, std::size_t ALength);
}  // namespace cksum_portable

#if defined(__x86_64__) || defined(__i386__)
// Folding four 128-bit blocks at once: PCLMULQDQ, SSSE3 and SSE4.1.
namespace cksum_pclmul {
std::uint32_t CksumCRCUpdate(std::uint32_t ACrc, const std::uint8_t* AData, std::size_t ALength);
}  // namespace cksum_pclmul
#endif
