// The processors shared by work that runs at once: files checked side by side lend the ones they
// leave idle to a file whose hash can share its work (BLAKE3's tree). No Qt.
#pragma once

#include <algorithm>
#include <atomic>

class TThreadBudget {
public:
  explicit TThreadBudget(int ACount) : FSize(std::max(ACount, 1)), FFree(FSize) {}
  TThreadBudget(const TThreadBudget&) = delete;
  TThreadBudget& operator=(const TThreadBudget&) = delete;

  // The processors in all.
  int Size() const { return FSize; }

  // Takes up to AWanted of the free ones and returns how many it took (none when none is free).
  int TakeUpTo(int AWanted) {
    int free = FFree.load(std::memory_order_relaxed);
    for (;;) {
      const int take = std::clamp(free, 0, std::max(AWanted, 0));
      if (take == 0) return 0;
      if (FFree.compare_exchange_weak(free, free - take, std::memory_order_relaxed)) return take;
    }
  }
  void Give(int ACount) { FFree.fetch_add(ACount, std::memory_order_relaxed); }

  // One processor held by the work of one item while it lives: taken even when none is free (the
  // caller's thread runs an item beside the workers at times), so that none is lent twice.
  class THold {
  public:
    explicit THold(TThreadBudget& ABudget) : FBudget(ABudget) { FBudget.FFree.fetch_sub(1, std::memory_order_relaxed); }
    ~THold() { FBudget.Give(1); }
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;

  private:
    TThreadBudget& FBudget;
  };

private:
  const int FSize;
  std::atomic<int> FFree;
};
