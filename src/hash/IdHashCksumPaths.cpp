// The implementations of cksum's CRC and of the two sums, best first: the CRC folded with carry-less
// multiplication where the processor has it; the sums are portable (the BSD sum is one chain of
// dependent steps, the System V sum a plain addition the compiler vectorises).
#include "IdHashCksumPaths.h"

#include <array>

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool HasPclmul(const TCpuFeatures& AFeatures) { return AFeatures.FPclmul && AFeatures.FSsse3 && AFeatures.FSse41; }

constexpr std::array<TImplementation<TCksumCRCUpdate>, 2> kCksumCRC = {{
    {"pclmul", cksum_pclmul::CksumCRCUpdate, HasPclmul},
    {"portable", cksum_portable::CksumCRCUpdate, AlwaysSupported},
}};
#else
constexpr std::array<TImplementation<TCksumCRCUpdate>, 1> kCksumCRC = {{
    {"portable", cksum_portable::CksumCRCUpdate, AlwaysSupported},
}};
#endif
constexpr std::array<TImplementation<TBSDSumUpdate>, 1> kBSDSum = {{
    {"portable", cksum_portable::BSDSumUpdate, AlwaysSupported},
}};
constexpr std::array<TImplementation<TSysVSumUpdate>, 1> kSysVSum = {{
    {"portable", cksum_portable::SysVSumUpdate, AlwaysSupported},
}};

}  // namespace

TDispatcher<TCksumCRCUpdate>& CksumCRCPaths() {
  static TDispatcher<TCksumCRCUpdate> paths("cksum", kCksumCRC);
  return paths;
}

TDispatcher<TBSDSumUpdate>& BSDSumPaths() {
  static TDispatcher<TBSDSumUpdate> paths("bsdsum", kBSDSum);
  return paths;
}

TDispatcher<TSysVSumUpdate>& SysVSumPaths() {
  static TDispatcher<TSysVSumUpdate> paths("sysvsum", kSysVSum);
  return paths;
}
