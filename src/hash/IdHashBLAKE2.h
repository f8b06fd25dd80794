// BLAKE2b (RFC 7693): unkeyed, with a digest of 1 to 64 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "IdHash.h"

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
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

  std::size_t DigestSize() const { return FDigestSize; }

protected:
  TBLAKE2bState FState;
  // The 128-byte block buffer: reads land here, and the last block (whole or not) is kept here
  // until the end of the message is known.
  TByteBuffer FCBuffer;

  std::u16string RenderHex(const TByteBuffer& AHash) const override;
  TByteBuffer ComputeNative(TStream& AStream, std::int64_t ASize) override;

private:
  std::size_t FDigestSize;
};
