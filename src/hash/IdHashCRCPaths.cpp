// The implementations of the CRC-16, CRC-32 and CRC-32C updates, best first.
#include "IdHashCRCPaths.h"

#include <array>

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Lists the update functions for each CRC, pairing every one with a test of the processor features
// it needs, and hands each list to its own dispatcher. The tests build on one another, so a wider
// path also demands what the narrower code requires.
bool HasPclmul(const TCpuFeatures& AFeatures) { return AFeatures.FPclmul && AFeatures.FSsse3 && AFeatures.FSse41; }
bool HasVpclmul(const TCpuFeatures& AFeatures) {
  return HasPclmul(AFeatures) && AFeatures.FAvx512 && AFeatures.FVpclmul;
}

// The crc32 instruction alone is not enough: joining the three streams takes a carry-less
// multiplication.
bool HasSse42(const TCpuFeatures& AFeatures) { return AFeatures.FSse42 && AFeatures.FPclmul; }
bool HasVpclmulSse42(const TCpuFeatures& AFeatures) { return HasVpclmul(AFeatures) && HasSse42(AFeatures); }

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
// The crc32 instruction works only with the Castagnoli polynomial, which is why kCRC32 has no such
// entry. The portable entry, supported everywhere, stays last as the fallback.
constexpr std::array<TImplementation<TCRC32Update>, 3> kCRC32C = {{
    {"vpclmul", crc_vpclmul::CRC32CUpdate, HasVpclmulSse42},
    {"sse42", crc_sse42::CRC32CUpdate, HasSse42},
    {"portable", crc_portable::CRC32CUpdate, AlwaysSupported},
}};
#else
constexpr std::array<TImplementation<TCRC16Update>, 1> kCRC16 = {{
    {"portable", crc_portable::CRC16Update, AlwaysSupported},
}};
constexpr std::array<TImplementation<TCRC32Update>, 1> kCRC32 = {{
    {"portable", crc_portable::CRC32Update, AlwaysSupported},
}};
constexpr std::array<TImplementation<TCRC32Update>, 1> kCRC32C = {{
    {"portable", crc_portable::CRC32CUpdate, AlwaysSupported},
}};
#endif

}  // namespace

// The dispatcher is built on the first call, so a caller running during static initialization
// still finds it constructed. Later calls return the same object.
TDispatcher<TCRC16Update>& CRC16Paths() {
  static TDispatcher<TCRC16Update> paths("crc16", kCRC16);
  return paths;
}

TDispatcher<TCRC32Update>& CRC32Paths() {
  static TDispatcher<TCRC32Update> paths("crc32", kCRC32);
  return paths;
}

TDispatcher<TCRC32Update>& CRC32CPaths() {
  static TDispatcher<TCRC32Update> paths("crc32c", kCRC32C);
  return paths;
}
