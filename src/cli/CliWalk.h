// The walk over the files named lives with the checksum files, shared with the window.
#pragma once

#include "sums/FileWalk.h"
