// The implementations of SM3's compression function, best first.
//
// Only the plain one: the same rounds compiled with andn and rorx ran no faster on an AMD EPYC.
#include "IdHashSM3Paths.h"

#include <array>

namespace {

constexpr std::array<TImplementation<TSM3Blocks>, 1> kSM3 = {{
    {"portable", sm3_portable::SM3Blocks, AlwaysSupported},
}};

}  // namespace

TDispatcher<TSM3Blocks>& SM3Paths() {
  static TDispatcher<TSM3Blocks> paths("sm3", kSM3);
  return paths;
}
