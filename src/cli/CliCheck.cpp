// Checking files against checksum files (--check) or against one digest (--expect): both are runs of
// the check engine, over the entries of checksum files or over the files named.
#include "CliCheck.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CliOutput.h"
#include "report/AlgorithmLookup.h"
#include "sums/ChecksumCheck.h"
#include "sums/DigestEntrySource.h"

namespace {

// Turns the command line into runs of the check engine, and their outcomes into output lines and
// an exit status. CheckOptionsOf fills the engine's options for checksum files, while the check
// against one digest sets its own smaller group and builds an entry source from the files named.
// Either way RunCheck hands its outcomes to WriteOutcome, and the status is 0 only when RunCheck
// reports success and FinishOutput then succeeds too.
void AddErrors(std::string& VErr, const std::vector<std::string>& AMessages) {
  for (const auto& message : AMessages) VErr += ErrorLine(message);
}

}  // namespace

void WriteOutcome(const TCheckOutcome& AOutcome) {
  const TEntryVerdict& verdict = AOutcome.FVerdict;
  // A list's end, or an outcome with warnings or errors, may need both streams and takes the
  // longer way below as one TItemOutput.
  if (AOutcome.FItem.FKind != TCheckItem::TKind::ListEnd && AOutcome.FItem.FWarnings.empty() && verdict.FErr.empty()) {
    WriteLine(verdict.FOut);  // the common line, straight into the output
    return;
  }
  TItemOutput output;
  AddErrors(output.FErr, AOutcome.FItem.FWarnings);
  if (AOutcome.FItem.FKind == TCheckItem::TKind::ListEnd) {
    AddErrors(output.FErr, AOutcome.FListEnd.FErr);
  } else {
    AddErrors(output.FErr, AOutcome.FVerdict.FErr);
    if (!AOutcome.FVerdict.FOut.empty()) output.FOut = AOutcome.FVerdict.FOut + '\n';
  }
  WriteItem(output);
}

TCheckOptions CheckOptionsOf(const TCliOptions& AOptions) {
  TCheckOptions options;
  options.FQuiet = AOptions.FQuiet;
  options.FStatus = AOptions.FStatus;
  options.FStrict = AOptions.FStrict;
  options.FIgnoreMissing = AOptions.FIgnoreMissing;
  options.FZero = AOptions.FStyle.FZero;
  options.FWarn = AOptions.FWarn;
  options.FStreams = true;
  options.FLength = AOptions.FLength;
  options.FSignature = TSignatureCheck{AOptions.FSignature, AOptions.FRequireSignature, AOptions.FSignatureAsked};
  // For the tests alone (documented so): gpgv run from another path, a missing one among them.
  if (const char* gpgv = std::getenv("QUORVELHASH_TEST_GPGV"); gpgv != nullptr && *gpgv != '\0') {
    options.FSignature->FOptions.FGpgv = gpgv;
  }
  if (AOptions.FAlgorithmsGiven) {
    for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
      // FOnlySlot holds a single slot, so the last match stays: passes at slots 2 and 5 would
      // leave 5.
      if (AOptions.FPasses[slot]) options.FOnlySlot = slot;
    }
  }
  return options;
}

int CheckChecksumFiles(const TCliOptions& AOptions) {
  BufferOutput();
  const TCheckOptions options = CheckOptionsOf(AOptions);
  TCheckTally tally;
  const bool allOk = RunCheck(AOptions.FFiles, options, AOptions.FJobs, {}, tally, WriteOutcome);
  if (!FinishOutput("the results")) return kExitFailed;
  return allOk ? 0 : kExitFailed;
}

int CheckExpectedDigest(const TCliOptions& AOptions) {
  TCheckOptions options;
  options.FQuiet = AOptions.FQuiet;
  options.FStatus = AOptions.FStatus;
  options.FLookup = TNameLookup::AsGiven;
  options.FStreams = true;
  options.FNameAlgorithm = true;
  // The number of digits in --expect selects the candidate algorithms; 40 digits, for example, is
  // the length of a SHA-1.
  TDigestEntrySource source(
      AOptions.FFiles, AOptions.FRecursive,
      TSumDigest{SlotsForDigestLength(AOptions.FExpect.size(), {}, AOptions.FLength), AOptions.FExpect});
  const bool single = !AOptions.FRecursive && AOptions.FFiles.size() == 1;
  if (!single) BufferOutput();
  // One file: its progress on a terminal, over the bytes read of its size.
  TCheckControl control;
  const std::unique_ptr<TProgressLine> progress = single ? TProgressLine::OnTerminal(AOptions.FFiles[0]) : nullptr;
  std::int64_t done = 0;
  struct stat st {};
  // Stays 0 without a progress line or when stat fails; FOnMoreWork can still raise it.
  std::int64_t size = progress && ::stat(AOptions.FFiles[0].c_str(), &st) == 0 ? st.st_size : 0;
  if (progress) {
    // ABytes is an increment: 4096 twice makes done 8192. Both callbacks refer to locals here,
    // which have to outlive RunCheck.
    control.FOnBytes = [&](std::int64_t ABytes) { progress->Update(done += ABytes, size); };
    control.FOnMoreWork = [&](std::int64_t ABytes) { size += ABytes; };
  }
  TCheckTally tally;
  const bool allOk = RunCheck(source, options, AOptions.FJobs, control, tally, WriteOutcome);
  if (!FinishOutput("the results")) return kExitFailed;
  return allOk ? 0 : kExitFailed;
}
