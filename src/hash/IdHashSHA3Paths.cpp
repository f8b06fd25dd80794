// The implementations of the SHA-3 family's absorbing step, best first.
#include "IdHashSHA3Paths.h"

#include <array>

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Both flags are needed because the bmi2 path is compiled with -mbmi and -mbmi2 together; a
// processor reporting just one of them fails this test.
bool HasBmi2(const TCpuFeatures& AFeatures) { return AFeatures.FBmi1 && AFeatures.FBmi2; }
bool HasAvx512(const TCpuFeatures& AFeatures) { return AFeatures.FAvx512; }

constexpr std::array<TImplementation<TKeccakBlocks>, 3> kSHA3 = {{
    {"avx512", sha3_avx512::KeccakBlocks, HasAvx512},
    {"bmi2", sha3_bmi2::KeccakBlocks, HasBmi2},
    {"portable", sha3_portable::KeccakBlocks, AlwaysSupported},
}};
#else
constexpr std::array<TImplementation<TKeccakBlocks>, 1> kSHA3 = {{
    {"portable", sha3_portable::KeccakBlocks, AlwaysSupported},
}};
#endif

}  // namespace

TDispatcher<TKeccakBlocks>& SHA3Paths() {
  // Constructed on the first call, which the language makes thread-safe; later calls return this
  // same object.
  static TDispatcher<TKeccakBlocks> paths("sha3", kSHA3);
  return paths;
}
