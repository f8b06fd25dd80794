// The compression function of SM3 over whole blocks in memory, and the choice among its
// implementations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashDispatch.h"
#include "IdHashSM3.h"

using TSM3Blocks = void(TSM3State& VState, const std::uint8_t* ABlocks, std::size_t ACount);

TDispatcher<TSM3Blocks>& SM3Paths();

namespace sm3_portable {
void SM3Blocks(TSM3State& VState, const std::uint8_t* ABlocks, std::size_t ACount);
}  // namespace sm3_portable
