// CRC-16/ARC, CRC-32/ISO-HDLC and CRC-32C, reflected. The per-byte step is one table lookup; runs of bytes go
// to the fastest update the processor has (IdHashCRCPaths: carry-less-multiply folding, the crc32 instruction or
// slicing).
#include "IdHashCRC.h"

#include <typeinfo>

#include "IdHashCRCPaths.h"
#include "IdHashCRCTables.h"

// Computes three reflected CRCs over a running value that the caller holds: HashStart sets it,
// HashByte or HashBytesRun advance it, and HashEnd inverts it for the two 32-bit forms. Single
// bytes and runs keep the value in the same form, so they can be mixed freely within a message.
void TIdHashCRC16::HashStart(std::uint16_t& VRunningHash) { VRunningHash = 0x0000; }

void TIdHashCRC16::HashByte(std::uint16_t& VRunningHash, std::uint8_t AByte) {
  VRunningHash = crc_tables::Step(CRC16LookupTable, VRunningHash, AByte);
}

void TIdHashCRC16::HashBytesRun(std::uint16_t& VRunningHash, std::span<const std::uint8_t> ABytes) {
  // Only the exact class takes the fast path. A descendant may override HashByte, and the direct
  // update would silently bypass that override.
  if (typeid(*this) != typeid(TIdHashCRC16)) return TIdHash16::HashBytesRun(VRunningHash, ABytes);
  VRunningHash = CRC16Paths().Function()(VRunningHash, ABytes.data(), ABytes.size());
}

void TIdHashCRC32::HashStart(std::uint32_t& VRunningHash) { VRunningHash = 0xFFFFFFFFu; }

// Must run once, after the last byte; a second call would undo the inversion. An empty message
// gives 0xFFFFFFFF ^ 0xFFFFFFFF = 0.
void TIdHashCRC32::HashEnd(std::uint32_t& VRunningHash) { VRunningHash ^= 0xFFFFFFFFu; }

void TIdHashCRC32::HashByte(std::uint32_t& VRunningHash, std::uint8_t AByte) {
  VRunningHash = crc_tables::Step(CRC32LookupTable, VRunningHash, AByte);
}

void TIdHashCRC32::HashBytesRun(std::uint32_t& VRunningHash, std::span<const std::uint8_t> ABytes) {
  if (typeid(*this) != typeid(TIdHashCRC32)) return TIdHash32::HashBytesRun(VRunningHash, ABytes);
  VRunningHash = CRC32Paths().Function()(VRunningHash, ABytes.data(), ABytes.size());
}

void TIdHashCRC32C::HashStart(std::uint32_t& VRunningHash) { VRunningHash = 0xFFFFFFFFu; }

void TIdHashCRC32C::HashEnd(std::uint32_t& VRunningHash) { VRunningHash ^= 0xFFFFFFFFu; }

void TIdHashCRC32C::HashByte(std::uint32_t& VRunningHash, std::uint8_t AByte) {
  VRunningHash = crc_tables::Step(CRC32CLookupTable, VRunningHash, AByte);
}

void TIdHashCRC32C::HashBytesRun(std::uint32_t& VRunningHash, std::span<const std::uint8_t> ABytes) {
  if (typeid(*this) != typeid(TIdHashCRC32C)) return TIdHash32::HashBytesRun(VRunningHash, ABytes);
  // CRC-32C shares CRC-32's update signature, so the compiler would not notice the wrong
  // dispatcher here; the result would simply follow the other polynomial.
  VRunningHash = CRC32CPaths().Function()(VRunningHash, ABytes.data(), ABytes.size());
}
