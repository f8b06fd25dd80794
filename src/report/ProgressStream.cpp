// A stream decorator for progress and cancellation.
#include "ProgressStream.h"

#include <algorithm>
#include <utility>

TProgressStream::TProgressStream(TStream& AInner, std::int64_t ATotal, TProgressEvent AOnProgress,
                                 const std::atomic<bool>* ACancel)
    : FInner(AInner), FTotal(ATotal), FOnProgress(std::move(AOnProgress)), FCancel(ACancel) {}

void TProgressStream::CheckCancel() const {
  if (FCancel != nullptr && FCancel->load(std::memory_order_relaxed)) throw EAbort();
}

void TProgressStream::Delivered(std::int64_t ACount) {
  FDone += ACount;
  if (FOnProgress) FOnProgress(FDone, FTotal);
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

std::int64_t TProgressStream::Write(const void* ABuffer, std::int64_t ACount) { return FInner.Write(ABuffer, ACount); }

std::int64_t TProgressStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  CheckCancel();
  return FInner.Seek(AOffset, AOrigin);
}

std::int64_t TProgressStream::Size() { return FInner.Size(); }
