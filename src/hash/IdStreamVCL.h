// Reading and writing byte buffers through streams.
#pragma once

#include <cstdint>

#include "IdGlobal.h"

class TIdStreamHelperVCL {
public:
  TIdStreamHelperVCL() = delete;

  // Reads up to ACount bytes at the stream's position into VBuffer from AOffset on; a negative
  // ACount reads the rest of the stream. VBuffer grows to AOffset + ACount when shorter and is
  // never shrunk; a count of 0 or less reads nothing and leaves it as it was. Returns the count
  // the stream delivered.
  static std::int32_t ReadBytes(TStream& AStream, TByteBuffer& VBuffer, std::int32_t ACount = -1,
                                std::int32_t AOffset = 0);

  // Writes the bytes of ABuffer from AOffset on (all of them for a negative ACount, else at most
  // ACount); returns the count the stream accepted, 0 when there was nothing to write.
  static std::int32_t Write(TStream& AStream, const TByteBuffer& ABuffer, std::int32_t ACount = -1,
                            std::int32_t AOffset = 0);
};
