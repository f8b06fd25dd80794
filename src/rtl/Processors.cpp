// How many processors this program may run on.
#include "Processors.h"

#include <algorithm>
#include <thread>

int ProcessorCount() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }
