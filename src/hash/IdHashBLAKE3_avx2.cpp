// BLAKE3: eight inputs at once in AVX2 registers.
#include <immintrin.h>

#include "IdHashBLAKE3Lanes.h"
#include "IdHashBLAKE3Paths.h"
#include "IdHashBLAKE3Transpose8.h"

namespace {

// Supplies the vector operations with which ManyLanes compresses eight inputs side by side, lane l
// of each register belonging to input l. LoadMessage turns one block per input into sixteen
// registers of like-numbered words, and StoreChainingValues turns the result back into 32 bytes
// per input. Many passes the SSE4.1 path along as the narrower fallback.
struct TAvx2 {
  using V = __m256i;
  static constexpr std::size_t kLanes = 8;
  static constexpr std::size_t kPadFrom = 5;  // up to 4 fit the SSE4.1 path
  static V Set1(std::uint32_t A) { return _mm256_set1_epi32(static_cast<int>(A)); }
  // The aligned load faults unless A is on a 32-byte boundary.
  static V Load(const std::uint32_t* A) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(A)); }
  static V Add(V A, V B) { return _mm256_add_epi32(A, B); }
  static V Xor(V A, V B) { return _mm256_xor_si256(A, B); }
  static V Rotr16(V A) {
    return _mm256_shuffle_epi8(A, _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6,
                                                   7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
  }
  // AVX2 has no 32-bit rotate, but a whole-byte rotation needs just one shuffle: 0x11223344 lies
  // in memory as 44 33 22 11, and indices 1, 2, 3, 0 make it 0x44112233.
  static V Rotr8(V A) {
    return _mm256_shuffle_epi8(A, _mm256_setr_epi8(1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12, 1, 2, 3, 0, 5,
                                                   6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12));
  }
  static V Rotr12(V A) { return _mm256_or_si256(_mm256_srli_epi32(A, 12), _mm256_slli_epi32(A, 20)); }
  static V Rotr7(V A) { return _mm256_or_si256(_mm256_srli_epi32(A, 7), _mm256_slli_epi32(A, 25)); }

  static void LoadMessage(const std::uint8_t* const* AInputs, std::size_t AOffset, V* m) {
    blake3::LoadTransposed8(AInputs, 0, AOffset, m);
    blake3::LoadTransposed8(AInputs, 0, AOffset + 32, m + 8);
  }
  static void StoreChainingValues(const V* h, std::uint8_t* VOut) {
    // Transpose8 works in place and h is const, hence the copy; afterwards rows[l] holds the eight
    // words of lane l.
    V rows[8] = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]};
    blake3::Transpose8(rows);
    for (std::size_t l = 0; l < 8; ++l) _mm256_storeu_si256(reinterpret_cast<__m256i*>(VOut + 32 * l), rows[l]);
  }
};

}  // namespace

namespace blake3_avx2 {

void Many(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
          bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
          std::uint8_t* VOut) {
  blake3::ManyLanes<TAvx2>(AInputs, ACount, ABlocks, ACounter, AIncrement, AFlags, AFlagsStart, AFlagsEnd, VOut,
                           blake3_sse41::Many);
}

}  // namespace blake3_avx2
