// signify and minisign signatures, verified in process with libsodium's Ed25519 (RFC 8032).
//
// Both tools write a file as an "untrusted comment: ..." line and one line of base64 (RFC 4648):
//   public key   "Ed" | key number (8 bytes) | Ed25519 public key (32)
//   signature    "Ed" | key number (8 bytes) | Ed25519 signature (64)   over the message itself
//                "ED" | ...                                            minisign's prehashed form:
//                                                                      over BLAKE2b-512 of the message
// A minisign signature goes on with "trusted comment: TEXT" and a base64 line of a second
// signature, over the first signature's 64 bytes followed by TEXT, made by the same key.
// signify -e embeds the message after its two lines (OpenBSD's SHA256.sig).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SignatureVerdict.h"

struct TEd25519PublicKey {
  std::array<std::uint8_t, 8> FKeyNumber{};
  std::array<std::uint8_t, 32> FKey{};
  std::string FFile;  // where it was read
};

struct TEd25519Signature {
  bool FPrehashed = false;  // minisign's "ED"
  std::array<std::uint8_t, 8> FKeyNumber{};
  std::array<std::uint8_t, 64> FSignature{};
  bool FMinisign = false;  // a trusted comment and its signature follow
  std::string FTrustedComment;
  std::array<std::uint8_t, 64> FCommentSignature{};
  std::string_view FEmbedded;  // signify -e: the message after the signature (a view of the text read)
};

// A public key file of either tool (or minisign's key alone, as -P takes it); none when AText is not one.
std::optional<TEd25519PublicKey> ParsePublicKey(std::string_view AText);
// A signature file of either tool, signify's embedded form included; none when AText is not one.
std::optional<TEd25519Signature> ParseSignature(std::string_view AText);

// The key number as the tools print it: minisign's as its little-endian 64-bit number in upper-case
// hex without leading zeros (as in its public key's comment), signify's bytes in order.
std::string KeyNumberText(const std::array<std::uint8_t, 8>& AKeyNumber, bool AMinisign);

// The verdict on AMessage signed by ASignature: Good with the key's file and number, Bad, or
// NotVerified when no key of AKeys has the signature's key number. FText is not set.
TSignatureVerdict VerifyEd25519(const TEd25519Signature& ASignature, std::string_view AMessage,
                                const std::vector<TEd25519PublicKey>& AKeys);

// Ed25519 itself: whether ASignature is AMessage's under AKey.
bool Ed25519Verify(const std::array<std::uint8_t, 64>& ASignature, std::string_view AMessage,
                   const std::array<std::uint8_t, 32>& AKey);
