// The SHA-1 compression function over whole blocks that lie in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashSHA.h"

namespace sha_steps {

void SHA1Blocks(T5x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);

}  // namespace sha_steps
