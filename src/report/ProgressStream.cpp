// A stream decorator for progress and cancellation.
#include "ProgressStream.h"

#include <algorithm>
#include <utility>

void TProgressCounter::Add(std::int64_t ACount) {
  const std::int64_t done = FDone.fetch_add(ACount, std::memory_order_relaxed) + ACount;
  if (!FOnProgress) return;
  const std::lock_guard lock(FEventMutex);
  FOnProgress(done, FTotal);
}

void TProgressStream::CheckCancel() const {
  if ((FCancel != nullptr && FCancel->load(std::memory_order_relaxed)) || FProgress.Stopped()) throw EAbort();
}

std::int64_t TProgressStream::LargeLendCap() const {
  if (FLastCount == 0) return kFirstLargeLend;
  const std::int64_t spent = std::max<std::int64_t>(
      1, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - FLastAt).count());
  const std::int64_t fits = FLastCount * std::chrono::nanoseconds(kLendTime).count() / spent;
  return std::clamp(fits, kMaxLend, std::max(kMaxLend, std::min(kLargestLend, 8 * FLastCount)));
}

void TProgressStream::Delivered(std::int64_t ACount) {
  FDelivered += ACount;
  FProgress.Add(ACount);
  FLastCount = ACount;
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
