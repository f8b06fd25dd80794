// Keyed hashing: HMAC written once over the engine's whole-stream hashes, and BLAKE2b's keyed mode.
#include "IdHashHMAC.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "IdHashBLAKE2.h"
#include "IdHashMessageDigest.h"
#include "IdHashSHA.h"
#include "IdHashSHA3.h"
#include "IdHashSM3.h"
#include "IdPrefixedStream.h"
#include "IdSecureClear.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

namespace {

// The hash of a stream by an engine object of THash built in storage of its own, cleared once the
// object is gone: the chaining state the object holds is derived from the key (and Keccak's, a
// permutation run backwards, gives the padded key back).
template <class THash>
TByteBuffer HashClearing(TStream& AStream) {
  alignas(THash) std::array<unsigned char, sizeof(THash)> storage;
  struct TRelease {
    THash* FHash;
    unsigned char* FStorage;
    ~TRelease() {
      FHash->~THash();
      SecureClear(FStorage, sizeof(THash));
    }
  };
  const TRelease release{new (storage.data()) THash(), storage.data()};
  return release.FHash->HashStream(AStream);
}

// clang-format off
constexpr auto kKeyedAlgorithms = std::to_array<TKeyedAlgorithm>({
// name        label              mode                 block digest max key  hash
  {"md5",      u"HMAC-MD5",      TKeyedMode::Hmac,    64,   16,    0,  &HashClearing<TIdHashMessageDigest5>},
  {"sha1",     u"HMAC-SHA-1",    TKeyedMode::Hmac,    64,   20,    0,  &HashClearing<TIdHashSHA1>},
  {"sha224",   u"HMAC-SHA-224",  TKeyedMode::Hmac,    64,   28,    0,  &HashClearing<TIdHashSHA224>},
  {"sha256",   u"HMAC-SHA-256",  TKeyedMode::Hmac,    64,   32,    0,  &HashClearing<TIdHashSHA256>},
  {"sha384",   u"HMAC-SHA-384",  TKeyedMode::Hmac,    128,  48,    0,  &HashClearing<TIdHashSHA384>},
  {"sha512",   u"HMAC-SHA-512",  TKeyedMode::Hmac,    128,  64,    0,  &HashClearing<TIdHashSHA512>},
  {"sha3-224", u"HMAC-SHA3-224", TKeyedMode::Hmac,    144,  28,    0,  &HashClearing<TIdHashSHA3_224>},
  {"sha3-256", u"HMAC-SHA3-256", TKeyedMode::Hmac,    136,  32,    0,  &HashClearing<TIdHashSHA3_256>},
  {"sha3-384", u"HMAC-SHA3-384", TKeyedMode::Hmac,    104,  48,    0,  &HashClearing<TIdHashSHA3_384>},
  {"sha3-512", u"HMAC-SHA3-512", TKeyedMode::Hmac,    72,   64,    0,  &HashClearing<TIdHashSHA3_512>},
  {"blake2b",  u"BLAKE2b keyed", TKeyedMode::BLAKE2b, 128,  64,    TIdHashBLAKE2b::kMaxKeySize, nullptr},
  {"sm3",      u"HMAC-SM3",      TKeyedMode::Hmac,    64,   32,    0,  &HashClearing<TIdHashSM3>},
});
// clang-format on

// HMAC's padded key must hold a hashed key: B >= L (RFC 2104).
static_assert(std::ranges::all_of(kKeyedAlgorithms,
                                  [](const TKeyedAlgorithm& ARow) {
                                    return ARow.FDigestSize > 0 && ARow.FBlockSize >= ARow.FDigestSize;
                                  }),
              "kKeyedAlgorithms: every block holds a digest");

constexpr char Lower(char AChar) { return AChar >= 'A' && AChar <= 'Z' ? static_cast<char>(AChar + 32) : AChar; }

// The key block K xor APad: the key, or its hash when it is longer than the block, padded with zeros
// to the block and every byte xored with APad.
void FillPadBlock(TSecretBytes& VBlock, std::span<const std::uint8_t> AKey, std::uint8_t APad) {
  for (std::size_t i = 0; i < VBlock.size(); ++i)
    VBlock[i] = static_cast<std::uint8_t>((i < AKey.size() ? AKey[i] : 0) ^ APad);
}

TByteBuffer Hmac(const TKeyedAlgorithm& AAlgorithm, std::span<const std::uint8_t> AKey, TStream& AStream) {
  TSecretBytes hashedKey;
  if (AKey.size() > AAlgorithm.FBlockSize) {
    TPointerStream keyStream(AKey);
    TByteBuffer digest = AAlgorithm.FHash(keyStream);
    hashedKey = TSecretBytes(digest);
    SecureClear(digest);
    AKey = hashedKey.Bytes();
  }
  TSecretBytes pad(AAlgorithm.FBlockSize);
  FillPadBlock(pad, AKey, 0x36);
  TByteBuffer inner;
  {
    TPrefixedStream innerStream(pad.Bytes(), AStream);
    inner = AAlgorithm.FHash(innerStream);
  }
  FillPadBlock(pad, AKey, 0x5c);
  TPointerStream innerDigest(inner);
  TPrefixedStream outerStream(pad.Bytes(), innerDigest);
  TByteBuffer result = AAlgorithm.FHash(outerStream);
  SecureClear(inner);
  return result;
}

}  // namespace

std::span<const TKeyedAlgorithm> KeyedAlgorithms() { return kKeyedAlgorithms; }

const TKeyedAlgorithm* FindKeyedAlgorithm(std::string_view AName) {
  const auto* const found =
      std::find_if(kKeyedAlgorithms.begin(), kKeyedAlgorithms.end(), [AName](const TKeyedAlgorithm& ARow) {
        return std::equal(AName.begin(), AName.end(), ARow.FName.begin(), ARow.FName.end(),
                          [](char A, char B) { return Lower(A) == Lower(B); });
      });
  return found == kKeyedAlgorithms.end() ? nullptr : &*found;
}

TByteBuffer KeyedHash(const TKeyedAlgorithm& AAlgorithm, std::span<const std::uint8_t> AKey, TStream& AStream,
                      std::size_t ADigestSize) {
  const std::size_t digestSize = ADigestSize == 0 ? AAlgorithm.FDigestSize : ADigestSize;
  const std::u16string label(AAlgorithm.FLabel);
  if (AAlgorithm.FMaxKeySize != 0 && AKey.size() > AAlgorithm.FMaxKeySize) {
    throw EArgumentOutOfRangeException(label + u": the key is longer than " +
                                       UTF8ToString(std::to_string(AAlgorithm.FMaxKeySize)) + u" bytes");
  }
  if (AAlgorithm.FMode == TKeyedMode::BLAKE2b) {
    if (digestSize > AAlgorithm.FDigestSize) {
      throw EArgumentOutOfRangeException(label + u" digest size out of range (1 to 64 bytes): " +
                                         UTF8ToString(std::to_string(digestSize)));
    }
    TIdHashBLAKE2b hash(digestSize, AKey);
    return hash.HashStream(AStream);
  }
  if (digestSize != AAlgorithm.FDigestSize) {
    throw EArgumentOutOfRangeException(label + u" has one digest size, " +
                                       UTF8ToString(std::to_string(AAlgorithm.FDigestSize)) + u" bytes");
  }
  return Hmac(AAlgorithm, AKey, AStream);
}

std::u16string KeyedHashAsHex(const TKeyedAlgorithm& AAlgorithm, std::span<const std::uint8_t> AKey, TStream& AStream,
                              std::size_t ADigestSize) {
  return HexOfBytes(KeyedHash(AAlgorithm, AKey, AStream, ADigestSize), -1, 0);
}
