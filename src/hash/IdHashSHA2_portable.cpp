// The portable SHA-256 and SHA-512 compression functions.
#include "IdHashSHA2Rounds.h"
#include "IdHashSHAPaths.h"

namespace sha_portable {

// Runs SHA-256 and SHA-512 one block at a time without vector instructions, updating the caller's
// chaining state in place; a zero count leaves it unchanged.
void SHA256Blocks(T8x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  sha2_rounds::PlainBlocks<sha2_rounds::TSHA256Traits>(VState, ABlocks, ACount);
}

void SHA512Blocks(T8x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  sha2_rounds::PlainBlocks<sha2_rounds::TSHA512Traits>(VState, ABlocks, ACount);
}

}  // namespace sha_portable
