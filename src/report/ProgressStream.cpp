// A stream decorator for progress and cancellation.
#include "ProgressStream.h"

#include <algorithm>
#include <utility>

// Passes a hashing pass's calls on to the wrapped stream and turns what comes back into progress.
// Each read, lent view and seek first checks for a cancel; the bytes obtained are then added,
// times the pass's cost, to a counter the passes share, which calls the event. The size and time
// of the last delivery decide how large the next large view may be.
void TProgressCounter::Add(std::int64_t ACount, std::int64_t AWeight) {
  const std::int64_t weighed = FWeightedTotal > 0 ? ACount * AWeight : ACount;
  const std::int64_t done = FDone.fetch_add(weighed, std::memory_order_relaxed) + weighed;
  if (!FOnProgress) return;
  // Back in bytes of all passes: the share of the weighed work done, of the bytes to be read.
  const std::int64_t bytes =
      FWeightedTotal > 0 ? static_cast<std::int64_t>(static_cast<long double>(done) * static_cast<long double>(FTotal) /
                                                     static_cast<long double>(FWeightedTotal))
                         : done;
  const std::lock_guard lock(FEventMutex);
  FOnProgress(bytes, FTotal);
}

void TProgressStream::CheckCancel() const {
  if ((FCancel != nullptr && FCancel->load(std::memory_order_relaxed)) || FProgress.Stopped()) throw EAbort();
}

std::int64_t TProgressStream::LargeLendCap() const {
  // Also zero before the first delivery, when FLastAt holds no time yet.
  if (FLastCount == 0) return kFirstLargeLend;
  const std::int64_t spent = std::max<std::int64_t>(
      1, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - FLastAt).count());
  // 1 MiB taken in 2 ms gives 5 MiB; taken in 0.5 ms it gives 20 MiB, which the next line cuts to
  // 8 MiB.
  const std::int64_t fits = FLastCount * std::chrono::nanoseconds(kLendTime).count() / spent;
  // The std::max keeps the upper bound from falling below the lower one, which std::clamp
  // requires: after 4 KiB, eight times the last is only 32 KiB.
  return std::clamp(fits, kMaxLend, std::max(kMaxLend, std::min(kLargestLend, 8 * FLastCount)));
}

void TProgressStream::Delivered(std::int64_t ACount) {
  FDelivered += ACount;
  FProgress.Add(ACount, FCost);
  FLastCount = ACount;
  // Taken after the progress event, so that time spent in it does not count as the caller's.
  FLastAt = std::chrono::steady_clock::now();
}

std::int64_t TProgressStream::Read(void* ABuffer, std::int64_t ACount) {
  CheckCancel();
  const std::int64_t n = FInner.Read(ABuffer, ACount);
  Delivered(n);
  return n;
}

std::span<const std::uint8_t> TProgressStream::Lend(std::int64_t AMaxCount) {
  CheckCancel();
  const auto view = FInner.Lend(std::min(AMaxCount, kMaxLend));
  Delivered(static_cast<std::int64_t>(view.size()));
  return view;
}

std::span<const std::uint8_t> TProgressStream::LendLarge(std::int64_t AMaxCount) {
  CheckCancel();
  const auto view = FInner.LendLarge(std::min(AMaxCount, LargeLendCap()));
  Delivered(static_cast<std::int64_t>(view.size()));
  return view;
}

std::int64_t TProgressStream::Write(const void* ABuffer, std::int64_t ACount) { return FInner.Write(ABuffer, ACount); }

std::int64_t TProgressStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  CheckCancel();
  FLastCount = 0;  // a pass begins with one, and takes the first views at its own speed
  return FInner.Seek(AOffset, AOrigin);
}

std::int64_t TProgressStream::Size() { return FKnownSize >= 0 ? FKnownSize : FInner.Size(); }
