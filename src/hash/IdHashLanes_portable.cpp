// The many-message block steps without vectors: each lane in turn through the portable
// single-stream step of its algorithm, so that the lanes' bookkeeping is tested on every processor.
#include <array>

#include "IdHashLanesPaths.h"
#include "IdHashMessageDigestPaths.h"
#include "IdHashSHAPaths.h"

namespace {

// VState keeps word w of all lanes side by side, while AStep wants one message's words together:
// each active lane's column is gathered into a TState, advanced, and scattered back. kWords must
// cover the algorithm's whole chaining value, since words beyond it are neither loaded nor stored.
template <std::size_t kWords, class TState, class TStep>
void EachLane(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount,
              TStep AStep) {
  for (std::size_t lane = 0; lane < kLaneCount; ++lane) {
    // Tested before ABlocks[lane] is read, so an idle lane's pointer may be unset. With AActive =
    // 0x5 only lanes 0 and 2 run.
    if ((AActive >> lane & 1u) == 0) continue;
    TState state{};
    for (std::size_t w = 0; w < kWords; ++w) state[w] = VState[w][lane];
    // One call takes all ACount blocks, so the column is copied in and out once per lane, not per
    // block.
    AStep(state, ABlocks[lane], ACount);
    for (std::size_t w = 0; w < kWords; ++w) VState[w][lane] = state[w];
  }
}

}  // namespace

namespace lanes_portable {

void MD4Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  EachLane<4, T4x4LongWordRecord>(VState, ABlocks, AActive, ACount, md_portable::MD4Blocks);
}

void MD5Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  EachLane<4, T4x4LongWordRecord>(VState, ABlocks, AActive, ACount, md_portable::MD5Blocks);
}

void SHA1Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  EachLane<5, T5x4LongWordRecord>(VState, ABlocks, AActive, ACount, sha_portable::SHA1Blocks);
}

void SHA256Blocks(TLaneWords* VState, const std::uint8_t* const* ABlocks, std::uint32_t AActive, std::size_t ACount) {
  // Eight chaining words: VState[0] to VState[7] must exist.
  EachLane<8, T8x4LongWordRecord>(VState, ABlocks, AActive, ACount, sha_portable::SHA256Blocks);
}

}  // namespace lanes_portable
