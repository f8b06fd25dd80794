// cksum's CRC and the BSD and System V sums; runs of bytes go to IdHashCksumPaths.
#include "IdHashCksum.h"

#include "IdHashCksumPaths.h"

void TIdHashCksumCRC::HashStart(std::uint32_t& VRunningHash) {
  // The count restarts with the value, since HashEnd folds it into the CRC.
  VRunningHash = 0;
  FCount = 0;
}

void TIdHashCksumCRC::HashEnd(std::uint32_t& VRunningHash) {
  // The length, low byte first, as few bytes as it takes.
  for (std::uint64_t length = FCount; length != 0; length >>= 8) {
    // 300 bytes (0x12C) feed 0x2C, then 0x01; empty input feeds nothing and ends as 0xFFFFFFFF.
    // HashByte would also raise FCount, which must stay the data length.
    VRunningHash = cksum_portable::CksumCRCByte(VRunningHash, static_cast<std::uint8_t>(length & 0xFFu));
  }
  VRunningHash = ~VRunningHash;
}

void TIdHashCksumCRC::HashByte(std::uint32_t& VRunningHash, std::uint8_t AByte) {
  VRunningHash = cksum_portable::CksumCRCByte(VRunningHash, AByte);
  ++FCount;
}

void TIdHashCksumCRC::HashBytesRun(std::uint32_t& VRunningHash, std::span<const std::uint8_t> ABytes) {
  // Takes and returns the same raw running value as CksumCRCByte, so runs and single bytes can
  // alternate.
  VRunningHash = CksumCRCPaths().Function()(VRunningHash, ABytes.data(), ABytes.size());
  FCount += ABytes.size();
}

void TIdHashBSDSum::HashStart(std::uint16_t& VRunningHash) {
  VRunningHash = 0;
  FCount = 0;
}

void TIdHashBSDSum::HashByte(std::uint16_t& VRunningHash, std::uint8_t AByte) {
  // A run of one byte: from 1, the byte 2 gives 0x8000 + 2 = 0x8002.
  VRunningHash = cksum_portable::BSDSumUpdate(VRunningHash, &AByte, 1);
  ++FCount;
}

void TIdHashBSDSum::HashBytesRun(std::uint16_t& VRunningHash, std::span<const std::uint8_t> ABytes) {
  VRunningHash = BSDSumPaths().Function()(VRunningHash, ABytes.data(), ABytes.size());
  FCount += ABytes.size();
}

void TIdHashSysVSum::HashStart(std::uint32_t& VRunningHash) {
  VRunningHash = 0;
  FCount = 0;
}

void TIdHashSysVSum::HashEnd(std::uint32_t& VRunningHash) {
  const std::uint32_t once = (VRunningHash & 0xFFFFu) + (VRunningHash >> 16);
  // The first fold can carry: 0x1FFFF gives 0x10000, which this one turns into 1. As once is at
  // most 0x1FFFE, two folds suffice.
  VRunningHash = (once & 0xFFFFu) + (once >> 16);
}

void TIdHashSysVSum::HashByte(std::uint32_t& VRunningHash, std::uint8_t AByte) {
  VRunningHash += AByte;
  ++FCount;
}

void TIdHashSysVSum::HashBytesRun(std::uint32_t& VRunningHash, std::span<const std::uint8_t> ABytes) {
  // The sum stays unfolded between runs; only HashEnd reduces it.
  VRunningHash = SysVSumPaths().Function()(VRunningHash, ABytes.data(), ABytes.size());
  FCount += ABytes.size();
}
