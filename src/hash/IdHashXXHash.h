// The xxHash family, seed 0: XXH32, XXH64, XXH3 (64-bit) and XXH128 (XXH3's 128-bit form). Each
// result is the value's canonical bytes, most significant first, so that its hexadecimal text
// reads as the number (and as xxhsum prints it).
#pragma once

#include "IdHash.h"

// Root of the family: results render as all their bytes in order.
class TIdHashXXHash : public TIdHash {
protected:
  std::u16string RenderHex(const TByteBuffer& AHash) const override;
};

// 32-bit value; 16-byte stripes of four 32-bit lanes.
class TIdHashXXH32 : public TIdHashXXHash {
protected:
  TByteBuffer ComputeHash(TStream& AStream, std::int64_t ASize) override;
};

// 64-bit value; 32-byte stripes of four 64-bit lanes.
class TIdHashXXH64 : public TIdHashXXHash {
protected:
  TByteBuffer ComputeHash(TStream& AStream, std::int64_t ASize) override;
};

// XXH3's 64-bit value. Inputs of up to 240 bytes are hashed whole by computations of their own;
// longer ones go through eight accumulators in 64-byte stripes and 1 KiB blocks.
class TIdHashXXH3 : public TIdHashXXHash {
protected:
  TByteBuffer ComputeHash(TStream& AStream, std::int64_t ASize) override;
};

// XXH3's 128-bit value: its own short and medium computations, the same accumulation as XXH3 for
// long inputs with a second final merge. The high half is written first.
class TIdHashXXH128 : public TIdHashXXHash {
protected:
  TByteBuffer ComputeHash(TStream& AStream, std::int64_t ASize) override;
};
