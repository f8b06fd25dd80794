// The implementations of the CRC-16 and CRC-32 updates, best first.
#include "IdHashCRCPaths.h"

#include <array>

namespace {

constexpr std::array<TImplementation<TCRC16Update>, 1> kCRC16 = {{
    {"portable", crc_portable::CRC16Update, AlwaysSupported},
}};
constexpr std::array<TImplementation<TCRC32Update>, 1> kCRC32 = {{
    {"portable", crc_portable::CRC32Update, AlwaysSupported},
}};

}  // namespace

TDispatcher<TCRC16Update>& CRC16Paths() {
  static TDispatcher<TCRC16Update> paths(kCRC16);
  return paths;
}

TDispatcher<TCRC32Update>& CRC32Paths() {
  static TDispatcher<TCRC32Update> paths(kCRC32);
  return paths;
}
