// Checking files against checksum files (--check) or against one digest (--expect).
#pragma once

#include "CliOptions.h"
#include "sums/ChecksumCheck.h"

// Reads each checksum file named (standard input when none, or "-") and checks every entry; the
// exit status.
int CheckChecksumFiles(const TCliOptions& AOptions);
// Compares every file named with the digest of --expect; the exit status.
int CheckExpectedDigest(const TCliOptions& AOptions);
// The check's options as the command line gives them (-c's).
TCheckOptions CheckOptionsOf(const TCliOptions& AOptions);
// Writes an outcome as -c does: warnings and errors to standard error, the verdict's line to
// standard output.
void WriteOutcome(const TCheckOutcome& AOutcome);
