// -c --audit and --update: runs of the check engine and of sums/' audit and update, written as -c
// writes its results.
#include "CliAudit.h"

#include <string>
#include <vector>

#include "CliCheck.h"
#include "CliOutput.h"
#include "sums/ChecksumAudit.h"
#include "sums/ChecksumUpdate.h"

// Audits folders against checksum files, or adds new files to one, writing each finding as its
// callback receives it. Both commands buffer the output first and end with FinishOutput, whose
// failure gives the failing exit status even when the files were in order. RunAudit stands left of
// the && so that a list is still audited after an earlier one failed. With --status the finding
// lines for standard output are dropped, while errors are still written.
int AuditChecksumFiles(const TCliOptions& AOptions) {
  BufferOutput();
  const TCheckOptions options = CheckOptionsOf(AOptions);
  TAuditOptions audit;
  audit.FRoot = AOptions.FRoot;
  audit.FExcludes = AOptions.FExcludes;
  audit.FAllowMoves = AOptions.FAllowMoves;
  bool same = true;
  for (const auto& list : AOptions.FFiles) {
    TAuditCounts counts;
    same = RunAudit(list, options, audit, AOptions.FJobs, {}, counts, WriteOutcome,
                    [&](const TAuditFinding& AFinding) {
                      TItemOutput output;
                      if (!AFinding.FError.empty()) output.FErr = ErrorLine(AFinding.FError);
                      if (!AFinding.FOut.empty() && !options.FStatus) output.FOut = AFinding.FOut + '\n';
                      WriteItem(output);
                    }) &&
           same;
  }
  if (!FinishOutput("the results")) return kExitFailed;
  return same ? 0 : kExitFailed;
}

int UpdateChecksumFileCommand(const TCliOptions& AOptions) {
  BufferOutput();
  const std::string& list = AOptions.FFiles.front();
  bool ok = true;
  TUpdateOptions update;
  update.FSlot = CheckOptionsOf(AOptions).FOnlySlot;
  // ok carries the check's result past the update: a failed check still fails the command, even
  // when the new files were added.
  if (AOptions.FCheck) {
    TCheckTally tally;
    ok = RunCheck({list}, CheckOptionsOf(AOptions), AOptions.FJobs, {}, tally, [&](const TCheckOutcome& AOutcome) {
      // Only lines that checked Ok count as verified; the other outcomes are still written below.
      if (AOutcome.FItem.FKind == TCheckItem::TKind::Entry && AOutcome.FVerdict.FStatus == TCheckStatus::Ok) {
        update.FVerifiedLines.insert(AOutcome.FItem.FEntry.FLine);
        // The algorithm the check found: no listed file is read again to tell it.
        if (!update.FSlot && !AOutcome.FVerdict.FSlots.empty()) update.FSlot = AOutcome.FVerdict.FSlots.front();
      }
      WriteOutcome(AOutcome);
    });
  }
  // The first name is the checksum file itself, so the paths begin at index 1.
  for (std::size_t i = 1; i < AOptions.FFiles.size(); ++i) update.FPaths.push_back(AOptions.FFiles[i]);
  update.FExcludes = AOptions.FExcludes;
  update.FPrune = AOptions.FPrune;
  update.FJobs = AOptions.FJobs;

  try {
    const TUpdateCounts counts =
        UpdateChecksumFile(list, update, [&](const std::string& AOut, const std::string& AErr) {
          TItemOutput output;
          if (!AErr.empty()) output.FErr = ErrorLine(AErr);
          if (!AOut.empty() && !AOptions.FStatus) output.FOut = AOut + '\n';
          WriteItem(output);
        });
    if (counts.FUnreadable > 0) ok = false;
  } catch (const Exception& e) {
    // The buffered results go out first, so that the message follows them.
    FlushOutput();
    PrintError(StringToUTF8(e.Message()));
    ok = false;
  }
  if (!FinishOutput("the results")) return kExitFailed;
  return ok ? 0 : kExitFailed;
}
