// Streams of the run-time layer: the abstract TStream and the in-memory streams.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "SysUtils.h"

class EStreamError : public Exception {
public:
  using Exception::Exception;
};

// A file could not be opened: "Cannot open file "<full path>". <system text>".
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// A read failed; the data that should have come is not there. Never taken for the end of the data.
class EReadError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position. Sizes and positions are signed 64-bit byte counts.
class TStream {
public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Reads up to ACount bytes at the position into ABuffer and moves the position past them.
  // Returns the count delivered: fewer than asked only at the end of the data, 0 at the end.
  // A failure raises EReadError.
  virtual std::int64_t Read(void* ABuffer, std::int64_t ACount) = 0;
  // Writes ACount bytes at the position; returns the count the stream accepted.
  virtual std::int64_t Write(const void* ABuffer, std::int64_t ACount) = 0;
  // Moves the position and returns the new one. A position before the start raises EStreamError;
  // one beyond the end is allowed, and reads there deliver nothing.
  virtual std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) = 0;
  virtual std::int64_t Size();

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t APosition) { Seek(APosition, TSeekOrigin::soBeginning); }

  // Streams that hold their data in memory can lend it instead of copying it: Lend returns up to
  // AMaxCount bytes at the position and moves the position past them. The view stays valid until
  // the next call on the stream. An empty view means the end of the data. Only called when
  // CanLend answers true.
  virtual bool CanLend() const { return false; }
  virtual std::span<const std::uint8_t> Lend(std::int64_t AMaxCount);
  // Lend for a caller that works best on large views (one that shares each among threads): a
  // stream that keeps its views small for its own reasons may lend more here.
  virtual std::span<const std::uint8_t> LendLarge(std::int64_t AMaxCount) { return Lend(AMaxCount); }
  // Whether the view lent last stays valid after later calls, until the stream is written or
  // destroyed (memory, a file mapped whole): a caller may go on hashing it on other threads while
  // it asks for the next.
  virtual bool KeepsLentViews() const { return false; }
  // Raises the read error of the views lent so far should touching them have failed (a mapped
  // file that shrank under them): for a caller done with the last of them, which no later call
  // of the stream would check.
  virtual void CheckLentViews() {}
};

// The reading side of the streams whose bytes lie in memory: they read and lend from a view.
class TCustomMemoryStream : public TStream {
public:
  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(FView.size()); }
  bool CanLend() const override { return true; }
  std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override;
  bool KeepsLentViews() const override { return true; }

protected:
  void SetPointer(std::span<const std::uint8_t> AView) { FView = AView; }
  std::int64_t FPosition = 0;

private:
  std::span<const std::uint8_t> FView;
};

// A read-only stream over bytes that someone else owns and keeps alive while the stream is used.
class TPointerStream : public TCustomMemoryStream {
public:
  explicit TPointerStream(std::span<const std::uint8_t> AData) { SetPointer(AData); }
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
};

// A stream that owns its bytes in memory and grows as it is written.
class TMemoryStream : public TCustomMemoryStream {
public:
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  void SetSize(std::int64_t ASize);
  void Clear();
  const std::vector<std::uint8_t>& Memory() const { return FData; }

private:
  std::vector<std::uint8_t> FData;
};

// The position that a seek from AOrigin by AOffset reaches; raises EStreamError before the start.
std::int64_t SeekTarget(std::int64_t AOffset, TSeekOrigin AOrigin, std::int64_t APosition, std::int64_t ASize);
