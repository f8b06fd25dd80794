// libxxhash as the reference for the xxHash family (tests, fuzz targets and benchmarks only).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace oracle {

// libxxhash's value of AData for "XXH32", "XXH64", "XXH3" or "XXH128", seed 0, as upper-case hex of
// its canonical bytes (most significant first; XXH128's high half first).
std::string XXHash(const char* AAlgorithm, std::span<const std::uint8_t> AData);
// The same of ACount zero bytes, fed through libxxhash's streaming state in pieces.
std::string XXHashOfZeros(const char* AAlgorithm, std::uint64_t ACount);

}  // namespace oracle
