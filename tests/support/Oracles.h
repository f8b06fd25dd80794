// Independent results to compare with: OpenSSL for MD4, MD5, SHA-1, SHA-2 and SHA-3 (and their HMAC), zlib for
// CRC-32, ISA-L for CRC-32C, a bit-at-a-time CRC-16/ARC written straight from the catalogue's
// parameters, a plain MD2 written straight from RFC 1319, and a plain BLAKE3. Used by the tests, the
// fuzz targets and, as peers, the benchmarks.
#pragma once

#include <openssl/types.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace oracle {

// Upper-case hex of OpenSSL's digest ("MD4", "MD5", "SHA1", "SHA256" ...) of AData.
std::string Digest(const char* AAlgorithm, std::span<const std::uint8_t> AData);
// Upper-case hex of OpenSSL's HMAC() with that digest ("SHA3-256", "SM3" ...).
std::string Hmac(const char* AAlgorithm, std::span<const std::uint8_t> AKey, std::span<const std::uint8_t> AData);
// Upper-case hex of OpenSSL's BLAKE2BMAC (BLAKE2b's keyed mode) with a key of 1 to 64 bytes and a
// digest of ASize bytes (1 to 64).
std::string Blake2bMac(std::span<const std::uint8_t> AKey, std::span<const std::uint8_t> AData, std::size_t ASize);
// The same of ACount zero bytes, fed in pieces, without storing them.
std::string DigestOfZeros(const char* AAlgorithm, std::uint64_t ACount);

// zlib's crc32, continuing from APrevious (0 to start).
std::uint32_t Crc32(std::span<const std::uint8_t> AData, std::uint32_t APrevious = 0);
// ISA-L's crc32_iscsi as a finished CRC-32C, continuing from APrevious (0 to start).
std::uint32_t Crc32C(std::span<const std::uint8_t> AData, std::uint32_t APrevious = 0);
std::uint16_t Crc16Arc(std::span<const std::uint8_t> AData);
// POSIX cksum's CRC, bit by bit straight from its description: the data, then the length low byte
// first in as few bytes as it takes, through the polynomial 0x04C11DB7 most significant bit first,
// inverted. Beside it the BSD sum (rotate right, add) and the System V sum (add, fold twice) as
// plainly. coreutils' own results are the vectors of cksum.txt.
std::uint32_t CksumCRC(std::span<const std::uint8_t> AData);
std::uint16_t BSDSum(std::span<const std::uint8_t> AData);
std::uint16_t SysVSum(std::span<const std::uint8_t> AData);
// RFC 1319 as written, with the corrected checksum step: one table lookup per step of the 18
// rounds over the 48-byte buffer.
std::array<std::uint8_t, 16> MD2(std::span<const std::uint8_t> AData);
// BLAKE3's 256-bit hash, plain and recursive as the tree is defined (Blake3Oracle.cpp): slow, and
// sharing no code with the engine.
std::array<std::uint8_t, 32> BLAKE3(std::span<const std::uint8_t> AData);
// The b3sum tool (Debian package b3sum): whether it is installed, its upper-case digests of the
// named files in order (empty when it fails), and its digest of ACount zero bytes piped to it.
bool HaveB3sum();
std::vector<std::string> B3sum(const std::vector<std::string>& AFiles);
std::string B3sumOfZeros(std::uint64_t ACount);

// OpenSSL's digest of that name ("MD4", "MD5", "SHA1", "SHA512" ...), fetched once with the providers it needs.
const EVP_MD* OpenSSLDigest(const char* AAlgorithm);

}  // namespace oracle
