// How many processors this program may run on.
#include "Processors.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

int ProcessorCount() {
#if defined(__linux__)
  // The processors this process may run on, as nproc counts them: under `taskset -c 0,1` or a
  // container's cpuset that is 2, where hardware_concurrency still says every processor online, and
  // threads beyond the allowed ones only take turns on them.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return count;
  }
#endif
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
