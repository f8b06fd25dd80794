// The checksums of POSIX cksum and of the old sum commands: the CRC with the length folded in that
// cksum prints by default, and the 16-bit BSD and System V sums (sum -r and sum -s). Each counts the
// bytes it hashes, since what the tools print beside the value is the length or the blocks read.
#pragma once

#include <cstdint>

#include "IdHash.h"

// POSIX cksum's CRC (CRC-32/CKSUM with the length appended): polynomial 0x04C11DB7, most significant
// bit first, initial value 0; after the data the length in bytes, low byte first and as few bytes
// as it needs (none for 0); inverted at the end. Check value of "123456789": 0x377A6011.
class TIdHashCksumCRC : public TIdHash32 {
public:
  static bool IsAvailable() { return true; }

  void HashStart(std::uint32_t& VRunningHash) override;
  void HashEnd(std::uint32_t& VRunningHash) override;
  void HashByte(std::uint32_t& VRunningHash, std::uint8_t AByte) override;
  void HashBytesRun(std::uint32_t& VRunningHash, std::span<const std::uint8_t> ABytes) override;
  // The bytes hashed since the last HashStart.
  std::uint64_t ByteCount() const { return FCount; }

private:
  std::uint64_t FCount = 0;
};

// The BSD sum (sum -r, cksum -a bsd): a 16-bit checksum rotated right by one bit before each byte
// is added. Its blocks are of 1024 bytes.
class TIdHashBSDSum : public TIdHash16 {
public:
  static bool IsAvailable() { return true; }
  static constexpr std::uint64_t kBlockSize = 1024;

  void HashStart(std::uint16_t& VRunningHash) override;
  void HashByte(std::uint16_t& VRunningHash, std::uint8_t AByte) override;
  void HashBytesRun(std::uint16_t& VRunningHash, std::span<const std::uint8_t> ABytes) override;
  std::uint64_t ByteCount() const { return FCount; }

private:
  std::uint64_t FCount = 0;
};

// The System V sum (sum -s, cksum -a sysv): the bytes added modulo 2^32, folded to 16 bits at the
// end (the two halves added, twice). Its blocks are of 512 bytes.
class TIdHashSysVSum : public TIdHash32 {
public:
  static bool IsAvailable() { return true; }
  static constexpr std::uint64_t kBlockSize = 512;

  void HashStart(std::uint32_t& VRunningHash) override;
  void HashEnd(std::uint32_t& VRunningHash) override;
  void HashByte(std::uint32_t& VRunningHash, std::uint8_t AByte) override;
  void HashBytesRun(std::uint32_t& VRunningHash, std::span<const std::uint8_t> ABytes) override;
  std::uint64_t ByteCount() const { return FCount; }

private:
  std::uint64_t FCount = 0;
};
