// Two folders or checksum files compared file by file, in the lines diff -rq prints. No Qt.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/FileReport.h"

// The messages of trouble (diff's exit status 2), without the program's name, and the lines.
struct TCompareResult {
  std::vector<std::string> FLines;
  std::vector<std::string> FErrors;
  bool FDiffer = false;
  int ExitStatus() const { return !FErrors.empty() ? 2 : FDiffer ? 1 : 0; }
};

// Called for every file of a folder read, before it is opened (for tests and progress).
using TCompareHashFile = std::function<void(const std::string& APath)>;

// Compares A and B, each a folder or a checksum file. A folder is hashed with the algorithm both
// share: ASlot (-a) for two folders, the checksum file's for a folder and a list (its ASlot when it
// has that one). Two checksum files are compared by their digests alone, no listed file is read:
// by an algorithm both give for every entry (ASlot when given and both have it). A checksum file's
// names are compared as listed ("./" left out); compared with a folder F, names that all begin with
// "F/" are taken without it (a list made from outside the folder). The lines, in the
// order diff -rq gives them (names compared a folder level at a time, in byte order):
//   "Files A/x and B/x differ", "Only in A: x", "Only in A/sub: x" (a folder only on one side is one
//   line, as diff gives it), "File A/x is a regular file while file B/x is a directory",
// and after a file's "Only in B" line "B/y: same content as A/x" when a file of A that is not in B
// (or else any file of A) has its content; empty files are never said to have another's content.
// AJobs: the files of a folder hashed at once (-j).
TCompareResult CompareTrees(const std::string& AFirst, const std::string& ASecond, std::optional<std::size_t> ASlot,
                            int AJobs = 1, const TCompareHashFile& AOnHash = {});
