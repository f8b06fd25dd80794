// A checksum file brought up to date with its folder (the command line's --update, the Check
// window's Add New Files): a line appended for every file that it does not list, in the file's own
// format, algorithm (and digest length), marker, digest encoding and line ends; the lines already
// there stay byte for byte (a byte-order mark with them). With pruning, the lines of files that are
// no longer there are dropped. The new file is written beside the old one and renamed over it, so
// an error or an interruption leaves the old one as it was; when nothing changes it is not
// rewritten at all.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "rtl/SysUtils.h"

// The checksum file cannot be updated (unreadable, signed, of no single format, or the new one could
// not be written): nothing was changed.
class EUpdateError : public Exception {
public:
  using Exception::Exception;
};

struct TUpdateOptions {
  std::vector<std::string> FPaths;     // walked for files; none: the checksum file's folder
  std::vector<std::string> FExcludes;  // globs of files left out (see IsExcluded)
  bool FPrune = false;                 // drop the lines of listed files that are not there
  // The algorithm of the file's untagged digests when their length is shared (a 64-digit one may be
  // SHA-256 or BLAKE2b-256): none given, a name such as "SHA256SUMS" tells, otherwise the first
  // listed file that is there is read to tell.
  std::optional<std::size_t> FSlot;
  // The lines of entries whose files were just checked and found OK: their recorded size and time
  // (--record-times) are written anew, the file read once for both.
  std::unordered_set<std::size_t> FVerifiedLines;
  int FJobs = 1;                               // files hashed at once
  const std::atomic<bool>* FCancel = nullptr;  // once set, nothing is written (EAbort)
};

struct TUpdateCounts {
  std::size_t FAdded = 0;
  std::size_t FRemoved = 0;
  std::size_t FRefreshed = 0;   // records of size and time written anew
  std::size_t FUnreadable = 0;  // new files that could not be read (or written in the format): not listed
};

// One thing done: AOut "NAME: added" or "NAME: removed" (standard output), or AErr a message for a
// new file left out (standard error, without the program's name).
using TUpdateEmit = std::function<void(const std::string& AOut, const std::string& AErr)>;

// Updates the checksum file AList. Raises EUpdateError (and EAbort on cancel) before anything is
// written; returns what was done.
TUpdateCounts UpdateChecksumFile(const std::string& AList, const TUpdateOptions& AOptions, const TUpdateEmit& AEmit);

// Whether AList is signed: its text is in an OpenPGP cleartext frame, or a signature file lies
// beside it. Such a file is never rewritten (its signature would no longer hold).
bool IsSignedChecksumFile(const std::string& AList, std::string_view AText);
