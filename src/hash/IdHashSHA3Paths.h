// The absorbing step of the SHA-3 family over whole blocks in memory, and the choice among its
// implementations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashDispatch.h"
#include "IdHashSHA3.h"

// ACount blocks of ARate bytes (144, 136, 104 or 72) xored into the state, each followed by
// Keccak-f[1600].
using TKeccakBlocks = void(T25x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount,
                           std::size_t ARate);

TDispatcher<TKeccakBlocks>& SHA3Paths();

// Lanes in general registers, any processor.
namespace sha3_portable {
void KeccakBlocks(T25x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount, std::size_t ARate);
}  // namespace sha3_portable

#if defined(__x86_64__) || defined(__i386__)
// Lanes in general registers with BMI1 and BMI2: andn for chi, rorx for the rotations
// (IdHashSHA3_bmi2.cpp, built on x86 only).
namespace sha3_bmi2 {
void KeccakBlocks(T25x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount, std::size_t ARate);
}  // namespace sha3_bmi2

// One lane per 128-bit register in AVX-512's 32: the three-way xor and chi in one vpternlogq each,
// the rotations in vprolq (IdHashSHA3_avx512.cpp, built on x86 only).
namespace sha3_avx512 {
void KeccakBlocks(T25x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount, std::size_t ARate);
}  // namespace sha3_avx512
#endif
