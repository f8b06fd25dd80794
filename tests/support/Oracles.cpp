// Independent results to compare with: OpenSSL for MD4, MD5, SHA-1, SHA-2 and SHA-3, zlib for
// CRC-32, ISA-L for CRC-32C, a bit-at-a-time CRC-16/ARC and a plain MD2.
#include "support/Oracles.h"

#include <isa-l/crc.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <zlib.h>

#include <cstring>
#include <map>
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

void LoadProviders() { static const TProviders providers; }

// The fetched digests, freed at exit before the providers.
struct TDigests {
  TDigests() = default;
  ~TDigests() {
    for (auto& [name, md] : FByName) EVP_MD_free(md);
  }
  TDigests(const TDigests&) = delete;
  TDigests& operator=(const TDigests&) = delete;
  std::map<std::string, EVP_MD*> FByName;
};

struct TDigestContext {
  explicit TDigestContext(const char* AAlgorithm) : FMd(OpenSSLDigest(AAlgorithm)), FCtx(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(FCtx, FMd, nullptr);
  }
  ~TDigestContext() { EVP_MD_CTX_free(FCtx); }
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

// RFC 1319's substitution table, built from the digits of pi.
// clang-format off
constexpr std::array<std::uint8_t, 256> kPiSubst = {
   41,  46,  67, 201, 162, 216, 124,   1,  61,  54,  84, 161, 236, 240,   6,  19,
   98, 167,   5, 243, 192, 199, 115, 140, 152, 147,  43, 217, 188,  76, 130, 202,
   30, 155,  87,  60, 253, 212, 224,  22, 103,  66, 111,  24, 138,  23, 229,  18,
  190,  78, 196, 214, 218, 158, 222,  73, 160, 251, 245, 142, 187,  47, 238, 122,
  169, 104, 121, 145,  21, 178,   7,  63, 148, 194,  16, 137,  11,  34,  95,  33,
  128, 127,  93, 154,  90, 144,  50,  39,  53,  62, 204, 231, 191, 247, 151,   3,
  255,  25,  48, 179,  72, 165, 181, 209, 215,  94, 146,  42, 172,  86, 170, 198,
   79, 184,  56, 210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116,   4, 241,
   69, 157, 112,  89, 100, 113, 135,  32, 134,  91, 207, 101, 230,  45, 168,   2,
   27,  96,  37, 173, 174, 176, 185, 246,  28,  70,  97, 105,  52,  64, 126,  15,
   85,  71, 163,  35, 221,  81, 175,  58, 195,  92, 249, 206, 186, 197, 234,  38,
   44,  83,  13, 110, 133,  40, 132,   9, 211, 223, 205, 244,  65, 129,  77,  82,
  106, 220,  55, 200, 108, 193, 171, 250,  36, 225, 123,   8,  12, 189, 177,  74,
  120, 136, 149, 139, 227,  99, 232, 109, 233, 203, 213, 254,  59,   0,  29,  57,
  242, 239, 183,  14, 102,  88, 208, 228, 166, 119, 114, 248, 235, 117,  75,  10,
   49,  68,  80, 180, 143, 237,  31,  26, 219, 153, 141,  51, 159,  17, 131,  20,
};
// clang-format on

// MD2 as RFC 1319 describes it: buffered input, one block step per 16 bytes, padding and the
// checksum block at the end.
struct TPlainMD2 {
  std::array<std::uint8_t, 16> FState{};
  std::array<std::uint8_t, 16> FChecksum{};
  std::array<std::uint8_t, 16> FBuffer{};
  std::size_t FCount = 0;

  void Transform(const std::uint8_t* ABlock) {
    std::array<std::uint8_t, 48> x{};
    for (std::size_t i = 0; i < 16; ++i) {
      x[i] = FState[i];
      x[16 + i] = ABlock[i];
      x[32 + i] = static_cast<std::uint8_t>(FState[i] ^ ABlock[i]);
    }
    unsigned t = 0;
    for (unsigned j = 0; j < 18; ++j) {
      for (std::size_t k = 0; k < 48; ++k) t = x[k] ^= kPiSubst[t];
      t = (t + j) & 0xFF;
    }
    std::memcpy(FState.data(), x.data(), 16);
    t = FChecksum[15];
    for (std::size_t i = 0; i < 16; ++i) t = FChecksum[i] ^= kPiSubst[ABlock[i] ^ t];
  }

  void Update(const std::uint8_t* AData, std::size_t ACount) {
    for (std::size_t i = 0; i < ACount; ++i) {
      FBuffer[FCount++] = AData[i];
      if (FCount == 16) {
        Transform(FBuffer.data());
        FCount = 0;
      }
    }
  }

  std::array<std::uint8_t, 16> Final() {
    const auto pad = static_cast<std::uint8_t>(16 - FCount);
    std::array<std::uint8_t, 16> padding{};
    padding.fill(pad);
    Update(padding.data(), pad);
    const std::array<std::uint8_t, 16> checksum = FChecksum;
    Update(checksum.data(), 16);
    return FState;
  }
};

}  // namespace

const EVP_MD* OpenSSLDigest(const char* AAlgorithm) {
  LoadProviders();
  static TDigests digests;
  EVP_MD*& md = digests.FByName[AAlgorithm];
  if (md == nullptr) md = EVP_MD_fetch(nullptr, AAlgorithm, nullptr);
  if (md == nullptr) throw std::runtime_error(std::string("OpenSSL lacks ") + AAlgorithm);
  return md;
}

std::array<std::uint8_t, 16> MD2(std::span<const std::uint8_t> AData) {
  TPlainMD2 md2;
  // Whole blocks straight from the input; the buffered Update only for the tail.
  const std::size_t whole = AData.size() / 16 * 16;
  for (std::size_t i = 0; i < whole; i += 16) md2.Transform(AData.data() + i);
  md2.Update(AData.data() + whole, AData.size() - whole);
  return md2.Final();
}

std::string Digest(const char* AAlgorithm, std::span<const std::uint8_t> AData) {
  TDigestContext ctx(AAlgorithm);
  ctx.Update(AData.data(), AData.size());
  return ctx.FinalHex();
}

std::string Hmac(const char* AAlgorithm, std::span<const std::uint8_t> AKey, std::span<const std::uint8_t> AData) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // HMAC() takes a null key pointer for a missing key; an empty one must still be a valid pointer.
  static const unsigned char kNoKey = 0;
  if (HMAC(OpenSSLDigest(AAlgorithm), AKey.empty() ? &kNoKey : AKey.data(), static_cast<int>(AKey.size()), AData.data(),
           AData.size(), out, &length) == nullptr) {
    throw std::runtime_error(std::string("OpenSSL's HMAC failed for ") + AAlgorithm);
  }
  return ToHex(std::span<const std::uint8_t>(out, length));
}

std::string Blake2bMac(std::span<const std::uint8_t> AKey, std::span<const std::uint8_t> AData, std::size_t ASize) {
  LoadProviders();
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "BLAKE2BMAC", nullptr);
  if (mac == nullptr) throw std::runtime_error("OpenSSL lacks BLAKE2BMAC");
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  std::size_t size = ASize;
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size), OSSL_PARAM_construct_end()};
  unsigned char out[64];
  std::size_t length = 0;
  const bool done = EVP_MAC_init(ctx, AKey.data(), AKey.size(), params) == 1 &&
                    EVP_MAC_update(ctx, AData.data(), AData.size()) == 1 &&
                    EVP_MAC_final(ctx, out, &length, sizeof(out)) == 1;
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  if (!done) throw std::runtime_error("OpenSSL's BLAKE2BMAC failed");
  return ToHex(std::span<const std::uint8_t>(out, length));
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

std::uint32_t Crc32C(std::span<const std::uint8_t> AData, std::uint32_t APrevious) {
  // ISA-L keeps the register as it is, neither inverted at the start nor at the end.
  unsigned int crc = ~APrevious;
  const std::uint8_t* p = AData.data();
  std::size_t left = AData.size();
  while (left > 0) {  // ISA-L takes int lengths
    const std::size_t n = left < (1u << 30) ? left : (1u << 30);
    crc = crc32_iscsi(const_cast<unsigned char*>(p), static_cast<int>(n), crc);
    p += n;
    left -= n;
  }
  return ~crc;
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

std::uint32_t CksumCRC(std::span<const std::uint8_t> AData) {
  std::uint32_t crc = 0;
  const auto feed = [&crc](std::uint8_t AByte) {
    crc ^= static_cast<std::uint32_t>(AByte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  };
  for (const std::uint8_t byte : AData) feed(byte);
  for (std::uint64_t length = AData.size(); length != 0; length >>= 8) feed(static_cast<std::uint8_t>(length));
  return ~crc;
}

std::uint16_t BSDSum(std::span<const std::uint8_t> AData) {
  unsigned sum = 0;
  for (const std::uint8_t byte : AData) {
    sum = (sum >> 1) + ((sum & 1u) << 15);  // rotate right by one bit within 16
    sum = (sum + byte) & 0xFFFFu;
  }
  return static_cast<std::uint16_t>(sum);
}

std::uint16_t SysVSum(std::span<const std::uint8_t> AData) {
  std::uint64_t total = 0;
  for (const std::uint8_t byte : AData) total += byte;
  const std::uint64_t s = total % (1ull << 32);
  const std::uint64_t r = (s & 0xFFFFu) + (s >> 16);
  return static_cast<std::uint16_t>((r & 0xFFFFu) + (r >> 16));
}

}  // namespace oracle
