// The implementations of the MD2, MD4 and MD5 block steps, best first.
#include "IdHashMessageDigestPaths.h"

#include <array>

namespace {

constexpr std::array<TImplementation<TMD2Blocks>, 1> kMD2 = {{
    {"portable", md_portable::MD2Blocks, AlwaysSupported},
}};
constexpr std::array<TImplementation<TMD4Blocks>, 1> kMD4 = {{
    {"portable", md_portable::MD4Blocks, AlwaysSupported},
}};
// MD4 and MD5 steps share one function type, so the compiler would not notice the two tables being
// swapped.
constexpr std::array<TImplementation<TMD4Blocks>, 1> kMD5 = {{
    {"portable", md_portable::MD5Blocks, AlwaysSupported},
}};

}  // namespace

TDispatcher<TMD2Blocks>& MD2Paths() {
  // Built on the first call, once even when threads race, and shared by every later caller; the
  // returned reference stays valid until static destruction.
  static TDispatcher<TMD2Blocks> paths("md2", kMD2);
  return paths;
}

TDispatcher<TMD4Blocks>& MD4Paths() {
  static TDispatcher<TMD4Blocks> paths("md4", kMD4);
  return paths;
}

TDispatcher<TMD4Blocks>& MD5Paths() {
  static TDispatcher<TMD4Blocks> paths("md5", kMD5);
  return paths;
}
