// The implementations of the SHA-1 compression function, best first.
#include "IdHashSHAPaths.h"

#include <array>

namespace {

constexpr std::array<TImplementation<TSHA1Blocks>, 1> kSHA1 = {{
    {"portable", sha_portable::SHA1Blocks, AlwaysSupported},
}};

}  // namespace

TDispatcher<TSHA1Blocks>& SHA1Paths() {
  static TDispatcher<TSHA1Blocks> paths(kSHA1);
  return paths;
}
