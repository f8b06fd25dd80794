// BLAKE3: four inputs at once in SSE4.1 registers.
#include <immintrin.h>

#include "IdHashBLAKE3Lanes.h"
#include "IdHashBLAKE3Paths.h"
#include "IdHashBLAKE3Rows.h"

namespace {

// Supplies the four-lane vector operations with which the shared BLAKE3 templates are
// instantiated, and exposes the results as Chunk and Many. Inside the lanes a register holds the
// same 32-bit word of four different inputs, so message words are transposed on the way in and
// chaining values on the way out. Many hands Rows to ManyLanes along with its own arguments, while
// Chunk goes straight to the row form.
struct TSse41 {
  using V = __m128i;
  static constexpr std::size_t kLanes = 4;
  static constexpr std::size_t kPadFrom = 2;  // one input is cheaper in rows (ManyRows)
  static V Set1(std::uint32_t A) { return _mm_set1_epi32(static_cast<int>(A)); }
  // A must lie on a 16-byte boundary, since the aligned load faults otherwise; input bytes go
  // through LoadU instead.
  static V Load(const std::uint32_t* A) { return _mm_load_si128(reinterpret_cast<const __m128i*>(A)); }
  static V Add(V A, V B) { return _mm_add_epi32(A, B); }
  static V Xor(V A, V B) { return _mm_xor_si128(A, B); }
  // A rotation by whole bytes is one shuffle: result byte 0 takes source byte 2, so 0x11223344
  // becomes 0x33441122.
  static V Rotr16(V A) {
    return _mm_shuffle_epi8(A, _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
  }
  static V Rotr8(V A) {
    return _mm_shuffle_epi8(A, _mm_setr_epi8(1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12));
  }
  static V Rotr12(V A) { return _mm_or_si128(_mm_srli_epi32(A, 12), _mm_slli_epi32(A, 20)); }
  static V Rotr7(V A) { return _mm_or_si128(_mm_srli_epi32(A, 7), _mm_slli_epi32(A, 25)); }

  // Works in place, so all four temporaries must be taken before a is overwritten. t0 is a0 b0 a1
  // b1 and t1 is c0 d0 c1 d1, which makes the new a equal a0 b0 c0 d0.
  static void Transpose(V& a, V& b, V& c, V& d) {
    const V t0 = _mm_unpacklo_epi32(a, b);
    const V t1 = _mm_unpacklo_epi32(c, d);
    const V t2 = _mm_unpackhi_epi32(a, b);
    const V t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t1);
    b = _mm_unpackhi_epi64(t0, t1);
    c = _mm_unpacklo_epi64(t2, t3);
    d = _mm_unpackhi_epi64(t2, t3);
  }
  static V LoadU(const std::uint8_t* A) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(A)); }
  // Reads 64 bytes at AOffset from all four inputs, so each pointer must be readable there.
  // Quarter q = 1 covers bytes 16 to 31 and fills m[4] to m[7].
  static void LoadMessage(const std::uint8_t* const* AInputs, std::size_t AOffset, V* m) {
    for (std::size_t q = 0; q < 4; ++q) {
      V* w = m + 4 * q;
      for (std::size_t l = 0; l < 4; ++l) w[l] = LoadU(AInputs[l] + AOffset + 16 * q);
      Transpose(w[0], w[1], w[2], w[3]);
    }
  }
  // Writes 128 bytes, 32 for each lane: lane 2 lands in bytes 64 to 95.
  static void StoreChainingValues(const V* h, std::uint8_t* VOut) {
    V low[4] = {h[0], h[1], h[2], h[3]};
    V high[4] = {h[4], h[5], h[6], h[7]};
    Transpose(low[0], low[1], low[2], low[3]);
    Transpose(high[0], high[1], high[2], high[3]);
    for (std::size_t l = 0; l < 4; ++l) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(VOut + 32 * l), low[l]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(VOut + 32 * l + 16), high[l]);
    }
  }
};

// One input's state in rows: the same rotations.
void Rows(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
          bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
          std::uint8_t* VOut) {
  blake3::ManyRows<TSse41>(AInputs, ACount, ABlocks, ACounter, AIncrement, AFlags, AFlagsStart, AFlagsEnd, VOut);
}

}  // namespace

namespace blake3_sse41 {

void Chunk(const std::uint8_t* AData, std::size_t ALength, std::uint64_t ACounter, std::uint32_t AFlagsEnd,
           std::uint8_t* VOut) {
  blake3::ChunkRows<TSse41>(AData, ALength, ACounter, AFlagsEnd, VOut);
}

void Many(const std::uint8_t* const* AInputs, std::size_t ACount, std::size_t ABlocks, std::uint64_t ACounter,
          bool AIncrement, std::uint32_t AFlags, std::uint32_t AFlagsStart, std::uint32_t AFlagsEnd,
          std::uint8_t* VOut) {
  blake3::ManyLanes<TSse41>(AInputs, ACount, ABlocks, ACounter, AIncrement, AFlags, AFlagsStart, AFlagsEnd, VOut, Rows);
}

}  // namespace blake3_sse41
