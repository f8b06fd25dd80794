// The compression function of BLAKE2b over whole blocks in memory, and the choice among its
// implementations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashBLAKE2.h"
#include "IdHashDispatch.h"

// Compresses ACount blocks of 128 bytes at ABlocks into VState. Each block adds 128 to the byte
// count, except the last one when ALast: that one adds ALastBytes (0 to 128, the message bytes it
// holds; the rest of it is zeros) and is compressed as the final block.
using TBLAKE2bBlocks = void(TBLAKE2bState& VState, const std::uint8_t* ABlocks, std::size_t ACount, bool ALast,
                            std::size_t ALastBytes);

TDispatcher<TBLAKE2bBlocks>& BLAKE2bPaths();

namespace blake2_portable {
void BLAKE2bBlocks(TBLAKE2bState& VState, const std::uint8_t* ABlocks, std::size_t ACount, bool ALast,
                   std::size_t ALastBytes);
}  // namespace blake2_portable
