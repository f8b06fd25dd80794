// BLAKE2b's rounds with the 4x4 working vector in four 256-bit registers, one row each: the four
// column steps run side by side, then the rows are turned (permutes within each register) so that
// the diagonals stand in columns, and turned back after the diagonal steps.
//
// kAvx512 selects AVX-512 VL: rotations by vprorq, and each round's message words gathered by one
// two-register permute (vpermt2q) from the block held in two 512-bit registers. Without it the
// rotations are byte shuffles and shifts, and the message words are gathered one by one.
//
// Everything here sits in an unnamed namespace on purpose: each instruction-set file gets its own
// copy, compiled with its own flags. A shared inline copy would let the linker keep the one built
// for the wider instruction set and run it on a processor that lacks it.
#pragma once

#include <immintrin.h>

#include <cstring>
#include <utility>

#include "IdHashBLAKE2Constants.h"
#include "IdHashBLAKE2Paths.h"

namespace {

namespace blake2_vector {

template <bool kAvx512>
struct TRotations {
  __m256i FRot24, FRot16;
  TRotations()
      : FRot24(_mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, 3, 4, 5, 6, 7, 0, 1, 2, 11, 12,
                                13, 14, 15, 8, 9, 10)),
        FRot16(_mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, 2, 3, 4, 5, 6, 7, 0, 1, 10, 11,
                                12, 13, 14, 15, 8, 9)) {}

  static __m256i Rot32(__m256i x) {
    if constexpr (kAvx512) {
      return _mm256_ror_epi64(x, 32);
    } else {
      return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1));
    }
  }
  __m256i Rot24(__m256i x) const {
    if constexpr (kAvx512) {
      return _mm256_ror_epi64(x, 24);
    } else {
      return _mm256_shuffle_epi8(x, FRot24);
    }
  }
  __m256i Rot16(__m256i x) const {
    if constexpr (kAvx512) {
      return _mm256_ror_epi64(x, 16);
    } else {
      return _mm256_shuffle_epi8(x, FRot16);
    }
  }
  static __m256i Rot63(__m256i x) {
    if constexpr (kAvx512) {
      return _mm256_ror_epi64(x, 63);
    } else {
      return _mm256_or_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x));
    }
  }
};

// The message of one block, as the rounds read it.
template <bool kAvx512>
struct TMessage;

template <>
struct TMessage<false> {
  std::uint64_t FWords[16];
  explicit TMessage(const std::uint8_t* ABlock) { std::memcpy(FWords, ABlock, sizeof FWords); }
  // Words a, b, c, d in lanes 0..3.
  template <unsigned A, unsigned B, unsigned C, unsigned D>
  __m256i Gather() const {
    return _mm256_set_epi64x(static_cast<long long>(FWords[D]), static_cast<long long>(FWords[C]),
                             static_cast<long long>(FWords[B]), static_cast<long long>(FWords[A]));
  }
};

#if defined(__AVX512F__)
template <>
struct TMessage<true> {
  __m512i FLow, FHigh;  // words 0..7 and 8..15
  explicit TMessage(const std::uint8_t* ABlock)
      : FLow(_mm512_loadu_si512(ABlock)), FHigh(_mm512_loadu_si512(ABlock + 64)) {}
  template <unsigned A, unsigned B, unsigned C, unsigned D>
  __m256i Gather() const {
    const __m512i index = _mm512_setr_epi64(A, B, C, D, 0, 0, 0, 0);
    const auto all = static_cast<__v8di>(_mm512_permutex2var_epi64(FLow, index, FHigh));
    // The low half, taken without the cast intrinsic: GCC 12 warns wrongly (maybe-uninitialized)
    // about it, as about every intrinsic that starts from an undefined register.
    return reinterpret_cast<__m256i>(__builtin_shufflevector(all, all, 0, 1, 2, 3));
  }
};
#endif

template <bool kAvx512>
struct TRows {
  __m256i FA, FB, FC, FD;

  // Half of the mixing function on all four columns (or diagonals) at once.
  void Half1(const TRotations<kAvx512>& ARot, __m256i AWords) {
    FA = _mm256_add_epi64(_mm256_add_epi64(FA, FB), AWords);
    FD = ARot.Rot32(_mm256_xor_si256(FD, FA));
    FC = _mm256_add_epi64(FC, FD);
    FB = ARot.Rot24(_mm256_xor_si256(FB, FC));
  }
  void Half2(const TRotations<kAvx512>& ARot, __m256i AWords) {
    FA = _mm256_add_epi64(_mm256_add_epi64(FA, FB), AWords);
    FD = ARot.Rot16(_mm256_xor_si256(FD, FA));
    FC = _mm256_add_epi64(FC, FD);
    FB = ARot.Rot63(_mm256_xor_si256(FB, FC));
  }
  // Row b turned left by one word, c by two, d by three: the diagonals stand in columns.
  void Diagonalise() {
    FB = _mm256_permute4x64_epi64(FB, _MM_SHUFFLE(0, 3, 2, 1));
    FC = _mm256_permute4x64_epi64(FC, _MM_SHUFFLE(1, 0, 3, 2));
    FD = _mm256_permute4x64_epi64(FD, _MM_SHUFFLE(2, 1, 0, 3));
  }
  void Undiagonalise() {
    FB = _mm256_permute4x64_epi64(FB, _MM_SHUFFLE(2, 1, 0, 3));
    FC = _mm256_permute4x64_epi64(FC, _MM_SHUFFLE(1, 0, 3, 2));
    FD = _mm256_permute4x64_epi64(FD, _MM_SHUFFLE(0, 3, 2, 1));
  }
};

template <bool kAvx512, unsigned R>
inline void Round(TRows<kAvx512>& VRows, const TRotations<kAvx512>& ARot, const TMessage<kAvx512>& AMessage) {
  constexpr const std::uint8_t* s = blake2b::kSigma[R];
  VRows.Half1(ARot, AMessage.template Gather<s[0], s[2], s[4], s[6]>());
  VRows.Half2(ARot, AMessage.template Gather<s[1], s[3], s[5], s[7]>());
  VRows.Diagonalise();
  VRows.Half1(ARot, AMessage.template Gather<s[8], s[10], s[12], s[14]>());
  VRows.Half2(ARot, AMessage.template Gather<s[9], s[11], s[13], s[15]>());
  VRows.Undiagonalise();
}

template <bool kAvx512, unsigned... R>
inline void Rounds(TRows<kAvx512>& VRows, const TRotations<kAvx512>& ARot, const TMessage<kAvx512>& AMessage,
                   std::integer_sequence<unsigned, R...>) {
  (Round<kAvx512, R>(VRows, ARot, AMessage), ...);
}

template <bool kAvx512>
void Blocks(TBLAKE2bState& VState, const std::uint8_t* ABlocks, std::size_t ACount, bool ALast,
            std::size_t ALastBytes) {
  const TRotations<kAvx512> rot;
  const __m256i iv0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blake2b::kIV.data()));
  const __m256i iv1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blake2b::kIV.data() + 4));
  __m256i h0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(VState.FH.data()));
  __m256i h1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(VState.FH.data() + 4));
  std::uint64_t low = VState.FCountLow;
  std::uint64_t high = VState.FCountHigh;
  for (std::size_t i = 0; i < ACount; ++i, ABlocks += blake2b::kBlock) {
    const bool final = ALast && i + 1 == ACount;
    const std::uint64_t add = final ? ALastBytes : blake2b::kBlock;
    low += add;
    if (low < add) ++high;
    const TMessage<kAvx512> message(ABlocks);
    TRows<kAvx512> rows{h0, h1, iv0,
                        _mm256_xor_si256(iv1, _mm256_set_epi64x(0, final ? -1 : 0, static_cast<long long>(high),
                                                                static_cast<long long>(low)))};
    Rounds(rows, rot, message, std::make_integer_sequence<unsigned, 12>{});
    h0 = _mm256_xor_si256(h0, _mm256_xor_si256(rows.FA, rows.FC));
    h1 = _mm256_xor_si256(h1, _mm256_xor_si256(rows.FB, rows.FD));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(VState.FH.data()), h0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(VState.FH.data() + 4), h1);
  VState.FCountLow = low;
  VState.FCountHigh = high;
}

}  // namespace blake2_vector

}  // namespace
