// Hashing the files named: the listing, or checksum lines in the format chosen.
#include "CliWrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "CliKeyed.h"
#include "CliOutput.h"
#include "report/FileReport.h"
#include "report/Messages.h"
#include "rtl/SysUtils.h"
#include "sums/ChecksumWrite.h"
#include "sums/ExportFormats.h"
#include "sums/FileWalk.h"
#include "sums/HashdeepFormat.h"
#include "sums/RecordedTimes.h"
#include "sums/SfvName.h"
#include "sums/WalkLanes.h"

namespace {

// The size and time of a regular file, for --record-times (a stream has none to record).
std::string TimesLineOf(const std::string& AName) {
  struct stat st {};
  if (AName == "-" || ::stat(AName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const auto times = FileTimes(AName);
  return times ? RecordedTimesLine(*times) : std::string();
}

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::vector<std::size_t> ChosenSlots(const TReportPasses& APasses) {
  std::vector<std::size_t> slots;
  for (std::size_t slot = 0; slot < APasses.size(); ++slot) {
    if (APasses[slot]) slots.push_back(slot);
  }
  return slots;
}

std::vector<std::string> ColumnNames(const std::vector<std::size_t>& ASlots) {
  std::vector<std::string> names;
  names.reserve(ASlots.size());
  for (const std::size_t slot : ASlots) names.emplace_back(ReportAlgorithms()[slot].FName);
  return names;
}

// A file's record of --format csv, json or hashdeep.
TItemOutput ExportedRecord(const std::string& AName, const THashedFile& AFile, const TCliOptions& AOptions) {
  const auto slots = ChosenSlots(AOptions.FPasses);
  TExportRow row{AName, AFile.FSize, {}};
  for (const std::size_t slot : slots) row.FHexes.push_back(StringToUTF8(AFile.FValues[slot]));
  if (AOptions.FFormat == TOutputFormat::Csv) return {CsvRecord(row), {}, true};
  if (AOptions.FFormat == TOutputFormat::Json) return {JsonLine(ColumnNames(slots), row), {}, true};
  if (auto line = HashdeepLine(row.FSize, row.FHexes, row.FName)) return {std::move(*line), {}, true};
  return {{},
          ErrorLine("Cannot write \"" + StringToUTF8(EscapeControlCharacters(UTF8ToString(AName))) +
                    "\" in a hashdeep file: its name holds a line break."),
          false};
}

struct TWritten {
  TItemOutput FOutput;
  bool FListed = false;  // a listing was written (the next one is set apart by a blank line)
};

// The one algorithm that the lanes take, if so: files hashed side by side. Every format made of a
// file's values and size takes them (SFV's CRC-32 is not a lanes algorithm).
std::optional<std::size_t> LaneSlot(const TCliOptions& AOptions) {
  if (AOptions.FFormat == TOutputFormat::Sfv) return std::nullopt;
  if (!AOptions.FKeyFile.empty()) return std::nullopt;  // keyed passes are not the lanes' digests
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
thread_local TLanedRun<TWalkItem> tLaned;

// The size of a file for the lanes, sized as it is walked: runs of them by bytes (-1: not a file
// the lanes take).
std::int64_t LaneSize(const TWalkItem& AItem) { return IsNamedStream(AItem) ? -1 : WalkLaneSize(AItem); }

// What the lanes made of AItem as HashFile gives it; none when they did not take it.
std::optional<THashedFile> LanedFile(const TWalkItem& AItem, std::size_t ASlot, const TReportPasses& APasses) {
  const TLaneValue* value = tLaned.Of(&AItem);
  if (value == nullptr || !value->FTaken) return std::nullopt;
  THashedFile file;
  try {
    if (value->FError) std::rethrow_exception(value->FError);
    file.FValues[ASlot] = value->FValue;
    file.FSize = value->FSize;
    file.FLines = ListingOf(UTF8ToString(AItem.FName), file.FSize, APasses, file.FValues);
  } catch (const Exception& e) {
    file.FError = StringToUTF8(DisplayedMessage(e.Message()));
  }
  return file;
}

// The lines of one file or message hashed, in the format chosen.
TWritten Written(const THashedFile& AFile, const std::string& AName, const TCliOptions& AOptions) {
  TWritten written;
  if (!AFile.Ok()) {
    written.FOutput = {{}, ErrorLine(AFile.FError), false};
    return written;
  }
  const bool keyed = !AOptions.FKeyFile.empty();
  std::string& out = written.FOutput.FOut;
  switch (AOptions.FFormat) {
    case TOutputFormat::Listing:
      if (keyed) {
        // The name and the size as listed, then each keyed value under its own label.
        for (std::size_t line = 0; line < 2 && line < AFile.FLines.size(); ++line) {
          out += StringToUTF8(AFile.FLines[line]) + '\n';
        }
        for (std::size_t slot = 0; slot < ReportAlgorithms().size(); ++slot) {
          if (AOptions.FPasses[slot]) out += StringToUTF8(KeyedLabel(slot) + AFile.FValues[slot]) + '\n';
        }
      } else {
        for (const auto& line : AFile.FLines) out += StringToUTF8(line) + '\n';
      }
      written.FListed = true;
      break;
    case TOutputFormat::Gnu:
    case TOutputFormat::Bsd:
      for (std::size_t slot = 0; slot < ReportAlgorithms().size(); ++slot) {
        if (!AOptions.FPasses[slot]) continue;
        const std::string hex = StringToUTF8(AFile.FValues[slot]);
        if (!HasHexValues(ReportAlgorithms()[slot])) {
          out += CksumLine(hex, AName, AOptions.FNoFileNamed, AOptions.FStyle);
          continue;
        }
        if (AOptions.FRecordTimes) out += TimesLineOf(AName);
        const bool gnu = AOptions.FFormat == TOutputFormat::Gnu && (keyed || !ReportAlgorithms()[slot].FGnuTagged);
        out += gnu     ? GnuLine(hex, AName, AOptions.FStyle)
               : keyed ? TaggedLine(KeyedTag(slot, hex.size()), hex, AName, AOptions.FStyle)
                       : BsdLine(slot, hex, AName, AOptions.FStyle);
      }
      break;
    case TOutputFormat::Csv:
    case TOutputFormat::Json:
    case TOutputFormat::Hashdeep:
      written.FOutput = ExportedRecord(AName, AFile, AOptions);
      break;
    case TOutputFormat::Sfv:
      for (std::size_t slot = 0; slot < ReportAlgorithms().size(); ++slot) {
        if (!AOptions.FPasses[slot]) continue;
        if (const auto line = SfvLine(StringToUTF8(AFile.FValues[slot]), AName)) {
          out += *line;
          if (AOptions.FStyle.FZero) out.back() = '\0';
        } else {
          written.FOutput = {{},
                             ErrorLine("Cannot write \"" + StringToUTF8(EscapeControlCharacters(UTF8ToString(AName))) +
                                       "\" in an SFV line: " + std::string(*SfvRefusal(AName)) + "."),
                             false};
        }
      }
      break;
  }
  return written;
}

TWritten WriteOne(const TWalkItem& AItem, const TCliOptions& AOptions, int AConcurrentPasses, bool AProgress,
                  TThreadBudget* ASharedThreads) {
  if (!AItem.FError.empty()) {
    TWritten written;
    written.FOutput = {{}, ErrorLine(AItem.FError), false};
    return written;
  }
  const auto laneSlot = LaneSlot(AOptions);
  std::optional<THashedFile> laned = laneSlot ? LanedFile(AItem, *laneSlot, AOptions.FPasses) : std::nullopt;
  const THashedFile file = laned ? std::move(*laned)
                                 : HashFile(AItem.FName, AOptions.FPasses, AConcurrentPasses, AProgress,
                                            AItem.FFound ? fkRegular : kFilesAndStreams, ASharedThreads);
  return Written(file, AItem.FName, AOptions);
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
  if (options.FFormat == TOutputFormat::Hashdeep && !options.FAlgorithmsGiven) {
    options.FPasses = PassesOf(std::vector<std::size_t>{*HashdeepSlot("md5"), *HashdeepSlot("sha256")});
  }
  if (options.FFormat == TOutputFormat::Csv) Output(CsvHeader(ColumnNames(ChosenSlots(options.FPasses))));
  if (options.FFormat == TOutputFormat::Hashdeep) {
    Output(HashdeepHeader(ChosenSlots(options.FPasses), CurrentFolder(), options.FCommandLine));
  }
  bool allWritten = true;
  bool listedBefore = false;
  // One file at a time when only one is named: its algorithms run at once instead.
  const bool single = !options.FRecursive && options.FFiles.size() == 1;
  const int jobs = single ? 1 : options.FJobs;
  const int passesAtOnce = single || jobs == 1 ? options.FJobs : 1;
  if (!single) BufferOutput();

  // --message strings first, in their order, as RHash names them.
  for (const std::string& message : options.FMessages) {
    const TWritten written = Written(HashMessage(message, options.FPasses), std::string(kMessageName), options);
    if (written.FListed && listedBefore) Output("\n");
    listedBefore = listedBefore || written.FListed;
    allWritten = allWritten && written.FOutput.FOk;
    WriteItem(written.FOutput);
  }

  TFileWalk walk(options.FFiles, options.FRecursive);
  // "-r . > SUMS": the file being written is not listed, as a half-written file.
  struct stat out {};
  if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode)) walk.LeaveOut(out.st_dev, out.st_ino);
  // Files hashed side by side lend the processors they leave idle to a large file's BLAKE3.
  TThreadBudget processors(options.FJobs);
  TThreadBudget* const shared = jobs > 1 ? &processors : nullptr;
  const auto laneSlot = single ? std::nullopt : LaneSlot(options);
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
                                  [&](const std::vector<TWalkItem*>& AItems, const std::vector<std::int64_t>& ASizes) {
                                    if (laneSlot) {
                                      const TThreadBudget::THold held(processors);
                                      HashWalkRun(tLaned, AItems, ASizes, *laneSlot);
                                    }
                                  },
                                  {}, [&](const TWalkItem& AItem) { return laneSlot ? LaneSize(AItem) : -1; });
  if (!FinishOutput(options.FFormat == TOutputFormat::Listing ? "the listing" : "the checksums")) return kExitFailed;
  return allWritten ? 0 : kExitFailed;
}
