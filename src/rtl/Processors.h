// How many processors this program may run on. No Qt.
#pragma once

// The processors this process may run on (its affinity, as nproc counts them), at least 1.
int ProcessorCount();
