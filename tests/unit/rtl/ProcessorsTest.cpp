// The processor count follows the affinity the process was started with (taskset, a cpuset), as
// nproc does: threads beyond the allowed processors would only take turns on them.
#include <sched.h>

#include <gtest/gtest.h>

#include <thread>

#include "rtl/Processors.h"

TEST(Processors, CountsOnlyTheProcessorsAllowed) {
  cpu_set_t was;
  ASSERT_EQ(sched_getaffinity(0, sizeof(was), &was), 0);
  EXPECT_EQ(ProcessorCount(), CPU_COUNT(&was));
  int first = 0;
  while (!CPU_ISSET(first, &was)) ++first;
  // A thread of its own, so that narrowing its affinity leaves the other tests' threads alone.
  int narrowed = 0;
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof(one), &one) == 0) narrowed = ProcessorCount();
  }).join();
  EXPECT_EQ(narrowed, 1);
}
