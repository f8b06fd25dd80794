// SM3 (GB/T 32905): 64-byte blocks, a 64-bit length, a 32-byte digest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "IdHash.h"

using TSM3State = std::array<std::uint32_t, 8>;

class TIdHashSM3 : public TIdHashNativeAndIntF {
public:
  TIdHashSM3();
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

protected:
  // The chaining value A..H.
  TSM3State FState{};
  // The 64-byte block buffer: reads land here, and the padding and length are built here.
  TByteBuffer FCBuffer;

  std::u16string RenderHex(const TByteBuffer& AHash) const override;
  TByteBuffer ComputeNative(TStream& AStream, std::int64_t ASize) override;
};
