// Keccak-f[1600] with one lane in the low half of each of AVX-512's 128-bit registers: the 25 lanes
// and the round's temporaries fit in the 32 registers; theta's five-way xors take two vpternlogq,
// chi one (a ^ (~b & c)), and every rotation one vprolq. Compiled with -mavx512f -mavx512vl; run only
// where the processor has them.
#include <immintrin.h>

#include "IdHashSHA3Keccak.h"
#include "IdHashSHA3Paths.h"

namespace {

struct TVectorLanes {
  using TLane = __m128i;
  static TLane Load(const std::uint64_t* A) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(A)); }
  static void Store(std::uint64_t* A, TLane AValue) { _mm_storel_epi64(reinterpret_cast<__m128i*>(A), AValue); }
  static TLane Input(const std::uint8_t* A) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(A)); }
  static TLane Xor(TLane A, TLane B) { return _mm_xor_si128(A, B); }
  // The truth tables of vpternlogq over (A, B, C) = (0xF0, 0xCC, 0xAA).
  static TLane Xor3(TLane A, TLane B, TLane C) { return _mm_ternarylogic_epi64(A, B, C, 0x96); }
  static TLane Xor5(TLane A, TLane B, TLane C, TLane D, TLane E) { return Xor3(Xor3(A, B, C), D, E); }
  template <unsigned N>
  static TLane Rotate(TLane A) {
    return _mm_rol_epi64(A, N);
  }
  static TLane Chi(TLane A, TLane B, TLane C) { return _mm_ternarylogic_epi64(A, B, C, 0xD2); }
  static TLane Iota(TLane A, std::uint64_t AConstant) {
    return _mm_xor_si128(A, _mm_cvtsi64_si128(static_cast<long long>(AConstant)));
  }
};

}  // namespace

namespace sha3_avx512 {

void KeccakBlocks(T25x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount, std::size_t ARate) {
  keccak::Absorb<TVectorLanes>(VState.data(), ABlocks, ACount, ARate);
}

}  // namespace sha3_avx512
