// BLAKE3's compression of several inputs at once, one input per 32-bit lane of a vector: the
// rounds written once over a vector type, included by each instruction-set file with its own.
//
// TLanes supplies: the vector type V and its lane count kLanes; Set1, Load (kLanes words), Add,
// Xor, Rotr16/12/8/7; LoadMessage(inputs, offset, m) putting word w of every input's block at
// offset into m[w]; StoreChainingValues(h, out), the reverse for the eight chaining words; and
// kPadFrom, the fewest inputs worth one pass with the missing lanes filled (below it, the narrower
// path costs less). Optionally kSideBySide (see there).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "IdHashBLAKE3Compress.h"

namespace blake3 {

// The processor's own prefetching follows the many interleaved streams poorly, so the lanes' next
// blocks are asked for in software, spread over the rounds: half-round ASlot of the fourteen asks
// for its share of AAhead's addresses, so that the requests to memory do not all queue at the
// start of a block with its loads.
template <class TLanes, std::size_t ASlot>
[[gnu::always_inline]] inline void Prefetch(const std::uintptr_t* AAhead) {
#if defined(__GNUC__)
  constexpr std::size_t kSlots = 2 * kSchedule.size();
  constexpr std::size_t kFrom = ASlot * TLanes::kLanes / kSlots;
  constexpr std::size_t kTo = (ASlot + 1) * TLanes::kLanes / kSlots;
  if (AAhead == nullptr) return;
  for (std::size_t i = kFrom; i < kTo; ++i) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): an address ahead of the data, never dereferenced
    __builtin_prefetch(reinterpret_cast<const void*>(AAhead[i]));
  }
#else
  (void)AAhead;
#endif
}

template <class TLanes>
[[gnu::always_inline]] inline void Quarter(typename TLanes::V* v, std::size_t a, std::size_t b, std::size_t c,
                                           std::size_t d, typename TLanes::V x, typename TLanes::V y) {
  using L = TLanes;
  v[a] = L::Add(L::Add(v[a], v[b]), x);
  v[d] = L::Rotr16(L::Xor(v[d], v[a]));
  v[c] = L::Add(v[c], v[d]);
  v[b] = L::Rotr12(L::Xor(v[b], v[c]));
  v[a] = L::Add(L::Add(v[a], v[b]), y);
  v[d] = L::Rotr8(L::Xor(v[d], v[a]));
  v[c] = L::Add(v[c], v[d]);
  v[b] = L::Rotr7(L::Xor(v[b], v[c]));
}

// Half ADiagonal of round ARound: the four quarter-rounds of the columns (or the diagonals), each
// step done for all four before the next, so that the four independent chains lie side by side in
// the instruction stream and the processor's window always holds work from all of them.
template <class TLanes, std::size_t ARound, std::size_t ADiagonal, std::size_t... K>
[[gnu::always_inline]] inline void Half(typename TLanes::V* v, const typename TLanes::V* m, std::index_sequence<K...>) {
  using L = TLanes;
  constexpr const auto& s = kSchedule[ARound];
  // Quarter k works on words k, 4 + (k + ADiagonal) % 4, 8 + (k + 2 ADiagonal) % 4, 12 + (k + 3 ADiagonal) % 4.
  constexpr auto b = [](std::size_t k) { return 4 + (k + ADiagonal) % 4; };
  constexpr auto c = [](std::size_t k) { return 8 + (k + 2 * ADiagonal) % 4; };
  constexpr auto d = [](std::size_t k) { return 12 + (k + 3 * ADiagonal) % 4; };
  constexpr std::size_t kFirst = 8 * ADiagonal;
  ((v[K] = L::Add(L::Add(v[K], v[b(K)]), m[s[kFirst + 2 * K]])), ...);
  ((v[d(K)] = L::Rotr16(L::Xor(v[d(K)], v[K]))), ...);
  ((v[c(K)] = L::Add(v[c(K)], v[d(K)])), ...);
  ((v[b(K)] = L::Rotr12(L::Xor(v[b(K)], v[c(K)]))), ...);
  ((v[K] = L::Add(L::Add(v[K], v[b(K)]), m[s[kFirst + 2 * K + 1]])), ...);
  ((v[d(K)] = L::Rotr8(L::Xor(v[d(K)], v[K]))), ...);
  ((v[c(K)] = L::Add(v[c(K)], v[d(K)])), ...);
  ((v[b(K)] = L::Rotr7(L::Xor(v[b(K)], v[c(K)]))), ...);
}

// TLanes::kSideBySide, where set: the rounds in the order of Half (with 32 vector registers); the
// paths with 16 run out of registers in that order and spill (AVX2 13 % slower), so they keep
// the quarter-rounds one after the other.
template <class TLanes>
constexpr bool kSideBySide = requires {
  requires TLanes::kSideBySide;
};

// Round ARound with its message words named at compile time: written as a loop over the schedule,
// GCC kept the loop and fetched every word's index from the table.
template <class TLanes, std::size_t ARound>
[[gnu::always_inline]] inline void Round(typename TLanes::V* v, const typename TLanes::V* m,
                                         const std::uintptr_t* AAhead) {
  if constexpr (kSideBySide<TLanes>) {
    Half<TLanes, ARound, 0>(v, m, std::make_index_sequence<4>());
    Prefetch<TLanes, 2 * ARound>(AAhead);
    Half<TLanes, ARound, 1>(v, m, std::make_index_sequence<4>());
    Prefetch<TLanes, 2 * ARound + 1>(AAhead);
  } else {
    constexpr const auto& s = kSchedule[ARound];
    Quarter<TLanes>(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
    Quarter<TLanes>(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
    Quarter<TLanes>(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
    Quarter<TLanes>(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
    Prefetch<TLanes, 2 * ARound>(AAhead);
    Quarter<TLanes>(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
    Quarter<TLanes>(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
    Quarter<TLanes>(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
    Quarter<TLanes>(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
    Prefetch<TLanes, 2 * ARound + 1>(AAhead);
  }
}

template <class TLanes, std::size_t... ARounds>
[[gnu::always_inline]] inline void Rounds(typename TLanes::V* v, const typename TLanes::V* m,
                                          const std::uintptr_t* AAhead, std::index_sequence<ARounds...>) {
  (Round<TLanes, ARounds>(v, m, AAhead), ...);
}

// TLanes::kLanes inputs of ABlocks blocks each; the parameters as for TBLAKE3Many. AAhead holds
// the addresses of the kLanes inputs hashed next, asked for a block at a time in the order they
// will be read.
template <class TLanes>
inline void CompressLanes(const std::uint8_t* const* AInputs, std::size_t ABlocks, std::uint64_t ACounter,
                          bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
                          std::uint8_t* VOut, const std::uintptr_t* AAhead) {
  using L = TLanes;
  using V = typename L::V;
  constexpr std::size_t kLanes = L::kLanes;
  alignas(64) std::uint32_t low[kLanes];
  alignas(64) std::uint32_t high[kLanes];
  for (std::size_t i = 0; i < kLanes; ++i) {
    const std::uint64_t counter = AIncrement ? ACounter + i : ACounter;
    low[i] = static_cast<std::uint32_t>(counter);
    high[i] = static_cast<std::uint32_t>(counter >> 32);
  }
  const V counterLow = L::Load(low);
  const V counterHigh = L::Load(high);
  V h[8];
  for (std::size_t i = 0; i < 8; ++i) h[i] = L::Set1(kIV[i]);
  std::uintptr_t ahead[kLanes];
  for (std::size_t block = 0; block < ABlocks; ++block) {
    if (AAhead != nullptr) {
      for (std::size_t i = 0; i < kLanes; ++i) ahead[i] = AAhead[i] + block * kBlockSize;
    }
    V m[16];
    L::LoadMessage(AInputs, block * kBlockSize, m);
    std::uint32_t flags = AFlags;
    if (block == 0) flags |= AFlagsStart;
    if (block + 1 == ABlocks) flags |= AFlagsEnd;
    V v[16];
    for (std::size_t i = 0; i < 8; ++i) v[i] = h[i];
    for (std::size_t i = 0; i < 4; ++i) v[8 + i] = L::Set1(kIV[i]);
    v[12] = counterLow;
    v[13] = counterHigh;
    v[14] = L::Set1(static_cast<std::uint32_t>(kBlockSize));
    v[15] = L::Set1(flags);
    Rounds<L>(v, m, AAhead != nullptr ? ahead : nullptr, std::make_index_sequence<kSchedule.size()>());
    for (std::size_t i = 0; i < 8; ++i) h[i] = L::Xor(v[i], v[i + 8]);
  }
  L::StoreChainingValues(h, VOut);
}

// Whole groups of kLanes inputs on this path, the rest handed to ANarrower (same parameters).
template <class TLanes, class TNarrower>
inline void ManyLanes(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks,
                      std::uint64_t ACounter, bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart,
                      std::uint32_t AFlagsEnd, std::uint8_t* VOut, TNarrower&& ANarrower) {
  constexpr std::size_t kLanes = TLanes::kLanes;
  // Chunks are prefetched a group of lanes ahead: the next group's, and after the last one the
  // memory that follows it, which is where the tree's next chunks lie (a prefetch never faults).
  // Parents are one block each, in memory just written.
  std::uintptr_t ahead[kLanes];
  const std::size_t bytes = ABlocks * kBlockSize;
  while (ACount >= kLanes) {
    for (std::size_t i = 0; i < kLanes; ++i) {
      ahead[i] = ACount >= 2 * kLanes ? reinterpret_cast<std::uintptr_t>(AInputs[kLanes + i])
                                      : reinterpret_cast<std::uintptr_t>(AInputs[kLanes - 1]) + (i + 1) * bytes;
    }
    CompressLanes<TLanes>(AInputs, ABlocks, ACounter, AIncrement, AFlags, AFlagsStart, AFlagsEnd, VOut,
                          ABlocks > 1 ? ahead : nullptr);
    AInputs += kLanes;
    ACount -= kLanes;
    if (AIncrement) ACounter += kLanes;
    VOut += kLanes * kChainingSize;
  }
  if (ACount >= TLanes::kPadFrom) {
    // A short group (a small input's chunks, the parents of a small tree) in one pass: the missing
    // lanes repeat the last input and their chaining values are dropped.
    const std::uint8_t* padded[kLanes];
    for (std::size_t i = 0; i < kLanes; ++i) padded[i] = AInputs[std::min(i, ACount - 1)];
    alignas(64) std::uint8_t out[kLanes * kChainingSize];
    CompressLanes<TLanes>(padded, ABlocks, ACounter, AIncrement, AFlags, AFlagsStart, AFlagsEnd, out, nullptr);
    std::memcpy(VOut, out, ACount * kChainingSize);
    return;
  }
  if (ACount > 0) ANarrower(AInputs, ACount, ABlocks, ACounter, AIncrement, AFlags, AFlagsStart, AFlagsEnd, VOut);
}

}  // namespace blake3
