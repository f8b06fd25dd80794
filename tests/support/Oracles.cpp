// Independent results to compare with: OpenSSL for MD4, MD5 and SHA-1, zlib for CRC-32, and a
// bit-at-a-time CRC-16/ARC written straight from the catalogue's parameters.
#include "support/Oracles.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "support/Vectors.h"

namespace oracle {
namespace {

// MD4 lives in OpenSSL 3's legacy provider; the default provider must then be loaded explicitly.
// Both are unloaded at exit, so that the leak checker sees nothing of them.
struct TProviders {
  TProviders() : FLegacy(OSSL_PROVIDER_load(nullptr, "legacy")), FDefault(OSSL_PROVIDER_load(nullptr, "default")) {}
  ~TProviders() {
    if (FLegacy != nullptr) OSSL_PROVIDER_unload(FLegacy);
    if (FDefault != nullptr) OSSL_PROVIDER_unload(FDefault);
  }
  TProviders(const TProviders&) = delete;
  TProviders& operator=(const TProviders&) = delete;
  OSSL_PROVIDER* FLegacy;
  OSSL_PROVIDER* FDefault;
};

const EVP_MD* Fetch(const char* AAlgorithm) {
  static const TProviders providers;
  EVP_MD* md = EVP_MD_fetch(nullptr, AAlgorithm, nullptr);
  if (md == nullptr) throw std::runtime_error(std::string("OpenSSL lacks ") + AAlgorithm);
  return md;
}

struct TDigestContext {
  explicit TDigestContext(const char* AAlgorithm) : FMd(Fetch(AAlgorithm)), FCtx(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(FCtx, FMd, nullptr);
  }
  ~TDigestContext() {
    EVP_MD_CTX_free(FCtx);
    EVP_MD_free(const_cast<EVP_MD*>(FMd));
  }
  TDigestContext(const TDigestContext&) = delete;
  TDigestContext& operator=(const TDigestContext&) = delete;

  void Update(const std::uint8_t* AData, std::size_t ACount) { EVP_DigestUpdate(FCtx, AData, ACount); }
  std::string FinalHex() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(FCtx, out, &length);
    return ToHex(std::span<const std::uint8_t>(out, length));
  }

  const EVP_MD* FMd;
  EVP_MD_CTX* FCtx;
};

}  // namespace

std::string Digest(const char* AAlgorithm, std::span<const std::uint8_t> AData) {
  TDigestContext ctx(AAlgorithm);
  ctx.Update(AData.data(), AData.size());
  return ctx.FinalHex();
}

std::string DigestOfZeros(const char* AAlgorithm, std::uint64_t ACount) {
  TDigestContext ctx(AAlgorithm);
  const std::vector<std::uint8_t> zeros(1 << 20);
  while (ACount > 0) {
    const std::size_t n = ACount < zeros.size() ? static_cast<std::size_t>(ACount) : zeros.size();
    ctx.Update(zeros.data(), n);
    ACount -= n;
  }
  return ctx.FinalHex();
}

std::uint32_t Crc32(std::span<const std::uint8_t> AData, std::uint32_t APrevious) {
  uLong crc = APrevious;
  const std::uint8_t* p = AData.data();
  std::size_t left = AData.size();
  while (left > 0) {  // zlib takes 32-bit lengths
    const auto n = static_cast<uInt>(left < (1u << 30) ? left : (1u << 30));
    crc = crc32(crc, p, n);
    p += n;
    left -= n;
  }
  return static_cast<std::uint32_t>(crc);
}

std::uint16_t Crc16Arc(std::span<const std::uint8_t> AData) {
  // Width 16, polynomial 0x8005, reflected in and out, initial 0, no final xor: bit by bit, least
  // significant bit first, with the reflected polynomial 0xA001.
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : AData) {
    crc = static_cast<std::uint16_t>(crc ^ byte);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1u) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u) : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

}  // namespace oracle
