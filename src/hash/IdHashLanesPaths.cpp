// The implementations of the many-message block steps, best first.
#include "IdHashLanesPaths.h"

#include <array>

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool HasAvx2(const TCpuFeatures& AFeatures) { return AFeatures.FAvx2; }
// F, VL and BW: the byte shuffles of the big-endian loads are BW's.
bool HasAvx512(const TCpuFeatures& AFeatures) { return AFeatures.FAvx512 && AFeatures.FAvx2; }
bool HasShaNi(const TCpuFeatures& AFeatures) { return AFeatures.FSha && AFeatures.FSse41 && AFeatures.FSsse3; }

using TLanePaths = std::array<TImplementation<TLaneBlocks>, 3>;
constexpr TLanePaths kMD4 = {{
    {"avx512", lanes_avx512::MD4Blocks, HasAvx512},
    {"avx2", lanes_avx2::MD4Blocks, HasAvx2},
    {"portable", lanes_portable::MD4Blocks, AlwaysSupported},
}};
constexpr TLanePaths kMD5 = {{
    {"avx512", lanes_avx512::MD5Blocks, HasAvx512},
    {"avx2", lanes_avx2::MD5Blocks, HasAvx2},
    {"portable", lanes_portable::MD5Blocks, AlwaysSupported},
}};
constexpr TLanePaths kSHA1 = {{
    {"avx512", lanes_avx512::SHA1Blocks, HasAvx512},
    {"avx2", lanes_avx2::SHA1Blocks, HasAvx2},
    {"portable", lanes_portable::SHA1Blocks, AlwaysSupported},
}};
// SHA-256: on the AMD EPYC (Zen 4) the sixteen AVX-512 lanes ran 1.96-2.00 times OpenSSL's SHA-NI,
// the SHA extensions two messages at a time 1.45-1.70 times, eight AVX2 lanes 0.72 times
// (bench/README.md, "Multi-buffer SHA-256").
constexpr std::array<TImplementation<TLaneBlocks>, 4> kSHA256 = {{
    {"avx512", lanes_avx512::SHA256Blocks, HasAvx512},
    {"shani", lanes_shani::SHA256Blocks, HasShaNi},
    {"avx2", lanes_avx2::SHA256Blocks, HasAvx2},
    {"portable", lanes_portable::SHA256Blocks, AlwaysSupported},
}};
#else
using TLanePaths = std::array<TImplementation<TLaneBlocks>, 1>;
constexpr TLanePaths kMD4 = {{{"portable", lanes_portable::MD4Blocks, AlwaysSupported}}};
constexpr TLanePaths kMD5 = {{{"portable", lanes_portable::MD5Blocks, AlwaysSupported}}};
constexpr TLanePaths kSHA1 = {{{"portable", lanes_portable::SHA1Blocks, AlwaysSupported}}};
constexpr TLanePaths kSHA256 = {{{"portable", lanes_portable::SHA256Blocks, AlwaysSupported}}};
#endif

}  // namespace

TDispatcher<TLaneBlocks>& MD4LanePaths() {
  static TDispatcher<TLaneBlocks> paths("md4lanes", kMD4);
  return paths;
}

TDispatcher<TLaneBlocks>& MD5LanePaths() {
  static TDispatcher<TLaneBlocks> paths("md5lanes", kMD5);
  return paths;
}

TDispatcher<TLaneBlocks>& SHA1LanePaths() {
  static TDispatcher<TLaneBlocks> paths("sha1lanes", kSHA1);
  return paths;
}

TDispatcher<TLaneBlocks>& SHA256LanePaths() {
  static TDispatcher<TLaneBlocks> paths("sha256lanes", kSHA256);
  return paths;
}
