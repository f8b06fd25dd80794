#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "rtl/JobCount.h"
#include "rtl/OrderedRun.h"

namespace {

// Every fifth item, or every item, stands for standard input: each reading of it must follow the
// one before, on the calling thread.
TEST(RunOrdered, ResultsKeepTheItemsOrderAndTheCallersItemsRunThereOneAfterTheOther) {
  for (const int every : {5, 1}) {
    for (const int jobs : {1, 2, 8}) {
      SCOPED_TRACE(testing::Message() << "every " << every << " jobs " << jobs);
      const auto caller = std::this_thread::get_id();
      int next = 0;
      std::mutex mutex;
      std::vector<int> callerRuns;
      std::vector<int> emitted;
      RunOrdered<int, int>(
          [&]() -> std::optional<int> {
            if (next == 400) return std::nullopt;
            return next++;
          },
          [&](int& AItem) {
            if (AItem % every == 0) {
              EXPECT_EQ(std::this_thread::get_id(), caller);
              const std::lock_guard guard(mutex);
              callerRuns.push_back(AItem);
            } else if (AItem % 7 == 0) {
              std::this_thread::sleep_for(std::chrono::microseconds(200));  // finishes after later ones
            }
            return AItem * 2;
          },
          [&](int& AResult) { emitted.push_back(AResult / 2); }, jobs,
          [every](const int& AItem) { return AItem % every == 0; });
      ASSERT_EQ(emitted.size(), 400U);
      for (int i = 0; i < 400; ++i) EXPECT_EQ(emitted[i], i);
      ASSERT_EQ(callerRuns.size(), static_cast<std::size_t>(400 / every));
      for (std::size_t i = 0; i < callerRuns.size(); ++i) EXPECT_EQ(callerRuns[i], static_cast<int>(i) * every);
    }
  }
}

// The threads of this process now.
std::size_t ThreadsNow() {
  const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// However many jobs are asked for: no more threads than items, nor than CappedJobs allows.
TEST(RunOrdered, StartsNoMoreThreadsThanItemsOrTheCap) {
  struct TCase {
    int FItems;
    int FJobs;
    std::size_t FMost;  // threads beside the calling one
  };
  const auto cap = static_cast<std::size_t>(CappedJobs(1 << 30));
  EXPECT_EQ(cap, static_cast<std::size_t>(kThreadsPerProcessor * ProcessorCount()));
  const std::size_t before = ThreadsNow();
  for (const auto& [items, jobs, most] :
       std::vector<TCase>{{2, 3000, 2}, {1, 8, 1}, {static_cast<int>(cap) * 4, 1 << 30, cap}}) {
    SCOPED_TRACE(testing::Message() << items << " items, " << jobs << " jobs");
    int next = 0;
    std::atomic<std::size_t> seen = 0;
    RunOrdered<int, int>(
        [&]() -> std::optional<int> {
          if (next == items) return std::nullopt;
          return next++;
        },
        [&](int& AItem) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          const std::size_t now = ThreadsNow();
          std::size_t old = seen;
          while (old < now && !seen.compare_exchange_weak(old, now)) {
          }
          return AItem;
        },
        [](int&) {}, jobs);
    EXPECT_LE(seen - before, most);
    EXPECT_GE(seen - before, 1U);
  }
}

TEST(RunOrdered, AnItemsExceptionReachesTheCallerWhereverItRan) {
  for (const bool onCaller : {false, true}) {
    int next = 0;
    EXPECT_THROW((RunOrdered<int, int>(
                     [&]() -> std::optional<int> {
                       if (next == 50) return std::nullopt;
                       return next++;
                     },
                     [](int& AItem) {
                       if (AItem == 20) throw std::runtime_error("read error");
                       return AItem;
                     },
                     [](int&) {}, 4, [onCaller](const int& AItem) { return onCaller && AItem == 20; })),
                 std::runtime_error);
  }
}

}  // namespace
