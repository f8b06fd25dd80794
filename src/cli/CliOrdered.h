// Work on many items at once, with the output and the exit status of one after the other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What one item gives: its text for standard output and for standard error, and whether it went
// well. Written by the main thread in the order of the items.
struct TItemOutput {
  std::string FOut;
  std::string FErr;
  bool FOk = true;
};

// Takes items from ANext (on the calling thread, in order), does AWork on up to AJobs threads and
// hands each result to AEmit on the calling thread in the order of the items. At most a small
// window of items is in flight, so memory does not grow with their number. With one job everything
// runs on the calling thread.
template <class TItem, class TResult>
void RunOrdered(const std::function<std::optional<TItem>()>& ANext, const std::function<TResult(TItem&)>& AWork,
                const std::function<void(TResult&)>& AEmit, int AJobs) {
  if (AJobs <= 1) {
    while (auto item = ANext()) {
      TResult result = AWork(*item);
      AEmit(result);
    }
    return;
  }
  struct TSlot {
    TItem FItem;
    std::optional<TResult> FResult;
    std::exception_ptr FError;
  };
  const std::size_t window = static_cast<std::size_t>(AJobs) * 16;
  std::mutex mutex;
  std::condition_variable workReady;
  std::condition_variable resultReady;
  std::deque<TSlot> slots;  // from the oldest not yet emitted on; references stay valid at both ends
  std::size_t first = 0;    // the sequence number of slots.front()
  std::size_t taken = 0;    // the sequence number of the next slot a worker takes
  bool finished = false;

  const auto worker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      workReady.wait(lock, [&] { return finished || taken < first + slots.size(); });
      if (taken >= first + slots.size()) return;
      TSlot& slot = slots[taken - first];
      ++taken;
      lock.unlock();
      std::optional<TResult> result;
      std::exception_ptr error;
      try {
        result.emplace(AWork(slot.FItem));
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      slot.FResult = std::move(result);
      slot.FError = error;
      resultReady.notify_one();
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
  try {
    for (int i = 0; i < AJobs; ++i) threads.emplace_back(worker);
  } catch (const std::system_error&) {
    if (threads.empty()) {
      // No thread to be had: the work runs here.
      while (auto item = ANext()) {
        TResult result = AWork(*item);
        AEmit(result);
      }
      return;
    }
  }
  try {
    bool more = true;
    for (;;) {
      while (more) {
        std::unique_lock lock(mutex);
        if (slots.size() >= window) break;
        lock.unlock();
        auto item = ANext();
        if (!item) {
          more = false;
          break;
        }
        lock.lock();
        slots.push_back(TSlot{std::move(*item), std::nullopt, nullptr});
        workReady.notify_one();
      }
      std::unique_lock lock(mutex);
      if (slots.empty()) break;
      resultReady.wait(lock, [&] { return slots.front().FResult.has_value() || slots.front().FError; });
      TSlot done = std::move(slots.front());
      slots.pop_front();
      ++first;
      lock.unlock();
      if (done.FError) std::rethrow_exception(done.FError);
      AEmit(*done.FResult);
    }
  } catch (...) {
    stop();
    throw;
  }
  stop();
}
