// The implementations of the many-message block steps, best first.
#include "IdHashLanesPaths.h"

#include <array>

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool HasAvx2(const TCpuFeatures& AFeatures) { return AFeatures.FAvx2; }
// F, VL and BW: the byte shuffles of the big-endian loads are BW's.
bool HasAvx512(const TCpuFeatures& AFeatures) { return AFeatures.FAvx512 && AFeatures.FAvx2; }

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
constexpr TLanePaths kSHA256 = {{
    {"avx512", lanes_avx512::SHA256Blocks, HasAvx512},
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
