// How many threads a run may start: what is asked, but never more than a few for each processor.
#pragma once

#include "Processors.h"

// Threads beyond one per processor help only while others wait for the disk; beyond a few per
// processor they take memory and the system's thread limit from other programs and gain nothing.
constexpr int kThreadsPerProcessor = 4;

// AWanted (at least 1) capped at kThreadsPerProcessor threads for each processor.
int CappedJobs(long long AWanted);
