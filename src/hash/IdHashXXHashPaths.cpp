// The implementations of the xxHash family's stripe steps, best first.
#include "IdHashXXHashPaths.h"

#include <array>

namespace {

constexpr std::array<TImplementation<TXXH32Stripes>, 1> kXXH32 = {{
    {"portable", xxh_portable::XXH32Stripes, AlwaysSupported},
}};
constexpr std::array<TImplementation<TXXH64Stripes>, 1> kXXH64 = {{
    {"portable", xxh_portable::XXH64Stripes, AlwaysSupported},
}};

#if defined(__x86_64__) || defined(__i386__)
// A plain function, so its address can stand in the constexpr table below.
bool HasAvx512(const TCpuFeatures& AFeatures) { return AFeatures.FAvx512; }
bool HasAvx2(const TCpuFeatures& AFeatures) { return AFeatures.FAvx2; }

// Every entry must leave the same accumulators and return the same position in the block, because
// TXXH3Input passes that position to its next call: 4 stripes from position 14 scramble after two
// and return 2.
constexpr std::array<TImplementation<TXXH3Stripes>, 3> kXXH3 = {{
    {"avx512", xxh_avx512::XXH3Stripes, HasAvx512},
    {"avx2", xxh_avx2::XXH3Stripes, HasAvx2},
    {"portable", xxh_portable::XXH3Stripes, AlwaysSupported},
}};
#else
constexpr std::array<TImplementation<TXXH3Stripes>, 1> kXXH3 = {{
    {"portable", xxh_portable::XXH3Stripes, AlwaysSupported},
}};
#endif

}  // namespace

TDispatcher<TXXH32Stripes>& XXH32Paths() {
  // Built on the first call, once even if threads race; later calls share it.
  static TDispatcher<TXXH32Stripes> paths("xxh32", kXXH32);
  return paths;
}

TDispatcher<TXXH64Stripes>& XXH64Paths() {
  static TDispatcher<TXXH64Stripes> paths("xxh64", kXXH64);
  return paths;
}

// TXXH3Input takes its function from here once, so one input keeps one implementation throughout.
TDispatcher<TXXH3Stripes>& XXH3Paths() {
  static TDispatcher<TXXH3Stripes> paths("xxh3", kXXH3);
  return paths;
}
