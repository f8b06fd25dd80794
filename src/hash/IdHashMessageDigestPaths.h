// The block steps of MD2, MD4 and MD5 over whole blocks in memory, and the choice among their
// implementations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashDispatch.h"
#include "IdHashMessageDigest.h"

// MD2: ACount blocks of 16 bytes into the working buffer VX and the checksum VCheckSum.
using TMD2Blocks = void(T384BitRecord& VX, T128BitRecord& VCheckSum, const std::uint8_t* ABlocks, std::size_t ACount);
// MD4 and MD5: ACount blocks of 64 bytes into the chaining state.
using TMD4Blocks = void(T4x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);

TDispatcher<TMD2Blocks>& MD2Paths();
TDispatcher<TMD4Blocks>& MD4Paths();
TDispatcher<TMD4Blocks>& MD5Paths();

namespace md_portable {
void MD2Blocks(T384BitRecord& VX, T128BitRecord& VCheckSum, const std::uint8_t* ABlocks, std::size_t ACount);
void MD4Blocks(T4x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);
void MD5Blocks(T4x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);
}  // namespace md_portable
