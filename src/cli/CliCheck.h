// Checking files against checksum files (--check) or against one digest (--expect).
#pragma once

#include "CliOptions.h"

// Reads each checksum file named (standard input when none, or "-") and checks every entry; the
// exit status.
int CheckChecksumFiles(const TCliOptions& AOptions);
// Compares every file named with the digest of --expect; the exit status.
int CheckExpectedDigest(const TCliOptions& AOptions);
