// The implementations of the SHA-1 compression function, best first.
#include "IdHashSHAPaths.h"

#include <array>

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool HasShaNi(const TCpuFeatures& AFeatures) { return AFeatures.FSha && AFeatures.FSse41 && AFeatures.FSsse3; }

constexpr std::array<TImplementation<TSHA1Blocks>, 2> kSHA1 = {{
    {"shani", sha_shani::SHA1Blocks, HasShaNi},
    {"portable", sha_portable::SHA1Blocks, AlwaysSupported},
}};
#else
constexpr std::array<TImplementation<TSHA1Blocks>, 1> kSHA1 = {{
    {"portable", sha_portable::SHA1Blocks, AlwaysSupported},
}};
#endif

}  // namespace

TDispatcher<TSHA1Blocks>& SHA1Paths() {
  static TDispatcher<TSHA1Blocks> paths(kSHA1);
  return paths;
}
