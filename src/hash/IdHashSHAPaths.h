// The compression functions of the SHA family over whole blocks in memory, and the choice among
// their implementations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashDispatch.h"
#include "IdHashSHA.h"

using TSHA1Blocks = void(T5x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);
using TSHA256Blocks = void(T8x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);
using TSHA512Blocks = void(T8x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount);

TDispatcher<TSHA1Blocks>& SHA1Paths();
// SHA-256 and SHA-224 (64-byte blocks), SHA-512 and SHA-384 (128-byte blocks).
TDispatcher<TSHA256Blocks>& SHA256Paths();
TDispatcher<TSHA512Blocks>& SHA512Paths();

namespace sha_portable {
void SHA1Blocks(T5x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);
// IdHashSHA2_portable.cpp.
void SHA256Blocks(T8x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);
void SHA512Blocks(T8x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount);
}  // namespace sha_portable

#if defined(__x86_64__) || defined(__i386__)
// The SHA extensions (IdHashSHA_shani.cpp and IdHashSHA2_shani.cpp, built on x86 only).
namespace sha_shani {
void SHA1Blocks(T5x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);
void SHA256Blocks(T8x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount);
}  // namespace sha_shani

// SHA-512 with the schedule of four blocks at once in AVX2 registers (IdHashSHA2_avx2.cpp, built on
// x86 only).
namespace sha_avx2 {
void SHA512Blocks(T8x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount);
}  // namespace sha_avx2

// The same with the schedule's words kept in AVX-512's registers (IdHashSHA2_avx512.cpp, built on
// x86 only).
namespace sha_avx512 {
void SHA512Blocks(T8x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount);
}  // namespace sha_avx512
#endif
