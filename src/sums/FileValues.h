// A named file opened and hashed: the one road by which the check, --expect and the command line's
// listing and checksum lines compute a file's values. No Qt.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/FileReport.h"
#include "rtl/FileStream.h"

struct THashRequest {
  TReportPasses FPasses;
  // In place of FPasses: one kind's value, its pass made only where it runs (a check's first
  // candidate on many small files: no array of passes made and walked for one).
  std::optional<TDigestKind> FOnly;
  // When the file is a stream (standard input, a FIFO), read once: the values to compute at that
  // one reading, every one that may be asked for (made passes only then). None given: FPasses.
  std::vector<TDigestKind> FStreamKinds;
  // The kinds of file accepted; with fkStream among them, "-" is standard input.
  TFileKinds FKinds = kWholeFiles;
  int FConcurrentPasses = 1;                   // as TReportOptions has them
  TThreadBudget* FSharedThreads = nullptr;     // as TReportOptions has them
  const std::atomic<bool>* FCancel = nullptr;  // once set, the run ends with EAbort
  TProgressEvent FOnProgress;                  // a file's passes (a stream's are not followed)
  bool FOneReading = false;                    // as TReportOptions has it
  std::vector<TDigestKind> FBeside;            // as TReportOptions has them (not for a stream)
};

// What was computed: the size of what was read, and whether it was a stream (then the passes that
// ran are those of ARequest.FStreamKinds, if given).
struct THashedValues {
  std::int64_t FSize = 0;
  bool FStream = false;
};

// Opens AName (bytes, exactly as given: the run-time layer's conversion keeps bytes that are not
// UTF-8), runs the passes of ARequest and stores their values in VValues. Raises what opening and
// hashing raise (EFOpenError, EReadError, EFileChangedError, EAbort, ...); the stream is released
// on every way out.
THashedValues HashFileValues(const std::string& AName, const THashRequest& ARequest, TReportValues& VValues);

// A regular file under TReportOptions::kOneReadingBytes hashed as AKind alone, on the stack, with
// the checks HashFileValues makes (a read error of a file that changed is the change; the size read
// and the status after); its value stored in VValues. Its size, or none (nothing computed) for a
// larger file, which HashFileValues then opens and reads. Raises EFOpenError for anything that is
// not a regular file too, before opening it (the caller that accepts more asks HashFileValues,
// whose refusal is the one to report), and what reading raises.
std::optional<std::int64_t> HashSmallFileValue(const std::string& AName, const TDigestKind& AKind,
                                               const struct stat* ALooked, const std::atomic<bool>* ACancel,
                                               TReportValues& VValues);
