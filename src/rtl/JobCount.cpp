// How many threads a run may start.
#include "JobCount.h"

#include <algorithm>

int CappedJobs(long long AWanted) {
  return static_cast<int>(
      std::clamp<long long>(AWanted, 1, static_cast<long long>(kThreadsPerProcessor) * ProcessorCount()));
}
