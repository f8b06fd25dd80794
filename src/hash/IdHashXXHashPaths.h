// The stripe steps of the xxHash family over whole stripes in memory, and the choice among their
// implementations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "IdHashDispatch.h"
#include "IdHashXXHashConstants.h"

// XXH32: ACount stripes of 16 bytes (four 32-bit lanes) into the four accumulators.
using TXXH32Stripes = void(std::array<std::uint32_t, 4>& VAcc, const std::uint8_t* AStripes, std::size_t ACount);
// XXH64: ACount stripes of 32 bytes (four 64-bit lanes) into the four accumulators.
using TXXH64Stripes = void(std::array<std::uint64_t, 4>& VAcc, const std::uint8_t* AStripes, std::size_t ACount);
// XXH3 and XXH128: ACount stripes of 64 bytes, the first of them stripe AStripeInBlock (0 to 15) of
// its block; the accumulators are scrambled after the last stripe of every block. Returns where in
// its block the next stripe falls.
using TXXH3Stripes = std::size_t(xxh::TXXH3Acc& VAcc, const std::uint8_t* AStripes, std::size_t ACount,
                                 std::size_t AStripeInBlock);

TDispatcher<TXXH32Stripes>& XXH32Paths();
TDispatcher<TXXH64Stripes>& XXH64Paths();
TDispatcher<TXXH3Stripes>& XXH3Paths();

namespace xxh_portable {
void XXH32Stripes(std::array<std::uint32_t, 4>& VAcc, const std::uint8_t* AStripes, std::size_t ACount);
void XXH64Stripes(std::array<std::uint64_t, 4>& VAcc, const std::uint8_t* AStripes, std::size_t ACount);
std::size_t XXH3Stripes(xxh::TXXH3Acc& VAcc, const std::uint8_t* AStripes, std::size_t ACount,
                        std::size_t AStripeInBlock);
}  // namespace xxh_portable

#if defined(__x86_64__) || defined(__i386__)
// XXH3's stripes with all eight lanes in one 512-bit register (IdHashXXH3_avx512.cpp) or in two
// 256-bit ones (IdHashXXH3_avx2.cpp); built on x86 only.
namespace xxh_avx512 {
std::size_t XXH3Stripes(xxh::TXXH3Acc& VAcc, const std::uint8_t* AStripes, std::size_t ACount,
                        std::size_t AStripeInBlock);
}  // namespace xxh_avx512

namespace xxh_avx2 {
std::size_t XXH3Stripes(xxh::TXXH3Acc& VAcc, const std::uint8_t* AStripes, std::size_t ACount,
                        std::size_t AStripeInBlock);
}  // namespace xxh_avx2
#endif
