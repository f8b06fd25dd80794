// --compare A B: two folders or checksum files compared, in diff -rq's lines and exit status.
#pragma once

#include "CliOptions.h"

// Writes the lines and the errors; 0 when the two hold the same, 1 when they differ, 2 on trouble.
int CompareOperands(const TCliOptions& AOptions);
