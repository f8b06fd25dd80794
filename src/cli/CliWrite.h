// Hashing the files named: the listing, or checksum lines in the format chosen.
#pragma once

#include "CliOptions.h"

// Lists or writes every file; the exit status.
int WriteChecksums(const TCliOptions& AOptions);
