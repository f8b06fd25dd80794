// Checking files against checksum files (--check) or against one digest (--expect).
#include "CliCheck.h"

#include <string>
#include <vector>

#include "CliOutput.h"
#include "report/AlgorithmLookup.h"
#include "sums/ChecksumCheck.h"
#include "sums/DigestMatch.h"
#include "sums/FileWalk.h"
#include "sums/NameEscape.h"

namespace {

void AddErrors(std::string& VErr, const std::vector<std::string>& AMessages) {
  for (const auto& message : AMessages) VErr += ErrorLine(message);
}

// An error met while hashing for --expect, already in its displayed form.
struct EHashFailed {
  std::string FMessage;
};

}  // namespace

int CheckChecksumFiles(const TCliOptions& AOptions) {
  BufferOutput();
  TCheckOptions options;
  options.FQuiet = AOptions.FQuiet;
  options.FStatus = AOptions.FStatus;
  options.FStrict = AOptions.FStrict;
  options.FIgnoreMissing = AOptions.FIgnoreMissing;
  options.FZero = AOptions.FStyle.FZero;
  options.FWarn = AOptions.FWarn;
  options.FStreams = true;
  options.FVariableHexLength = AOptions.FLengthBits / 4;
  if (AOptions.FAlgorithmsGiven) {
    for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
      if (AOptions.FPasses[slot]) options.FOnlySlot = slot;
    }
  }
  TCheckTally tally;
  const bool allOk = RunCheck(AOptions.FFiles, options, AOptions.FJobs, {}, tally, [](const TCheckOutcome& AOutcome) {
    TItemOutput output;
    AddErrors(output.FErr, AOutcome.FItem.FWarnings);
    if (AOutcome.FItem.FKind == TCheckItem::TKind::ListEnd) {
      AddErrors(output.FErr, AOutcome.FListEnd.FErr);
    } else {
      AddErrors(output.FErr, AOutcome.FVerdict.FErr);
      if (!AOutcome.FVerdict.FOut.empty()) output.FOut = AOutcome.FVerdict.FOut + '\n';
    }
    WriteItem(output);
  });
  if (!FinishOutput("the results")) return kExitFailed;
  return allOk ? 0 : kExitFailed;
}

int CheckExpectedDigest(const TCliOptions& AOptions) {
  TSumEntry expected;
  expected.FFormat = TSumFormat::Bare;
  expected.FDigests.push_back(
      TSumDigest{SlotsForDigestLength(AOptions.FExpect.size(), {}, AOptions.FLengthBits / 4), AOptions.FExpect});
  const bool single = !AOptions.FRecursive && AOptions.FFiles.size() == 1;
  const int jobs = single ? 1 : AOptions.FJobs;
  const int threads = jobs == 1 ? AOptions.FJobs : 1;  // a file's at a time: BLAKE3's tree may use them
  // Files checked side by side lend the processors they leave idle to a large file's BLAKE3.
  TThreadBudget processors(AOptions.FJobs);
  TThreadBudget* const shared = jobs > 1 ? &processors : nullptr;
  if (!single) BufferOutput();
  TFileWalk walk(AOptions.FFiles, AOptions.FRecursive);
  bool allOk = true;
  RunOrdered<TWalkItem, TItemOutput>(
      [&walk] { return walk.Next(); },
      [&](TWalkItem& AItem) {
        const TThreadBudget::THold held(processors);
        TItemOutput output;
        output.FOk = false;
        if (!AItem.FError.empty()) {
          output.FErr = ErrorLine(AItem.FError);
          return output;
        }
        const std::string name = ReportedName(AItem.FName);
        TFileValues values;
        TDigestMatch match;
        try {
          match = MatchDigests(expected, values, [&](const std::vector<std::size_t>& ASlots, TFileValues& VKnown) {
            // A stream is read once: every algorithm of the digest's length at that reading.
            const std::vector<std::size_t>& slots = IsStreamName(AItem.FName) ? expected.FDigests[0].FSlots : ASlots;
            THashedFile file =
                HashFile(AItem.FName, PassesFor(slots, VKnown), threads, jobs == 1, kFilesAndStreams, shared);
            if (!file.Ok()) throw EHashFailed{file.FError};
            for (const std::size_t slot : slots) VKnown.FValues[slot] = std::move(file.FValues[slot]);
            VKnown.FSize = file.FSize;
          });
        } catch (const EHashFailed& e) {
          output.FErr = ErrorLine(e.FMessage);
          if (!AOptions.FStatus) output.FOut = name + ": FAILED open or read\n";
          return output;
        }
        if (!match.FMatch) {
          if (!AOptions.FStatus) output.FOut = name + ": FAILED\n";
          return output;
        }
        output.FOk = true;
        if (!AOptions.FQuiet && !AOptions.FStatus) {
          output.FOut = name + ": OK (" + std::string(ReportAlgorithms()[match.FSlots.front()].FTag) + ")\n";
        }
        return output;
      },
      [&](TItemOutput& AOutput) {
        allOk = allOk && AOutput.FOk;
        WriteItem(AOutput);
      },
      jobs, IsNamedStream);
  if (!FinishOutput("the results")) return kExitFailed;
  return allOk ? 0 : kExitFailed;
}
