// The algorithms of the report in slot order: their line labels, their command-line names, the pass
// that hashes a whole stream with each, their tags in BSD-style checksum lines and the length of
// their values in hex digits. Everything that knows about algorithms iterates this table. The
// first six (CRC-16 to SHA-1) are the window's slots and the passes run when none are chosen;
// SHA-224 to SHA-512 follow, run only when asked for.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class TStream;

// The window's slots, and the default passes: CRC-16 to SHA-1.
constexpr std::size_t kSlotCount = 6;
// Every algorithm of the report, those six first.
constexpr std::size_t kAlgorithmCount = 10;

// One hash object of the slot's class hashes the whole stream: the position is set to 0 first, so
// that a pass never depends on where the previous one left it. The object is released on every way
// out; errors of the stream pass through.
using THashPassFunction = std::u16string (*)(TStream& AStream);

struct TReportAlgorithm {
  std::u16string_view FLabel;  // "CRC16: " ... "SHA-1: ", "SHA-224: " ... "SHA-512: "
  std::string_view FName;      // "crc16" ... "sha1", "sha224" ... "sha512"
  THashPassFunction FHash;
  std::string_view FTag;   // "CRC16" ... "SHA512": "TAG (NAME) = HEX" lines, as cksum --tag and rhash --bsd write
  std::size_t FHexLength;  // hex digits of a value: 4 for CRC-16 ... 40 for SHA-1, 128 for SHA-512
};

std::u16string HashCRC16(TStream& AStream);
std::u16string HashCRC32(TStream& AStream);
std::u16string HashMD2(TStream& AStream);
std::u16string HashMD4(TStream& AStream);
std::u16string HashMD5(TStream& AStream);
std::u16string HashSHA1(TStream& AStream);
std::u16string HashSHA224(TStream& AStream);
std::u16string HashSHA256(TStream& AStream);
std::u16string HashSHA384(TStream& AStream);
std::u16string HashSHA512(TStream& AStream);

const std::array<TReportAlgorithm, kAlgorithmCount>& ReportAlgorithms();
