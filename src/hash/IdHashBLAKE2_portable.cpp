// The portable BLAKE2b compression function: the twelve rounds unrolled in plain 64-bit code, every
// message index a constant.
#include <bit>
#include <cstring>
#include <utility>

#include "IdHashBLAKE2Constants.h"
#include "IdHashBLAKE2Paths.h"

namespace {

// Message word I of the block, least significant byte first, read where it lies: copied into an
// array of its own first, the message costs GCC a quarter of the speed.
template <unsigned I>
inline std::uint64_t Word(const std::uint8_t* ABlock) {
  const std::uint8_t* p = ABlock + std::size_t{8} * I;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  } else {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
  }
}

// The mixing function on four words of the working vector, with two message words.
inline void G(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d, std::uint64_t x,
              std::uint64_t y) {
  a += b + x;
  d = std::rotr(d ^ a, 32);
  c += d;
  b = std::rotr(b ^ c, 24);
  a += b + y;
  d = std::rotr(d ^ a, 16);
  c += d;
  b = std::rotr(b ^ c, 63);
}

// The rounds are unrolled through the template, so that every message index is a constant.
template <unsigned R>
inline void Round(std::uint64_t (&v)[16], const std::uint8_t* m) {
  constexpr const std::uint8_t* s = blake2b::kSigma[R];
  G(v[0], v[4], v[8], v[12], Word<s[0]>(m), Word<s[1]>(m));
  G(v[1], v[5], v[9], v[13], Word<s[2]>(m), Word<s[3]>(m));
  G(v[2], v[6], v[10], v[14], Word<s[4]>(m), Word<s[5]>(m));
  G(v[3], v[7], v[11], v[15], Word<s[6]>(m), Word<s[7]>(m));
  G(v[0], v[5], v[10], v[15], Word<s[8]>(m), Word<s[9]>(m));
  G(v[1], v[6], v[11], v[12], Word<s[10]>(m), Word<s[11]>(m));
  G(v[2], v[7], v[8], v[13], Word<s[12]>(m), Word<s[13]>(m));
  G(v[3], v[4], v[9], v[14], Word<s[14]>(m), Word<s[15]>(m));
}

template <unsigned... R>
inline void Rounds(std::uint64_t (&v)[16], const std::uint8_t* m, std::integer_sequence<unsigned, R...>) {
  (Round<R>(v, m), ...);
}

inline void Blocks(TBLAKE2bState& VState, const std::uint8_t* ABlocks, std::size_t ACount, bool ALast,
                   std::size_t ALastBytes) {
  for (std::size_t i = 0; i < ACount; ++i, ABlocks += blake2b::kBlock) {
    const bool final = ALast && i + 1 == ACount;
    const std::uint64_t add = final ? ALastBytes : blake2b::kBlock;
    VState.FCountLow += add;
    if (VState.FCountLow < add) ++VState.FCountHigh;
    std::uint64_t v[16];
    for (std::size_t j = 0; j < 8; ++j) {
      v[j] = VState.FH[j];
      v[j + 8] = blake2b::kIV[j];
    }
    v[12] ^= VState.FCountLow;
    v[13] ^= VState.FCountHigh;
    if (final) v[14] = ~v[14];
    Rounds(v, ABlocks, std::make_integer_sequence<unsigned, 12>{});
    for (std::size_t j = 0; j < 8; ++j) VState.FH[j] ^= v[j] ^ v[j + 8];
  }
}

}  // namespace

namespace blake2_portable {

void BLAKE2bBlocks(TBLAKE2bState& VState, const std::uint8_t* ABlocks, std::size_t ACount, bool ALast,
                   std::size_t ALastBytes) {
  Blocks(VState, ABlocks, ACount, ALast, ALastBytes);
}

}  // namespace blake2_portable
