// The check engine: entries from checksum files, verdicts, counts and the lines that report them.
#include "ChecksumCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "DigestMatch.h"
#include "FileValues.h"
#include "LaneBatcher.h"
#include "NameEscape.h"
#include "ShellQuote.h"
#include "report/FileReport.h"
#include "report/Messages.h"
#include "report/PassCost.h"
#include "rtl/FileStream.h"
#include "rtl/OrderedRun.h"
#include "rtl/SysUtils.h"

namespace {

// Whether a name is "-" (standard input where streams are taken): asked of every entry several
// times, without the call to compare() that == "-" makes.
bool IsDash(const std::string& AName) { return AName.size() == 1 && AName.front() == '-'; }

std::string Shown(const std::string& AName) { return StringToUTF8(EscapeControlCharacters(UTF8ToString(AName))); }

// A checksum file as coreutils names it in messages.
std::string ShownList(const std::string& AName) { return ShellQuoted(AName == "-" ? "standard input" : AName); }

std::string Message(const std::u16string& AMessage) { return StringToUTF8(DisplayedMessage(AMessage)); }

}  // namespace

// A checksum file line by line, through the stream's own read-ahead buffer. Lines are kept to
// kMaxLine bytes; a longer one is passed over to its end and flagged as too long. What Buffer() read
// ahead into memory (for a signature check) is read before the rest of the stream, and Replace()
// puts other bytes in place of the whole file: a stream is read once all the same.
class TCheckEntrySource::TLineReader {
public:
  // AName "-": standard input. Raises nothing: Error() tells why it could not be opened.
  explicit TLineReader(const std::string& AName, char ALineEnd, TFileKinds AKinds) : FLineEnd(ALineEnd) {
    try {
      if (AName == "-") {
        FStream = TFileStream::StandardInput();
      } else {
        FStream = std::make_unique<TFileStream>(UTF8ToString(AName), AKinds);
      }
    } catch (const Exception& e) {
      FError = Message(e.Message());
    }
  }

  const std::string& Error() const { return FError; }
  bool IsStream() const { return FStream && FStream->IsStream(); }

  // Reads on until at least ABytes are held in memory; true when that is the whole file (false
  // after a read error too).
  bool Buffer(std::size_t ABytes) {
    while (FStream && FMemory.size() - FMemoryAt < ABytes) {
      if (!FillFromStream()) break;
      FMemory.append(reinterpret_cast<const char*>(FView.data()), FView.size());
      FView = {};
    }
    return !FStream && FError.empty();
  }
  // The bytes held in memory, not yet read as lines.
  std::string_view Held() const { return std::string_view(FMemory).substr(FMemoryAt); }
  // Before any line was read: the bytes held, given away.
  std::string TakeHeld() { return std::exchange(FMemory, {}); }
  // Once the whole file is held: AText is read in its place.
  void Replace(std::string AText) {
    FMemory = std::move(AText);
    FMemoryAt = 0;
  }
  // Nothing more is read: no line is left.
  void Stop() {
    Replace({});
    FStream.reset();
  }

  // The next line without its line feed; false at the end or after a read error (then in Error()).
  bool Next(std::string& VLine, bool& VTooLong) {
    VLine.clear();
    VTooLong = false;
    bool any = false;
    for (;;) {
      if (FView.empty() && !Fill()) return any;
      any = true;
      const auto* begin = reinterpret_cast<const char*>(FView.data());
      const auto* newline = static_cast<const char*>(std::memchr(begin, FLineEnd, FView.size()));
      const std::size_t count = newline != nullptr ? static_cast<std::size_t>(newline - begin) : FView.size();
      if (!VTooLong && VLine.size() + count <= kMaxLine) {
        VLine.append(begin, count);
      } else if (!VTooLong) {
        VTooLong = true;
        VLine.clear();
        VLine.shrink_to_fit();
      }
      FView = FView.subspan(newline != nullptr ? count + 1 : count);
      if (newline != nullptr) return true;
    }
  }

private:
  bool Fill() {
    if (FMemoryAt < FMemory.size()) {
      FView = std::span(reinterpret_cast<const std::uint8_t*>(FMemory.data()) + FMemoryAt, FMemory.size() - FMemoryAt);
      FMemoryAt = FMemory.size();
      return true;
    }
    return FillFromStream();
  }

  bool FillFromStream() {
    if (!FStream) return false;
    try {
      FView = FStream->Lend(TFileStream::kReadAheadSize);
    } catch (const Exception& e) {
      FError = Message(e.Message());
      FStream.reset();
      return false;
    }
    if (FView.empty()) FStream.reset();  // the end: nothing more is read from it
    return !FView.empty();
  }

  char FLineEnd;
  std::unique_ptr<TFileStream> FStream;
  std::span<const std::uint8_t> FView;  // lent by the stream (or FMemory's), not yet read
  std::string FError;
  std::string FMemory;  // read ahead of the lines (Buffer), or read in the file's place (Replace)
  std::size_t FMemoryAt = 0;
};

TCheckEntrySource::TCheckEntrySource(std::vector<std::string> ALists, TCheckOptions AOptions)
    : FLists(std::move(ALists)), FOptions(std::move(AOptions)) {
  if (FLists.empty()) FLists.emplace_back("-");
}

TCheckEntrySource::~TCheckEntrySource() = default;

std::optional<TCheckItem> TCheckEntrySource::Next() {
  for (;;) {
    if (FPendingAt < FPending.size()) {
      TSumEntry& entry = FPending[FPendingAt++];
      if (FOptions.FStreams && IsDash(FLists[FNext - 1]) && IsDash(entry.FName)) {
        // Standard input is the checksum file: it cannot be a listed file too.
        ++FListedStdin;
        if (FOptions.FWarn) AddWarning(entry.FLine);
        continue;
      }
      std::optional<TCheckItem> item(std::in_place);  // made where it is returned: one move less a line
      item->FEntry = std::move(entry);
      item->FWarnings = TakeWarnings(item->FEntry.FLine);
      if (!item->FEntry.FUnknownAlgorithm.empty()) item->FKind = TCheckItem::TKind::NotComputed;
      item->FList = FNext - 1;
      item->FListFolder = FFolder;
      return item;
    }
    if (FReader) {
      FPending.clear();
      FPendingAt = 0;
      bool tooLong = false;
      if (FReader->Next(FLine, tooLong)) {
        const std::size_t malformed = FParser->MalformedCount();
        FParser->AddLine(FLine, FPending, tooLong);
        if (FParser->MalformedCount() < malformed) FWarnings.clear();  // lines before a signed message
        if (FOptions.FWarn && FParser->MalformedCount() > malformed) AddWarning(FParser->LineNumber());
      } else {
        FParser->Finish(FPending);
        FEndPending = true;
      }
      if (FPending.empty() && FEndPending) return End();
      continue;
    }
    if (FNext == FLists.size()) return std::nullopt;
    const std::string& name = FLists[FNext++];
    FShown = ShownList(name);
    FReader = std::make_unique<TLineReader>(name, FOptions.FZero ? '\0' : '\n',
                                            FOptions.FStreams ? kWaitedChecksumFiles : kChecksumFiles);
    FFolder = FReader->IsStream() ? std::string() : ListFolder(name);
    FParser =
        std::make_unique<TChecksumParser>(name == "-" ? std::string_view() : std::string_view(name), FOptions.FZero);
    FParser->KeepUnknownLines();
    FParser->HoldUntilSigned();
    if (FOptions.FOnlySlot) FParser->OnlyAlgorithm(*FOptions.FOnlySlot);
    FParser->PreferLength(FOptions.FLength);
    FListedStdin = 0;
    FEndPending = false;
    FVerdict.reset();
    if (FReader->Error().empty() && FOptions.FSignature) CheckSignature(name);
    if (!FReader->Error().empty()) return End();
  }
}

// Before the first line is parsed: a file that may be signed is read whole (a stream once, into
// memory) and its signature checked; then only what the signature covers is parsed, and nothing
// when the verdict fails the file. One that may not be signed is read on as a stream.
void TCheckEntrySource::CheckSignature(const std::string& AName) {
  const TSignatureCheck& check = *FOptions.FSignature;
  bool whole = FReader->Buffer(TChecksumParser::kMaxHeldBytes);
  if (!FReader->Error().empty() || (!check.FAsked && !MayBeSigned(AName, FReader->Held()))) return;
  if (!whole) whole = FReader->Buffer(kMaxSignedBytes + 1);
  if (!FReader->Error().empty()) return;
  TSignatureVerdict verdict;
  if (whole) {
    verdict = VerifyChecksumBytes(AName, FReader->TakeHeld(), check.FOptions);
    FReader->Replace(std::exchange(verdict.FText, {}));
    FParser->NumberFrom(verdict.FFirstLine);
  } else {  // read on as a stream, from what is held
    verdict.FStatus = TSignatureStatus::NotVerified;
    verdict.FReason = "larger than " + std::to_string(kMaxSignedBytes >> 20) + " MiB, not read whole";
  }
  if (verdict.ChecksNothing() || !verdict.Passes(check.FRequire)) FReader->Stop();
  FVerdict = std::move(verdict);
}

TCheckItem TCheckEntrySource::End() {
  auto end = std::make_shared<TListEnd>();
  end->FShown = FShown;
  end->FOpenError = FReader->Error();
  end->FMalformed = FParser->MalformedCount() + FListedStdin;
  end->FUnknown = FParser->UnknownCount();
  end->FUnknownNames = FParser->UnknownAlgorithms();
  end->FSigned = FParser->Signed();
  end->FOutside = FParser->OutsideCount();
  if (FVerdict && FVerdict->FStatus == TSignatureStatus::Good) end->FOutside = FVerdict->FOutside;
  end->FSignature = std::exchange(FVerdict, std::nullopt);
  TCheckItem item;
  item.FKind = TCheckItem::TKind::ListEnd;
  item.FList = FNext - 1;
  item.FListFolder = FFolder;
  item.FListEnd = std::move(end);
  item.FWarnings = TakeWarnings(FParser->LineNumber() + 1);
  FReader.reset();
  FParser.reset();
  return item;
}

void TCheckEntrySource::AddWarning(std::size_t ALine) {
  const std::string algorithm =
      FOptions.FOnlySlot ? std::string(ReportAlgorithms()[*FOptions.FOnlySlot].FTag) + ' ' : std::string();
  FWarnings.emplace_back(
      ALine, FShown + ": " + std::to_string(ALine) + ": improperly formatted " + algorithm + "checksum line");
}

// The warnings of the lines before line ABefore, in order: the entries of a file's first lines
// can come only after the lines that followed them were read.
std::vector<std::string> TCheckEntrySource::TakeWarnings(std::size_t ABefore) {
  std::vector<std::string> taken;
  std::size_t count = 0;
  while (count < FWarnings.size() && FWarnings[count].first < ABefore)
    taken.push_back(std::move(FWarnings[count++].second));
  FWarnings.erase(FWarnings.begin(), FWarnings.begin() + static_cast<std::ptrdiff_t>(count));
  return taken;
}

namespace {

bool IsMissing(const std::string& APath) {
  struct stat st {};
  return ::stat(APath.c_str(), &st) != 0 && errno == ENOENT;
}

// The candidate each checksum file's lines matched last, when their digest had several: a list is
// written by one tool, so its next lines try that one first (xxhsum's untagged XXH128 lines are
// not read as MD5, then MD4, line after line). Shared by the threads of a run.
class TListCandidates {
public:
  std::optional<std::size_t> First(std::size_t AList) const {
    const std::lock_guard guard(FMutex);
    if (AList >= FSlots.size() || FSlots[AList] == kNone) return std::nullopt;
    return FSlots[AList];
  }
  void Matched(std::size_t AList, std::size_t ASlot) {
    const std::lock_guard guard(FMutex);
    if (AList >= FSlots.size()) FSlots.resize(AList + 1, kNone);
    FSlots[AList] = ASlot;
  }

private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  mutable std::mutex FMutex;
  std::vector<std::size_t> FSlots;  // by the index of the checksum file
};

// The values of one file computed when the matcher asks for them; the bytes read reported once.
// A stream (standard input, a FIFO) is read once: every algorithm the entry may need at that one
// reading.
class TFileComputer {
public:
  // ALaned: the first reading, of ALanedSlot's value, made in the lanes. ABeside: a large file's
  // first reading computes the other candidates of its digest too, on idle processors, where that
  // costs no time (see Beside).
  TFileComputer(const std::string& APath, const TSumEntry& AEntry, const TCheckOptions& AOptions,
                const TCheckControl& AControl, const TLaneValue* ALaned, std::size_t ALanedSlot, bool ABeside,
                const struct stat* ALooked)
      : FPath(APath),
        FEntry(AEntry),
        FStreams(AOptions.FStreams),
        FControl(AControl),
        FLaned(ALaned),
        FLanedSlot(ALanedSlot),
        FBeside(ABeside),
        FLooked(ALooked) {}

  void Compute(const std::vector<TDigestKind>& AKinds, TFileValues& VKnown) {
    // The first candidate, hashed already in the lanes beside other files: taken as its reading.
    if (FReadings == 0 && FLaned != nullptr && FLaned->FTaken && AKinds.size() == 1 &&
        AKinds.front() == OwnKind(FLanedSlot)) {
      ++FReadings;
      if (FLaned->FError) std::rethrow_exception(FLaned->FError);
      VKnown.FValues[AKinds.front().FSlot] = FLaned->FValue;
      VKnown.FSize = FLaned->FSize;
      FReported = FLaned->FCounted;  // told as its lane read them
      if (FControl.FOnBytes) Reached(FLaned->FSize);
      return;
    }
    // One kind of a small regular file, nothing followed and nothing beside: hashed on the stack,
    // without a request's machinery (many small files: each step counts). Anything else, and what
    // it refuses to open, takes the request below, whose opening decides and tells why.
    if (AKinds.size() == 1 && !FControl.FOnBytes && !(FReadings == 0 && FBeside) && !(FStreams && IsDash(FPath))) {
      try {
        if (const auto size = HashSmallFileValue(FPath, AKinds.front(), FReadings == 0 ? FLooked : nullptr,
                                                 FControl.FCancel, VKnown.FValues)) {
          ++FReadings;
          VKnown.FSize = *size;
          return;
        }
      } catch (const EFOpenError&) {  // opened below again: its own refusal is the one reported
      }
    }
    // A reading after the first counts only where the total grows by it too.
    const bool counted = FReadings++ == 0 || (FControl.FOnMoreWork && VKnown.FSize);
    if (FReadings > 1 && counted) {
      FControl.FOnMoreWork(*VKnown.FSize);
      FBase = FReported;
    }
    THashRequest request;
    if (AKinds.size() == 1) {
      request.FOnly = AKinds.front();  // no array of passes for one
    } else {
      request.FPasses = PassesFor(AKinds);
    }
    request.FKinds = FStreams ? kFilesAndStreams : kWholeFiles;
    request.FCancel = FControl.FCancel;
    request.FSharedThreads = FControl.FThreads;
    // The candidates of a digest, wanted together: one reading for them all.
    request.FOneReading = true;
    if (FControl.FOnBytes && counted) {
      request.FOnProgress = [this](std::int64_t ADone, std::int64_t /*ATotal*/) { Reached(FBase + ADone); };
    }
    // Every candidate: what a stream computes at its one reading, and what may run beside the
    // first (neither is asked of a file that cannot be a stream, read without anything beside).
    const bool beside = FReadings == 1 && FBeside && AKinds.size() == 1;
    if (FStreams || beside) {
      std::vector<TDigestKind> kinds;
      kinds.reserve(FEntry.FDigests.empty() ? 0 : FEntry.FDigests.front().FSlots.size());
      for (const auto& digest : FEntry.FDigests) {
        for (const std::size_t slot : digest.FSlots) {
          if (const auto kind = KindOf(slot, digest.FHex.size())) kinds.push_back(*kind);
        }
      }
      if (beside) request.FBeside = Beside(AKinds.front(), kinds);
      request.FStreamKinds = std::move(kinds);
    }
    VKnown.FSize = HashFileValues(FPath, request, VKnown.FValues).FSize;
    if (FControl.FOnBytes && counted) Reached(FBase + *VKnown.FSize);
  }

private:
  // The candidates worth computing beside AFirst: those no slower than it, so that the reading
  // takes the time of AFirst's pass alone (MD4 and XXH128 beside MD5; not SM3 beside SHA-256, and
  // never MD2).
  static std::vector<TDigestKind> Beside(const TDigestKind& AFirst, const std::vector<TDigestKind>& ACandidates) {
    std::vector<TDigestKind> beside;
    for (const TDigestKind& kind : ACandidates) {
      if (kind.FSlot != AFirst.FSlot && PassCost(kind.FSlot) <= PassCost(AFirst.FSlot)) beside.push_back(kind);
    }
    return beside;
  }

  void Reached(std::int64_t ABytes) {
    if (ABytes <= FReported) return;
    FControl.FOnBytes(ABytes - FReported);
    FReported = ABytes;
  }

  const std::string& FPath;
  const TSumEntry& FEntry;
  bool FStreams;
  const TCheckControl& FControl;
  const TLaneValue* FLaned;
  std::size_t FLanedSlot;
  bool FBeside;
  const struct stat* FLooked;  // the look taken when the entry was listed, for its first opening
  std::int64_t FReported = 0;
  std::int64_t FBase = 0;  // the bytes of the readings before this one
  int FReadings = 0;
};

// The path an entry names, as CheckEntry opens it.
std::string EntryPath(const TCheckItem& AItem, const TCheckOptions& AOptions) {
  const TSumEntry& entry = AItem.FEntry;
  if (AOptions.FStreams && IsDash(entry.FName)) return entry.FName;
  return ResolveListedName(entry.FName, AItem.FListFolder, NameExists, AOptions.FLookup);
}

// Whether an entry's one digest may have been made by several algorithms (32 hex digits and no
// tag: MD5, MD4 or XXH128), so that its list's tool is learned from its lines.
bool SeveralCandidates(const TCheckItem& AItem) {
  const std::vector<TSumDigest>& digests = AItem.FEntry.FDigests;
  return AItem.FKind == TCheckItem::TKind::Entry && digests.size() == 1 && digests.front().FSlots.size() > 1;
}

// The look taken of APath when AItem was listed; none when it was not, or was of another path.
const struct stat* LookOf(const TCheckItem& AItem, const std::string& APath) {
  return AItem.FLooked && AItem.FLookedPath == APath ? &*AItem.FLooked : nullptr;
}

// The candidate an entry tries first: the one its checksum file's lines matched last, when it is
// one of the entry's, else the entry's own first.
std::size_t FirstSlot(const TCheckItem& AItem, const TListCandidates* ACandidates) {
  const std::vector<std::size_t>& slots = AItem.FEntry.FDigests.front().FSlots;
  if (ACandidates != nullptr && slots.size() > 1) {
    if (const auto first = ACandidates->First(AItem.FList); first && std::ranges::find(slots, *first) != slots.end())
      return *first;
  }
  return slots.front();
}

// The slot whose value an entry's first reading computes, when the lanes take it: one digest,
// the candidate it tries first at its own length, and a file the lanes may open ahead of its turn.
// A digest of several candidates waits until its list's lines have matched one: until then the
// entry reads alone, where its candidates can be steered (the one just matched tried first, a
// large file's others beside it).
std::optional<std::size_t> LaneSlot(const TCheckItem& AItem, const TCheckOptions& AOptions,
                                    const TListCandidates* ACandidates) {
  if (AItem.FKind != TCheckItem::TKind::Entry || !AItem.FUnreadable.empty() || AItem.FInOrder) return std::nullopt;
  const TSumEntry& entry = AItem.FEntry;
  if (entry.FDigests.size() != 1 || entry.FDigests.front().FSlots.empty()) return std::nullopt;
  if (AOptions.FStreams && IsDash(entry.FName)) return std::nullopt;
  if (entry.FDigests.front().FSlots.size() > 1 && (ACandidates == nullptr || !ACandidates->First(AItem.FList)))
    return std::nullopt;
  const std::size_t slot = FirstSlot(AItem, ACandidates);
  if (entry.FDigests.front().FHex.size() != OwnKind(slot).FHexLength || !TLaneBatcher::Takes(slot)) return std::nullopt;
  return slot;
}

// What the lanes made of an entry's first reading, and of which slot.
struct TLaned {
  const TLaneValue* FValue = nullptr;
  std::size_t FSlot = 0;
};

TEntryVerdict CheckEntryWith(const TCheckItem& AItem, const TCheckOptions& AOptions, const TCheckControl& AControl,
                             const TLaned& ALaned, TListCandidates* ACandidates);

}  // namespace

TEntryVerdict CheckEntry(const TCheckItem& AItem, const TCheckOptions& AOptions, const TCheckControl& AControl) {
  return CheckEntryWith(AItem, AOptions, AControl, {}, nullptr);
}

namespace {

TEntryVerdict CheckEntryWith(const TCheckItem& AItem, const TCheckOptions& AOptions, const TCheckControl& AControl,
                             const TLaned& ALaned, TListCandidates* ACandidates) {
  TEntryVerdict verdict;
  if (AItem.FKind != TCheckItem::TKind::Entry) {
    verdict.FStatus = TCheckStatus::NotComputed;
    return verdict;
  }
  if (AControl.FCancel != nullptr && *AControl.FCancel) {
    verdict.FStatus = TCheckStatus::Cancelled;
    return verdict;
  }
  const TSumEntry& entry = AItem.FEntry;
  if (!AItem.FUnreadable.empty()) {
    verdict.FStatus = TCheckStatus::Unreadable;
    verdict.FReason = AItem.FUnreadable;
    verdict.FErr.push_back(verdict.FReason);
    return verdict;
  }
  // "-" is standard input, as coreutils takes it, wherever the checksum file is.
  const bool standardInput = AOptions.FStreams && IsDash(entry.FName);
  verdict.FPath = EntryPath(AItem, AOptions);
  if (AOptions.FIgnoreMissing && !standardInput && IsMissing(verdict.FPath)) {
    verdict.FStatus = TCheckStatus::Skipped;
    return verdict;
  }
  TFileValues values;
  // Tried first: what the lanes computed, else what the list's lines matched before. Until one of
  // them matched, the list's tool is unknown: a large file computes its other candidates beside.
  const bool several = SeveralCandidates(AItem);
  const bool laned = ALaned.FValue != nullptr && ALaned.FValue->FTaken;
  const std::optional<std::size_t> remembered =
      several && ACandidates != nullptr ? ACandidates->First(AItem.FList) : std::nullopt;
  const std::optional<std::size_t> first = laned ? std::optional(ALaned.FSlot) : remembered;
  TFileComputer computer(verdict.FPath, entry, AOptions, AControl, ALaned.FValue, ALaned.FSlot,
                         several && ACandidates != nullptr && !remembered, LookOf(AItem, verdict.FPath));
  TDigestMatch match;
  try {
    match = MatchDigests(
        entry, values,
        [&computer](const std::vector<TDigestKind>& AKinds, TFileValues& VKnown) { computer.Compute(AKinds, VKnown); },
        first);
  } catch (const EAbort&) {
    verdict.FStatus = TCheckStatus::Cancelled;
    return verdict;
  } catch (const EFOpenError& e) {
    verdict.FStatus = IsMissing(verdict.FPath) ? TCheckStatus::Missing : TCheckStatus::Unreadable;
    verdict.FReason = Message(e.Message());
  } catch (const Exception& e) {
    verdict.FStatus = TCheckStatus::Unreadable;
    verdict.FReason = Message(e.Message());
  } catch (const std::bad_alloc&) {
    verdict.FStatus = TCheckStatus::Unreadable;
    verdict.FReason = Message(u"Out of memory");
  }
  // The line "NAME: TEXT" and ATail after it, made in one piece: no allocation at all for a short
  // name, one for a longer one.
  const auto line = [&entry](std::string_view AText, std::string_view ATail = {}) {
    if (entry.FName.find('\n') != std::string::npos) return ReportedName(entry.FName).append(AText).append(ATail);
    std::string text;
    text.reserve(entry.FName.size() + AText.size() + ATail.size());
    return text.append(entry.FName).append(AText).append(ATail);
  };
  if (!verdict.FReason.empty()) {
    verdict.FErr.push_back(verdict.FReason);
    if (!AOptions.FStatus) verdict.FOut = line(": FAILED open or read");
    return verdict;
  }
  if (!match.FMatch) {
    verdict.FStatus = TCheckStatus::Failed;
    if (entry.FRecorded) {
      verdict.FTimesRecorded = true;
      verdict.FCorrupted = FileTimes(verdict.FPath) == entry.FRecorded;
    }
    if (!AOptions.FStatus) {
      verdict.FOut = line(!verdict.FTimesRecorded ? ": FAILED"
                          : verdict.FCorrupted    ? ": FAILED (corrupted: same size and time, different content)"
                                                  : ": FAILED (changed: modified since listed)");
    }
    return verdict;
  }
  verdict.FStatus = TCheckStatus::Ok;
  const std::size_t matched = match.FSlots.front();
  verdict.FSlots = std::move(match.FSlots);
  if (several && ACandidates != nullptr && remembered != matched) ACandidates->Matched(AItem.FList, matched);
  const auto& tried = entry.FDigests.front().FSlots;
  verdict.FFoundByTrying = entry.FDigests.size() == 1 && tried.size() > 1 && matched != tried.front();
  if (!AOptions.FQuiet && !AOptions.FStatus) {
    // Found by trying: say which of the algorithms of that length it was.
    if (verdict.FFoundByTrying || AOptions.FNameAlgorithm) {
      verdict.FOut = line(": OK", std::string(" (").append(ReportAlgorithms()[matched].FTag).append(")"));
    } else {
      verdict.FOut = line(": OK");
    }
  }
  return verdict;
}

}  // namespace

namespace {

std::string Counted(std::size_t ACount, std::string_view AOne, std::string_view AMany) {
  return std::to_string(ACount) + ' ' + std::string(ACount == 1 ? AOne : AMany);
}

std::size_t Entries(const TCheckCounts& ACounts) {
  return ACounts.FOk + ACounts.FFailed + ACounts.FCorrupted + ACounts.FUnreadable + ACounts.FSkipped +
         ACounts.FCancelled;
}

}  // namespace

void TCheckTally::Add(const TEntryVerdict& AVerdict) {
  for (TCheckCounts* counts : {&FList, &FTotal}) {
    switch (AVerdict.FStatus) {
      case TCheckStatus::Ok:
        ++counts->FOk;
        break;
      case TCheckStatus::Failed:
        ++(AVerdict.FCorrupted ? counts->FCorrupted : counts->FFailed);
        break;
      case TCheckStatus::Missing:
        ++counts->FMissing;
        ++counts->FUnreadable;
        break;
      case TCheckStatus::Unreadable:
        ++counts->FUnreadable;
        break;
      case TCheckStatus::Skipped:
        ++counts->FSkipped;
        break;
      case TCheckStatus::Cancelled:
        ++counts->FCancelled;
        break;
      case TCheckStatus::NotComputed:  // counted by the end of its checksum file
        break;
    }
  }
  if (AVerdict.FStatus != TCheckStatus::Ok && AVerdict.FStatus != TCheckStatus::Skipped &&
      AVerdict.FStatus != TCheckStatus::NotComputed) {
    FAllOk = false;
  }
}

TListReport TCheckTally::EndList(const TListEnd& AEnd, const TCheckOptions& AOptions) {
  TListReport report;
  std::vector<std::string>& err = report.FErr;
  if (!AEnd.FOpenError.empty()) {
    err.push_back(AEnd.FOpenError);
    report.FOk = false;
  }
  const std::size_t entries = Entries(FList);
  const bool readOpened = AEnd.FOpenError.empty() || entries + AEnd.FMalformed + AEnd.FUnknown > 0;
  const TSignatureVerdict* signature = AEnd.FSignature ? &*AEnd.FSignature : nullptr;
  const bool asked = AOptions.FSignature && AOptions.FSignature->FAsked;
  const bool required = AOptions.FSignature && AOptions.FSignature->FRequire;
  const bool signatureFails = signature && (signature->ChecksNothing() || !signature->Passes(required));
  if (!AOptions.FStatus) {
    if (signature && (signature->FStatus != TSignatureStatus::None || asked)) {
      err.push_back(AEnd.FShown + ": " + signature->Text());
      if (signatureFails) {
        err.push_back(AEnd.FShown + (signature->ChecksNothing()
                                         ? ": no file was checked"
                                         : ": no file was checked: a good signature is required"));
      }
    } else if (AEnd.FSigned) {
      err.push_back("WARNING: the OpenPGP signature of " + AEnd.FShown + " was not verified");
    }
    if (AEnd.FOutside > 0) {
      err.push_back("WARNING: " +
                    Counted(AEnd.FOutside, "line outside the signed text was", "lines outside the signed text were") +
                    " not checked");
    }
    if (AEnd.FMalformed > 0 && entries > 0) {  // with none, the error below says it all
      err.push_back("WARNING: " + Counted(AEnd.FMalformed, "line is", "lines are") + " improperly formatted");
    }
    if (FList.FUnreadable > 0) {
      err.push_back("WARNING: " + Counted(FList.FUnreadable, "listed file", "listed files") + " could not be read");
    }
    if (FList.FFailed > 0) {
      err.push_back("WARNING: " + Counted(FList.FFailed, "computed checksum", "computed checksums") + " did NOT match");
    }
    if (FList.FCorrupted > 0) {
      err.push_back("WARNING: " + Counted(FList.FCorrupted, "listed file is", "listed files are") +
                    " corrupted: the same size and modification time as listed, a different content");
    }
    if (AEnd.FUnknown > 0) {
      std::string names;
      std::size_t named = 0;
      for (const auto& [name, count] : AEnd.FUnknownNames) {
        names += (names.empty() ? "" : ", ") + Shown(name);
        named += count;
      }
      if (named < AEnd.FUnknown) names += ", ...";
      err.push_back("WARNING: " + Counted(AEnd.FUnknown, "line uses an algorithm", "lines use algorithms") +
                    " this tool does not compute (" + names + ")");
    }
  }
  if (signatureFails) {
    report.FOk = false;
  } else if (readOpened && entries == 0) {
    err.push_back(AEnd.FShown + (AEnd.FUnknown > 0 ? ": no line in an algorithm this tool computes"
                                                   : ": no properly formatted checksum lines found"));
    report.FOk = false;
  } else if (AOptions.FIgnoreMissing && FList.FOk + FList.FFailed + FList.FUnreadable == 0 && readOpened) {
    err.push_back(AEnd.FShown + ": no file was verified");
    report.FOk = false;
  }
  if (AOptions.FStrict && AEnd.FMalformed > 0) report.FOk = false;
  FTotal.FMalformed += AEnd.FMalformed;
  FTotal.FNotComputed += AEnd.FUnknown;
  ++FTotal.FLists;
  if (!report.FOk) ++FTotal.FListsFailed;
  if (signature ? signature->FStatus == TSignatureStatus::NotVerified : AEnd.FSigned) ++FTotal.FUnverifiedSignatures;
  FAllOk = FAllOk && report.FOk;
  FList = {};
  return report;
}

namespace {

// 1998 -> "1,998".
std::string Grouped(std::size_t ACount) {
  std::string digits = std::to_string(ACount);
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, ',');
  return digits;
}

}  // namespace

std::string SummaryText(const TCheckCounts& ACounts) {
  std::vector<std::string> parts;
  const auto add = [&](std::size_t ACount, std::string_view AOne, std::string_view AMany = {}) {
    if (ACount > 0) parts.push_back(Grouped(ACount) + ' ' + std::string(ACount == 1 || AMany.empty() ? AOne : AMany));
  };
  add(ACounts.FOk, "OK");
  add(ACounts.FFailed, "FAILED");
  add(ACounts.FCorrupted, "corrupted");
  add(ACounts.FUnreadable, "could not be read");
  add(ACounts.FSkipped, "missing and passed over");
  add(ACounts.FCancelled, "not checked (cancelled)");
  add(ACounts.FMalformed, "line improperly formatted", "lines improperly formatted");
  add(ACounts.FNotComputed, "line in an algorithm this tool does not compute",
      "lines in algorithms this tool does not compute");
  if (parts.empty()) return "0 OK";
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

namespace {

// What a look at the file an entry names found: the size of a regular file (0 for anything else)
// and the status of the path it will be opened by. One stat() a name tried.
struct TListedLook {
  std::int64_t FSize = 0;
  std::string FPath;
  std::optional<struct stat> FStatus;
};

TListedLook LookAtListed(const TCheckItem& AItem, const TCheckOptions& AOptions) {
  TListedLook look;
  if (AOptions.FStreams && IsDash(AItem.FEntry.FName)) return look;
  bool looked = false;
  const auto sizeOf = [&](const std::string& APath) {
    looked = true;
    struct stat st {};
    if (::stat(APath.c_str(), &st) != 0) return false;
    look.FSize = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
    look.FPath = APath;
    look.FStatus = st;
    return true;
  };
  const std::string path = ResolveListedName(AItem.FEntry.FName, AItem.FListFolder, sizeOf, AOptions.FLookup);
  if (!looked) sizeOf(path);                                       // the one place to look was not looked at
  if (look.FPath != path) look = TListedLook{look.FSize, {}, {}};  // found elsewhere than it is opened
  return look;
}

// The first readings of the run of entries a thread is about to check, hashed side by side in the
// lanes (files of one algorithm together), each kept for its entry.
thread_local TLanedRun<TCheckItem> tLaned;
// The slot each entry of the run was hashed with in the lanes (the candidate it tries first then);
// a run holds up to kRunItems entries.
thread_local std::unordered_map<const TCheckItem*, std::size_t> tLanedSlots;

void HashRunInLanes(const std::vector<TCheckItem*>& AItems, const std::vector<std::int64_t>& ASizes,
                    const TCheckOptions& AOptions, const TCheckControl& AControl, const TListCandidates& ACandidates) {
  tLaned.Clear();
  tLanedSlots.clear();
  try {
    struct TGroup {
      std::vector<const TCheckItem*> FItems;
      std::vector<std::string> FPaths;
      std::vector<std::int64_t> FSizes;
      std::vector<const struct stat*> FLooks;
    };
    std::map<std::size_t, TGroup> bySlot;
    for (std::size_t i = 0; i < AItems.size(); ++i) {
      if (const auto slot = LaneSlot(*AItems[i], AOptions, &ACandidates)) {
        TGroup& group = bySlot[*slot];
        group.FItems.push_back(AItems[i]);
        group.FPaths.push_back(EntryPath(*AItems[i], AOptions));
        group.FSizes.push_back(ASizes[i]);
        group.FLooks.push_back(LookOf(*AItems[i], group.FPaths.back()));
        tLanedSlots.emplace(AItems[i], *slot);
      }
    }
    for (const auto& [slot, group] : bySlot)
      tLaned.Hash(group.FItems, group.FPaths, group.FSizes, slot, AControl.FCancel, AControl.FOnBytes, group.FLooks);
  } catch (...) {
    tLaned.Clear();  // out of memory: every entry reads its file alone
  }
}

TLaned LanedOf(const TCheckItem* AItem) {
  const TLaneValue* value = tLaned.Of(AItem);
  if (value == nullptr) return {};
  const auto slot = tLanedSlots.find(AItem);
  return slot != tLanedSlots.end() ? TLaned{value, slot->second} : TLaned{};
}

}  // namespace

bool RunCheck(const std::vector<std::string>& ALists, const TCheckOptions& AOptions, int AJobs,
              const TCheckControl& AControl, TCheckTally& VTally,
              const std::function<void(const TCheckOutcome& AOutcome)>& AEmit) {
  TCheckEntrySource source(ALists, AOptions);
  return RunCheck(source, AOptions, AJobs, AControl, VTally, AEmit);
}

bool RunCheck(TEntrySource& ASource, const TCheckOptions& AOptions, int AJobs, const TCheckControl& AControl,
              TCheckTally& VTally, const std::function<void(const TCheckOutcome& AOutcome)>& AEmit) {
  TEntrySource& source = ASource;
  const auto cancelled = [&] { return AControl.FCancel != nullptr && *AControl.FCancel; };
  TThreadBudget own(AJobs);
  TThreadBudget& processors = AControl.FThreads != nullptr ? *AControl.FThreads : own;
  TCheckControl control = AControl;
  control.FThreads = &processors;
  TListCandidates candidates;
  // The files the lanes may take are sized (once, the window's total asks too): runs by bytes. A
  // digest of several candidates too, whose list may have matched by its run.
  const auto sized = [&](const TCheckItem& AItem) {
    return SeveralCandidates(AItem) || LaneSlot(AItem, AOptions, &candidates).has_value();
  };
  // The look is kept for the opening, which then does not look at the name again.
  const auto look = [&](TCheckItem& VItem) {
    TListedLook listed = LookAtListed(VItem, AOptions);
    VItem.FListedSize = listed.FSize;
    VItem.FLookedPath = std::move(listed.FPath);
    VItem.FLooked = listed.FStatus;
    return listed.FSize;
  };
  RunOrdered<TCheckItem, TCheckOutcome>(
      [&]() -> std::optional<TCheckItem> {
        if (cancelled()) return std::nullopt;
        std::optional<TCheckItem> item = source.Next();
        // The window's total needs every size as the entry is listed; elsewhere the ordered run
        // sizes the entries on its worker threads.
        if (item && item->FKind == TCheckItem::TKind::Entry && AControl.FOnListed) AControl.FOnListed(look(*item));
        if (!item && AControl.FOnAllListed) AControl.FOnAllListed();
        return item;
      },
      [&](TCheckItem& AItem) {
        TCheckOutcome outcome;
        if (AItem.FKind != TCheckItem::TKind::ListEnd) {
          const TThreadBudget::THold held(processors);
          outcome.FVerdict = CheckEntryWith(AItem, AOptions, control, LanedOf(&AItem), &candidates);
        }
        outcome.FItem = std::move(AItem);
        return outcome;
      },
      [&](TCheckOutcome& AOutcome) {
        if (AOutcome.FItem.FKind == TCheckItem::TKind::ListEnd) {
          AOutcome.FListEnd = VTally.EndList(*AOutcome.FItem.FListEnd, AOptions);
        } else {
          VTally.Add(AOutcome.FVerdict);
        }
        AEmit(AOutcome);
      },
      AJobs,
      [&AOptions](const TCheckItem& AItem) {  // standard input listed twice: read in the listed order
        return AItem.FInOrder ||
               (AOptions.FStreams && AItem.FKind == TCheckItem::TKind::Entry && IsDash(AItem.FEntry.FName));
      },
      [&](const std::vector<TCheckItem*>& AItems, const std::vector<std::int64_t>& ASizes) {
        const TThreadBudget::THold held(processors);
        HashRunInLanes(AItems, ASizes, AOptions, control, candidates);
      },
      cancelled,
      [&](TCheckItem& AItem) -> std::int64_t {
        if (AItem.FKind != TCheckItem::TKind::Entry || !sized(AItem)) return -1;
        return AItem.FListedSize ? *AItem.FListedSize : look(AItem);
      });
  return VTally.AllOk() && !cancelled();
}

void TResultsText::Add(const TCheckOutcome& AOutcome) {
  if (!AOutcome.FVerdict.FOut.empty()) FOut.push_back(AOutcome.FVerdict.FOut);
  FErr.insert(FErr.end(), AOutcome.FVerdict.FErr.begin(), AOutcome.FVerdict.FErr.end());
  FErr.insert(FErr.end(), AOutcome.FListEnd.FErr.begin(), AOutcome.FListEnd.FErr.end());
}

std::string TResultsText::Text(std::string_view ALineEnd) const {
  std::string text;
  for (const auto* lines : {&FOut, &FErr}) {
    for (const auto& line : *lines) {
      text += line;
      text += ALineEnd;
    }
  }
  return text;
}
