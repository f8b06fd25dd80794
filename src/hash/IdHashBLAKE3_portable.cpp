// BLAKE3's many-input compression, one input after the other.
#include <algorithm>
#include <cstring>

#include "IdHashBLAKE3Compress.h"
#include "IdHashBLAKE3Paths.h"

namespace blake3_portable {

// Compresses in plain 32-bit words, folding each block into the chaining value cv, so blocks must
// go in order. Chunk takes one chunk and zero-pads its last block; Many takes whole blocks only
// and restarts from kIV for each input.
void Chunk(const std::uint8_t* AData, std::size_t ALength, std::uint64_t ACounter, std::uint32_t AFlagsEnd,
           std::uint8_t* VOut) {
  using namespace blake3;
  std::uint32_t cv[8];
  for (std::size_t w = 0; w < 8; ++w) cv[w] = kIV[w];
  // Rounds up: 100 bytes make 2 blocks, of 64 and 36 bytes.
  const std::size_t blocks = ALength == 0 ? 1 : (ALength + kBlockSize - 1) / kBlockSize;
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint8_t block[kBlockSize] = {};
    const std::size_t length = std::min(kBlockSize, ALength - std::min(ALength, b * kBlockSize));
    // The test keeps a null AData away from memcpy when the input is empty.
    if (length > 0) std::memcpy(block, AData + b * kBlockSize, length);
    std::uint32_t flags = b == 0 ? kChunkStart : 0;
    if (b + 1 == blocks) flags |= kChunkEnd | AFlagsEnd;
    Compress(cv, block, ACounter, static_cast<std::uint32_t>(length), flags);
  }
  for (std::size_t w = 0; w < 8; ++w) StoreWord(cv[w], VOut + 4 * w);
}

void Many(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
          bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
          std::uint8_t* VOut) {
  using namespace blake3;
  for (std::size_t i = 0; i < ACount; ++i) {
    std::uint32_t cv[8];
    for (std::size_t w = 0; w < 8; ++w) cv[w] = kIV[w];
    for (std::size_t b = 0; b < ABlocks; ++b) {
      std::uint32_t flags = AFlags;
      // With ABlocks of 1, as for a parent, the same block takes both flags.
      if (b == 0) flags |= AFlagsStart;
      if (b + 1 == ABlocks) flags |= AFlagsEnd;
      // The counter numbers inputs, not blocks: incrementing from 8, every block of input 2 takes
      // 10.
      Compress(cv, AInputs[i] + b * kBlockSize, AIncrement ? ACounter + i : ACounter,
               static_cast<std::uint32_t>(kBlockSize), flags);
    }
    for (std::size_t w = 0; w < 8; ++w) StoreWord(cv[w], VOut + kChainingSize * i + 4 * w);
  }
}

}  // namespace blake3_portable
