// The SHA family: SHA-1 (FIPS 180-1) and SHA-224, SHA-256, SHA-384, SHA-512 (FIPS 180-4).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "IdHash.h"

using T5x4LongWordRecord = std::array<std::uint32_t, 5>;
// The chaining states of SHA-256 (eight 32-bit words) and SHA-512 (eight 64-bit words).
using T8x4LongWordRecord = std::array<std::uint32_t, 8>;
using T8x8UInt64Record = std::array<std::uint64_t, 8>;

class TIdHashSHA1 : public TIdHashNativeAndIntF {
public:
  TIdHashSHA1();
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

protected:
  // The chaining state H0..H4.
  T5x4LongWordRecord FCheckSum{};
  // The 64-byte block buffer: reads land here, and the padding and length are built here.
  TByteBuffer FCBuffer;

  std::u16string RenderHex(const TByteBuffer& AHash) const override;
  TByteBuffer ComputeNative(TStream& AStream, std::int64_t ASize) override;

private:
  void TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount);
};

// SHA-256: 64-byte blocks, a 64-bit length, a 32-byte digest. SHA-224 is the same computation from
// other initial values, cut to its first 28 bytes.
class TIdHashSHA256 : public TIdHashNativeAndIntF {
public:
  TIdHashSHA256();
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

protected:
  TIdHashSHA256(const T8x4LongWordRecord& AInitialState, std::size_t ADigestSize);

  // The chaining state H0..H7.
  T8x4LongWordRecord FCheckSum{};
  // The 64-byte block buffer: reads land here, and the padding and length are built here.
  TByteBuffer FCBuffer;

  std::u16string RenderHex(const TByteBuffer& AHash) const override;
  TByteBuffer ComputeNative(TStream& AStream, std::int64_t ASize) override;

private:
  void TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount);

  T8x4LongWordRecord FInitialState;
  std::size_t FDigestSize;
};

class TIdHashSHA224 : public TIdHashSHA256 {
public:
  TIdHashSHA224();
};

// SHA-512: 128-byte blocks, a 128-bit length, a 64-byte digest. SHA-384 is the same computation
// from other initial values, cut to its first 48 bytes.
class TIdHashSHA512 : public TIdHashNativeAndIntF {
public:
  TIdHashSHA512();
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

protected:
  TIdHashSHA512(const T8x8UInt64Record& AInitialState, std::size_t ADigestSize);

  // The chaining state H0..H7.
  T8x8UInt64Record FCheckSum{};
  // The 128-byte block buffer: reads land here, and the padding and length are built here.
  TByteBuffer FCBuffer;

  std::u16string RenderHex(const TByteBuffer& AHash) const override;
  TByteBuffer ComputeNative(TStream& AStream, std::int64_t ASize) override;

private:
  void TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount);

  T8x8UInt64Record FInitialState;
  std::size_t FDigestSize;
};

class TIdHashSHA384 : public TIdHashSHA512 {
public:
  TIdHashSHA384();
};
