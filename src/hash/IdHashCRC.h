// CRC-16/ARC, CRC-32/ISO-HDLC and CRC-32C, reflected. The per-byte step is one table lookup; runs of bytes go
// to the fastest update the processor has (IdHashCRCPaths: carry-less-multiply folding or slicing).
#pragma once

#include "IdHash.h"

// CRC-16/ARC: polynomial 0x8005, reflected, initial value 0, no final xor. Check value 0xBB3D.
class TIdHashCRC16 : public TIdHash16 {
public:
  static bool IsAvailable() { return true; }

  void HashStart(std::uint16_t& VRunningHash) override;
  void HashByte(std::uint16_t& VRunningHash, std::uint8_t AByte) override;
  // The fast run of bytes; a descendant (which may replace HashByte) gets one HashByte per byte.
  void HashBytesRun(std::uint16_t& VRunningHash, std::span<const std::uint8_t> ABytes) override;
};

// CRC-32/ISO-HDLC (zlib's crc32): polynomial 0x04C11DB7, reflected, initial value 0xFFFFFFFF,
// inverted at the end. Check value 0xCBF43926.
class TIdHashCRC32 : public TIdHash32 {
public:
  static bool IsAvailable() { return true; }

  void HashStart(std::uint32_t& VRunningHash) override;
  void HashEnd(std::uint32_t& VRunningHash) override;
  void HashByte(std::uint32_t& VRunningHash, std::uint8_t AByte) override;
  void HashBytesRun(std::uint32_t& VRunningHash, std::span<const std::uint8_t> ABytes) override;
};

// CRC-32C (Castagnoli; CRC-32/ISCSI, as iSCSI, SCTP, ext4 and Btrfs use it): polynomial 0x1EDC6F41,
// reflected, initial value 0xFFFFFFFF, inverted at the end. Check value 0xE3069283.
class TIdHashCRC32C : public TIdHash32 {
public:
  static bool IsAvailable() { return true; }

  void HashStart(std::uint32_t& VRunningHash) override;
  void HashEnd(std::uint32_t& VRunningHash) override;
  void HashByte(std::uint32_t& VRunningHash, std::uint8_t AByte) override;
  void HashBytesRun(std::uint32_t& VRunningHash, std::span<const std::uint8_t> ABytes) override;
};
