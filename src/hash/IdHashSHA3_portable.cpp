// The portable Keccak-f[1600]: lanes in general registers.
#include "IdHashSHA3Keccak.h"
#include "IdHashSHA3Paths.h"

namespace sha3_portable {

void KeccakBlocks(T25x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount, std::size_t ARate) {
  keccak::Absorb<keccak::TScalarLanes>(VState.data(), ABlocks, ACount, ARate);
}

}  // namespace sha3_portable
