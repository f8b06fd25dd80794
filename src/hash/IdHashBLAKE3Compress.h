// BLAKE3's compression function, one block at a time, and the constants every path shares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace blake3 {

constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kChunkSize = 1024;
constexpr std::size_t kBlocksPerChunk = kChunkSize / kBlockSize;
constexpr std::size_t kChainingSize = 32;  // a chaining value: eight words, least significant byte first

// The domain flags of the compression's last word.
constexpr std::uint32_t kChunkStart = 1u << 0;
constexpr std::uint32_t kChunkEnd = 1u << 1;
constexpr std::uint32_t kParent = 1u << 2;
constexpr std::uint32_t kRoot = 1u << 3;

// The key words of the hash mode, and the third row of every compression's state.
constexpr std::array<std::uint32_t, 8> kIV = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                                              0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};

// The message word that round r takes in place of word i: the permutation applied r times.
// clang-format off
constexpr std::array<std::array<std::uint8_t, 16>, 7> kSchedule = {{
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8},
    {3, 4, 10, 12, 13, 2, 7, 14, 6, 5, 9, 0, 11, 15, 8, 1},
    {10, 7, 12, 9, 14, 3, 13, 15, 4, 0, 11, 2, 5, 8, 1, 6},
    {12, 13, 9, 11, 15, 10, 14, 8, 7, 2, 5, 3, 0, 1, 6, 4},
    {9, 14, 11, 5, 8, 12, 15, 1, 13, 3, 0, 10, 2, 6, 4, 7},
    {11, 15, 5, 0, 1, 9, 8, 6, 14, 10, 2, 12, 3, 4, 7, 13},
}};
// clang-format on

// The table above is the one-step permutation composed with itself.
constexpr bool ScheduleIsThePermutationRepeated() {
  for (std::size_t r = 1; r < kSchedule.size(); ++r) {
    for (std::size_t i = 0; i < 16; ++i) {
      if (kSchedule[r][i] != kSchedule[r - 1][kSchedule[1][i]]) return false;
    }
  }
  return true;
}
static_assert(ScheduleIsThePermutationRepeated());

inline std::uint32_t Rotr(std::uint32_t AValue, int ABits) { return (AValue >> ABits) | (AValue << (32 - ABits)); }

inline std::uint32_t LoadWord(const std::uint8_t* ABytes) {
  return static_cast<std::uint32_t>(ABytes[0]) | static_cast<std::uint32_t>(ABytes[1]) << 8 |
         static_cast<std::uint32_t>(ABytes[2]) << 16 | static_cast<std::uint32_t>(ABytes[3]) << 24;
}

inline void StoreWord(std::uint32_t AValue, std::uint8_t* VBytes) {
  for (int i = 0; i < 4; ++i) VBytes[i] = static_cast<std::uint8_t>(AValue >> (8 * i));
}

inline void G(std::uint32_t* V, std::size_t a, std::size_t b, std::size_t c, std::size_t d, std::uint32_t x,
              std::uint32_t y) {
  V[a] = V[a] + V[b] + x;
  V[d] = Rotr(V[d] ^ V[a], 16);
  V[c] = V[c] + V[d];
  V[b] = Rotr(V[b] ^ V[c], 12);
  V[a] = V[a] + V[b] + y;
  V[d] = Rotr(V[d] ^ V[a], 8);
  V[c] = V[c] + V[d];
  V[b] = Rotr(V[b] ^ V[c], 7);
}

// The seven rounds over the state built from the chaining value VChaining, the block, the counter,
// the block's byte count and the flags. The state's first half, folded with its second, becomes
// the new chaining value; with AWide, VWide gets the full 16 output words (the second half folded
// with the old chaining value) for a root's output.
inline void Compress(std::uint32_t* VChaining, const std::uint8_t* ABlock, std::uint64_t ACounter,
                     std::uint32_t ABlockLength, std::uint32_t AFlags, std::uint32_t* VWide = nullptr) {
  std::uint32_t m[16];
  for (std::size_t i = 0; i < 16; ++i) m[i] = LoadWord(ABlock + 4 * i);
  std::uint32_t v[16] = {VChaining[0],
                         VChaining[1],
                         VChaining[2],
                         VChaining[3],
                         VChaining[4],
                         VChaining[5],
                         VChaining[6],
                         VChaining[7],
                         kIV[0],
                         kIV[1],
                         kIV[2],
                         kIV[3],
                         static_cast<std::uint32_t>(ACounter),
                         static_cast<std::uint32_t>(ACounter >> 32),
                         ABlockLength,
                         AFlags};
  for (const auto& s : kSchedule) {
    G(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
    G(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
    G(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
    G(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
    G(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
    G(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
    G(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
    G(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  if (VWide != nullptr) {
    for (std::size_t i = 0; i < 8; ++i) VWide[8 + i] = v[8 + i] ^ VChaining[i];
  }
  for (std::size_t i = 0; i < 8; ++i) VChaining[i] = v[i] ^ v[8 + i];
  if (VWide != nullptr) std::memcpy(VWide, VChaining, 8 * sizeof(std::uint32_t));
}

}  // namespace blake3
