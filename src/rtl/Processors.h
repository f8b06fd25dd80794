// How many processors this program may run on. No Qt.
#pragma once

// The processors the system reports, at least 1 (the count is 0 where it is not known).
int ProcessorCount();
