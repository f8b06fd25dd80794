// SHA-512 on AVX2 and BMI2: the schedule of four blocks at once in 256-bit registers, the rounds
// with rorx. Compiled with -mavx2 -mbmi -mbmi2; run only where the processor has them.
#include "IdHashSHA2Schedule4.h"

namespace sha_avx2 {

void SHA512Blocks(T8x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  sha2_schedule4::SHA512Blocks(VState, ABlocks, ACount);
}

}  // namespace sha_avx2
