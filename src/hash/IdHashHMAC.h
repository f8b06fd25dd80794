// Keyed hashing: HMAC (RFC 2104) over the block digests it is defined on (MD5, SHA-1, SHA-2, SHA-3,
// SM3), and BLAKE2b's own keyed mode (RFC 7693). Which algorithms have a keyed hash, and how, is
// the table KeyedAlgorithms() alone: a caller asks it by the algorithm's -a name ("sha256") and
// lists it, and has no list of its own.
//
// A key is a secret. It is never part of a message, and every buffer here that held it or a block
// derived from it (the padded key, the engine objects' states) is cleared before it is released.
// The caller keeps its own copy in a TSecretBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "IdGlobal.h"

class TStream;

enum class TKeyedMode {
  // HMAC: H((K xor opad) || H((K xor ipad) || message)), K padded to the hash's block; a longer
  // key is hashed first.
  Hmac,
  // BLAKE2b's parameter block names the key's length, and the key, padded to a 128-byte block, is
  // the first block. Keys of 0 to 64 bytes; the digest of any length from 1 to 64 bytes.
  BLAKE2b,
};

// The hash of the whole stream from its position to its end.
using TKeyedInnerHash = TByteBuffer (*)(TStream& AStream);

struct TKeyedAlgorithm {
  // The algorithm's name as -a takes it and the report's table has it: "md5", "sha3-256".
  std::string_view FName;
  // Its keyed hash's name in messages and headings: "HMAC-SHA-256", "BLAKE2b keyed".
  std::u16string_view FLabel;
  TKeyedMode FMode;
  // HMAC's B: the hash's block in bytes; for SHA-3 its rate, as NIST SP 800-224 and OpenSSL take it.
  std::size_t FBlockSize;
  // The digest in bytes (BLAKE2b: its default length).
  std::size_t FDigestSize;
  // The longest key accepted; 0 for any length.
  std::size_t FMaxKeySize;
  // The underlying hash (HMAC only; nullptr for BLAKE2b).
  TKeyedInnerHash FHash;
};

// Every algorithm a keyed hash is defined on, in the report's order.
std::span<const TKeyedAlgorithm> KeyedAlgorithms();
// The row of the algorithm named AName (its -a name, in any case), or nullptr when it has no keyed
// hash (CRC-32, MD2, BLAKE3, xxHash ...).
const TKeyedAlgorithm* FindKeyedAlgorithm(std::string_view AName);

// The keyed hash with AKey of AStream from its position to its end (the position ends after it).
// ADigestSize 0 is the algorithm's own length; BLAKE2b takes 1 to 64 bytes, the others only their
// own. A key longer than FMaxKeySize or another digest length raises
// EArgumentOutOfRangeException, whose message never shows the key. Errors of the stream pass
// through.
TByteBuffer KeyedHash(const TKeyedAlgorithm& AAlgorithm, std::span<const std::uint8_t> AKey, TStream& AStream,
                      std::size_t ADigestSize = 0);
// The same as upper-case hex, as the report's passes give it.
std::u16string KeyedHashAsHex(const TKeyedAlgorithm& AAlgorithm, std::span<const std::uint8_t> AKey, TStream& AStream,
                              std::size_t ADigestSize = 0);
