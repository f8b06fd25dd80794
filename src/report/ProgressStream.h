// A stream decorator that reports how far the passes of a report have got and ends them when the
// user cancels.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "rtl/Classes.h"

// Called with the bytes delivered so far over all passes and the total expected.
using TProgressEvent = std::function<void(std::int64_t ADone, std::int64_t ATotal)>;

// Forwards everything to the stream it wraps (which it does not own), counts the bytes delivered
// across all passes for AOnProgress, and raises EAbort from the next call once ACancel is set.
// Lent views are capped at kMaxLend bytes, so that even MD2 (about 12 MB/s) comes back for the next
// view within a few milliseconds and a cancel takes effect at once.
class TProgressStream : public TStream {
public:
  static constexpr std::int64_t kMaxLend = std::int64_t{64} * 1024;

  TProgressStream(TStream& AInner, std::int64_t ATotal, TProgressEvent AOnProgress, const std::atomic<bool>* ACancel);

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t Size() override;
  bool CanLend() const override { return FInner.CanLend(); }
  std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override;

  // The bytes delivered so far, by reads and lent views together.
  std::int64_t DeliveredCount() const { return FDone; }

private:
  void CheckCancel() const;
  void Delivered(std::int64_t ACount);

  TStream& FInner;
  std::int64_t FTotal;
  std::int64_t FDone = 0;
  TProgressEvent FOnProgress;
  const std::atomic<bool>* FCancel;
};
