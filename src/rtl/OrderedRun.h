// Work on many items at once, with the results handed on one after the other in the items' order.
// Used by the command-line tool and by the window (off its GUI thread); no Qt.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
// thread is about to work on one after the other (never one AOnCaller picks) with their sizes, on
// that thread, before AWork takes them: several files hashed side by side in vector lanes. It must
// raise nothing. ASizeOf, when given, tells the bytes of an item (it may keep what it found in the item),
// or -1 for one that the run's preparation does not care for; it is asked once an item, with one job on
// the calling thread right after ANext gave it, with several on the worker threads (the calling thread
// only takes and hands on: a stat() an item would cap the run at the speed of one thread), before the
// item is part of a run, so it must be safe to call from any thread. Runs are then sized
// by their bytes (kRunBytes, kRunItems, kShortRunItems), so that the lanes are kept full by many files and the threads
// are handed equal work; an unsized item weighs a kPreparedRun-th of a run. With one job the items of such a run are
// taken before the first of them is worked on: AStopped, when given and true after an item was handed on, drops the
// rest of the run, as if they had never been taken (cancelled work ends where it would have without runs).
inline constexpr std::size_t kPreparedRun = 16;
// A run holds at most this many items (with one job every one of them is in memory at once) and
// stops growing past this many bytes: enough that a file of some hundred megabytes is one of many
// in the lanes instead of a lane of its own (bench/README.md, "Checking at the speed of the machine").
inline constexpr std::size_t kRunItems = 65536;
inline constexpr std::int64_t kRunBytes = std::int64_t{2} << 30;
// What a sized item weighs beyond its bytes: opening and looking at a file costs about as much as
// hashing this many bytes, so that a run of empty files is not endless.
inline constexpr std::int64_t kItemWeight = 4096;
// With one job, a run is cut short once it holds this many items and each of them is at most a
// kBalancedShare-th of their bytes: sixteen lanes need only sixteen files at once, and a run is
// long only so that its large files are a small part of it. A list of small files is then listed
// and looked at a thousand at a time, not all of it before the first is opened.
inline constexpr std::size_t kShortRunItems = 1024;
inline constexpr std::int64_t kBalancedShare = 16;

// With more than kApartJobs threads, an item of kApartBytes or more is not part of a run: the first
// thread free works on it alone, as soon as it is read, ahead of the items before it, so that it is
// done by the time the output comes to it instead of holding every other thread idle there (one MD5
// chain of a 100 MB file takes longer than fifteen threads need for the thousands of small files
// behind it). With fewer threads each does a larger part of the work, and a large file is worth
// more in the lanes of a run than ahead of it.
inline constexpr std::int64_t kApartBytes = std::int64_t{16} << 20;
inline constexpr std::size_t kApartJobs = 4;

// With several threads, a run weighs this much at least while more items are read: enough files for
// the lanes even when the threads take them as fast as they come.
inline constexpr std::int64_t kMinRunWeight = std::int64_t{32} << 20;
// With several threads, a run grows past its share of what waits while its largest item is more
// than a kGrownShare-th of its bytes (the lanes' balance for MD5), up to a thread's share.
inline constexpr std::int64_t kGrownShare = 8;
// With several threads, the calling thread hands on at most this many results at a time.
inline constexpr std::size_t kHandedOnTogether = 1024;
// With several threads, a worker sizes this many items at a time (one lock for them).
inline constexpr std::size_t kSizedTogether = 64;

// The weight of an item of ASize bytes (-1: unsized) in a run.
inline std::int64_t RunWeight(std::int64_t ASize) {
  return ASize < 0 ? kRunBytes / static_cast<std::int64_t>(kPreparedRun) : ASize + kItemWeight;
}

template <class TItem, class TResult>
void RunOrdered(
    const std::function<std::optional<TItem>()>& ANext, const std::function<TResult(TItem&)>& AWork,
    const std::function<void(TResult&)>& AEmit, int AJobs, const std::function<bool(const TItem&)>& AOnCaller = {},
    const std::function<void(const std::vector<TItem*>&, const std::vector<std::int64_t>&)>& APrepareRun = {},
    const std::function<bool()>& AStopped = {}, const std::function<std::int64_t(TItem&)>& ASizeOf = {}) {
  // The size of an item (-1 where none is asked, and for the caller's own items).
  const auto sizeOf = [&](TItem& AItem, bool AOnCallerItem) -> std::int64_t {
    return ASizeOf && !AOnCallerItem ? ASizeOf(AItem) : -1;
  };
  const auto runHere = [&] {
    if (!APrepareRun) {
      while (auto item = ANext()) {
        TResult result = AWork(*item);
        AEmit(result);
      }
      return;
    }
    std::vector<TItem> items;
    std::vector<std::int64_t> sizes;
    std::vector<TItem*> prepared;
    std::vector<std::int64_t> preparedSizes;
    for (bool more = true; more;) {
      items.clear();
      sizes.clear();
      prepared.clear();
      preparedSizes.clear();
      std::int64_t weight = 0;
      std::int64_t bytes = 0;    // of the sized items
      std::int64_t largest = 0;  // of them
      while (items.size() < kRunItems && weight < kRunBytes &&
             (items.size() < kShortRunItems || largest > bytes / kBalancedShare)) {
        auto item = ANext();
        if (!item) {
          more = false;
          break;
        }
        const bool onCaller = AOnCaller && AOnCaller(*item);
        sizes.push_back(sizeOf(*item, onCaller));
        weight += RunWeight(sizes.back());
        bytes += std::max<std::int64_t>(sizes.back(), 0);
        largest = std::max(largest, sizes.back());
        items.push_back(std::move(*item));
        if (onCaller) break;  // read only when its turn comes
      }
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (!AOnCaller || !AOnCaller(items[i])) {
          prepared.push_back(&items[i]);
          preparedSizes.push_back(sizes[i]);
        }
      }
      if (!prepared.empty()) APrepareRun(prepared, preparedSizes);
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
    std::int64_t FSize = -1;  // as ASizeOf told it
    bool FSized = false;      // FSize is known (a worker asks ASizeOf)
    bool FApart = false;      // a large item, worked on alone as soon as a thread is free
  };
  // Items are handed out in batches and threads are woken only when they wait: with small files the
  // cost of waking a thread per item would exceed the work itself. The window is wide, so that a
  // large file at its front (a 100 MB library among 100,000 small files) does not hold the other
  // threads idle once they have done every item behind it: at 32 items a job they were (the dpkg
  // check from / kept 2.4 of 15 processors busy, 1,024 a job 4.6 on the same loaded machine; with
  // the large items apart, 4,096 a job keeps them ahead long enough to be done when the output
  // comes to them, and 65,536 at least lets a few threads take runs large enough for the lanes:
  // items sized for runs alone). An item waiting there holds its entry and its result, under a
  // kilobyte. The items are read and handed to the workers in chunks, so that they start before the
  // window is full.
  const std::size_t window = ASizeOf ? std::max<std::size_t>(jobs * 4096, 65536) : jobs * 1024;
  const std::size_t chunk = jobs * 32;
  std::mutex mutex;
  std::condition_variable workReady;
  std::condition_variable frontDone;
  std::deque<TSlot> slots;         // from the oldest not yet emitted on; references stay valid at both ends
  std::size_t first = 0;           // the sequence number of slots.front()
  std::size_t taken = 0;           // the sequence number of the next slot a worker takes
  std::size_t sized = 0;           // the sequence number of the first slot not sized, or not placed yet
  std::size_t sizing = 0;          // the sequence number of the first slot no worker is sizing
  std::size_t idle = 0;            // workers waiting for work
  std::int64_t waitingWeight = 0;  // of the items not yet taken (the caller's own weigh nothing)
  std::deque<TSlot*> apart;        // the large items not yet taken, oldest first
  bool mainWaiting = false;
  bool reading = true;  // the calling thread reads on: more items may come
  bool finished = false;

  // The sized items not yet taken by a worker (under the lock). Those the calling thread worked on
  // itself may have been handed on before any worker came to them: the count starts after them.
  const auto waitingItems = [&] {
    sized = std::max(sized, first);
    taken = std::max(taken, first);
    return sized - taken;
  };
  // The slots sized so far, in order, placed for the workers: a large one apart, the others weighed
  // (under the lock; sizes may come out of order from several workers).
  const auto placeSized = [&] {
    sized = std::max(sized, first);
    for (; sized < first + slots.size() && slots[sized - first].FSized; ++sized) {
      TSlot& placed = slots[sized - first];
      placed.FApart = jobs > kApartJobs && !placed.FOnCaller && placed.FSize >= kApartBytes;
      if (placed.FApart) {
        apart.push_back(&placed);
      } else if (!placed.FOnCaller) {
        waitingWeight += RunWeight(placed.FSize);
      }
    }
  };
  // Slots that no worker sizes yet (under the lock).
  const auto toSize = [&] {
    sizing = std::max(sizing, std::max(sized, first));
    return first + slots.size() - sizing;
  };
  // Sized items are taken in runs of kMinRunWeight at least while more are read, so that the lanes
  // have many files at once even when the threads take them as fast as they are read (the threads
  // would be idle meanwhile all the same); never while the calling thread waits for one.
  const auto starved = [&] {
    const std::size_t waiting = waitingItems();
    return waiting == 0 || (reading && !mainWaiting && waitingWeight < kMinRunWeight && waiting < kShortRunItems);
  };
  // One waiting worker woken where there is work for it, which wakes the next as it takes its
  // share (under the lock): waking them all for each few items cost more than the sizing itself.
  const auto wakeOne = [&] {
    if (idle > 0 && (!apart.empty() || toSize() > 0 || !starved())) workReady.notify_one();
  };
  const auto worker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      while (!finished && apart.empty() && toSize() == 0 && starved()) {
        ++idle;
        workReady.wait(lock);
        --idle;
      }
      if (!finished && apart.empty() && toSize() > 0) {
        // Sized a few at a time, in order, so that runs can be made of them soon.
        std::vector<TSlot*> unsized;
        const std::size_t end = sizing + std::min(toSize(), kSizedTogether);
        for (; sizing < end; ++sizing) {
          if (!slots[sizing - first].FSized) unsized.push_back(&slots[sizing - first]);
        }
        wakeOne();
        lock.unlock();
        for (TSlot* slot : unsized) slot->FSize = sizeOf(slot->FItem, false);
        lock.lock();
        for (TSlot* slot : unsized) slot->FSized = true;
        placeSized();
        wakeOne();
        continue;
      }
      const std::size_t waiting = waitingItems();
      if (waiting == 0 && apart.empty()) return;
      // A run of items at a time when many wait (small files), one at a time when few do (large
      // ones, which should spread over the threads): a share of what waits, by weight.
      const std::int64_t target =
          std::clamp<std::int64_t>(waitingWeight / static_cast<std::int64_t>(2 * jobs), kMinRunWeight, kRunBytes);
      std::size_t count = 0;
      std::int64_t weight = 0;
      std::vector<TSlot*> run;
      // The large items waiting are shared with the workers idle: each takes one when many are,
      // and a thread takes several when few are, side by side in the lanes then (a few large files
      // of about one size balance each other there).
      const bool alone = !apart.empty();
      const std::size_t apartShare = std::min((apart.size() + idle) / (idle + 1), kPreparedRun);
      for (std::int64_t apartWeight = 0; alone && run.size() < apartShare && apartWeight < kRunBytes;) {
        apartWeight += RunWeight(apart.front()->FSize);
        run.push_back(apart.front());
        apart.pop_front();
      }
      // A run of small files ends at kShortRunItems, as with one job: the window holds enough runs
      // for every thread then (at 32 MiB a run of 2 KiB files was 5,000 of them, and the half of the
      // window read ahead made six runs for fifteen threads). A run grows past its share, from what
      // waits, while its largest file is more than a kBalancedShare-th of it: in a run too short
      // for it such a file is hashed alone, by the single stream.
      std::int64_t bytes = 0;
      std::int64_t largest = 0;
      const std::int64_t most =
          std::clamp<std::int64_t>(waitingWeight / static_cast<std::int64_t>(jobs), target, kRunBytes);
      while (!alone && count < std::min(waiting, kRunItems) && weight < most &&
             (count == 0 || largest > bytes / kGrownShare || (weight < target && run.size() < kShortRunItems))) {
        TSlot& slot = slots[taken + count - first];
        ++count;
        if (slot.FOnCaller || slot.FApart) continue;
        weight += RunWeight(slot.FSize);
        bytes += std::max<std::int64_t>(slot.FSize, 0);
        largest = std::max(largest, slot.FSize);
        run.push_back(&slot);
      }
      taken += count;
      waitingWeight -= weight;
      wakeOne();
      lock.unlock();
      if (APrepareRun && !run.empty()) {
        std::vector<TItem*> items;
        std::vector<std::int64_t> sizes;
        items.reserve(run.size());
        sizes.reserve(run.size());
        for (TSlot* slot : run) {
          items.push_back(&slot->FItem);
          sizes.push_back(slot->FSize);
        }
        APrepareRun(items, sizes);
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
      if (mainWaiting && slots.front().FDone) frontDone.notify_one();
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
    ready.reserve(kHandedOnTogether);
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
          // Sized by the workers, where it is asked.
          fresh.push_back(TSlot{std::move(*item), std::nullopt, nullptr, false, onCaller, -1, onCaller || !ASizeOf});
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
        placeSized();
        reading = more;
        wakeOne();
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
        if (idle > 0) workReady.notify_all();  // a run short of kMinRunWeight is taken now
        frontDone.wait(lock);
        mainWaiting = false;
      }
      // A few at a time: the workers wait for the lock meanwhile, and the items behind are read
      // between two handfuls (30,000 done behind a large one held every thread idle for 0.1 s).
      while (!slots.empty() && slots.front().FDone && ready.size() < kHandedOnTogether) {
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
