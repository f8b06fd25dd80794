// BLAKE2b (RFC 7693), with a digest of 1 to 64 bytes: unkeyed, or keyed with its own keyed mode (a
// key of up to 64 bytes in the parameter block, then padded to a block of its own, the first).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "IdHash.h"
#include "IdSecureClear.h"

// The chaining value h[0..7] and the count of message bytes compressed so far (128 bits).
struct TBLAKE2bState {
  std::array<std::uint64_t, 8> FH{};
  std::uint64_t FCountLow = 0;
  std::uint64_t FCountHigh = 0;
};

class TIdHashBLAKE2b : public TIdHashNativeAndIntF {
public:
  // ADigestSize: the length of the digest in bytes, 1 to 64 (64 when not given). Any other
  // raises EArgumentOutOfRangeException.
  explicit TIdHashBLAKE2b(std::size_t ADigestSize = 64);
  // The keyed hash (a MAC) with AKey, 0 to 64 bytes (an empty key is the unkeyed hash). The key is
  // copied and kept for every hash the object computes; it and the blocks and states derived from
  // it are cleared when the object is released. A longer key raises
  // EArgumentOutOfRangeException, whose message does not show it.
  TIdHashBLAKE2b(std::size_t ADigestSize, std::span<const std::uint8_t> AKey);
  ~TIdHashBLAKE2b() override;
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

  std::size_t DigestSize() const { return FDigestSize; }
  static constexpr std::size_t kMaxKeySize = 64;

protected:
  TBLAKE2bState FState;
  // The 128-byte block buffer: reads land here, and the last block (whole or not) is kept here
  // until the end of the message is known.
  TByteBuffer FCBuffer;

  std::u16string RenderHex(const TByteBuffer& AHash) const override;
  TByteBuffer ComputeNative(TStream& AStream, std::int64_t ASize) override;

private:
  // The first FDigestSize bytes of the chaining value, low byte first.
  TByteBuffer Digest() const;

  std::size_t FDigestSize;
  TSecretBytes FKey;
};
