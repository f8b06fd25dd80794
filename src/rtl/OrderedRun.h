// Work on many items at once, with the results handed on one after the other in the items' order.
// Used by the command-line tool and by the window (off its GUI thread); no Qt.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "JobCount.h"

// Takes items from ANext (on the calling thread, in order), does AWork on up to AJobs threads and
// hands each result to AEmit on the calling thread in the order of the items. At most a small
// window of items is in flight, so memory does not grow with their number. With one job everything
// runs on the calling thread. Threads are started as items come, never more than there are items
// for them, nor more than CappedJobs allows. The items AOnCaller picks (standard input named twice: the first
// reading gets the data, the second the end) are worked on the calling thread as they are taken,
// so they run one after the other in their order. APrepareRun, when given, is shown the items a
// thread is about to work on one after the other (up to kPreparedRun of them, never one AOnCaller
// picks), on that thread, before AWork takes them: several files hashed side by side in vector
// lanes. It must raise nothing. With one job the items of such a run are taken before the first of
// them is worked on: AStopped, when given and true after an item was handed on, drops the rest of
// the run, as if they had never been taken (cancelled work ends where it would have without runs).
inline constexpr std::size_t kPreparedRun = 16;

template <class TItem, class TResult>
void RunOrdered(const std::function<std::optional<TItem>()>& ANext, const std::function<TResult(TItem&)>& AWork,
                const std::function<void(TResult&)>& AEmit, int AJobs,
                const std::function<bool(const TItem&)>& AOnCaller = {},
                const std::function<void(const std::vector<TItem*>&)>& APrepareRun = {},
                const std::function<bool()>& AStopped = {}) {
  const auto runHere = [&] {
    if (!APrepareRun) {
      while (auto item = ANext()) {
        TResult result = AWork(*item);
        AEmit(result);
      }
      return;
    }
    std::vector<TItem> items;
    std::vector<TItem*> prepared;
    for (bool more = true; more;) {
      items.clear();
      prepared.clear();
      while (items.size() < kPreparedRun) {
        auto item = ANext();
        if (!item) {
          more = false;
          break;
        }
        items.push_back(std::move(*item));
        if (AOnCaller && AOnCaller(items.back())) break;  // read only when its turn comes
      }
      for (auto& item : items) {
        if (!AOnCaller || !AOnCaller(item)) prepared.push_back(&item);
      }
      if (!prepared.empty()) APrepareRun(prepared);
      for (auto& item : items) {
        if (&item != &items.front() && AStopped && AStopped()) return;
        TResult result = AWork(item);
        AEmit(result);
      }
    }
  };
  const auto jobs = static_cast<std::size_t>(CappedJobs(AJobs));
  if (jobs <= 1) {
    runHere();
    return;
  }
  struct TSlot {
    TItem FItem;
    std::optional<TResult> FResult;
    std::exception_ptr FError;
    bool FDone = false;
    bool FOnCaller = false;
  };
  // Items are handed out in batches and threads are woken only when they wait: with small files the
  // cost of waking a thread per item would exceed the work itself. The window is wide, so that a
  // large file at its front (a 100 MB library among 100,000 small files) does not hold the other
  // threads idle once they have done every item behind it: at 32 items a job they were (the dpkg
  // check from / kept 2.4 of 15 processors busy, 1,024 a job 4.6 on the same loaded machine). An
  // item waiting there holds its entry and its result, some hundred bytes. The items are read and
  // handed to the workers in chunks, so that they start before the window is full.
  const std::size_t window = jobs * 1024;
  const std::size_t chunk = jobs * 32;
  std::mutex mutex;
  std::condition_variable workReady;
  std::condition_variable frontDone;
  std::deque<TSlot> slots;  // from the oldest not yet emitted on; references stay valid at both ends
  std::size_t first = 0;    // the sequence number of slots.front()
  std::size_t taken = 0;    // the sequence number of the next slot a worker takes
  std::size_t idle = 0;     // workers waiting for work
  bool mainWaiting = false;
  bool finished = false;

  // The items not yet taken by a worker (under the lock). Those the calling thread worked on itself
  // may have been handed on before any worker came to them: the count starts after them.
  const auto waitingItems = [&] {
    taken = std::max(taken, first);
    return first + slots.size() - taken;
  };
  const auto worker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      while (!finished && waitingItems() == 0) {
        ++idle;
        workReady.wait(lock);
        --idle;
      }
      const std::size_t waiting = waitingItems();
      if (waiting == 0) return;
      // A run of items at a time when many wait (small files), one at a time when few do (large
      // ones, which should spread over the threads).
      const std::size_t count = std::clamp<std::size_t>(waiting / (2 * jobs), 1, 16);
      const std::size_t sequence = taken;
      taken += count;
      std::vector<TSlot*> run;
      for (std::size_t i = 0; i < count; ++i) {
        TSlot& slot = slots[sequence + i - first];
        if (!slot.FOnCaller) run.push_back(&slot);
      }
      lock.unlock();
      if (APrepareRun && !run.empty()) {
        std::vector<TItem*> items;
        items.reserve(run.size());
        for (TSlot* slot : run) items.push_back(&slot->FItem);
        APrepareRun(items);
      }
      for (TSlot* slot : run) {
        try {
          slot->FResult.emplace(AWork(slot->FItem));
        } catch (...) {
          slot->FError = std::current_exception();
        }
      }
      lock.lock();
      for (TSlot* slot : run) slot->FDone = true;
      if (mainWaiting && sequence <= first && first < sequence + count) frontDone.notify_one();
    }
  };
  std::vector<std::thread> threads;
  const auto stop = [&] {
    {
      const std::lock_guard guard(mutex);
      finished = true;
    }
    workReady.notify_all();
    for (auto& thread : threads) thread.join();
  };
  std::size_t forWorkers = 0;   // the items handed to the workers so far: one thread for each at most
  std::size_t jobsLeft = jobs;  // the threads that may be started in all
  bool noThread = false;        // none could be started: the calling thread does the work
  // Starts the threads that the items handed out so far can keep busy (not under the lock).
  const auto startWorkers = [&] {
    while (threads.size() < std::min(jobsLeft, forWorkers)) {
      try {
        threads.emplace_back(worker);
      } catch (const std::system_error&) {
        noThread = threads.empty();  // with one at least, the work goes on with those there are
        jobsLeft = threads.size();   // and no further one is tried
        break;
      }
    }
  };
  try {
    bool more = true;
    std::vector<TSlot> fresh;
    std::vector<TSlot> ready;
    for (;;) {
      std::unique_lock lock(mutex);
      if (more && slots.size() <= window / 2) {
        const std::size_t room = std::min(window - slots.size(), chunk);
        lock.unlock();
        while (fresh.size() < room) {
          auto item = ANext();
          if (!item) {
            more = false;
            break;
          }
          const bool onCaller = AOnCaller && AOnCaller(*item);
          if (!onCaller) ++forWorkers;
          fresh.push_back(TSlot{std::move(*item), std::nullopt, nullptr, false, onCaller});
          if (onCaller) break;  // the items before it go to the workers first
        }
        startWorkers();
        if (noThread) {
          // No thread to be had, and so none took an item: the work runs here, in order.
          for (auto& slot : fresh) slots.push_back(std::move(slot));
          for (auto& slot : slots) {
            if (!slot.FDone) slot.FResult.emplace(AWork(slot.FItem));
            if (slot.FError) std::rethrow_exception(slot.FError);
            AEmit(*slot.FResult);
          }
          slots.clear();
          runHere();
          return;
        }
        lock.lock();
        for (auto& slot : fresh) slots.push_back(std::move(slot));
        fresh.clear();
        if (idle > 0) workReady.notify_all();
        if (!slots.empty() && slots.back().FOnCaller && !slots.back().FDone) {
          TSlot& slot = slots.back();  // stays in place: only this thread removes slots, from the front
          lock.unlock();
          try {
            slot.FResult.emplace(AWork(slot.FItem));
          } catch (...) {
            slot.FError = std::current_exception();
          }
          lock.lock();
          slot.FDone = true;
          continue;  // more items for the workers before waiting for the oldest
        }
      }
      if (slots.empty()) break;
      if (!slots.front().FDone && more && slots.size() <= window / 2) continue;  // read on meanwhile
      while (!slots.front().FDone) {
        mainWaiting = true;
        frontDone.wait(lock);
        mainWaiting = false;
      }
      while (!slots.empty() && slots.front().FDone) {
        ready.push_back(std::move(slots.front()));
        slots.pop_front();
        ++first;
      }
      lock.unlock();
      for (auto& slot : ready) {
        if (slot.FError) std::rethrow_exception(slot.FError);
        AEmit(*slot.FResult);
      }
      ready.clear();
    }
  } catch (...) {
    stop();
    throw;
  }
  stop();
}
