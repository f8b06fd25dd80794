// A folder against its checksum file: -c --audit (what is new, missing or moved) and --update (the
// new files added, with --prune the missing dropped; -c --update checks first).
#pragma once

#include "CliOptions.h"

// Checks each checksum file named and audits its folder (or --root); the exit status.
int AuditChecksumFiles(const TCliOptions& AOptions);
// Adds the new files to the checksum file named first (checked before with -c); the exit status.
int UpdateChecksumFileCommand(const TCliOptions& AOptions);
