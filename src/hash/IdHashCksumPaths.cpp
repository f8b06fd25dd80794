// The implementations of cksum's CRC and of the two sums: the portable ones alone so far (the
// carry-less-multiply folding of IdHashCRCFold is written for reflected CRCs).
#include "IdHashCksumPaths.h"

#include <array>

namespace {

constexpr std::array<TImplementation<TCksumCRCUpdate>, 1> kCksumCRC = {{
    {"portable", cksum_portable::CksumCRCUpdate, AlwaysSupported},
}};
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
