// Keccak-f[1600] in general registers with BMI1 and BMI2. Compiled with -mbmi -mbmi2; run only where
// the processor has them.
#include "IdHashSHA3Keccak.h"
#include "IdHashSHA3Paths.h"

namespace sha3_bmi2 {

void KeccakBlocks(T25x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount, std::size_t ARate) {
  keccak::Absorb<keccak::TScalarLanes>(VState.data(), ABlocks, ACount, ARate);
}

}  // namespace sha3_bmi2
