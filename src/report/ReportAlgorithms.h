// The algorithms of the report in slot order: their line labels, their command-line names, the pass
// that hashes a whole stream with each, their tags in BSD-style checksum lines and the length of
// their values in hex digits. Everything that knows about algorithms iterates this table.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class TStream;

constexpr std::size_t kSlotCount = 6;

// One hash object of the slot's class hashes the whole stream: the position is set to 0 first, so
// that a pass never depends on where the previous one left it. The object is released on every way
// out; errors of the stream pass through.
using THashPassFunction = std::u16string (*)(TStream& AStream);

struct TReportAlgorithm {
  std::u16string_view FLabel;  // "CRC16: " ... "SHA-1: "
  std::string_view FName;      // "crc16" ... "sha1"
  THashPassFunction FHash;
  std::string_view FTag;   // "CRC16" ... "SHA1": "TAG (NAME) = HEX" lines, as cksum --tag and rhash --bsd write
  std::size_t FHexLength;  // hex digits of a value: 4 for CRC-16 ... 40 for SHA-1
};

std::u16string HashCRC16(TStream& AStream);
std::u16string HashCRC32(TStream& AStream);
std::u16string HashMD2(TStream& AStream);
std::u16string HashMD4(TStream& AStream);
std::u16string HashMD5(TStream& AStream);
std::u16string HashSHA1(TStream& AStream);

const std::array<TReportAlgorithm, kSlotCount>& ReportAlgorithms();
