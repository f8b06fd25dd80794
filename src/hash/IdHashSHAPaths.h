// The SHA-1 compression function over whole blocks in memory, and the choice among its
// implementations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashDispatch.h"
#include "IdHashSHA.h"

using TSHA1Blocks = void(T5x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);

TDispatcher<TSHA1Blocks>& SHA1Paths();

namespace sha_portable {
void SHA1Blocks(T5x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);
}  // namespace sha_portable

#if defined(__x86_64__) || defined(__i386__)
// The SHA extensions (IdHashSHA_shani.cpp, built on x86 only).
namespace sha_shani {
void SHA1Blocks(T5x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);
}  // namespace sha_shani
#endif
