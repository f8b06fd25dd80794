// Checking files against checksum files (--check) or against one digest (--expect).
#include "CliCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "CliOutput.h"
#include "CliWalk.h"
#include "report/Messages.h"
#include "rtl/SysUtils.h"
#include "sums/ChecksumLines.h"
#include "sums/ChecksumNames.h"

namespace {

std::string Shown(const std::string& AName) { return StringToUTF8(EscapeControlCharacters(UTF8ToString(AName))); }

// Reads a checksum file line by line. Lines are kept to kMaxLine bytes: a longer one (a binary
// file, a gibibyte without a line break) is passed over to its end and reported as too long, so
// that memory stays bounded whatever the input.
class TLineReader {
public:
  static constexpr std::size_t kMaxLine = std::size_t{64} * 1024;

  // AName "-": standard input. Raises nothing: Error() tells why it could not be opened.
  explicit TLineReader(const std::string& AName) : FName(AName) {
    if (AName == "-") {
      FHandle = STDIN_FILENO;
      return;
    }
    const std::u16string full = ExpandFileName(UTF8ToString(AName));
    const auto fail = [&](const std::u16string& AReason) {
      FError = StringToUTF8(DisplayedMessage(u"Cannot open file \"" + full + u"\". " + AReason));
    };
    // O_NONBLOCK: a FIFO without a writer does not hold the open; read after it, it ends at once.
    do {
      FHandle = ::open(AName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0) {
      fail(SysErrorMessage(errno));
      return;
    }
    struct stat st {};
    if (::fstat(FHandle, &st) != 0) {
      fail(SysErrorMessage(errno));
    } else if (S_ISDIR(st.st_mode)) {
      fail(SysErrorMessage(EISDIR));
    } else if (S_ISSOCK(st.st_mode)) {
      fail(u"Is a socket, not a regular file");
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
      // /dev/zero would never end: devices are refused.
      fail(S_ISCHR(st.st_mode) ? u"Is a character device, not a regular file"
                               : u"Is a block device, not a regular file");
    }
    if (!FError.empty()) {
      ::close(FHandle);
      FHandle = -1;
      return;
    }
    ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
  }
  ~TLineReader() {
    if (FHandle > STDIN_FILENO) ::close(FHandle);
  }
  TLineReader(const TLineReader&) = delete;
  TLineReader& operator=(const TLineReader&) = delete;

  const std::string& Error() const { return FError; }

  // The next line without its line feed; false at the end or after a read error (then in Error()).
  bool Next(std::string& VLine, bool& VTooLong) {
    VLine.clear();
    VTooLong = false;
    bool any = false;
    for (;;) {
      if (FStart == FEnd && !Fill()) return any || !VLine.empty();
      any = true;
      const char* begin = FBuffer.data() + FStart;
      const char* end = FBuffer.data() + FEnd;
      const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
      const char* stop = newline != nullptr ? newline : end;
      const auto count = static_cast<std::size_t>(stop - begin);
      if (!VTooLong && VLine.size() + count <= kMaxLine) {
        VLine.append(begin, count);
      } else if (!VTooLong) {
        VTooLong = true;
        VLine.clear();
        VLine.shrink_to_fit();
      }
      FStart += count;
      if (newline != nullptr) {
        ++FStart;
        return true;
      }
    }
  }

private:
  bool Fill() {
    if (FHandle < 0) return false;
    FStart = FEnd = 0;
    for (;;) {
      const ssize_t n = ::read(FHandle, FBuffer.data(), FBuffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        FError = StringToUTF8(DisplayedMessage(
            u"Cannot read file \"" + (FName == "-" ? u"standard input" : ExpandFileName(UTF8ToString(FName))) +
            u"\". " + SysErrorMessage(errno)));
        return false;
      }
      FEnd = static_cast<std::size_t>(n);
      return n > 0;
    }
  }

  std::string FName;
  int FHandle = -1;
  std::string FError;
  std::vector<char> FBuffer = std::vector<char>(std::size_t{64} * 1024);
  std::size_t FStart = 0;
  std::size_t FEnd = 0;
};

struct TCheckItem {
  enum class TKind { Entry, ListEnd } FKind = TKind::Entry;
  TSumEntry FEntry;
  std::string FListFolder;
  // TKind::ListEnd: the checksum file as shown, what could not be read of it, and its counts.
  std::string FListShown;
  std::string FListError;
  std::size_t FMalformed = 0;
  std::size_t FUnknown = 0;
  std::map<std::string, std::size_t> FUnknownNames;
};

struct TCheckResult {
  enum class TVerdict { Ok, Failed, Unreadable, Skipped, ListEnd } FVerdict = TVerdict::Ok;
  TItemOutput FOutput;
  std::shared_ptr<TCheckItem> FEnd;  // TVerdict::ListEnd
};

using TVerdict = TCheckResult::TVerdict;

// The entries of the checksum files, one at a time, each file followed by its end.
class TEntrySource {
public:
  // AVariableHexLength: untagged digests of this length are BLAKE2b's at that length (-l); 0: none.
  TEntrySource(std::vector<std::string> ALists, std::size_t AVariableHexLength)
      : FLists(std::move(ALists)), FVariableHexLength(AVariableHexLength) {
    if (FLists.empty()) FLists.emplace_back("-");
  }

  std::optional<TCheckItem> Next() {
    for (;;) {
      if (!FPending.empty()) {
        TCheckItem item;
        item.FEntry = std::move(FPending.front());
        item.FListFolder = FFolder;
        FPending.pop_front();
        return item;
      }
      if (FReader) {
        std::string line;
        bool tooLong = false;
        std::vector<TSumEntry> entries;
        if (FReader->Next(line, tooLong)) {
          FParser->AddLine(line, entries, tooLong);
        } else {
          FParser->Finish(entries);
          FEndPending = true;
        }
        FPending.insert(FPending.end(), std::make_move_iterator(entries.begin()),
                        std::make_move_iterator(entries.end()));
        if (FPending.empty() && FEndPending) return End();
        continue;
      }
      if (FNext == FLists.size()) return std::nullopt;
      const std::string& name = FLists[FNext++];
      FShown = name == "-" ? "standard input" : Shown(name);
      FFolder = ListFolder(name);
      FReader = std::make_unique<TLineReader>(name);
      FParser = std::make_unique<TChecksumParser>(name == "-" ? std::string_view() : std::string_view(name),
                                                  FVariableHexLength);
      FEndPending = false;
      if (!FReader->Error().empty()) return End();
    }
  }

private:
  TCheckItem End() {
    TCheckItem item;
    item.FKind = TCheckItem::TKind::ListEnd;
    item.FListShown = FShown;
    item.FListError = FReader->Error();
    item.FMalformed = FParser->MalformedCount();
    item.FUnknown = FParser->UnknownCount();
    item.FUnknownNames = FParser->UnknownAlgorithms();
    FReader.reset();
    FParser.reset();
    return item;
  }

  std::vector<std::string> FLists;
  std::size_t FNext = 0;
  std::unique_ptr<TLineReader> FReader;
  std::unique_ptr<TChecksumParser> FParser;
  std::size_t FVariableHexLength = 0;
  std::deque<TSumEntry> FPending;
  std::string FFolder;
  std::string FShown;
  bool FEndPending = false;
};

bool IsMissing(const std::string& APath) {
  struct stat st {};
  return ::stat(APath.c_str(), &st) != 0 && errno == ENOENT;
}

// The verdict on one file: the digests tried in order until one matches.
struct TFileVerdict {
  TVerdict FVerdict = TVerdict::Failed;
  std::string FError;
  std::optional<std::size_t> FMatchedSlot;
};

// The passes of ASlots, each computing a digest of the length that AHexLengths gives for it.
TReportPasses PassesFor(const std::vector<std::size_t>& ASlots, const std::vector<std::size_t>& AHexLengths) {
  TReportPasses passes = PassesOf(ASlots);
  for (std::size_t i = 0; i < ASlots.size(); ++i) {
    passes[ASlots[i]] = PassForDigestLength(ReportAlgorithms()[ASlots[i]], AHexLengths[i]);
  }
  return passes;
}

TFileVerdict Compare(const std::string& APath, const TSumEntry& AEntry) {
  TFileVerdict verdict;
  if (AEntry.FDigests.size() == 1) {
    for (const std::size_t slot : AEntry.FDigests[0].FSlots) {
      const THashedFile file = HashFile(APath, PassesFor({slot}, {AEntry.FDigests[0].FHex.size()}), 1, false);
      if (!file.Ok()) return {TVerdict::Unreadable, file.FError, std::nullopt};
      if (AEntry.FSize && *AEntry.FSize != file.FSize) return verdict;
      if (StringToUTF8(file.FValues[slot]) == AEntry.FDigests[0].FHex) return {TVerdict::Ok, {}, slot};
    }
    return verdict;
  }
  // A listing: every value listed, in one reading of the file per pass.
  std::vector<std::size_t> slots;
  std::vector<std::size_t> lengths;
  for (const auto& digest : AEntry.FDigests) {
    slots.push_back(digest.FSlots.front());
    lengths.push_back(digest.FHex.size());
  }
  const THashedFile file = HashFile(APath, PassesFor(slots, lengths), 1, false);
  if (!file.Ok()) return {TVerdict::Unreadable, file.FError, std::nullopt};
  if (AEntry.FSize && *AEntry.FSize != file.FSize) return verdict;
  for (const auto& digest : AEntry.FDigests) {
    if (StringToUTF8(file.FValues[digest.FSlots.front()]) != digest.FHex) return verdict;
  }
  return {TVerdict::Ok, {}, std::nullopt};
}

TCheckResult CheckEntry(const TCheckItem& AItem, const TCliOptions& AOptions) {
  TCheckResult result;
  const TSumEntry& entry = AItem.FEntry;
  const std::string path = ResolveListedName(entry.FName, AItem.FListFolder);
  if (AOptions.FIgnoreMissing && IsMissing(path)) {
    result.FVerdict = TVerdict::Skipped;
    return result;
  }
  const TFileVerdict verdict = Compare(path, entry);
  result.FVerdict = verdict.FVerdict;
  const std::string name = ReportedName(entry.FName);
  std::string& out = result.FOutput.FOut;
  switch (verdict.FVerdict) {
    case TVerdict::Ok:
      if (!AOptions.FQuiet && !AOptions.FStatus) {
        out = name + ": OK";
        // Found by trying: say which of the algorithms of that length it was.
        if (verdict.FMatchedSlot && entry.FDigests[0].FSlots.size() > 1 &&
            *verdict.FMatchedSlot != entry.FDigests[0].FSlots.front()) {
          out += " (" + std::string(ReportAlgorithms()[*verdict.FMatchedSlot].FTag) + ")";
        }
        out += '\n';
      }
      break;
    case TVerdict::Unreadable:
      result.FOutput.FErr = ErrorLine(verdict.FError);
      if (!AOptions.FStatus) out = name + ": FAILED open or read\n";
      result.FOutput.FOk = false;
      break;
    default:
      if (!AOptions.FStatus) out = name + ": FAILED\n";
      result.FOutput.FOk = false;
      break;
  }
  return result;
}

std::string Counted(std::size_t ACount, std::string_view AOne, std::string_view AMany) {
  return std::to_string(ACount) + ' ' + std::string(ACount == 1 ? AOne : AMany);
}

// The counts of the checksum file being reported, from the results emitted since it began.
struct TListCounts {
  std::size_t FOk = 0;
  std::size_t FFailed = 0;
  std::size_t FUnreadable = 0;
  std::size_t FEntries = 0;
};

// The warnings and errors at the end of one checksum file; false when the file fails as a whole.
bool ReportListEnd(const TCheckItem& AEnd, const TListCounts& ACounts, const TCliOptions& AOptions) {
  std::string err;
  bool ok = true;
  if (!AEnd.FListError.empty()) {
    err += ErrorLine(AEnd.FListError);
    ok = false;
  }
  const bool readOpened = AEnd.FListError.empty() || ACounts.FEntries + AEnd.FMalformed + AEnd.FUnknown > 0;
  if (!AOptions.FStatus) {
    if (AEnd.FMalformed > 0 && ACounts.FEntries > 0) {  // with none, the error below says it all
      err += ErrorLine("WARNING: " + Counted(AEnd.FMalformed, "line is", "lines are") + " improperly formatted");
    }
    if (ACounts.FUnreadable > 0) {
      err +=
          ErrorLine("WARNING: " + Counted(ACounts.FUnreadable, "listed file", "listed files") + " could not be read");
    }
    if (ACounts.FFailed > 0) {
      err += ErrorLine("WARNING: " + Counted(ACounts.FFailed, "computed checksum", "computed checksums") +
                       " did NOT match");
    }
    if (AEnd.FUnknown > 0) {
      std::string names;
      std::size_t named = 0;
      for (const auto& [name, count] : AEnd.FUnknownNames) {
        names += (names.empty() ? "" : ", ") + Shown(name);
        named += count;
      }
      if (named < AEnd.FUnknown) names += ", ...";
      err += ErrorLine("WARNING: " + Counted(AEnd.FUnknown, "line uses an algorithm", "lines use algorithms") +
                       " this tool does not compute (" + names + ")");
    }
  }
  if (readOpened && ACounts.FEntries == 0) {
    err += ErrorLine(AEnd.FListShown + (AEnd.FUnknown > 0 ? ": no line in an algorithm this tool computes"
                                                          : ": no properly formatted checksum lines found"));
    ok = false;
  } else if (AOptions.FIgnoreMissing && ACounts.FOk + ACounts.FFailed + ACounts.FUnreadable == 0 && readOpened) {
    err += ErrorLine(AEnd.FListShown + ": no file was verified");
    ok = false;
  }
  if (AOptions.FStrict && AEnd.FMalformed > 0) ok = false;
  WriteItem({{}, err, ok});
  return ok;
}

}  // namespace

int CheckChecksumFiles(const TCliOptions& AOptions) {
  BufferOutput();
  TEntrySource source(AOptions.FFiles, AOptions.FLengthBits / 4);
  bool allOk = true;
  TListCounts counts;
  RunOrdered<TCheckItem, TCheckResult>([&source] { return source.Next(); },
                                       [&AOptions](TCheckItem& AItem) {
                                         if (AItem.FKind == TCheckItem::TKind::ListEnd) {
                                           TCheckResult result;
                                           result.FVerdict = TVerdict::ListEnd;
                                           result.FEnd = std::make_shared<TCheckItem>(std::move(AItem));
                                           return result;
                                         }
                                         return CheckEntry(AItem, AOptions);
                                       },
                                       [&](TCheckResult& AResult) {
                                         switch (AResult.FVerdict) {
                                           case TVerdict::ListEnd:
                                             allOk = ReportListEnd(*AResult.FEnd, counts, AOptions) && allOk;
                                             counts = {};
                                             return;
                                           case TVerdict::Ok:
                                             ++counts.FOk;
                                             break;
                                           case TVerdict::Failed:
                                             ++counts.FFailed;
                                             break;
                                           case TVerdict::Unreadable:
                                             ++counts.FUnreadable;
                                             break;
                                           case TVerdict::Skipped:
                                             break;
                                         }
                                         ++counts.FEntries;
                                         allOk = allOk && AResult.FOutput.FOk;
                                         WriteItem(AResult.FOutput);
                                       },
                                       AOptions.FJobs);
  if (!FinishOutput("the results")) return kExitFailed;
  return allOk ? 0 : kExitFailed;
}

int CheckExpectedDigest(const TCliOptions& AOptions) {
  const std::vector<std::size_t> slots = SlotsForDigestLength(AOptions.FExpect.size(), {}, AOptions.FLengthBits / 4);
  const bool single = !AOptions.FRecursive && AOptions.FFiles.size() == 1;
  const int jobs = single ? 1 : AOptions.FJobs;
  if (!single) BufferOutput();
  TFileWalk walk(AOptions.FFiles, AOptions.FRecursive);
  bool allOk = true;
  RunOrdered<TWalkItem, TItemOutput>(
      [&walk] { return walk.Next(); },
      [&](TWalkItem& AItem) {
        TItemOutput output;
        output.FOk = false;
        if (!AItem.FError.empty()) {
          output.FErr = ErrorLine(AItem.FError);
          return output;
        }
        const std::string name = ReportedName(AItem.FName);
        for (const std::size_t slot : slots) {
          const THashedFile file = HashFile(AItem.FName, PassesFor({slot}, {AOptions.FExpect.size()}), 1, jobs == 1);
          if (!file.Ok()) {
            output.FErr = ErrorLine(file.FError);
            if (!AOptions.FStatus) output.FOut = name + ": FAILED open or read\n";
            return output;
          }
          if (StringToUTF8(file.FValues[slot]) == AOptions.FExpect) {
            output.FOk = true;
            if (!AOptions.FQuiet && !AOptions.FStatus) {
              output.FOut = name + ": OK (" + std::string(ReportAlgorithms()[slot].FTag) + ")\n";
            }
            return output;
          }
        }
        if (!AOptions.FStatus) output.FOut = name + ": FAILED\n";
        return output;
      },
      [&](TItemOutput& AOutput) {
        allOk = allOk && AOutput.FOk;
        WriteItem(AOutput);
      },
      jobs);
  if (!FinishOutput("the results")) return kExitFailed;
  return allOk ? 0 : kExitFailed;
}
