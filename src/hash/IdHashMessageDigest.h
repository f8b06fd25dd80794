// The message-digest family: its block-buffer base, MD2 (RFC 1319), MD4 (RFC 1320) and MD5
// (RFC 1321).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "IdHash.h"

// Plain fixed arrays, despite their names.
using T128BitRecord = std::array<std::uint8_t, 16>;
using T384BitRecord = std::array<std::uint8_t, 48>;
using T4x4LongWordRecord = std::array<std::uint32_t, 4>;

class TIdHashMessageDigest : public TIdHashNativeAndIntF {
protected:
  // The block buffer: every block is read into it from index 0 and the block step takes it from
  // there. Its length is the block size, set by the concrete class's constructor.
  TByteBuffer FCBuffer;

  // Processes the one block that stands in FCBuffer into the running state.
  virtual void TransformBlock() = 0;
  // Sets every byte of FCBuffer to 0.
  virtual void ResetState();
  // Processes ACount whole blocks at ABlocks, where they lie. By default each is copied into
  // FCBuffer for TransformBlock; a class whose step can read the blocks in place replaces it.
  virtual void TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount);
};

class TIdHashMessageDigest2 : public TIdHashMessageDigest {
public:
  TIdHashMessageDigest2();
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

protected:
  // Bytes 0-15: the running digest state; 16-31: the block; 32-47: the state xor the block.
  T384BitRecord FX{};
  T128BitRecord FCheckSum{};

  std::u16string RenderHex(const TByteBuffer& AHash) const override;
  TByteBuffer ComputeNative(TStream& AStream, std::int64_t ASize) override;
  void TransformBlock() override;
  void ResetState() override;
  void TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount) override;
};

class TIdHashMessageDigest4 : public TIdHashMessageDigest {
public:
  TIdHashMessageDigest4();
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

protected:
  // The chaining state A, B, C, D.
  T4x4LongWordRecord FState{};

  std::u16string RenderHex(const TByteBuffer& AHash) const override;
  // Shared by MD4 and MD5: the padding, the 64-bit length and the output are the same; the block
  // step is reached through a virtual call.
  TByteBuffer ComputeNative(TStream& AStream, std::int64_t ASize) override;
  void TransformBlock() override;
  void TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount) override;
};

class TIdHashMessageDigest5 : public TIdHashMessageDigest4 {
public:
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

protected:
  void TransformBlock() override;
  void TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount) override;
};
