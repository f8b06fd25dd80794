// How many threads a run may start.
#include "JobCount.h"

#include <algorithm>
#include <thread>

int ProcessorCount() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int CappedJobs(long long AWanted) {
  return static_cast<int>(
      std::clamp<long long>(AWanted, 1, static_cast<long long>(kThreadsPerProcessor) * ProcessorCount()));
}
