// A folder audited against its checksum file (the command line's -c --audit, the Check window's Find
// New Files): the check of every entry as -c gives it, then the files of the folder that no entry
// lists (NEW), and among them those whose content is that of exactly one missing entry (MOVED).
//
//   TAuditOptions audit;                        // the checksum file's folder, nothing excluded
//   TAuditCounts counts;
//   const bool same = RunAudit("/photos/SHA256SUMS", checkOptions, audit, jobs, control, counts,
//                              emitOutcome, emitFinding);
//
// Outcomes come in the check's order, but for those of missing files, held back until the walk has
// told which of them moved: those that did not come after the check's other outcomes, then every
// finding in walk order, then the checksum file's end, whose closing lines carry the audit's
// warnings ("WARNING: 2 files are not listed") after the check's.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ChecksumCheck.h"

struct TAuditOptions {
  // The folder walked, and the names of the checksum file read from it alone (a tree kept apart
  // from its checksum file); "": the checksum file's folder, names found as the check finds them.
  std::string FRoot;
  std::vector<std::string> FExcludes;  // globs of files left out of the walk (see IsExcluded)
  bool FAllowMoves = false;            // a move alone is no difference
};

// A file found under the folder that no entry lists, or a folder that could not be walked.
struct TAuditFinding {
  enum class TKind { New, Moved, WalkError } FKind = TKind::New;
  std::string FPath;                // as walked
  std::string FName;                // below the folder walked
  std::string FFrom;                // Moved: the name of the missing entry, as listed
  std::vector<std::size_t> FSlots;  // Moved: the algorithms (rows of ReportAlgorithms()) its digests matched with
  std::string FOut;                 // "NAME: NEW", "NAME: MOVED from OLD"; "" for a walk error
  std::string FError;               // WalkError: the message
};

struct TAuditCounts {
  std::size_t FNew = 0;      // not moved
  std::size_t FMissing = 0;  // not moved
  std::size_t FMoved = 0;
  std::size_t FWalkErrors = 0;
};

// The audit's summary lines, in the form of the check's WARNING lines.
std::vector<std::string> AuditWarnings(const TAuditCounts& ACounts);

// Checks AList as RunCheck does (AOptions.FIgnoreMissing must be off: the missing are what moves
// are found among) and audits its folder. Returns whether nothing differs: the check passes, no
// file is new or missing, no folder failed to be walked, and no file moved unless moves are
// allowed.
bool RunAudit(const std::string& AList, const TCheckOptions& AOptions, const TAuditOptions& AAudit, int AJobs,
              const TCheckControl& AControl, TAuditCounts& VCounts,
              const std::function<void(const TCheckOutcome& AOutcome)>& AEmit,
              const std::function<void(const TAuditFinding& AFinding)>& AEmitFinding);
