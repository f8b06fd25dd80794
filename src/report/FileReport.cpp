// The file report.
#include "FileReport.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ListingName.h"
#include "PassCost.h"
#include "StreamReport.h"
#include "rtl/FileStream.h"

namespace {

TFileStamp StampOf(TStream& AStream) {
  TFileStamp stamp;
  if (const auto* file = dynamic_cast<const TFileStream*>(&AStream)) {
    struct stat st {};
    if (::fstat(file->Handle(), &st) == 0) {
      stamp.FSeconds = st.st_mtim.tv_sec;
      stamp.FNanoseconds = st.st_mtim.tv_nsec;
      stamp.FDevice = static_cast<std::uint64_t>(st.st_dev);
      stamp.FInode = static_cast<std::uint64_t>(st.st_ino);
      // One call for both on a regular file (many small files: each call counts); a block device
      // tells its size only through the stream.
      if (S_ISREG(st.st_mode)) {
        stamp.FSize = st.st_size;
        return stamp;
      }
    }
  }
  stamp.FSize = AStream.Size();
  return stamp;
}

// The stamp when the file was opened: a file stream knows it without asking again.
TFileStamp StampAtOpen(TStream& AStream) {
  if (const auto* file = dynamic_cast<const TFileStream*>(&AStream); file != nullptr && file->StatusAtOpen()) {
    const auto& status = *file->StatusAtOpen();
    return {status.FSize, status.FModifiedSeconds, status.FModifiedNanoseconds, status.FDevice, status.FInode};
  }
  return StampOf(AStream);
}

std::u16string ChangedMessage(const std::u16string& AFileName) {
  return u"Cannot hash file \"" + ExpandFileName(AFileName) + u"\". It changed while it was being read";
}

// Whether the stream ends at ASize: a read there delivers nothing.
bool EndsAt(TStream& AStream, std::int64_t ASize) {
  AStream.SetPosition(ASize);
  std::uint8_t probe = 0;
  return AStream.Read(&probe, 1) == 0;
}

// After a pass that read ADelivered bytes of AFile: the file must not have changed (checked after
// every pass, so that a file being rewritten fails early rather than after all six), and the pass
// must have read exactly the size and found the end there.
void CheckPass(TStream& AFile, std::int64_t ADelivered, const TFileStamp& AOpened, const std::u16string& AFileName) {
  if (StampOf(AFile) != AOpened) throw EFileChangedError(ChangedMessage(AFileName));
  if (ADelivered != AOpened.FSize || !EndsAt(AFile, AOpened.FSize)) {
    throw EFileLengthError(u"Cannot hash file \"" + ExpandFileName(AFileName) + u"\". Its size (" +
                           UTF8ToString(std::to_string(AOpened.FSize)) + u" bytes) is not the length of its content");
  }
}

// A pass of AFile through AStream: a read error of a file that changed since it was opened is
// reported as the change that caused it (a mapped file that shrinks faults as a failed read does).
std::u16string RunPass(const THashPass& APass, TStream& AStream, const TPassThreads& AThreads, TStream& AFile,
                       const TFileStamp& AOpened, const std::u16string& AFileName) {
  try {
    return APass(AStream, AThreads);
  } catch (const EReadError&) {
    if (StampOf(AFile) != AOpened) throw EFileChangedError(ChangedMessage(AFileName));
    throw;
  }
}

}  // namespace

TFileStamp FileStampAtOpen(TStream& AFile) { return StampAtOpen(AFile); }

void CheckFileReading(TStream& AFile, std::int64_t ADelivered, const TFileStamp& AOpened,
                      const std::u16string& AFileName) {
  CheckPass(AFile, ADelivered, AOpened, AFileName);
}

void RaiseReadError(const std::exception_ptr& AError, TStream& AFile, const TFileStamp& AOpened,
                    const std::u16string& AFileName) {
  try {
    std::rethrow_exception(AError);
  } catch (const EReadError&) {
    if (StampOf(AFile) != AOpened) throw EFileChangedError(ChangedMessage(AFileName));
    throw;
  }
}

TReportPasses AllPasses() {
  TReportPasses passes;
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (kReportAlgorithms[slot].FInListing) passes[slot] = kReportAlgorithms[slot].FPass;
  }
  return passes;
}

TReportPasses PassesOf(std::size_t ASlot) { return PassesOf(std::vector<std::size_t>{ASlot}); }

TReportPasses PassesOf(const std::vector<std::size_t>& ASlots) {
  TReportPasses passes;
  for (const std::size_t slot : ASlots) passes.at(slot) = kReportAlgorithms.at(slot).FPass;
  return passes;
}

namespace {

// The passes one after the other, in slot order, each value stored as soon as it is computed.
void RunInOrder(TStream& AFile, const TFileStamp& AOpened, const std::u16string& AFileName,
                std::span<std::u16string> VHashValues, const TReportOptions& AOptions, TProgressCounter& AProgress) {
  TProgressStream stream(AFile, AProgress, AOptions.FCancel);
  stream.SetKnownSize(AOpened.FSize);  // one system call less per pass; a change shows after it
  // One pass at a time: each may use all the threads there are.
  const TPassThreads threads{
      AOptions.FSharedThreads != nullptr ? AOptions.FSharedThreads->Size() : AOptions.FConcurrentPasses,
      AOptions.FSharedThreads};
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (!AOptions.FPasses[slot]) continue;
    const std::int64_t before = stream.DeliveredCount();
    stream.SetCost(PassCost(slot));
    VHashValues[slot] = RunPass(AOptions.FPasses[slot], stream, threads, AFile, AOpened, AFileName);
    CheckPass(AFile, stream.DeliveredCount() - before, AOpened, AFileName);
  }
}

// The passes on up to AOptions.FConcurrentPasses threads, each pass on a duplicate of the open file.
// A failing pass stops the others; what is stored and raised is what the passes in slot order
// would have stored and raised.
void RunAtOnce(TFileStream& AFile, const TFileStamp& AOpened, const std::u16string& AFileName,
               std::span<std::u16string> VHashValues, const TReportOptions& AOptions, TProgressCounter& AProgress) {
  std::vector<std::size_t> slots;
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (AOptions.FPasses[slot]) slots.push_back(slot);
  }
  TReportValues values;
  std::array<std::exception_ptr, kAlgorithmCount> errors;
  std::array<bool, kAlgorithmCount> done{};
  std::atomic<std::size_t> next = 0;
  const auto count = std::min<std::size_t>(slots.size(), static_cast<std::size_t>(AOptions.FConcurrentPasses));
  // The threads beyond one per pass running at once are shared among the passes.
  const int threadsPerPass = AOptions.FConcurrentPasses / static_cast<int>(count);
  const auto worker = [&] {
    const TPassThreads passThreads{threadsPerPass};
    for (std::size_t i = next++; i < slots.size(); i = next++) {
      const std::size_t slot = slots[i];
      try {
        const std::unique_ptr<TFileStream> own = AFile.Duplicate();
        TProgressStream stream(*own, AProgress, AOptions.FCancel);
        stream.SetKnownSize(AOpened.FSize);
        stream.SetCost(PassCost(slot));
        values[slot] = RunPass(AOptions.FPasses[slot], stream, passThreads, *own, AOpened, AFileName);
        CheckPass(*own, stream.DeliveredCount(), AOpened, AFileName);
        done[slot] = true;
      } catch (...) {
        errors[slot] = std::current_exception();
        AProgress.Stop();
      }
    }
  };
  std::vector<std::thread> threads;
  try {
    for (std::size_t t = 1; t < count; ++t) threads.emplace_back(worker);
  } catch (const std::system_error&) {
    // No further thread to be had: the passes run on those there are, this one included.
  }
  worker();
  for (auto& thread : threads) thread.join();

  for (const std::size_t slot : slots) {
    if (!done[slot]) break;
    VHashValues[slot] = std::move(values[slot]);
  }
  // The first real failure in slot order; a pass stopped because another failed is none.
  for (const std::size_t slot : slots) {
    if (!errors[slot]) continue;
    try {
      std::rethrow_exception(errors[slot]);
    } catch (const EAbort&) {
      if (AOptions.FCancel != nullptr && *AOptions.FCancel) throw;
    }
  }
}

// The passes over one reading of AFile, its blocks shared; the file checked once, after it.
void RunShared(TStream& AFile, const TFileStamp& AOpened, const std::u16string& AFileName,
               std::span<std::u16string> VHashValues, const TReportOptions& AOptions, TProgressCounter& AProgress) {
  TProgressStream stream(AFile, AProgress, AOptions.FCancel);
  stream.SetKnownSize(AOpened.FSize);
  TReportValues values;
  std::int64_t read = 0;
  try {
    read = ComputeSharedReading(
        stream, AOptions.FPasses,
        AOptions.FSharedThreads != nullptr ? AOptions.FSharedThreads->Size() : AOptions.FConcurrentPasses, values);
  } catch (const EReadError&) {
    if (StampOf(AFile) != AOpened) throw EFileChangedError(ChangedMessage(AFileName));
    throw;
  }
  CheckPass(AFile, read, AOpened, AFileName);
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (AOptions.FPasses[slot]) VHashValues[slot] = std::move(values[slot]);
  }
}

// How many passes of AOptions.FBeside run beside the others for a file of ASize bytes: all of them,
// each on an idle processor it then holds, or none.
int BesideCount(const TReportOptions& AOptions, std::int64_t ASize) {
  const auto beside = static_cast<int>(AOptions.FBeside.size());
  if (beside == 0 || ASize < TReportOptions::kOneReadingBytes || AOptions.FSharedThreads == nullptr) return 0;
  const int taken = AOptions.FSharedThreads->TakeUpTo(beside);
  if (taken == beside) return beside;
  AOptions.FSharedThreads->Give(taken);
  return 0;
}

// The passes and those beside them at once, each on a thread of its own: over its own view of the
// mapping when the file is mapped (no copy and no hand-over, so the time is the slowest pass's),
// else over one reading whose blocks they share. The processors taken for those beside are given
// back after.
void RunBeside(TFileStream& AFile, const TFileStamp& AOpened, const std::u16string& AFileName,
               std::span<std::u16string> VHashValues, const TReportOptions& AOptions, int ABeside) {
  class TGiveBack {
  public:
    TGiveBack(TThreadBudget& ABudget, int ACount) : FBudget(ABudget), FCount(ACount) {}
    TGiveBack(const TGiveBack&) = delete;
    TGiveBack& operator=(const TGiveBack&) = delete;
    ~TGiveBack() { FBudget.Give(FCount); }

  private:
    TThreadBudget& FBudget;
    int FCount;
  } giveBack(*AOptions.FSharedThreads, ABeside);
  TReportOptions options;
  options.FCancel = AOptions.FCancel;
  options.FPasses = AOptions.FPasses;
  for (const TDigestKind& kind : AOptions.FBeside) {
    if (!options.FPasses[kind.FSlot]) options.FPasses[kind.FSlot] = PassOfKind(kind);
  }
  options.FConcurrentPasses = 0;
  std::int64_t costs = 0;
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (options.FPasses[slot]) {
      ++options.FConcurrentPasses;
      costs += PassCost(slot);
    }
  }
  const std::int64_t size = AOpened.FSize;
  if (!AFile.IsMapped()) {
    options.FOnProgress = AOptions.FOnProgress;
    TProgressCounter progress(size, options.FOnProgress);
    RunShared(AFile, AOpened, AFileName, VHashValues, options, progress);
    return;
  }
  // The passes move on together over one file: their share done, of its size, is the progress.
  if (const TProgressEvent& onProgress = AOptions.FOnProgress) {
    options.FOnProgress = [&onProgress, size](std::int64_t ADone, std::int64_t ATotal) {
      const double share = static_cast<double>(ADone) / static_cast<double>(std::max<std::int64_t>(ATotal, 1));
      onProgress(static_cast<std::int64_t>(share * static_cast<double>(size)), size);
    };
  }
  TProgressCounter progress(size * options.FConcurrentPasses, options.FOnProgress, size * costs);
  RunAtOnce(AFile, AOpened, AFileName, VHashValues, options, progress);
}

}  // namespace

std::int64_t ComputeFileReport(const std::u16string& AFileName, std::span<std::u16string> VHashValues,
                               const TReportOptions& AOptions) {
  for (std::size_t slot = VHashValues.size(); slot < kAlgorithmCount; ++slot) {
    if (AOptions.FPasses[slot]) throw std::invalid_argument("RunFileReport: no slot for the values of a pass");
  }
  for (const TDigestKind& kind : AOptions.FBeside) {
    if (kind.FSlot >= VHashValues.size())
      throw std::invalid_argument("RunFileReport: no slot for the values of a pass");
  }
  const std::unique_ptr<TStream> file =
      AOptions.FOpenStream ? AOptions.FOpenStream(AFileName) : std::make_unique<TFileStream>(AFileName);
  const TFileStamp opened = StampAtOpen(*file);

  std::int64_t passes = 0;
  std::int64_t costs = 0;
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (!AOptions.FPasses[slot]) continue;
    ++passes;
    costs += PassCost(slot);
  }
  auto* fileStream = dynamic_cast<TFileStream*>(file.get());
  if (const int beside = fileStream != nullptr && !fileStream->IsStream() ? BesideCount(AOptions, opened.FSize) : 0;
      beside > 0) {
    RunBeside(*fileStream, opened, AFileName, VHashValues, AOptions, beside);
    return opened.FSize;
  }
  // A small file is read again as cheaply as its blocks are handed to a thread a pass. Read once,
  // the passes move on together: the bytes read are the progress.
  const bool shared = AOptions.FOneReading && passes > 1 && opened.FSize >= TReportOptions::kOneReadingBytes;
  TProgressCounter progress(opened.FSize * (shared ? 1 : passes), AOptions.FOnProgress,
                            shared ? 0 : opened.FSize * costs);
  if (shared) {
    RunShared(*file, opened, AFileName, VHashValues, AOptions, progress);
  } else if (AOptions.FSharedThreads == nullptr && AOptions.FConcurrentPasses > 1 && passes > 1 &&
             fileStream != nullptr) {
    RunAtOnce(*fileStream, opened, AFileName, VHashValues, AOptions, progress);
  } else {
    RunInOrder(*file, opened, AFileName, VHashValues, AOptions, progress);
  }

  // After a pass the size was found unchanged since the file was opened.
  return passes > 0 ? opened.FSize : file->Size();
}

std::vector<std::u16string> ListingOf(const std::u16string& AFileName, std::int64_t ASize, const TReportPasses& APasses,
                                      std::span<const std::u16string> AValues) {
  std::vector<std::u16string> lines;
  lines.push_back(u"File name: " + ListingName(AFileName));
  lines.push_back(u"File size: " + UTF8ToString(std::to_string(ASize)) + u" bytes");
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (APasses[slot]) lines.push_back(std::u16string(ReportAlgorithms()[slot].FLabel) + AValues[slot]);
  }
  return lines;
}

std::vector<std::u16string> RunFileReport(const std::u16string& AFileName, std::span<std::u16string> VHashValues,
                                          const TReportOptions& AOptions) {
  const std::int64_t size = ComputeFileReport(AFileName, VHashValues, AOptions);
  return ListingOf(AFileName, size, AOptions.FPasses, VHashValues);
}
