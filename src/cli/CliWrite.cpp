// Hashing the files named: the listing, or checksum lines in the format chosen.
#include "CliWrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "CliOutput.h"
#include "report/Messages.h"
#include "rtl/SysUtils.h"
#include "sums/ChecksumWrite.h"
#include "sums/FileWalk.h"
#include "sums/LaneBatcher.h"
#include "sums/SfvName.h"

namespace {

struct TWritten {
  TItemOutput FOutput;
  bool FListed = false;  // a listing was written (the next one is set apart by a blank line)
};

// The one algorithm of checksum lines that the lanes take, if so: files hashed side by side.
std::optional<std::size_t> LaneSlot(const TCliOptions& AOptions) {
  if (AOptions.FFormat != TOutputFormat::Gnu && AOptions.FFormat != TOutputFormat::Bsd) return std::nullopt;
  std::optional<std::size_t> slot;
  for (std::size_t s = 0; s < ReportAlgorithms().size(); ++s) {
    if (!AOptions.FPasses[s]) continue;
    if (slot) return std::nullopt;
    slot = s;
  }
  if (!slot || !TLaneBatcher::Takes(*slot)) return std::nullopt;
  return slot;
}

// The files of the run a thread is about to write, hashed side by side in the lanes.
thread_local std::vector<std::pair<const TWalkItem*, TLaneValue>> tLaned;

void HashRunInLanes(const std::vector<TWalkItem*>& AItems, std::size_t ASlot) {
  tLaned.clear();
  try {
    std::vector<const TWalkItem*> items;
    std::vector<std::string> paths;
    for (const TWalkItem* item : AItems) {
      if (!item->FError.empty()) continue;
      items.push_back(item);
      paths.push_back(item->FName);
    }
    if (items.size() < 2) return;  // one message in the lanes is no faster than alone
    std::vector<TLaneValue> values = TLaneBatcher::Hash(paths, ASlot);
    for (std::size_t i = 0; i < items.size(); ++i) tLaned.emplace_back(items[i], std::move(values[i]));
  } catch (...) {
    tLaned.clear();  // out of memory: every file is read alone
  }
}

// What the lanes made of AItem as HashFile gives it; none when they did not take it.
std::optional<THashedFile> LanedFile(const TWalkItem& AItem, std::size_t ASlot) {
  for (const auto& [item, value] : tLaned) {
    if (item != &AItem || !value.FTaken) continue;
    THashedFile file;
    try {
      if (value.FError) std::rethrow_exception(value.FError);
      file.FValues[ASlot] = value.FValue;
      file.FSize = value.FSize;
    } catch (const Exception& e) {
      file.FError = StringToUTF8(DisplayedMessage(e.Message()));
    }
    return file;
  }
  return std::nullopt;
}

TWritten WriteOne(const TWalkItem& AItem, const TCliOptions& AOptions, int AConcurrentPasses, bool AProgress,
                  TThreadBudget* ASharedThreads) {
  TWritten written;
  if (!AItem.FError.empty()) {
    written.FOutput = {{}, ErrorLine(AItem.FError), false};
    return written;
  }
  const auto laneSlot = LaneSlot(AOptions);
  std::optional<THashedFile> laned = laneSlot ? LanedFile(AItem, *laneSlot) : std::nullopt;
  const THashedFile file = laned ? std::move(*laned)
                                 : HashFile(AItem.FName, AOptions.FPasses, AConcurrentPasses, AProgress,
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
                        "\" in an SFV line: " + std::string(*SfvRefusal(AItem.FName)) + "."),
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
  // "-r . > SUMS": the file being written is not listed, as a half-written file.
  struct stat out {};
  if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode)) walk.LeaveOut(out.st_dev, out.st_ino);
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
                                  jobs, IsNamedStream,
                                  [&](const std::vector<TWalkItem*>& AItems) {
                                    if (const auto slot = LaneSlot(options); slot && !single)
                                      HashRunInLanes(AItems, *slot);
                                  });
  if (!FinishOutput(options.FFormat == TOutputFormat::Listing ? "the listing" : "the checksums")) return kExitFailed;
  return allWritten ? 0 : kExitFailed;
}
