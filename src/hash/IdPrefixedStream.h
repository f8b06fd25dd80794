// A read-only stream of a block of bytes followed by the rest of another stream: HMAC's inner hash
// reads (K xor ipad) || message through it, so that the message, a file of any size, is hashed in
// one pass by the whole-stream engine, with nothing copied ahead of it.
#pragma once

#include <cstdint>
#include <span>

#include "rtl/Classes.h"

class TPrefixedStream : public TStream {
public:
  // APrefix is owned by the caller and outlives the stream. The message is ARest from its position
  // at construction to its end; the stream moves ARest's position as it reads.
  TPrefixedStream(std::span<const std::uint8_t> APrefix, TStream& ARest);

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  // Read-only: writes nothing.
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t Size() override;
  // It lends when the rest does: the prefix from its own memory, then the rest's views.
  bool CanLend() const override { return FRest.CanLend(); }
  std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override;

private:
  std::int64_t PrefixSize() const { return static_cast<std::int64_t>(FPrefix.size()); }

  std::span<const std::uint8_t> FPrefix;
  TStream& FRest;
  std::int64_t FRestStart;
  std::int64_t FPosition = 0;
};
