#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// Runs sized by the items' bytes: every item the workers take is shown once, in a run of at most
// kRunItems items that stops growing once it weighs kRunBytes or, past kShortRunItems, once its
// files balance (one job), or as a share of what waits
// (several); with more than kApartJobs a large item is shown apart from the small ones, and the output keeps the items'
// order whatever ran first. Unsized items keep runs of kPreparedRun at most. Sizes: a table of lists.
TEST(RunOrdered, RunsAreSizedByBytesAndLargeItemsRunApart) {
  struct TList {
    const char* FName;
    std::function<std::int64_t(int)> FSize;
    int FCount;
  };
  const TList lists[] = {
      {"small files", [](int) { return std::int64_t{4096}; }, 40000},
      {"empty files", [](int) { return std::int64_t{0}; }, 20000},
      {"unsized items", [](int) { return std::int64_t{-1}; }, 1000},
      {"large files among small ones",
       [](int AItem) { return AItem % 97 == 0 ? std::int64_t{300} << 20 : std::int64_t{50000}; }, 20000},
  };
  for (const TList& list : lists) {
    for (const int jobs : {1, 3, 8}) {
      SCOPED_TRACE(testing::Message() << list.FName << ", jobs " << jobs);
      int next = 0;
      std::mutex mutex;
      std::vector<int> shown(static_cast<std::size_t>(list.FCount), 0);
      std::vector<int> emitted;
      RunOrdered<int, int>(
          [&]() -> std::optional<int> {
            if (next == list.FCount) return std::nullopt;
            return next++;
          },
          [](int& AItem) { return AItem; }, [&](int& AResult) { emitted.push_back(AResult); }, jobs, {},
          [&](const std::vector<int*>& AItems, const std::vector<std::int64_t>& ASizes) {
            ASSERT_EQ(AItems.size(), ASizes.size());
            ASSERT_LE(AItems.size(), kRunItems);
            std::int64_t weight = 0;
            for (std::size_t i = 0; i < AItems.size(); ++i) {
              EXPECT_EQ(ASizes[i], list.FSize(*AItems[i]));
              if (CappedJobs(jobs) > static_cast<int>(kApartJobs) && ASizes[i] >= kApartBytes) {
                // Apart from the small ones: alone, or beside a few other large ones.
                EXPECT_LE(AItems.size(), kPreparedRun) << "a large item apart";
                EXPECT_GE(*std::min_element(ASizes.begin(), ASizes.end()), kApartBytes) << "a large item apart";
              }
              // The run stops growing once it weighs a run's bytes: only its last item goes past.
              if (i + 1 < AItems.size()) weight += RunWeight(ASizes[i]);
            }
            EXPECT_LT(weight, kRunBytes);
            if (jobs == 1 && AItems.size() > kShortRunItems) {
              // Grown past a short run only for a file its first items did not balance.
              std::int64_t bytes = 0;
              std::int64_t largest = 0;
              for (std::size_t i = 0; i < kShortRunItems; ++i) {
                bytes += std::max<std::int64_t>(ASizes[i], 0);
                largest = std::max(largest, ASizes[i]);
              }
              EXPECT_GT(largest, bytes / kBalancedShare) << "a run of small files is cut short";
            }
            if (ASizes.front() < 0) {
              EXPECT_LE(AItems.size(), kPreparedRun);
            }
            const std::lock_guard guard(mutex);
            for (int* item : AItems) ++shown[static_cast<std::size_t>(*item)];
          },
          {}, [&](const int& AItem) { return list.FSize(AItem); });
      ASSERT_EQ(emitted.size(), static_cast<std::size_t>(list.FCount));
      for (int i = 0; i < list.FCount; ++i) {
        ASSERT_EQ(emitted[static_cast<std::size_t>(i)], i);
        ASSERT_EQ(shown[static_cast<std::size_t>(i)], 1) << "item " << i;
      }
    }
  }
}
