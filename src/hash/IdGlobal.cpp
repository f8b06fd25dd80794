// Byte buffers and the byte, stream and hexadecimal routines that every hash rests on.
#include "IdGlobal.h"

#include <cassert>
#include <cstring>

#include "IdStreamVCL.h"
#include "rtl/SysUtils.h"

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

void AppendHexByte(std::u16string& VText, std::uint8_t AByte) {
  VText.push_back(kHexDigits[AByte >> 4]);
  VText.push_back(kHexDigits[AByte & 0x0F]);
}

}  // namespace

std::int64_t ReadBytesFromStream(TStream& AStream, TByteBuffer& VBuffer, std::int64_t ACount, std::int32_t AIndex) {
  // The cast keeps the low 32 bits: 0x100000005 becomes 5. Callers with more to read loop over
  // smaller counts, as RunningValue does.
  const auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>(ACount));
  return TIdStreamHelperVCL::ReadBytes(AStream, VBuffer, count, AIndex);
}

// A negative index raises, while one at or past the end gives empty text. For 4 bytes, index 1 and
// length 2, count starts at 3 and is cut to 2, giving 4 digits.
std::u16string HexOfBytes(const TByteBuffer& ABuffer, std::int64_t ALength, std::int64_t AIndex) {
  if (AIndex < 0) throw EArgumentOutOfRangeException(u"Index out of range: " + UTF8ToString(std::to_string(AIndex)));
  const auto size = static_cast<std::int64_t>(ABuffer.size());
  std::int64_t count = AIndex < size ? size - AIndex : 0;
  if (ALength >= 0 && ALength < count) count = ALength;
  // Sized once and written in place: every value of every file checked goes through here.
  std::u16string text(static_cast<std::size_t>(count) * 2, u'0');
  char16_t* out = text.data();
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint8_t byte = ABuffer[static_cast<std::size_t>(AIndex + i)];
    out[2 * i] = kHexDigits[byte >> 4];
    out[2 * i + 1] = kHexDigits[byte & 0x0F];
  }
  return text;
}

std::u16string HexOfLongWord(std::uint32_t AValue) {
  std::u16string text;
  text.reserve(8);
  // The shifts 24, 16, 8 and 0 take the top byte first, and the cast drops the bits above it.
  // Leading zeros stay, so the text is always 8 digits, which TIdHash16::RenderHex relies on.
  for (int shift = 24; shift >= 0; shift -= 8) AppendHexByte(text, static_cast<std::uint8_t>(AValue >> shift));
  return text;
}

std::uint16_t WordFromBytes(const TByteBuffer& ABuffer, std::size_t AIndex) {
  assert(AIndex + 2 <= ABuffer.size());
  const std::uint8_t* p = ABuffer.data() + AIndex;
  // The bytes 34 12 give 0x1234, whatever the byte order of the machine.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t LongWordFromBytes(const TByteBuffer& ABuffer, std::size_t AIndex) {
  assert(AIndex + 4 <= ABuffer.size());
  const std::uint8_t* p = ABuffer.data() + AIndex;
  // Each byte is widened to unsigned before its shift: as a plain int, a byte of 0x80 or more
  // shifted by 24 would reach the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void BytesOfWord(std::uint16_t AValue, TByteBuffer& VBuffer, std::size_t AIndex) {
  assert(AIndex + 2 <= VBuffer.size());
  VBuffer[AIndex] = static_cast<std::uint8_t>(AValue);
  VBuffer[AIndex + 1] = static_cast<std::uint8_t>(AValue >> 8);
}

void BytesOfLongWord(std::uint32_t AValue, TByteBuffer& VBuffer, std::size_t AIndex) {
  assert(AIndex + 4 <= VBuffer.size());
  // The inverse of LongWordFromBytes: 0x12345678 is stored as 78 56 34 12.
  for (std::size_t i = 0; i < 4; ++i) VBuffer[AIndex + i] = static_cast<std::uint8_t>(AValue >> (8 * i));
}

void FillBytes(TByteBuffer& VBuffer, std::size_t ACount, std::uint8_t AValue) {
  assert(ACount <= VBuffer.size());
  // An empty vector may give a null data pointer, which memset must not be passed even for a count
  // of zero.
  if (ACount > 0) std::memset(VBuffer.data(), AValue, ACount);
}
