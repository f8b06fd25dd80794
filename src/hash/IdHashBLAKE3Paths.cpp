// The implementations of BLAKE3's many-input compression, best first.
#include "IdHashBLAKE3Paths.h"

#include <array>

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Offers the dispatcher a table of many-input functions, each with a CPU test, and derives the
// single-chunk function from whichever entry it chose, so that both suit the same processor. Each
// wider test includes the narrower ones, since the AVX2 path calls SSE4.1 code.
bool HasSse41(const TCpuFeatures& AFeatures) { return AFeatures.FSse41 && AFeatures.FSsse3; }
bool HasAvx2(const TCpuFeatures& AFeatures) { return AFeatures.FAvx2 && HasSse41(AFeatures); }
bool HasAvx512(const TCpuFeatures& AFeatures) { return AFeatures.FAvx512 && HasAvx2(AFeatures); }

constexpr std::array<TImplementation<TBLAKE3Many>, 4> kBLAKE3 = {{
    {"avx512", blake3_avx512::Many, HasAvx512},
    {"avx2", blake3_avx2::Many, HasAvx2},
    {"sse41", blake3_sse41::Many, HasSse41},
    {"portable", blake3_portable::Many, AlwaysSupported},
}};
#else
constexpr std::array<TImplementation<TBLAKE3Many>, 1> kBLAKE3 = {{
    {"portable", blake3_portable::Many, AlwaysSupported},
}};
#endif

}  // namespace

TDispatcher<TBLAKE3Many>& BLAKE3Paths() {
  static TDispatcher<TBLAKE3Many> paths("blake3", kBLAKE3);
  return paths;
}

TBLAKE3Chunk* BLAKE3ChunkFunction() {
#if defined(__x86_64__) || defined(__i386__)
  TBLAKE3Many* const many = BLAKE3Paths().Function();
  if (many == blake3_avx512::Many) return blake3_avx512::Chunk;
  // AVX2 lands here too: it has no chunk function of its own, and HasAvx2 already requires SSE4.1.
  if (many != blake3_portable::Many) return blake3_sse41::Chunk;
#endif
  return blake3_portable::Chunk;
}
