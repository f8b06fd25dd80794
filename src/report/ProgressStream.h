// A stream decorator that reports how far the passes of a report have got and ends them when the
// user cancels.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "rtl/Classes.h"

// Called with the bytes delivered so far over all passes and the total expected: the bytes of each
// pass weighed by its cost (PassCost), scaled so that the total is still the bytes of all passes
// together. ADone / ATotal then grows at an even pace through fast passes and slow ones alike.
using TProgressEvent = std::function<void(std::int64_t ADone, std::int64_t ATotal)>;

// The bytes delivered over all passes of one report. Passes that run at once share it; the event is
// called for one of them at a time. Stop ends every pass at its next read, as a cancel does.
class TProgressCounter {
public:
  // ATotal: the bytes of all passes; AWeightedTotal: the sum of each pass's bytes times its cost
  // (0: every byte weighs the same).
  TProgressCounter(std::int64_t ATotal, TProgressEvent AOnProgress, std::int64_t AWeightedTotal = 0)
      : FTotal(ATotal), FWeightedTotal(AWeightedTotal), FOnProgress(std::move(AOnProgress)) {}
  // ACount bytes delivered to a pass whose bytes weigh AWeight each.
  void Add(std::int64_t ACount, std::int64_t AWeight = 1);
  void Stop() { FStopped = true; }
  bool Stopped() const { return FStopped; }

private:
  std::atomic<std::int64_t> FDone = 0;
  std::atomic<bool> FStopped = false;
  std::int64_t FTotal;
  std::int64_t FWeightedTotal;
  TProgressEvent FOnProgress;
  std::mutex FEventMutex;
};

// Forwards everything to the stream it wraps (which it does not own), counts the bytes delivered
// into the report's progress counter, and raises EAbort from the next call once ACancel is set or
// the counter is stopped.
// Lent views are capped at kMaxLend bytes, so that even MD2 (about 12 MB/s) comes back for the next
// view within a few milliseconds and a cancel takes effect at once. A pass that shares its views
// among threads (BLAKE3, 1 GB/s on one thread at the least) asks for large ones: kFirstLargeLend
// at first and after a seek, then as many as the pass took in kLendTime when it had the bytes
// before, each at most eight times the last.
class TProgressStream : public TStream {
public:
  static constexpr std::int64_t kMaxLend = std::int64_t{64} * 1024;
  static constexpr std::int64_t kFirstLargeLend = std::int64_t{1} << 20;
  static constexpr std::int64_t kLargestLend = std::int64_t{256} << 20;
  static constexpr std::chrono::nanoseconds kLendTime = std::chrono::milliseconds(10);

  TProgressStream(TStream& AInner, TProgressCounter& AProgress, const std::atomic<bool>* ACancel)
      : FInner(AInner), FProgress(AProgress), FCancel(ACancel) {}

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t Size() override;
  bool CanLend() const override { return FInner.CanLend(); }
  std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override;
  std::span<const std::uint8_t> LendLarge(std::int64_t AMaxCount) override;
  bool KeepsLentViews() const override { return FInner.KeepsLentViews(); }
  void CheckLentViews() override { FInner.CheckLentViews(); }

  // From now on Size() answers ASize without asking the stream it wraps: the size the report found
  // when it opened the file, which it checks again after the pass.
  void SetKnownSize(std::int64_t ASize) { FKnownSize = ASize; }

  // From now on the bytes delivered weigh ACost each in the progress (the cost of the pass that
  // reads them).
  void SetCost(std::int64_t ACost) { FCost = ACost; }

  // The bytes delivered so far, by reads and lent views together.
  std::int64_t DeliveredCount() const { return FDelivered; }

private:
  void CheckCancel() const;
  // The cap of the next large view, from how long the caller took for what it had last.
  std::int64_t LargeLendCap() const;
  void Delivered(std::int64_t ACount);

  TStream& FInner;
  TProgressCounter& FProgress;
  const std::atomic<bool>* FCancel;
  std::int64_t FDelivered = 0;   // by this stream
  std::int64_t FKnownSize = -1;  // none
  std::int64_t FLastCount = 0;   // delivered by the last read or view, 0 after a seek
  std::chrono::steady_clock::time_point FLastAt;
  std::int64_t FCost = 1;
};
