// Byte buffers and the byte, stream and hexadecimal routines that every hash rests on.
// Multi-byte values are stored and read low byte first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TStream;

// A resizable array of bytes that knows its length; empty and absent are the same.
using TByteBuffer = std::vector<std::uint8_t>;

// Reads up to ACount bytes (its low 32 bits are used) into VBuffer from AIndex on, growing VBuffer
// when it is too short; returns the count delivered.
std::int64_t ReadBytesFromStream(TStream& AStream, TByteBuffer& VBuffer, std::int64_t ACount, std::int32_t AIndex = 0);

// Hexadecimal text of the bytes from AIndex on, at most ALength of them (all when ALength is
// negative), each as two upper-case digits, high nibble first.
std::u16string HexOfBytes(const TByteBuffer& ABuffer, std::int64_t ALength = -1, std::int64_t AIndex = 0);

// The 8 hexadecimal digits of a 32-bit value, most significant first.
std::u16string HexOfLongWord(std::uint32_t AValue);

// These four and FillBytes neither check bounds nor resize: the caller sizes the buffer first.
std::uint16_t WordFromBytes(const TByteBuffer& ABuffer, std::size_t AIndex = 0);
std::uint32_t LongWordFromBytes(const TByteBuffer& ABuffer, std::size_t AIndex = 0);
void BytesOfWord(std::uint16_t AValue, TByteBuffer& VBuffer, std::size_t AIndex = 0);
void BytesOfLongWord(std::uint32_t AValue, TByteBuffer& VBuffer, std::size_t AIndex = 0);
void FillBytes(TByteBuffer& VBuffer, std::size_t ACount, std::uint8_t AValue);
