// Streams that misbehave on purpose, for driving the engine through its awkward paths.
#pragma once

#include <cstdint>
#include <random>
#include <span>

#include "rtl/Classes.h"
#include "support/Vectors.h"

// Delivers its bytes in reads (or lent views, with ALend) of random sizes from 1 to AMaxChunk,
// so that every block and buffer edge falls somewhere inside a read.
class TChoppyStream : public TStream {
public:
  TChoppyStream(TBytes AData, std::uint64_t ASeed, std::int64_t AMaxChunk = 100, bool ALend = false);

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t Size() override { return FClaimedSize; }
  bool CanLend() const override { return FLend; }
  std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override;
  bool KeepsLentViews() const override { return FViews == TViews::Kept; }

  // What lent views are: views of the data that the stream does not promise to keep (the
  // default), copies that the next call overwrites (a caller that holds on to a view past it
  // hashes other bytes), or views of the data that stay valid and say so.
  enum class TViews { Data, Brief, Kept };
  void SetViews(TViews AViews) { FViews = AViews; }

  // Makes the stream claim a size other than the bytes it holds (a file that shrank).
  void ClaimSize(std::int64_t ASize) { FClaimedSize = ASize; }
  // Makes every read after AOffset bytes raise EReadError (a failing disk).
  void FailAfter(std::int64_t AOffset) { FFailAfter = AOffset; }
  std::int64_t ReadCalls() const { return FReadCalls; }

private:
  std::int64_t NextChunk(std::int64_t AMaxCount);

  TBytes FData;
  std::mt19937_64 FRandom;
  std::int64_t FMaxChunk;
  bool FLend;
  TViews FViews = TViews::Data;
  TBytes FBrief;  // the copy lent last by TViews::Brief
  std::int64_t FClaimedSize;
  std::int64_t FFailAfter = -1;
  std::int64_t FPosition = 0;
  std::int64_t FReadCalls = 0;
};

// ASize zero bytes that are never stored: for messages past 4 GiB.
class TZeroStream : public TStream {
public:
  explicit TZeroStream(std::int64_t ASize) : FSize(ASize) {}

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t Size() override { return FSize; }
  bool CanLend() const override { return true; }
  std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override;

private:
  std::int64_t FSize;
  std::int64_t FPosition = 0;
};
