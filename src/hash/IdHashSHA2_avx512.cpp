// SHA-512 on AVX-512 VL and BMI2: the schedule of four blocks at once in 256-bit registers with
// AVX-512's rotations and three-way xors, the rounds with rorx. Compiled with -mavx2 -mavx512f
// -mavx512vl -mbmi -mbmi2; run only where the processor has them.
#include "IdHashSHA2Schedule4.h"

namespace sha_avx512 {

void SHA512Blocks(T8x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  sha2_schedule4::SHA512Blocks(VState, ABlocks, ACount);
}

}  // namespace sha_avx512
