// The implementations of SM3's compression function, best first.
#include "IdHashSM3Paths.h"

#include <array>

namespace {

constexpr std::array<TImplementation<TSM3Blocks>, 1> kSM3 = {{
    {"portable", sm3_portable::SM3Blocks, AlwaysSupported},
}};

}  // namespace

TDispatcher<TSM3Blocks>& SM3Paths() {
  static TDispatcher<TSM3Blocks> paths(kSM3);
  return paths;
}
