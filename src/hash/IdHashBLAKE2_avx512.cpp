// BLAKE2b with the rows of the working vector in 256-bit registers, AVX-512 VL's rotations and
// two-register permutes. Compiled with -mavx2 -mavx512f -mavx512vl; run only where the processor
// has them.
#include "IdHashBLAKE2Vector.h"

namespace blake2_avx512 {

void BLAKE2bBlocks(TBLAKE2bState& VState, const std::uint8_t* ABlocks, std::size_t ACount, bool ALast,
                   std::size_t ALastBytes) {
  blake2_vector::Blocks<true>(VState, ABlocks, ACount, ALast, ALastBytes);
}

}  // namespace blake2_avx512
