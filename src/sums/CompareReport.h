// A checksum from the clipboard compared with the last report, without Qt.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/FileReport.h"

// The last report that was listed whole: the name as typed and its six values.
struct TLastReport {
  std::u16string FFileName;
  THashValues FValues;
};

struct TComparison {
  bool FMatch = false;
  std::vector<std::size_t> FSlots;  // on a match: the slots whose lines it covers
  std::u16string FMessage;          // what the user is told, ending in a period
};

// The value of an algorithm the report does not list (SHA-224 ... SHA-512: rows of the algorithm
// table outside the listing) for the file of the last report, computed when asked for; what hashing raises passes
// through (EAbort when it is cancelled). APass is the pass to run for it: the row's own, or for a
// digest of another length than the row's (BLAKE2b-256) the pass of that length.
using TComputeSlot = std::function<std::u16string(std::size_t ASlot, const THashPass& APass)>;

// AText (UTF-8) holds a bare digest (either case, blanks and colons ignored) or one checksum line
// of the formats the command-line tool checks (GNU, BSD tag, SFV, a listing line or block). It
// matches when every digest it holds equals the report's value of an algorithm that has that
// length (or of the one its tag names); a SHA-2 digest is compared with the value AComputeSlot
// gives, computed once. The name on a checksum line is not compared: the file may well have been
// saved under another name.
TComparison CompareWithReport(std::string_view AText, const std::optional<TLastReport>& AReport,
                              const TComputeSlot& AComputeSlot = {});
