// MD4 (RFC 1320), MD5 (RFC 1321), SHA-1 and SHA-256 (FIPS 180-4) over several messages at once,
// one message per 32-bit lane of a vector: the rounds written once over a vector type, included by
// each instruction-set file with its own.
//
// TLanes supplies: the vector type V and its lane count kLanes; Set1, Load and Store (kLanes words,
// Store only into the lanes of a mask); Add, Xor, Or, And, Rotl<n>, Shr<n>; the three-input
// functions Ch (x ? y : z), Maj, Xor3, MD5G ((x & z) | (y & ~z)) and MD5I (y ^ (x | ~z)); and
// LoadBlocks<kBigEndian>(blocks, offset, m), putting word w of the 64-byte block at offset in
// every lane's blocks into m[w].
#pragma once

#include <cstddef>
#include <cstdint>

#include "IdHashLanesPaths.h"
#include "IdHashSHA2Constants.h"

namespace lanes {

// Blocks this far ahead in every lane are asked for: the processor's own prefetching follows
// sixteen interleaved streams poorly.
constexpr std::size_t kPrefetchBlocks = 4;

// The address of a table of round constants, hidden from the optimiser: g++ otherwise builds each
// constant in a general register and copies it into a vector one, two instructions per round
// where a load broadcast into the add costs nothing beside it.
inline const std::uint32_t* Opaque(const std::uint32_t* ATable) {
#if defined(__GNUC__)
  __asm__("" : "+r"(ATable));
#endif
  return ATable;
}

// The sum of the terms that do not wait for the previous step, kept whole: g++ otherwise
// reassociates the step's additions and puts one or two of them on the chain from step to step.
template <class V>
inline V Settled(V AValue) {
#if defined(__GNUC__)
  __asm__("" : "+v"(AValue));
#endif
  return AValue;
}

// Lanes AFirst .. AFirst + kLanes - 1 of the block step: kWords chaining words, ACompress(s, m)
// the compression of one block m into the state s.
template <class TLanes, std::size_t kWords, bool kBigEndian, class TCompress>
inline void RunLanes(TLaneWords* VState, std::size_t AFirst, const std::uint8_t* const* ABlocks, std::uint32_t AActive,
                     std::size_t ACount, TCompress ACompress) {
  using L = TLanes;
  using V = typename L::V;
  constexpr std::size_t kLanes = L::kLanes;
  const std::uint32_t mask = (AActive >> AFirst) & ((1u << kLanes) - 1u);
  if (mask == 0 || ACount == 0) return;
  // A lane outside the mask reads the blocks of one inside it, so that every lane's blocks lie at
  // the same offset from its start: its result is never stored. With a stride per lane instead
  // (0 for the idle ones), g++ kept the sixteen pointers in vector registers and moved them out one
  // by one for every block.
  const std::uint8_t* at[kLanes];
  std::size_t busy = 0;
  while ((mask >> busy & 1u) == 0) ++busy;
  for (std::size_t i = 0; i < kLanes; ++i) at[i] = ABlocks[AFirst + ((mask >> i & 1u) != 0 ? i : busy)];
  V s[kWords];
  for (std::size_t w = 0; w < kWords; ++w) s[w] = L::Load(VState[w] + AFirst);
  for (std::size_t block = 0; block < ACount; ++block) {
    const std::size_t offset = block * kLaneBlockSize;
#if defined(__GNUC__)
    if (block + kPrefetchBlocks < ACount) {
      for (const std::uint8_t* lane : at) __builtin_prefetch(lane + offset + kPrefetchBlocks * kLaneBlockSize);
    }
#endif
    V m[16];
    L::template LoadBlocks<kBigEndian>(at, offset, m);
    ACompress(s, m);
  }
  for (std::size_t w = 0; w < kWords; ++w) L::Store(VState[w] + AFirst, s[w], mask);
}

// --- MD5 ---

// RFC 1321: T[i] is the integer part of 2^32 * |sin(i)|, i = 1..64 in radians.
// clang-format off
inline constexpr std::uint32_t kMD5T[64] = {
  0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
  0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
  0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
  0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
  0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
  0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
  0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
  0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};
// clang-format on

// The word each step of a round takes: round 1 in order, then 1 + 5i, 5 + 3i and 7i, mod 16.
constexpr std::size_t MD5Word(std::size_t AStep) {
  const std::size_t i = AStep % 16;
  switch (AStep / 16) {
    case 0:
      return i;
    case 1:
      return (1 + 5 * i) % 16;
    case 2:
      return (5 + 3 * i) % 16;
    default:
      return (7 * i) % 16;
  }
}

// a = b + ((a + f(b, c, d) + m + t) <<< s), f chosen by the round.
template <class L, std::size_t kStep, int kShift>
inline void MD5Step(typename L::V& a, typename L::V b, typename L::V c, typename L::V d, const typename L::V* m,
                    const std::uint32_t* t) {
  typename L::V f;
  if constexpr (kStep < 16) {
    f = L::Ch(b, c, d);
  } else if constexpr (kStep < 32) {
    f = L::MD5G(b, c, d);
  } else if constexpr (kStep < 48) {
    f = L::Xor3(b, c, d);
  } else {
    f = L::MD5I(b, c, d);
  }
  const auto sum = L::Add(f, Settled(L::Add(a, L::Add(m[MD5Word(kStep)], L::Set1(t[kStep])))));
  a = L::Add(b, L::template Rotl<kShift>(sum));
}

// Four steps from kStep on, the working variables in their turn.
template <class L, std::size_t kStep, int kS0, int kS1, int kS2, int kS3>
inline void MD5Four(typename L::V* v, const typename L::V* m, const std::uint32_t* t) {
  MD5Step<L, kStep, kS0>(v[0], v[1], v[2], v[3], m, t);
  MD5Step<L, kStep + 1, kS1>(v[3], v[0], v[1], v[2], m, t);
  MD5Step<L, kStep + 2, kS2>(v[2], v[3], v[0], v[1], m, t);
  MD5Step<L, kStep + 3, kS3>(v[1], v[2], v[3], v[0], m, t);
}

template <class L, std::size_t kStep, int kS0, int kS1, int kS2, int kS3>
inline void MD5Round(typename L::V* v, const typename L::V* m, const std::uint32_t* t) {
  MD5Four<L, kStep, kS0, kS1, kS2, kS3>(v, m, t);
  MD5Four<L, kStep + 4, kS0, kS1, kS2, kS3>(v, m, t);
  MD5Four<L, kStep + 8, kS0, kS1, kS2, kS3>(v, m, t);
  MD5Four<L, kStep + 12, kS0, kS1, kS2, kS3>(v, m, t);
}

template <class L>
inline void MD5Compress(typename L::V* s, const typename L::V* m) {
  typename L::V v[4] = {s[0], s[1], s[2], s[3]};
  const std::uint32_t* t = Opaque(kMD5T);
  MD5Round<L, 0, 7, 12, 17, 22>(v, m, t);
  MD5Round<L, 16, 5, 9, 14, 20>(v, m, t);
  MD5Round<L, 32, 4, 11, 16, 23>(v, m, t);
  MD5Round<L, 48, 6, 10, 15, 21>(v, m, t);
  for (std::size_t i = 0; i < 4; ++i) s[i] = L::Add(s[i], v[i]);
}

// --- MD4 ---

// Round 1 takes the words in order, round 2 by columns (0, 4, 8, 12, 1, ...), round 3 in the
// order 0, 8, 4, 12, 2, 10, 6, 14, 1, ...: the bit-reversed index.
constexpr std::size_t MD4Word(std::size_t AStep) {
  const std::size_t i = AStep % 16;
  switch (AStep / 16) {
    case 0:
      return i;
    case 1:
      return (i % 4) * 4 + i / 4;
    default:
      return ((i & 1) << 3) | ((i & 2) << 1) | ((i & 4) >> 1) | ((i & 8) >> 3);
  }
}

// a = (a + f(b, c, d) + m + k) <<< s.
template <class L, std::size_t kStep, int kShift>
inline void MD4Step(typename L::V& a, typename L::V b, typename L::V c, typename L::V d, const typename L::V* m) {
  typename L::V sum;
  if constexpr (kStep < 16) {
    sum = L::Add(L::Ch(b, c, d), Settled(L::Add(a, m[MD4Word(kStep)])));
  } else if constexpr (kStep < 32) {
    sum = L::Add(L::Maj(b, c, d), Settled(L::Add(a, L::Add(m[MD4Word(kStep)], L::Set1(0x5A827999u)))));
  } else {
    sum = L::Add(L::Xor3(b, c, d), Settled(L::Add(a, L::Add(m[MD4Word(kStep)], L::Set1(0x6ED9EBA1u)))));
  }
  a = L::template Rotl<kShift>(sum);
}

template <class L, std::size_t kStep, int kS0, int kS1, int kS2, int kS3>
inline void MD4Four(typename L::V* v, const typename L::V* m) {
  MD4Step<L, kStep, kS0>(v[0], v[1], v[2], v[3], m);
  MD4Step<L, kStep + 1, kS1>(v[3], v[0], v[1], v[2], m);
  MD4Step<L, kStep + 2, kS2>(v[2], v[3], v[0], v[1], m);
  MD4Step<L, kStep + 3, kS3>(v[1], v[2], v[3], v[0], m);
}

template <class L, std::size_t kStep, int kS0, int kS1, int kS2, int kS3>
inline void MD4Round(typename L::V* v, const typename L::V* m) {
  MD4Four<L, kStep, kS0, kS1, kS2, kS3>(v, m);
  MD4Four<L, kStep + 4, kS0, kS1, kS2, kS3>(v, m);
  MD4Four<L, kStep + 8, kS0, kS1, kS2, kS3>(v, m);
  MD4Four<L, kStep + 12, kS0, kS1, kS2, kS3>(v, m);
}

template <class L>
inline void MD4Compress(typename L::V* s, const typename L::V* m) {
  typename L::V v[4] = {s[0], s[1], s[2], s[3]};
  MD4Round<L, 0, 3, 7, 11, 19>(v, m);
  MD4Round<L, 16, 3, 5, 9, 13>(v, m);
  MD4Round<L, 32, 3, 9, 11, 15>(v, m);
  for (std::size_t i = 0; i < 4; ++i) s[i] = L::Add(s[i], v[i]);
}

// --- SHA-1 ---

// Word t of the schedule in w[t mod 16]: from t = 16 on, (w[t-3] ^ w[t-8] ^ w[t-14] ^ w[t-16]) <<< 1.
template <class L, std::size_t kT>
inline typename L::V SHA1Word(typename L::V* w) {
  if constexpr (kT >= 16) {
    w[kT % 16] =
        L::template Rotl<1>(L::Xor(L::Xor3(w[(kT - 3) % 16], w[(kT - 8) % 16], w[(kT - 14) % 16]), w[kT % 16]));
  }
  return w[kT % 16];
}

// e += (a <<< 5) + f(b, c, d) + k + w[t]; b <<<= 30: the other variables change names instead.
template <class L, std::size_t kT>
inline void SHA1Step(typename L::V a, typename L::V& b, typename L::V c, typename L::V d, typename L::V& e,
                     typename L::V* w) {
  typename L::V f;
  std::uint32_t k = 0;
  if constexpr (kT < 20) {
    f = L::Ch(b, c, d);
    k = 0x5A827999u;
  } else if constexpr (kT < 40) {
    f = L::Xor3(b, c, d);
    k = 0x6ED9EBA1u;
  } else if constexpr (kT < 60) {
    f = L::Maj(b, c, d);
    k = 0x8F1BBCDCu;
  } else {
    f = L::Xor3(b, c, d);
    k = 0xCA62C1D6u;
  }
  const auto word = SHA1Word<L, kT>(w);
  e = L::Add(L::template Rotl<5>(a), L::Add(f, Settled(L::Add(e, L::Add(word, L::Set1(k))))));
  b = L::template Rotl<30>(b);
}

template <class L, std::size_t kT>
inline void SHA1Five(typename L::V* v, typename L::V* w) {
  SHA1Step<L, kT>(v[0], v[1], v[2], v[3], v[4], w);
  SHA1Step<L, kT + 1>(v[4], v[0], v[1], v[2], v[3], w);
  SHA1Step<L, kT + 2>(v[3], v[4], v[0], v[1], v[2], w);
  SHA1Step<L, kT + 3>(v[2], v[3], v[4], v[0], v[1], w);
  SHA1Step<L, kT + 4>(v[1], v[2], v[3], v[4], v[0], w);
}

template <class L, std::size_t kT>
inline void SHA1Twenty(typename L::V* v, typename L::V* w) {
  SHA1Five<L, kT>(v, w);
  SHA1Five<L, kT + 5>(v, w);
  SHA1Five<L, kT + 10>(v, w);
  SHA1Five<L, kT + 15>(v, w);
}

template <class L>
inline void SHA1Compress(typename L::V* s, const typename L::V* m) {
  typename L::V w[16];
  for (std::size_t i = 0; i < 16; ++i) w[i] = m[i];
  typename L::V v[5] = {s[0], s[1], s[2], s[3], s[4]};
  SHA1Twenty<L, 0>(v, w);
  SHA1Twenty<L, 20>(v, w);
  SHA1Twenty<L, 40>(v, w);
  SHA1Twenty<L, 60>(v, w);
  for (std::size_t i = 0; i < 5; ++i) s[i] = L::Add(s[i], v[i]);
}

// --- SHA-256 ---

template <class L, int kA, int kB, int kC>
inline typename L::V Sigma(typename L::V x) {
  return L::Xor3(L::template Rotl<32 - kA>(x), L::template Rotl<32 - kB>(x), L::template Rotl<32 - kC>(x));
}

template <class L, int kA, int kB, int kShift>
inline typename L::V SmallSigma(typename L::V x) {
  return L::Xor3(L::template Rotl<32 - kA>(x), L::template Rotl<32 - kB>(x), L::template Shr<kShift>(x));
}

// Word u of the schedule into w[u mod 16], over word u - 16: s1(w[u-2]) + w[u-7] + s0(w[u-15]) +
// w[u-16]. Words 0-15 are the block's.
template <class L, std::size_t kU>
inline void SHA256Word(typename L::V* w) {
  if constexpr (kU >= 16 && kU < 64) {
    w[kU % 16] = L::Add(L::Add(SmallSigma<L, 17, 19, 10>(w[(kU - 2) % 16]), w[(kU - 7) % 16]),
                        L::Add(SmallSigma<L, 7, 18, 3>(w[(kU - 15) % 16]), w[kU % 16]));
  }
}

// h += S1(e) + Ch(e, f, g) + k + w[t]; d += h; h += S0(a) + Maj(a, b, c): the other variables
// change names instead of places.
//
// L::kSHA256Ahead says when the schedule's words are computed. 0: word t just before step t.
// From 1 to 16: word t + kSHA256Ahead just after step t, over word t + kSHA256Ahead - 16, which
// neither a step nor a word still needs. Its operations then follow the step's in program order,
// and the processor, which starts the oldest ready operation first, gives the vector units to the
// chain from step to step before the schedule: 12 made the sixteen AVX-512 lanes 3-5 % faster on
// the AMD EPYC (bench/README.md, "Multi-buffer SHA-256"). AVX2's sixteen registers cannot hold
// the words that far ahead: it computes them just in time.
template <class L, std::size_t kT>
inline void SHA256Step(typename L::V a, typename L::V b, typename L::V c, typename L::V& d, typename L::V e,
                       typename L::V f, typename L::V g, typename L::V& h, typename L::V* w, const std::uint32_t* k) {
  constexpr std::size_t kAhead = L::kSHA256Ahead;
  static_assert(kAhead <= 16);
  if constexpr (kAhead == 0) SHA256Word<L, kT>(w);
  h = L::Add(Sigma<L, 6, 11, 25>(e), L::Add(L::Ch(e, f, g), Settled(L::Add(h, L::Add(w[kT % 16], L::Set1(k[kT]))))));
  d = L::Add(d, h);
  h = L::Add(h, L::Add(Sigma<L, 2, 13, 22>(a), L::Maj(a, b, c)));
  if constexpr (kAhead > 0) SHA256Word<L, kT + kAhead>(w);
}

template <class L, std::size_t kT>
inline void SHA256Eight(typename L::V* v, typename L::V* w, const std::uint32_t* k) {
  SHA256Step<L, kT>(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], w, k);
  SHA256Step<L, kT + 1>(v[7], v[0], v[1], v[2], v[3], v[4], v[5], v[6], w, k);
  SHA256Step<L, kT + 2>(v[6], v[7], v[0], v[1], v[2], v[3], v[4], v[5], w, k);
  SHA256Step<L, kT + 3>(v[5], v[6], v[7], v[0], v[1], v[2], v[3], v[4], w, k);
  SHA256Step<L, kT + 4>(v[4], v[5], v[6], v[7], v[0], v[1], v[2], v[3], w, k);
  SHA256Step<L, kT + 5>(v[3], v[4], v[5], v[6], v[7], v[0], v[1], v[2], w, k);
  SHA256Step<L, kT + 6>(v[2], v[3], v[4], v[5], v[6], v[7], v[0], v[1], w, k);
  SHA256Step<L, kT + 7>(v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[0], w, k);
}

template <class L>
inline void SHA256Compress(typename L::V* s, const typename L::V* m) {
  typename L::V w[16];
  for (std::size_t i = 0; i < 16; ++i) w[i] = m[i];
  typename L::V v[8] = {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]};
  const std::uint32_t* k = Opaque(kSHA256K.data());
  SHA256Eight<L, 0>(v, w, k);
  SHA256Eight<L, 8>(v, w, k);
  SHA256Eight<L, 16>(v, w, k);
  SHA256Eight<L, 24>(v, w, k);
  SHA256Eight<L, 32>(v, w, k);
  SHA256Eight<L, 40>(v, w, k);
  SHA256Eight<L, 48>(v, w, k);
  SHA256Eight<L, 56>(v, w, k);
  for (std::size_t i = 0; i < 8; ++i) s[i] = L::Add(s[i], v[i]);
}

// --- The four steps over the lanes of TLanes, AFirst the first of them ---
// Each compression is passed as a lambda, not as a function pointer: through a pointer g++ left it
// out of line, and the words of the state and the block went through memory at every block.

template <class L>
inline void MD4Lanes(TLaneWords* VState, std::size_t AFirst, const std::uint8_t* const* ABlocks, std::uint32_t AActive,
                     std::size_t ACount) {
  RunLanes<L, 4, false>(VState, AFirst, ABlocks, AActive, ACount,
                        [](typename L::V* s, const typename L::V* m) { MD4Compress<L>(s, m); });
}

template <class L>
inline void MD5Lanes(TLaneWords* VState, std::size_t AFirst, const std::uint8_t* const* ABlocks, std::uint32_t AActive,
                     std::size_t ACount) {
  RunLanes<L, 4, false>(VState, AFirst, ABlocks, AActive, ACount,
                        [](typename L::V* s, const typename L::V* m) { MD5Compress<L>(s, m); });
}

template <class L>
inline void SHA1Lanes(TLaneWords* VState, std::size_t AFirst, const std::uint8_t* const* ABlocks, std::uint32_t AActive,
                      std::size_t ACount) {
  RunLanes<L, 5, true>(VState, AFirst, ABlocks, AActive, ACount,
                       [](typename L::V* s, const typename L::V* m) { SHA1Compress<L>(s, m); });
}

template <class L>
inline void SHA256Lanes(TLaneWords* VState, std::size_t AFirst, const std::uint8_t* const* ABlocks,
                        std::uint32_t AActive, std::size_t ACount) {
  RunLanes<L, 8, true>(VState, AFirst, ABlocks, AActive, ACount,
                       [](typename L::V* s, const typename L::V* m) { SHA256Compress<L>(s, m); });
}

}  // namespace lanes
