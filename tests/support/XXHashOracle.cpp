// libxxhash as the reference for the xxHash family, through its public one-shot and streaming calls.
#include "support/XXHashOracle.h"

#include <xxhash.h>

#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace oracle {
namespace {

// Computes reference values with libxxhash and prints them as fixed-width upper-case hex. XXHash
// makes one call over data in memory, while XXHashOfZeros feeds a streaming state, so its message
// can be far larger than memory. Both choose by exact name and end in Unknown, which throws, for
// any other.
std::string Hex32(std::uint32_t AValue) {
  char text[16];
  std::snprintf(text, sizeof text, "%08" PRIX32, AValue);
  return text;
}

std::string Hex64(std::uint64_t AValue) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIX64, AValue);
  return text;
}

// Each half is padded to 16 digits, so the text is always 32 long even when a half starts with
// zeros.
std::string Hex128(XXH128_hash_t AValue) { return Hex64(AValue.high64) + Hex64(AValue.low64); }

// Never returns; the string return type lets callers write it as their last return statement.
std::string Unknown(const std::string& AAlgorithm) {
  throw std::invalid_argument("no such xxHash algorithm: " + AAlgorithm);
}

}  // namespace

std::string XXHash(const char* AAlgorithm, std::span<const std::uint8_t> AData) {
  const std::string name = AAlgorithm;
  if (name == "XXH32") return Hex32(XXH32(AData.data(), AData.size(), 0));
  if (name == "XXH64") return Hex64(XXH64(AData.data(), AData.size(), 0));
  if (name == "XXH3") return Hex64(XXH3_64bits(AData.data(), AData.size()));
  if (name == "XXH128") return Hex128(XXH3_128bits(AData.data(), AData.size()));
  return Unknown(name);
}

std::string XXHashOfZeros(const char* AAlgorithm, std::uint64_t ACount) {
  const std::string name = AAlgorithm;
  const std::vector<std::uint8_t> zeros(std::size_t{1} << 20);
  // Generic because each caller's lambda captures its own state type. A count of 2.5 MiB goes in
  // as 1 MiB, 1 MiB and 512 KiB; a count of 0 makes no update, leaving the hash of empty input.
  const auto each = [&](auto AUpdate) {
    for (std::uint64_t left = ACount; left > 0;) {
      const std::size_t n = left < zeros.size() ? static_cast<std::size_t>(left) : zeros.size();
      AUpdate(zeros.data(), n);
      left -= n;
    }
  };
  if (name == "XXH32") {
    XXH32_state_t* state = XXH32_createState();
    // Seed 0, as in the one-shot calls, so both functions agree on the same bytes.
    XXH32_reset(state, 0);
    each([state](const void* p, std::size_t n) { XXH32_update(state, p, n); });
    const std::uint32_t value = XXH32_digest(state);
    XXH32_freeState(state);
    return Hex32(value);
  }
  if (name == "XXH64") {
    XXH64_state_t* state = XXH64_createState();
    XXH64_reset(state, 0);
    each([state](const void* p, std::size_t n) { XXH64_update(state, p, n); });
    const std::uint64_t value = XXH64_digest(state);
    XXH64_freeState(state);
    return Hex64(value);
  }
  // Both widths use the same state type, but reset, update and digest have to come from the same
  // width. The state is freed once, after either branch has taken its digest.
  if (name == "XXH3" || name == "XXH128") {
    XXH3_state_t* state = XXH3_createState();
    std::string hex;
    if (name == "XXH3") {
      XXH3_64bits_reset(state);
      each([state](const void* p, std::size_t n) { XXH3_64bits_update(state, p, n); });
      hex = Hex64(XXH3_64bits_digest(state));
    } else {
      XXH3_128bits_reset(state);
      each([state](const void* p, std::size_t n) { XXH3_128bits_update(state, p, n); });
      hex = Hex128(XXH3_128bits_digest(state));
    }
    XXH3_freeState(state);
    return hex;
  }
  return Unknown(name);
}

}  // namespace oracle
