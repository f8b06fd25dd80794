// The implementations of the CRC-16 and CRC-32 updates, best first.
#include "IdHashCRCPaths.h"

#include <array>

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool HasPclmul(const TCpuFeatures& AFeatures) { return AFeatures.FPclmul && AFeatures.FSsse3 && AFeatures.FSse41; }
bool HasVpclmul(const TCpuFeatures& AFeatures) {
  return HasPclmul(AFeatures) && AFeatures.FAvx512 && AFeatures.FVpclmul;
}

constexpr std::array<TImplementation<TCRC16Update>, 3> kCRC16 = {{
    {"vpclmul", crc_vpclmul::CRC16Update, HasVpclmul},
    {"pclmul", crc_pclmul::CRC16Update, HasPclmul},
    {"portable", crc_portable::CRC16Update, AlwaysSupported},
}};
constexpr std::array<TImplementation<TCRC32Update>, 3> kCRC32 = {{
    {"vpclmul", crc_vpclmul::CRC32Update, HasVpclmul},
    {"pclmul", crc_pclmul::CRC32Update, HasPclmul},
    {"portable", crc_portable::CRC32Update, AlwaysSupported},
}};
#else
constexpr std::array<TImplementation<TCRC16Update>, 1> kCRC16 = {{
    {"portable", crc_portable::CRC16Update, AlwaysSupported},
}};
constexpr std::array<TImplementation<TCRC32Update>, 1> kCRC32 = {{
    {"portable", crc_portable::CRC32Update, AlwaysSupported},
}};
#endif

}  // namespace

TDispatcher<TCRC16Update>& CRC16Paths() {
  static TDispatcher<TCRC16Update> paths(kCRC16);
  return paths;
}

TDispatcher<TCRC32Update>& CRC32Paths() {
  static TDispatcher<TCRC32Update> paths(kCRC32);
  return paths;
}
