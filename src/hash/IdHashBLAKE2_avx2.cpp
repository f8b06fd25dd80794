// BLAKE2b with the rows of the working vector in AVX2 registers. Compiled with -mavx2; run only
// where the processor has it.
#include "IdHashBLAKE2Vector.h"

namespace blake2_avx2 {

void BLAKE2bBlocks(TBLAKE2bState& VState, const std::uint8_t* ABlocks, std::size_t ACount, bool ALast,
                   std::size_t ALastBytes) {
  blake2_vector::Blocks<false>(VState, ABlocks, ACount, ALast, ALastBytes);
}

}  // namespace blake2_avx2
