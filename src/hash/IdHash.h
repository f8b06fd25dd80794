// The abstract hash class, the 16- and 32-bit running-value families and the roots of the block
// digests. Every entry point (string, byte buffer, stream) ends in one ComputeHash over a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "IdGlobal.h"

class TEncoding;
class TStream;

class TIdHash {
public:
  TIdHash() = default;
  TIdHash(const TIdHash&) = delete;
  TIdHash& operator=(const TIdHash&) = delete;
  virtual ~TIdHash() = default;

  static bool IsAvailable() { return true; }

  // The hash of the bytes of AStr in AEncoding (7-bit ASCII when none is given).
  TByteBuffer HashString(const std::u16string& AStr, const TEncoding* AEncoding = nullptr);
  std::u16string HashStringAsHex(const std::u16string& AStr, const TEncoding* AEncoding = nullptr);
  TByteBuffer HashBytes(const TByteBuffer& ASrc);
  std::u16string HashBytesAsHex(const TByteBuffer& ASrc);
  // From the stream's position to its end; the position ends after the last byte read.
  TByteBuffer HashStream(TStream& AStream);
  std::u16string HashStreamAsHex(TStream& AStream);
  // A range: a start position of 0 or more is sought first (a negative one keeps the position);
  // a size of 0 or more caps the count, a negative one takes the whole rest.
  TByteBuffer HashStream(TStream& AStream, std::int64_t AStartPos, std::int64_t ASize);
  std::u16string HashStreamAsHex(TStream& AStream, std::int64_t AStartPos, std::int64_t ASize);

protected:
  // Hashes ASize bytes from the stream's position (fewer when the stream ends first; none when
  // ASize is 0 or less) and returns the result bytes.
  virtual TByteBuffer ComputeHash(TStream& AStream, std::int64_t ASize) = 0;
  virtual std::u16string RenderHex(const TByteBuffer& AHash) const = 0;
  // The first 4 * ACount bytes of AHash in buffer order (all of them when it is shorter).
  static std::u16string WordsToHex(const TByteBuffer& AHash, std::int32_t ACount);
};

// A checksum computed byte by byte into a 16-bit running value.
class TIdHash16 : public TIdHash {
public:
  static bool IsAvailable() { return true; }

  // The finished running value for the matching TIdHash operation.
  std::uint16_t HashValue(const std::u16string& ASrc, const TEncoding* AEncoding = nullptr);
  std::uint16_t HashValue(const TByteBuffer& ASrc);
  std::uint16_t HashValue(TStream& AStream);
  std::uint16_t HashValue(TStream& AStream, std::int64_t AStartPos, std::int64_t ASize);

  virtual void HashStart(std::uint16_t& VRunningHash) = 0;
  virtual void HashEnd(std::uint16_t& VRunningHash);
  virtual void HashByte(std::uint16_t& VRunningHash, std::uint8_t AByte) = 0;
  // Folds a run of bytes, in order; by default one HashByte per byte. A descendant with a faster
  // way for many bytes replaces it, and must give the same value as HashByte would.
  virtual void HashBytesRun(std::uint16_t& VRunningHash, std::span<const std::uint8_t> ABytes);

protected:
  TByteBuffer ComputeHash(TStream& AStream, std::int64_t ASize) override;
  std::u16string RenderHex(const TByteBuffer& AHash) const override;
};

// A checksum computed byte by byte into a 32-bit running value.
class TIdHash32 : public TIdHash {
public:
  static bool IsAvailable() { return true; }

  std::uint32_t HashValue(const std::u16string& ASrc, const TEncoding* AEncoding = nullptr);
  std::uint32_t HashValue(const TByteBuffer& ASrc);
  std::uint32_t HashValue(TStream& AStream);
  std::uint32_t HashValue(TStream& AStream, std::int64_t AStartPos, std::int64_t ASize);

  virtual void HashStart(std::uint32_t& VRunningHash) = 0;
  virtual void HashEnd(std::uint32_t& VRunningHash);
  virtual void HashByte(std::uint32_t& VRunningHash, std::uint8_t AByte) = 0;
  virtual void HashBytesRun(std::uint32_t& VRunningHash, std::span<const std::uint8_t> ABytes);

protected:
  TByteBuffer ComputeHash(TStream& AStream, std::int64_t ASize) override;
  std::u16string RenderHex(const TByteBuffer& AHash) const override;
};

// Root of the hashes that an external provider could serve. This system has no such provider.
class TIdHashIntF : public TIdHash {
public:
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

protected:
  std::u16string RenderHex(const TByteBuffer& AHash) const override;
};

// Root of the block digests: with no external provider, every hash is the built-in computation.
class TIdHashNativeAndIntF : public TIdHashIntF {
public:
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

protected:
  TByteBuffer ComputeHash(TStream& AStream, std::int64_t ASize) override;
  virtual TByteBuffer ComputeNative(TStream& AStream, std::int64_t ASize);
};
