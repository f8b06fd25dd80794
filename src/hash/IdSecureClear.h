// Clearing memory that held a secret (an HMAC or BLAKE2b key, a block derived from one), and a byte
// buffer that clears itself when released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "IdGlobal.h"

// Sets ACount bytes at AData to zero in a way the compiler cannot leave out as a dead store, as it
// may a memset of memory that is freed next.
void SecureClear(void* AData, std::size_t ACount);
inline void SecureClear(TByteBuffer& VBuffer) { SecureClear(VBuffer.data(), VBuffer.size()); }

// A fixed-size buffer for secret bytes, cleared by SecureClear when it is released. Its size is set
// once, so that no reallocation leaves a copy behind; it can be moved but not copied.
class TSecretBytes {
public:
  TSecretBytes() = default;
  explicit TSecretBytes(std::size_t ASize) : FBytes(ASize) {}
  explicit TSecretBytes(std::span<const std::uint8_t> ABytes) : FBytes(ABytes.begin(), ABytes.end()) {}
  TSecretBytes(const TSecretBytes&) = delete;
  TSecretBytes& operator=(const TSecretBytes&) = delete;
  TSecretBytes(TSecretBytes&& AOther) noexcept : FBytes(std::move(AOther.FBytes)) { AOther.FBytes.clear(); }
  TSecretBytes& operator=(TSecretBytes&& AOther) noexcept {
    if (this != &AOther) {
      Clear();
      FBytes = std::move(AOther.FBytes);
      AOther.FBytes.clear();
    }
    return *this;
  }
  ~TSecretBytes() { Clear(); }

  std::uint8_t* data() { return FBytes.data(); }
  const std::uint8_t* data() const { return FBytes.data(); }
  std::size_t size() const { return FBytes.size(); }
  bool empty() const { return FBytes.empty(); }
  std::uint8_t& operator[](std::size_t AIndex) { return FBytes[AIndex]; }
  std::uint8_t operator[](std::size_t AIndex) const { return FBytes[AIndex]; }
  std::span<const std::uint8_t> Bytes() const { return FBytes; }
  std::span<std::uint8_t> Bytes() { return FBytes; }

  // Zeroes the bytes and releases them: the buffer is empty afterwards.
  void Clear() {
    SecureClear(FBytes);
    FBytes.clear();
    FBytes.shrink_to_fit();
  }

private:
  TByteBuffer FBytes;
};
