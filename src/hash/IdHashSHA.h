// SHA-1 (FIPS 180-1).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "IdHash.h"

using T5x4LongWordRecord = std::array<std::uint32_t, 5>;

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
  // Folds the 64 bytes of FCBuffer into FCheckSum.
  void TransformBlock();
  void TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount);
};
