// The constants of the xxHash family (the primes, XXH3's default 192-byte secret) and the scalar
// pieces that every implementation of XXH3's stripe step shares.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace xxh {

inline constexpr std::uint32_t kPrime32_1 = 0x9E3779B1u;
inline constexpr std::uint32_t kPrime32_2 = 0x85EBCA77u;
inline constexpr std::uint32_t kPrime32_3 = 0xC2B2AE3Du;
inline constexpr std::uint32_t kPrime32_4 = 0x27D4EB2Fu;
inline constexpr std::uint32_t kPrime32_5 = 0x165667B1u;

inline constexpr std::uint64_t kPrime64_1 = 0x9E3779B185EBCA87u;
inline constexpr std::uint64_t kPrime64_2 = 0xC2B2AE3D27D4EB4Fu;
inline constexpr std::uint64_t kPrime64_3 = 0x165667B19E3779F9u;
inline constexpr std::uint64_t kPrime64_4 = 0x85EBCA77C2B2AE63u;
inline constexpr std::uint64_t kPrime64_5 = 0x27D4EB2F165667C5u;

inline constexpr std::uint64_t kPrimeMx1 = 0x165667919E3779F9u;
inline constexpr std::uint64_t kPrimeMx2 = 0x9FB21C651E98DF25u;

// XXH3: 64-byte stripes of eight 64-bit lanes; a block is 16 stripes, one per 8-byte step of the
// secret, followed by a scramble with the secret's last 64 bytes.
inline constexpr std::size_t kStripe = 64;
inline constexpr std::size_t kSecretSize = 192;
inline constexpr std::size_t kStripesPerBlock = (kSecretSize - kStripe) / 8;
inline constexpr std::size_t kBlock = kStripe * kStripesPerBlock;
inline constexpr std::size_t kScrambleOffset = kSecretSize - kStripe;
// The secret of the stripe that ends a long input, and of the two final merges.
inline constexpr std::size_t kLastStripeOffset = kSecretSize - 71;
inline constexpr std::size_t kMergeLowOffset = 11;
inline constexpr std::size_t kMergeHighOffset = kSecretSize - 75;
// Inputs of up to this many bytes take the short and medium computations, which need them whole.
inline constexpr std::size_t kMidSizeMax = 240;

// clang-format off
alignas(64) inline constexpr std::array<std::uint8_t, kSecretSize> kSecret = {
  0xb8, 0xfe, 0x6c, 0x39, 0x23, 0xa4, 0x4b, 0xbe, 0x7c, 0x01, 0x81, 0x2c, 0xf7, 0x21, 0xad, 0x1c,
  0xde, 0xd4, 0x6d, 0xe9, 0x83, 0x90, 0x97, 0xdb, 0x72, 0x40, 0xa4, 0xa4, 0xb7, 0xb3, 0x67, 0x1f,
  0xcb, 0x79, 0xe6, 0x4e, 0xcc, 0xc0, 0xe5, 0x78, 0x82, 0x5a, 0xd0, 0x7d, 0xcc, 0xff, 0x72, 0x21,
  0xb8, 0x08, 0x46, 0x74, 0xf7, 0x43, 0x24, 0x8e, 0xe0, 0x35, 0x90, 0xe6, 0x81, 0x3a, 0x26, 0x4c,
  0x3c, 0x28, 0x52, 0xbb, 0x91, 0xc3, 0x00, 0xcb, 0x88, 0xd0, 0x65, 0x8b, 0x1b, 0x53, 0x2e, 0xa3,
  0x71, 0x64, 0x48, 0x97, 0xa2, 0x0d, 0xf9, 0x4e, 0x38, 0x19, 0xef, 0x46, 0xa9, 0xde, 0xac, 0xd8,
  0xa8, 0xfa, 0x76, 0x3f, 0xe3, 0x9c, 0x34, 0x3f, 0xf9, 0xdc, 0xbb, 0xc7, 0xc7, 0x0b, 0x4f, 0x1d,
  0x8a, 0x51, 0xe0, 0x4b, 0xcd, 0xb4, 0x59, 0x31, 0xc8, 0x9f, 0x7e, 0xc9, 0xd9, 0x78, 0x73, 0x64,
  0xea, 0xc5, 0xac, 0x83, 0x34, 0xd3, 0xeb, 0xc3, 0xc5, 0x81, 0xa0, 0xff, 0xfa, 0x13, 0x63, 0xeb,
  0x17, 0x0d, 0xdd, 0x51, 0xb7, 0xf0, 0xda, 0x49, 0xd3, 0x16, 0x55, 0x26, 0x29, 0xd4, 0x68, 0x9e,
  0x2b, 0x16, 0xbe, 0x58, 0x7d, 0x47, 0xa1, 0xfc, 0x8f, 0xf8, 0xb8, 0xd1, 0x7a, 0xd0, 0x31, 0xce,
  0x45, 0xcb, 0x3a, 0x8f, 0x95, 0x16, 0x04, 0x28, 0xaf, 0xd7, 0xfb, 0xca, 0xbb, 0x4b, 0x40, 0x7e,
};
// clang-format on

// Every multi-byte value of the input and of the secret is read low byte first.
inline std::uint32_t Read32(const std::uint8_t* AAt) {
  std::uint32_t value = 0;
  std::memcpy(&value, AAt, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
  return value;
}

inline std::uint64_t Read64(const std::uint8_t* AAt) {
  std::uint64_t value = 0;
  std::memcpy(&value, AAt, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

inline std::uint64_t Secret64(std::size_t AOffset) { return Read64(kSecret.data() + AOffset); }

// The eight accumulators of XXH3's long inputs.
struct alignas(64) TXXH3Acc {
  std::array<std::uint64_t, 8> FLanes;
};

inline constexpr TXXH3Acc kXXH3InitialAcc = {
    {kPrime32_3, kPrime64_1, kPrime64_2, kPrime64_3, kPrime64_4, kPrime32_2, kPrime64_5, kPrime32_1}};

// One stripe into the accumulators with the secret at AKey: each lane adds the product of the low
// and high halves of (input xor secret) to itself, and the plain input to its neighbour.
inline void AccumulateStripe(TXXH3Acc& VAcc, const std::uint8_t* AStripe, const std::uint8_t* AKey) {
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t data = Read64(AStripe + 8 * i);
    const std::uint64_t mixed = data ^ Read64(AKey + 8 * i);
    VAcc.FLanes[i ^ 1] += data;
    VAcc.FLanes[i] += (mixed & 0xFFFFFFFFu) * (mixed >> 32);
  }
}

// The end of every block: the accumulators folded onto themselves and with the secret's last 64
// bytes, then multiplied by a 32-bit prime.
inline void ScrambleAcc(TXXH3Acc& VAcc) {
  for (std::size_t i = 0; i < 8; ++i) {
    std::uint64_t lane = VAcc.FLanes[i];
    lane ^= lane >> 47;
    lane ^= Secret64(kScrambleOffset + 8 * i);
    VAcc.FLanes[i] = lane * kPrime32_1;
  }
}

}  // namespace xxh
