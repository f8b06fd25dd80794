// The block steps of MD2, MD4 and MD5 over whole blocks that lie in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashMessageDigest.h"

namespace md_steps {

// MD2: ACount blocks of 16 bytes into the working buffer AX and the checksum VCheckSum.
void MD2Blocks(T384BitRecord& VX, T128BitRecord& VCheckSum, const std::uint8_t* ABlocks, std::size_t ACount);
// MD4 and MD5: ACount blocks of 64 bytes into the chaining state.
void MD4Blocks(T4x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);
void MD5Blocks(T4x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);

}  // namespace md_steps
