// The portable stripe steps of XXH32, XXH64 and XXH3. XXH32 and XXH64 are bound by their four
// chains of multiplications, which no vector unit shortens; XXH3's lanes are independent, and the
// compiler may spread them over whatever vector registers the baseline processor has.
#include <algorithm>

#include "IdHashXXHashPaths.h"

namespace xxh_portable {

namespace {

inline std::uint32_t Round32(std::uint32_t AAcc, std::uint32_t ALane) {
  return std::rotl(AAcc + ALane * xxh::kPrime32_2, 13) * xxh::kPrime32_1;
}

inline std::uint64_t Round64(std::uint64_t AAcc, std::uint64_t ALane) {
  return std::rotl(AAcc + ALane * xxh::kPrime64_2, 31) * xxh::kPrime64_1;
}

// Left to itself the compiler packs the four lanes into one vector register, where a 32-bit
// multiplication is a long chain of shifts and adds (a fifth of the speed), and a 64-bit one, where
// the processor has AVX-512's (-march=native), slower than four scalar ones (XXH64 lost a sixth):
// the lanes stay in general registers, each an independent chain of scalar multiplications.
template <class TWord>
inline void KeepInScalarRegisters(TWord& A, TWord& B, TWord& C, TWord& D) {
#if defined(__GNUC__)
  __asm__("" : "+r"(A), "+r"(B), "+r"(C), "+r"(D));
#else
  (void)A, (void)B, (void)C, (void)D;
#endif
}

}  // namespace

void XXH32Stripes(std::array<std::uint32_t, 4>& VAcc, const std::uint8_t* AStripes, std::size_t ACount) {
  std::uint32_t a = VAcc[0], b = VAcc[1], c = VAcc[2], d = VAcc[3];
  for (; ACount > 0; --ACount, AStripes += 16) {
    a = Round32(a, xxh::Read32(AStripes));
    b = Round32(b, xxh::Read32(AStripes + 4));
    c = Round32(c, xxh::Read32(AStripes + 8));
    d = Round32(d, xxh::Read32(AStripes + 12));
    KeepInScalarRegisters(a, b, c, d);
  }
  VAcc = {a, b, c, d};
}

void XXH64Stripes(std::array<std::uint64_t, 4>& VAcc, const std::uint8_t* AStripes, std::size_t ACount) {
  std::uint64_t a = VAcc[0], b = VAcc[1], c = VAcc[2], d = VAcc[3];
  for (; ACount > 0; --ACount, AStripes += 32) {
    a = Round64(a, xxh::Read64(AStripes));
    b = Round64(b, xxh::Read64(AStripes + 8));
    c = Round64(c, xxh::Read64(AStripes + 16));
    d = Round64(d, xxh::Read64(AStripes + 24));
    KeepInScalarRegisters(a, b, c, d);
  }
  VAcc = {a, b, c, d};
}

std::size_t XXH3Stripes(xxh::TXXH3Acc& VAcc, const std::uint8_t* AStripes, std::size_t ACount,
                        std::size_t AStripeInBlock) {
  xxh::TXXH3Acc acc = VAcc;
  std::size_t stripe = AStripeInBlock;
  while (ACount > 0) {
    const std::size_t take = std::min(ACount, xxh::kStripesPerBlock - stripe);
    for (std::size_t k = 0; k < take; ++k) {
      xxh::AccumulateStripe(acc, AStripes + xxh::kStripe * k, xxh::kSecret.data() + 8 * (stripe + k));
    }
    AStripes += xxh::kStripe * take;
    ACount -= take;
    stripe += take;
    if (stripe == xxh::kStripesPerBlock) {
      xxh::ScrambleAcc(acc);
      stripe = 0;
    }
  }
  VAcc = acc;
  return stripe;
}

}  // namespace xxh_portable
