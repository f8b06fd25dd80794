// Hashing a stream that can be read only once: one reading, its blocks shared by every pass.
#include "StreamReport.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "rtl/FileStream.h"

namespace {

// Large blocks keep the hand-over between the reader and the passes rare; a few of them let the
// reader run ahead of the slowest pass without holding more than a few MiB.
constexpr std::int64_t kBlockSize = std::int64_t{512} * 1024;
constexpr std::size_t kBlockCount = 8;

// The blocks read from the source, each kept until every pass still there has hashed it. The
// calling thread reads; the passes, each on a thread of its own, take the blocks in order, at most
// AAtOnce of them working on a block at any moment.
class TSharedBlocks {
public:
  TSharedBlocks(TStream& ASource, std::size_t APasses, int AAtOnce)
      : FSource(ASource), FPasses(APasses), FAtOnce(static_cast<std::size_t>(std::max(AAtOnce, 1))) {
    for (auto& block : FRing) block.FData = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
  }

  // Reads the source to its end (or until no pass is left), block after block.
  void Read() {
    for (;;) {
      TBlock* block = nullptr;
      {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FPasses == 0 || FRing[FRead % kBlockCount].FPending == 0; });
        if (FPasses == 0) return;
        block = &FRing[FRead % kBlockCount];
      }
      std::int64_t count = 0;
      std::exception_ptr error;
      try {
        count = FSource.Read(block->FData.get(), kBlockSize);
      } catch (...) {
        error = std::current_exception();
      }
      {
        const std::lock_guard guard(FMutex);
        if (count > 0) {
          block->FLength = static_cast<std::size_t>(count);
          block->FPending = FPasses;
          ++FRead;
          FTotal += count;
        }
        if (count == 0 || error) {
          FEnded = true;
          FError = error;
        }
      }
      FChanged.notify_all();
      if (count == 0 || error) return;
    }
  }

  // The block of ASequence for a pass, once it was read and the pass may work; empty at the end.
  // Raises the read error when the source failed there. A free turn goes to the pass furthest
  // behind: the slowest pass sets the pace of them all, and a fast one that ran ahead can wait.
  std::span<const std::uint8_t> Acquire(std::size_t ASequence) {
    std::unique_lock lock(FMutex);
    FWaiting.push_back(ASequence);
    const auto before = [ASequence](std::size_t AOther) { return AOther < ASequence; };
    FChanged.wait(lock, [&] {
      return (ASequence < FRead && FWorking < FAtOnce && !std::ranges::any_of(FWaiting, before)) ||
             (ASequence >= FRead && FEnded);
    });
    FWaiting.erase(std::ranges::find(FWaiting, ASequence));
    if (ASequence >= FRead) {
      if (FError) std::rethrow_exception(FError);
      return {};
    }
    ++FWorking;
    const TBlock& block = FRing[ASequence % kBlockCount];
    return {block.FData.get(), block.FLength};
  }

  // A pass is done with the block of ASequence.
  void Release(std::size_t ASequence) {
    {
      const std::lock_guard guard(FMutex);
      --FWorking;
      --FRing[ASequence % kBlockCount].FPending;
    }
    FChanged.notify_all();
  }

  // A pass ends (at the end, or because it failed): the blocks from ANext on are not waited for.
  void Leave(std::size_t ANext) {
    {
      const std::lock_guard guard(FMutex);
      for (std::size_t sequence = ANext; sequence < FRead; ++sequence) --FRing[sequence % kBlockCount].FPending;
      --FPasses;
    }
    FChanged.notify_all();
  }

  std::int64_t Total() const { return FTotal; }

private:
  struct TBlock {
    std::unique_ptr<std::uint8_t[]> FData;
    std::size_t FLength = 0;
    std::size_t FPending = 0;  // passes that have yet to hash it
  };

  TStream& FSource;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::array<TBlock, kBlockCount> FRing;
  std::size_t FRead = 0;  // blocks read so far; block n lies in FRing[n % kBlockCount]
  std::size_t FPasses;    // passes still taking blocks
  std::size_t FAtOnce;
  std::size_t FWorking = 0;           // passes working on a block now
  std::vector<std::size_t> FWaiting;  // the blocks that passes wait for, one entry a pass
  bool FEnded = false;
  std::exception_ptr FError;
  std::int64_t FTotal = 0;
};

// What one pass reads: the shared blocks in order, lent where they lie.
class TSharedBlockStream : public TStream {
public:
  explicit TSharedBlockStream(TSharedBlocks& ABlocks) : FBlocks(ABlocks) {}
  ~TSharedBlockStream() override {
    if (FHeld) FBlocks.Release(FNext - 1);
    FBlocks.Leave(FNext);
  }

  bool CanLend() const override { return true; }
  std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override {
    if (AMaxCount <= 0) return {};
    if (FView.empty()) {
      if (FHeld) {
        FHeld = false;
        FBlocks.Release(FNext - 1);
      }
      FView = FBlocks.Acquire(FNext);
      if (FView.empty()) return {};
      FHeld = true;
      ++FNext;
    }
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(AMaxCount, std::ssize(FView)));
    const auto lent = FView.first(count);
    FView = FView.subspan(count);
    FPosition += static_cast<std::int64_t>(count);
    return lent;
  }

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override {
    auto* out = static_cast<std::uint8_t*>(ABuffer);
    std::int64_t done = 0;
    while (done < ACount) {
      const auto view = Lend(ACount - done);
      if (view.empty()) break;
      std::memcpy(out + done, view.data(), view.size());
      done += std::ssize(view);
    }
    return done;
  }
  std::int64_t Write(const void* /*ABuffer*/, std::int64_t /*ACount*/) override { return 0; }
  // Only where it stands: a pass sets the position to 0 before it starts.
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override {
    const bool here =
        AOrigin == TSeekOrigin::soBeginning ? AOffset == FPosition : AOrigin == TSeekOrigin::soCurrent && AOffset == 0;
    if (!here) throw EStreamError(u"A stream is read once, from its start to its end");
    return FPosition;
  }
  std::int64_t Size() override { return std::numeric_limits<std::int64_t>::max(); }

private:
  TSharedBlocks& FBlocks;
  std::size_t FNext = 0;  // the sequence number of the next block to take
  bool FHeld = false;     // the block before FNext is held
  std::span<const std::uint8_t> FView;
  std::int64_t FPosition = 0;
};

}  // namespace

std::int64_t ComputeStreamReport(TFileStream& AStream, const TReportPasses& APasses, int AConcurrentPasses,
                                 TReportValues& VValues) {
  std::vector<std::size_t> slots;
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (APasses[slot]) slots.push_back(slot);
  }
  if (slots.size() == 1 && AConcurrentPasses <= 1) {
    // One pass on one thread reads the stream itself, through its own buffer. With more threads
    // the pass takes the blocks below, which this thread reads meanwhile: the copy out of a pipe
    // runs beside the hashing instead of between its blocks.
    VValues[slots[0]] = APasses[slots[0]](AStream, {});
    return AStream.Position();
  }
  return ComputeSharedReading(AStream, APasses, AConcurrentPasses, VValues);
}

std::int64_t ComputeSharedReading(TStream& AStream, const TReportPasses& APasses, int AConcurrentPasses,
                                  TReportValues& VValues) {
  std::vector<std::size_t> slots;
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (APasses[slot]) slots.push_back(slot);
  }
  TSharedBlocks blocks(AStream, slots.size(), AConcurrentPasses);
  std::array<std::exception_ptr, kAlgorithmCount> errors;
  std::vector<std::thread> threads;
  threads.reserve(slots.size());
  for (const std::size_t slot : slots) {
    // Each pass leaves the blocks as its stream is released, whether it ended or failed.
    auto stream = std::make_unique<TSharedBlockStream>(blocks);
    threads.emplace_back([&APasses, &VValues, &errors, slot, stream = std::move(stream)]() mutable {
      try {
        VValues[slot] = APasses[slot](*stream, {});
      } catch (...) {
        errors[slot] = std::current_exception();
      }
      stream.reset();
    });
  }
  blocks.Read();
  for (auto& thread : threads) thread.join();
  for (const std::size_t slot : slots) {
    if (errors[slot]) std::rethrow_exception(errors[slot]);
  }
  return blocks.Total();
}
