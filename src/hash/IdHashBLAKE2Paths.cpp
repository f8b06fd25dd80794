// The implementations of BLAKE2b's compression function, best first.
//
// Only the plain one. Rounds with the four columns of the working vector in 256-bit registers
// (diagonals by permutes; AVX2 byte-shuffle rotations, or AVX-512 VL's vprorq with the message
// words gathered by vpermt2q) ran at 0.45x the plain 64-bit code on an AMD EPYC, where a simple
// vector operation takes two cycles and each half of the mixing step is a chain of six of them,
// and rorx gained nothing over the compiler's rotations: all dropped.
#include "IdHashBLAKE2Paths.h"

#include <array>

namespace {

constexpr std::array<TImplementation<TBLAKE2bBlocks>, 1> kBLAKE2b = {{
    {"portable", blake2_portable::BLAKE2bBlocks, AlwaysSupported},
}};

}  // namespace

TDispatcher<TBLAKE2bBlocks>& BLAKE2bPaths() {
  static TDispatcher<TBLAKE2bBlocks> paths("blake2b", kBLAKE2b);
  return paths;
}
