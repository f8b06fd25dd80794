// What the processor offers the hash engine, detected once.
#include "IdCpuFeatures.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// Every flag starts false and is set only from CPUID bits, so a processor without leaf 1, or a
// build for another architecture, reports no features and leaves the portable paths.
TCpuFeatures Detect() {
  TCpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return f;
  f.FSsse3 = (ecx & (1u << 9)) != 0;
  f.FSse41 = (ecx & (1u << 19)) != 0;
  f.FSse42 = (ecx & (1u << 20)) != 0;
  f.FPclmul = (ecx & (1u << 1)) != 0;
  const bool osxsave = (ecx & (1u << 27)) != 0;
  const bool avx = (ecx & (1u << 28)) != 0;
  std::uint64_t xcr0 = 0;
  // XGETBV raises an invalid-opcode fault unless the system has set OSXSAVE; without it xcr0 stays
  // 0 and both state tests below fail.
  if (osxsave) {
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    xcr0 = (static_cast<std::uint64_t>(hi) << 32) | lo;
  }
  const bool avxState = (xcr0 & 0x6) == 0x6;       // SSE and AVX registers saved by the system
  // With xcr0 = 0x7, avxState holds but avx512State does not: 0x7 & 0xE6 is 0x6.
  const bool avx512State = (xcr0 & 0xE6) == 0xE6;  // and the AVX-512 mask and upper registers
  const auto max = static_cast<unsigned>(__get_cpuid_max(0, nullptr));
  if (max >= 7) {
    // This overwrites ecx, so the leaf 1 bits have to be taken before it.
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    f.FAvx2 = avx && avxState && (ebx & (1u << 5)) != 0;
    f.FBmi1 = (ebx & (1u << 3)) != 0;
    f.FBmi2 = (ebx & (1u << 8)) != 0;
    f.FSha = (ebx & (1u << 29)) != 0;
    f.FAvx512 = avx512State && (ebx & (1u << 16)) != 0 && (ebx & (1u << 30)) != 0 && (ebx & (1u << 31)) != 0;
    f.FVpclmul = avx && avxState && (ecx & (1u << 10)) != 0;
  }
#endif
  return f;
}

bool PortableForced() {
  const char* value = std::getenv("QUORVEL_HASH_PORTABLE");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

const TCpuFeatures& DetectedCpuFeatures() {
  static const TCpuFeatures features = Detect();
  return features;
}

const TCpuFeatures& CpuFeatures() {
  // The environment is read on the first call only; changing the variable later has no effect.
  static const TCpuFeatures features = PortableForced() ? TCpuFeatures{} : DetectedCpuFeatures();
  return features;
}
