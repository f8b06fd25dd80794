// The implementations of the SHA family's compression functions, best first.
#include "IdHashSHAPaths.h"

#include <array>

namespace {

#if defined(__x86_64__) || defined(__i386__)
// The shani code needs more than the SHA instructions: its byte shuffle is SSSE3, and SHA-1's
// final extract of E is SSE4.1.
bool HasShaNi(const TCpuFeatures& AFeatures) { return AFeatures.FSha && AFeatures.FSse41 && AFeatures.FSsse3; }

constexpr std::array<TImplementation<TSHA1Blocks>, 2> kSHA1 = {{
    {"shani", sha_shani::SHA1Blocks, HasShaNi},
    {"portable", sha_portable::SHA1Blocks, AlwaysSupported},
}};
constexpr std::array<TImplementation<TSHA256Blocks>, 2> kSHA256 = {{
    {"shani", sha_shani::SHA256Blocks, HasShaNi},
    {"portable", sha_portable::SHA256Blocks, AlwaysSupported},
}};
bool HasAvx2(const TCpuFeatures& AFeatures) { return AFeatures.FAvx2 && AFeatures.FBmi1 && AFeatures.FBmi2; }
// Built on HasAvx2, so a processor that passes here also passes the avx2 test; in kSHA512 just the
// order of the entries puts this path ahead.
bool HasAvx512(const TCpuFeatures& AFeatures) { return AFeatures.FAvx512 && HasAvx2(AFeatures); }

// No shani entry here: the sha_shani namespace declares block functions for SHA-1 and SHA-256
// alone.
constexpr std::array<TImplementation<TSHA512Blocks>, 3> kSHA512 = {{
    {"avx512", sha_avx512::SHA512Blocks, HasAvx512},
    {"avx2", sha_avx2::SHA512Blocks, HasAvx2},
    {"portable", sha_portable::SHA512Blocks, AlwaysSupported},
}};
#else
// The sha_shani, sha_avx2 and sha_avx512 namespaces are declared for x86 alone, so a table naming
// them would not compile here.
constexpr std::array<TImplementation<TSHA1Blocks>, 1> kSHA1 = {{
    {"portable", sha_portable::SHA1Blocks, AlwaysSupported},
}};
constexpr std::array<TImplementation<TSHA256Blocks>, 1> kSHA256 = {{
    {"portable", sha_portable::SHA256Blocks, AlwaysSupported},
}};
constexpr std::array<TImplementation<TSHA512Blocks>, 1> kSHA512 = {{
    {"portable", sha_portable::SHA512Blocks, AlwaysSupported},
}};
#endif

}  // namespace

TDispatcher<TSHA1Blocks>& SHA1Paths() {
  // A function-local static is built on first use, so a caller running during another file's
  // static initialisation still gets a constructed dispatcher.
  static TDispatcher<TSHA1Blocks> paths("sha1", kSHA1);
  return paths;
}

TDispatcher<TSHA256Blocks>& SHA256Paths() {
  static TDispatcher<TSHA256Blocks> paths("sha256", kSHA256);
  return paths;
}

TDispatcher<TSHA512Blocks>& SHA512Paths() {
  static TDispatcher<TSHA512Blocks> paths("sha512", kSHA512);
  return paths;
}
