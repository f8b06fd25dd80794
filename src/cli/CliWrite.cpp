// Hashing the files named: the listing, or checksum lines in the format chosen.
#include "CliWrite.h"

#include <sys/stat.h>

#include <cstdio>

#include "CliOutput.h"
#include "rtl/SysUtils.h"
#include "sums/ChecksumWrite.h"
#include "sums/FileWalk.h"
#include "sums/RecordedTimes.h"

namespace {

// The size and time of a regular file, for --record-times (a stream has none to record).
std::string TimesLineOf(const std::string& AName) {
  struct stat st {};
  if (AName == "-" || ::stat(AName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const auto times = FileTimes(AName);
  return times ? RecordedTimesLine(*times) : std::string();
}

struct TWritten {
  TItemOutput FOutput;
  bool FListed = false;  // a listing was written (the next one is set apart by a blank line)
};

TWritten WriteOne(const TWalkItem& AItem, const TCliOptions& AOptions, int AConcurrentPasses, bool AProgress,
                  TThreadBudget* ASharedThreads) {
  TWritten written;
  if (!AItem.FError.empty()) {
    written.FOutput = {{}, ErrorLine(AItem.FError), false};
    return written;
  }
  const THashedFile file = HashFile(AItem.FName, AOptions.FPasses, AConcurrentPasses, AProgress,
                                    AItem.FFound ? fkRegular : kFilesAndStreams, ASharedThreads);
  if (!file.Ok()) {
    written.FOutput = {{}, ErrorLine(file.FError), false};
    return written;
  }
  std::string& out = written.FOutput.FOut;
  switch (AOptions.FFormat) {
    case TOutputFormat::Listing:
      for (const auto& line : file.FLines) out += StringToUTF8(line) + '\n';
      written.FListed = true;
      break;
    case TOutputFormat::Gnu:
    case TOutputFormat::Bsd:
      for (std::size_t slot = 0; slot < ReportAlgorithms().size(); ++slot) {
        if (!AOptions.FPasses[slot]) continue;
        const std::string hex = StringToUTF8(file.FValues[slot]);
        const bool gnu = AOptions.FFormat == TOutputFormat::Gnu && !ReportAlgorithms()[slot].FGnuTagged;
        if (AOptions.FRecordTimes) out += TimesLineOf(AItem.FName);
        out += gnu ? GnuLine(hex, AItem.FName, AOptions.FStyle) : BsdLine(slot, hex, AItem.FName, AOptions.FStyle);
      }
      break;
    case TOutputFormat::Sfv:
      for (std::size_t slot = 0; slot < ReportAlgorithms().size(); ++slot) {
        if (!AOptions.FPasses[slot]) continue;
        if (const auto line = SfvLine(StringToUTF8(file.FValues[slot]), AItem.FName)) {
          out += *line;
          if (AOptions.FStyle.FZero) out.back() = '\0';
        } else {
          written.FOutput = {
              {},
              ErrorLine("Cannot write \"" + StringToUTF8(EscapeControlCharacters(UTF8ToString(AItem.FName))) +
                        "\" in an SFV line: its name holds a line break."),
              false};
        }
      }
      break;
  }
  return written;
}

}  // namespace

int WriteChecksums(const TCliOptions& AOptions) {
  TCliOptions options = AOptions;
  if (options.FFormat == TOutputFormat::Sfv) {
    options.FPasses = PassesOf(SfvSlot());
    std::string header = SfvHeader(kProgram, QUORVEL_VERSION);
    if (options.FStyle.FZero) header.back() = '\0';
    Output(header);
  }
  // One file at a time when only one is named: its algorithms run at once instead.
  const bool single = !options.FRecursive && options.FFiles.size() == 1;
  const int jobs = single ? 1 : options.FJobs;
  const int passesAtOnce = single || jobs == 1 ? options.FJobs : 1;
  if (!single) BufferOutput();

  TFileWalk walk(options.FFiles, options.FRecursive);
  // Files hashed side by side lend the processors they leave idle to a large file's BLAKE3.
  TThreadBudget processors(options.FJobs);
  TThreadBudget* const shared = jobs > 1 ? &processors : nullptr;
  bool allWritten = true;
  bool listedBefore = false;
  RunOrdered<TWalkItem, TWritten>([&walk] { return walk.Next(); },
                                  [&](TWalkItem& AItem) {
                                    const TThreadBudget::THold held(processors);
                                    return WriteOne(AItem, options, passesAtOnce, jobs == 1, shared);
                                  },
                                  [&](TWritten& AWritten) {
                                    if (AWritten.FListed && listedBefore)
                                      Output("\n");  // a listing has nothing on standard error
                                    listedBefore = listedBefore || AWritten.FListed;
                                    allWritten = allWritten && AWritten.FOutput.FOk;
                                    WriteItem(AWritten.FOutput);
                                  },
                                  jobs, IsNamedStream);
  if (!FinishOutput(options.FFormat == TOutputFormat::Listing ? "the listing" : "the checksums")) return kExitFailed;
  return allWritten ? 0 : kExitFailed;
}
