// Independent results to compare with: OpenSSL for MD4, MD5 and SHA-1, zlib for CRC-32, and a
// bit-at-a-time CRC-16/ARC written straight from the catalogue's parameters.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace oracle {

// Upper-case hex of OpenSSL's digest ("MD4", "MD5" or "SHA1") of AData.
std::string Digest(const char* AAlgorithm, std::span<const std::uint8_t> AData);
// The same of ACount zero bytes, fed in pieces, without storing them.
std::string DigestOfZeros(const char* AAlgorithm, std::uint64_t ACount);

// zlib's crc32, continuing from APrevious (0 to start).
std::uint32_t Crc32(std::span<const std::uint8_t> AData, std::uint32_t APrevious = 0);
std::uint16_t Crc16Arc(std::span<const std::uint8_t> AData);

}  // namespace oracle
