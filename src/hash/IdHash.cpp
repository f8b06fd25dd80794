// The abstract hash class, the 16- and 32-bit running-value families and the roots of the block
// digests.
#include "IdHash.h"

#include <algorithm>

#include "rtl/Classes.h"
#include "rtl/Encoding.h"

namespace {

// Streams that cannot lend their memory are read through a buffer of this size.
constexpr std::int64_t kReadBufferSize = std::int64_t{64} * 1024;

// The loop of both running-value families: HashStart, every byte of the next ASize bytes in
// order, HashEnd. A stream that ends early ends the loop; a failing read raises and passes through.
template <class THash, class TValue>
TValue RunningValue(THash& AHash, TStream& AStream, std::int64_t ASize) {
  TValue value{};
  AHash.HashStart(value);
  std::int64_t remaining = ASize;
  // A stream that can lend is hashed straight from its own memory, with no copy. A view shorter
  // than asked for just leads to another round; an empty one ends the loop.
  if (remaining > 0 && AStream.CanLend()) {
    while (remaining > 0) {
      const auto view = AStream.Lend(remaining);
      if (view.empty()) break;
      AHash.HashBytesRun(value, view);
      remaining -= static_cast<std::int64_t>(view.size());
    }
  } else if (remaining > 0) {
    // The buffer is never larger than the input needs: 100 bytes take a buffer of 100, while
    // 150000 bytes are read as 65536, 65536 and 18928 when each read is full.
    TByteBuffer buffer(static_cast<std::size_t>(std::min(remaining, kReadBufferSize)));
    while (remaining > 0) {
      const std::int64_t count = std::min(remaining, static_cast<std::int64_t>(buffer.size()));
      const std::int64_t read = ReadBytesFromStream(AStream, buffer, count, 0);
      if (read < 1) break;
      // Only the bytes just read are hashed, since after a short read the rest of the buffer still
      // holds bytes of an earlier round.
      AHash.HashBytesRun(value, std::span(buffer.data(), static_cast<std::size_t>(read)));
      remaining -= read;
    }
  }
  // Reached for empty input too, whose result is therefore the HashStart value passed through
  // HashEnd.
  AHash.HashEnd(value);
  return value;
}

}  // namespace

// The text is hashed as encoded bytes, so the same string can give different digests under
// different encodings; a null AEncoding means ASCII.
TByteBuffer TIdHash::HashString(const std::u16string& AStr, const TEncoding* AEncoding) {
  const TEncoding* encoding = AEncoding != nullptr ? AEncoding : TEncoding::ASCII();
  const TByteBuffer bytes = encoding->GetBytes(AStr);
  return HashBytes(bytes);
}

std::u16string TIdHash::HashStringAsHex(const std::u16string& AStr, const TEncoding* AEncoding) {
  return RenderHex(HashString(AStr, AEncoding));
}

TByteBuffer TIdHash::HashBytes(const TByteBuffer& ASrc) {
  // The bytes are hashed where they lie, through a stream over them.
  TPointerStream stream(ASrc);
  return HashStream(stream);
}

std::u16string TIdHash::HashBytesAsHex(const TByteBuffer& ASrc) { return RenderHex(HashBytes(ASrc)); }

// The two -1 values mean from the current position, without rewinding, to the end of the stream.
TByteBuffer TIdHash::HashStream(TStream& AStream) { return HashStream(AStream, -1, -1); }

std::u16string TIdHash::HashStreamAsHex(TStream& AStream) { return RenderHex(HashStream(AStream)); }

// The position is set before the count is taken, because the count is what remains from there.
// With a size of 100, a start of 40 and ASize 80, the count is cut to 60. A negative ASize takes
// all that remains; zero hashes nothing.
TByteBuffer TIdHash::HashStream(TStream& AStream, std::int64_t AStartPos, std::int64_t ASize) {
  if (AStartPos >= 0) AStream.SetPosition(AStartPos);
  std::int64_t count = AStream.Size() - AStream.Position();
  if (ASize >= 0) count = std::min(ASize, count);
  return ComputeHash(AStream, count);
}

std::u16string TIdHash::HashStreamAsHex(TStream& AStream, std::int64_t AStartPos, std::int64_t ASize) {
  return RenderHex(HashStream(AStream, AStartPos, ASize));
}

// ACount is in 32-bit words: 5 words are 20 bytes, or 40 digits. HexOfBytes stops at the end of a
// shorter buffer, and a negative ACount renders all of it.
std::u16string TIdHash::WordsToHex(const TByteBuffer& AHash, std::int32_t ACount) {
  return HexOfBytes(AHash, 4 * static_cast<std::int64_t>(ACount), 0);
}

// --- TIdHash16 ---

std::uint16_t TIdHash16::HashValue(const std::u16string& ASrc, const TEncoding* AEncoding) {
  // Reads back the two bytes that ComputeHash stored low byte first, so the number is the running
  // value itself. The other HashValue forms do the same.
  return WordFromBytes(HashString(ASrc, AEncoding), 0);
}

std::uint16_t TIdHash16::HashValue(const TByteBuffer& ASrc) { return WordFromBytes(HashBytes(ASrc), 0); }

std::uint16_t TIdHash16::HashValue(TStream& AStream) { return WordFromBytes(HashStream(AStream), 0); }

std::uint16_t TIdHash16::HashValue(TStream& AStream, std::int64_t AStartPos, std::int64_t ASize) {
  return WordFromBytes(HashStream(AStream, AStartPos, ASize), 0);
}

void TIdHash16::HashEnd(std::uint16_t& /*VRunningHash*/) {}

// The running value carries over from one call to the next, so the result does not depend on how
// the stream was cut into runs.
void TIdHash16::HashBytesRun(std::uint16_t& VRunningHash, std::span<const std::uint8_t> ABytes) {
  for (const std::uint8_t b : ABytes) HashByte(VRunningHash, b);
}

TByteBuffer TIdHash16::ComputeHash(TStream& AStream, std::int64_t ASize) {
  // Sized first, because BytesOfWord writes in place and does not grow the buffer.
  TByteBuffer result(2);
  BytesOfWord(RunningValue<TIdHash16, std::uint16_t>(*this, AStream, ASize), result, 0);
  return result;
}

std::u16string TIdHash16::RenderHex(const TByteBuffer& AHash) const {
  const std::uint16_t value = WordFromBytes(AHash, 0);
  // The value is widened to 8 digits and the four leading zeros are cut off: 0x1A2B becomes
  // "00001A2B", then "1A2B".
  return HexOfLongWord(value).substr(4);
}

// --- TIdHash32 ---

std::uint32_t TIdHash32::HashValue(const std::u16string& ASrc, const TEncoding* AEncoding) {
  return LongWordFromBytes(HashString(ASrc, AEncoding), 0);
}

std::uint32_t TIdHash32::HashValue(const TByteBuffer& ASrc) { return LongWordFromBytes(HashBytes(ASrc), 0); }

std::uint32_t TIdHash32::HashValue(TStream& AStream) { return LongWordFromBytes(HashStream(AStream), 0); }

std::uint32_t TIdHash32::HashValue(TStream& AStream, std::int64_t AStartPos, std::int64_t ASize) {
  return LongWordFromBytes(HashStream(AStream, AStartPos, ASize), 0);
}

void TIdHash32::HashEnd(std::uint32_t& /*VRunningHash*/) {}

void TIdHash32::HashBytesRun(std::uint32_t& VRunningHash, std::span<const std::uint8_t> ABytes) {
  for (const std::uint8_t b : ABytes) HashByte(VRunningHash, b);
}

TByteBuffer TIdHash32::ComputeHash(TStream& AStream, std::int64_t ASize) {
  TByteBuffer result(4);
  // The digest bytes are low byte first, unlike the hexadecimal text: 0x12345678 is returned as 78
  // 56 34 12.
  BytesOfLongWord(RunningValue<TIdHash32, std::uint32_t>(*this, AStream, ASize), result, 0);
  return result;
}

std::u16string TIdHash32::RenderHex(const TByteBuffer& AHash) const {
  // Goes through the number rather than the bytes in their order, so that the most significant
  // digit comes first; HexOfBytes would show 0x12345678 as "78563412".
  return HexOfLongWord(LongWordFromBytes(AHash, 0));
}

// --- TIdHashIntF, TIdHashNativeAndIntF ---

std::u16string TIdHashIntF::RenderHex(const TByteBuffer& AHash) const { return HexOfBytes(AHash, -1, 0); }

TByteBuffer TIdHashNativeAndIntF::ComputeHash(TStream& AStream, std::int64_t ASize) {
  // An external provider would be asked first (IsIntfAvailable); there is none, so the built-in
  // computation always runs.
  return ComputeNative(AStream, ASize);
}

// The base computation reads nothing from the stream and returns an empty digest, which RenderHex
// turns into empty text.
TByteBuffer TIdHashNativeAndIntF::ComputeNative(TStream& /*AStream*/, std::int64_t /*ASize*/) { return {}; }
