// The SHA-3 family (FIPS 202): SHA3-224, SHA3-256, SHA3-384 and SHA3-512, sponges over the
// Keccak-f[1600] permutation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "IdHash.h"

// The Keccak state: 25 lanes of 64 bits, lane (x, y) at index x + 5y.
using T25x8UInt64Record = std::array<std::uint64_t, 25>;

// SHA3-d: the rate (the bytes absorbed per permutation) is 200 - 2·d/8, the message is followed by
// the domain bits 01 and the padding 10*1, and the digest is the first d/8 bytes of the state.
class TIdHashSHA3 : public TIdHashNativeAndIntF {
public:
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

protected:
  explicit TIdHashSHA3(std::size_t ADigestSize);

  T25x8UInt64Record FState{};
  // One block of the rate's size: reads land here, and the padding is built here.
  TByteBuffer FCBuffer;

  std::u16string RenderHex(const TByteBuffer& AHash) const override;
  TByteBuffer ComputeNative(TStream& AStream, std::int64_t ASize) override;

private:
  template <std::size_t kRate>
  TByteBuffer Sponge(TStream& AStream, std::int64_t ASize);

  std::size_t FDigestSize;
};

// 144-byte blocks, a 28-byte digest.
class TIdHashSHA3_224 : public TIdHashSHA3 {
public:
  TIdHashSHA3_224();
};

// 136-byte blocks, a 32-byte digest.
class TIdHashSHA3_256 : public TIdHashSHA3 {
public:
  TIdHashSHA3_256();
};

// 104-byte blocks, a 48-byte digest.
class TIdHashSHA3_384 : public TIdHashSHA3 {
public:
  TIdHashSHA3_384();
};

// 72-byte blocks, a 64-byte digest.
class TIdHashSHA3_512 : public TIdHashSHA3 {
public:
  TIdHashSHA3_512();
};
