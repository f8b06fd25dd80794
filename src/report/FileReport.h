// The file report: a file's name, its size and its checksums, computed pass by pass in slot order.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Messages.h"
#include "ProgressStream.h"
#include "ReportAlgorithms.h"
#include "rtl/SysUtils.h"

// The file's size or modification time differed after a pass from what they were when it was
// opened: the values would describe no single content.
class EFileChangedError : public Exception {
public:
  using Exception::Exception;
};

// Reading the file gave more or fewer bytes than its size: most files of /proc report a size of 0
// and those of /sys one of 4096, whatever they hold. Listed, their checksums would be those of
// other bytes than the file holds.
class EFileLengthError : public Exception {
public:
  using Exception::Exception;
};

// The window's six values.
using THashValues = std::array<std::u16string, kSlotCount>;
// A value for every algorithm of the report.
using TReportValues = std::array<std::u16string, kAlgorithmCount>;
// One pass per slot; a slot without one is neither run nor listed.
using TReportPasses = std::array<THashPass, kAlgorithmCount>;
using TStreamOpener = std::function<std::unique_ptr<TStream>(const std::u16string& AFileName)>;

// The default passes: the six of the window's slots, CRC-16 to SHA-1.
TReportPasses AllPasses();
// The passes of the slots named and no other, each the pass of its row of the table: what runs
// when one algorithm (or a listing's few) is to be computed.
TReportPasses PassesOf(std::size_t ASlot);
TReportPasses PassesOf(const std::vector<std::size_t>& ASlots);

struct TReportOptions {
  TReportPasses FPasses = AllPasses();
  TProgressEvent FOnProgress;                  // called from a thread that runs a pass, one call at a time
  const std::atomic<bool>* FCancel = nullptr;  // once set, the run ends with EAbort
  TStreamOpener FOpenStream;                   // none: a TFileStream on the name
  // How many passes may run at once, each on its own thread and its own reading of the open file
  // (a file stream only; any other stream runs its passes one after the other). The listing, the
  // errors and the stored values are those of the passes run in slot order: a slot's value is
  // stored only when every slot before it has its own, and the error of the first slot that failed
  // is the one raised. It is also the budget of threads for one file: a pass that can share its
  // work (BLAKE3) gets what is left over when fewer passes than that run at once.
  int FConcurrentPasses = 1;
  // Processors shared with other files hashed at the same time (none: FConcurrentPasses is the
  // file's own). With them, the passes run one after the other, and one that can share its work
  // borrows those the other files leave free; it must outlive the run.
  TThreadBudget* FSharedThreads = nullptr;
  // Several passes share one reading of the file, each block read handed to every pass (as a
  // stream's are), instead of a reading each: for values wanted together at the cost of one
  // reading (a digest's candidates). The progress then counts the file's size once. Files under
  // kOneReadingBytes are read once a pass all the same: a thread a pass would cost more.
  bool FOneReading = false;
  static constexpr std::int64_t kOneReadingBytes = std::int64_t{1} << 20;
  // Passes run beside FPasses at the same time, on processors of FSharedThreads left idle, each on
  // its own view of the open file, when the file is at least kOneReadingBytes and there is an idle
  // processor for every one of them; otherwise they are not run at all (their slots are left as
  // they are). For a digest's other candidates, wanted only when the first does not match: beside
  // it they cost no time of their own, where a reading after it would cost one more. The progress
  // of a run with them counts the file's size once. Each is a slot at a length (PassOfKind).
  std::vector<TDigestKind> FBeside;
};

// What tells that a file changed: its size and its modification time to the nanosecond. Not the
// change time or the link count: a file deleted while it is read is still whole through the open
// descriptor and lists normally.
struct TFileStamp {
  std::int64_t FSize = 0;
  std::int64_t FSeconds = 0;
  std::int64_t FNanoseconds = 0;
  // Which file: another one under the name since it was looked at, before it was opened, is a
  // change too (the opening may take the look before as its status: fkStatusCheckedAfter).
  std::uint64_t FDevice = 0;
  std::uint64_t FInode = 0;
  bool operator==(const TFileStamp&) const = default;
};

// For a file read elsewhere than in ComputeFileReport (several files hashed side by side in vector
// lanes), the report's own guarantees: its stamp as opened; after a reading that delivered
// ADelivered bytes, EFileChangedError or EFileLengthError as after a pass; and a reading's error
// AError raised again, as EFileChangedError when the file changed since it was opened.
TFileStamp FileStampAtOpen(TStream& AFile);
void CheckFileReading(TStream& AFile, std::int64_t ADelivered, const TFileStamp& AOpened,
                      const std::u16string& AFileName);
[[noreturn]] void RaiseReadError(const std::exception_ptr& AError, TStream& AFile, const TFileStamp& AOpened,
                                 const std::u16string& AFileName);

// Opens AFileName exactly as given, runs the passes in slot order and stores each text in its slot
// of VHashValues as soon as it is computed; VHashValues must have a slot for every pass asked for
// (std::invalid_argument otherwise, before the file is opened). Returns the file's size: after
// the passes, found unchanged since it was opened.
// Fails with EFOpenError when the file cannot be opened (no slot touched), with the stream's own
// error when a read fails, with EFileChangedError when the file changed, with EFileLengthError
// when a pass found the file's end elsewhere than at its size, and with EAbort on cancel; slots
// already written keep their new values. The stream is released on every way out.
std::int64_t ComputeFileReport(const std::u16string& AFileName, std::span<std::u16string> VHashValues,
                               const TReportOptions& AOptions = {});
// The listing of a file's values: "File name: " with the name, "File size: " with ASize and
// " bytes", then one line per pass of APasses with its value from AValues.
std::vector<std::u16string> ListingOf(const std::u16string& AFileName, std::int64_t ASize, const TReportPasses& APasses,
                                      std::span<const std::u16string> AValues);
// ComputeFileReport, and the listing of what it computed.
std::vector<std::u16string> RunFileReport(const std::u16string& AFileName, std::span<std::u16string> VHashValues,
                                          const TReportOptions& AOptions = {});
