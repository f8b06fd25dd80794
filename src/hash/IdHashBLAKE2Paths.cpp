// The implementations of BLAKE2b's compression function, best first.
#include "IdHashBLAKE2Paths.h"

#include <array>

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool HasAvx2(const TCpuFeatures& AFeatures) { return AFeatures.FAvx2; }
bool HasAvx512(const TCpuFeatures& AFeatures) { return AFeatures.FAvx2 && AFeatures.FAvx512; }

constexpr std::array<TImplementation<TBLAKE2bBlocks>, 3> kBLAKE2b = {{
    {"avx512", blake2_avx512::BLAKE2bBlocks, HasAvx512},
    {"avx2", blake2_avx2::BLAKE2bBlocks, HasAvx2},
    {"portable", blake2_portable::BLAKE2bBlocks, AlwaysSupported},
}};
#else
constexpr std::array<TImplementation<TBLAKE2bBlocks>, 1> kBLAKE2b = {{
    {"portable", blake2_portable::BLAKE2bBlocks, AlwaysSupported},
}};
#endif

}  // namespace

TDispatcher<TBLAKE2bBlocks>& BLAKE2bPaths() {
  static TDispatcher<TBLAKE2bBlocks> paths(kBLAKE2b);
  return paths;
}
