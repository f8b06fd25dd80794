// A checksum file brought up to date with its folder.
#include "ChecksumUpdate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "ChecksumCreate.h"
#include "ChecksumParser.h"
#include "ChecksumWrite.h"
#include "DigestMatch.h"
#include "FileValues.h"
#include "NameEscape.h"
#include "RecordedTimes.h"
#include "ReplacementFile.h"
#include "UnlistedFiles.h"
#include "WalkLanes.h"
#include "report/Messages.h"
#include "rtl/OrderedRun.h"

namespace {

namespace fs = std::filesystem;

std::u16string Shown(const std::string& APath) { return ExpandFileName(UTF8ToString(APath)); }

// AErrorCode is passed in by the caller, so errno is read before the conversions here run and
// could change it.
[[noreturn]] void Fail(std::u16string_view AWhat, const std::string& APath, int AErrorCode) {
  throw EUpdateError(
      DisplayedMessage(std::u16string(AWhat) + u" \"" + Shown(APath) + u"\". " + SysErrorMessage(AErrorCode)));
}

[[noreturn]] void Refuse(const std::string& AList, std::u16string_view AWhy) {
  throw EUpdateError(u"Cannot update \"" + Shown(AList) + u"\": " + std::u16string(AWhy));
}

// How the file's own lines are written, as read from its first entry.
struct TListStyle {
  // The defaults describe a plain GNU file with LF line ends; StyleOf overwrites what the first
  // entry shows to be different. FKind holds the algorithm's slot together with the digest length
  // in hex digits.
  TSumFormat FFormat = TSumFormat::Gnu;
  TDigestKind FKind;
  TLineStyle FLine;
  std::string FLineEnd = "\n";
  bool FRecordTimes = false;  // its entries come after their size and time (--record-times)
};

// A line is marked as dropped instead of being erased: entries refer to lines by number, so the
// vector must keep its indices until the new text is put together.
struct TRawLine {
  std::string FText;  // with its line end, as read
  bool FDropped = false;
};

// The LF goes first and then one CR, so that "\r\n" is removed as a whole.
// TChecksumParser::AddLine expects its line without the line feed.
std::string WithoutLineEnd(std::string_view ALine) {
  if (ALine.ends_with('\n')) ALine.remove_suffix(1);
  if (ALine.ends_with('\r')) ALine.remove_suffix(1);
  return std::string(ALine);
}

// Which of the slots an untagged digest may be of the file's digests are (see TUpdateOptions::FSlot).
std::size_t SlotOf(const std::string& AList, const std::vector<TSumEntry>& AEntries,
                   std::optional<std::size_t> AGiven) {
  // AEntries must not be empty. The candidates come from the first entry alone; UpdateChecksumFile
  // checks afterwards that the other entries agree with the choice.
  const std::vector<std::size_t>& slots = AEntries.front().FDigests.front().FSlots;
  const auto among = [&slots](std::size_t ASlot) {
    return std::find(slots.begin(), slots.end(), ASlot) != slots.end();
  };
  // The caller's choice wins when it is a candidate or when its algorithm can have a digest of
  // this length. A choice that fits neither way is passed over and the search below goes on.
  if (AGiven && (among(*AGiven) || KindOf(*AGiven, AEntries.front().FDigests.front().FHex.size()))) return *AGiven;
  if (slots.size() == 1) return slots.front();
  std::string name = fs::path(AList).filename().string();
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 are where char is signed.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::size_t slot : slots) {
    std::string tag(ReportAlgorithms()[slot].FTag);
    for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Both sides are in upper case, so a file named "md5sums" settles for a candidate whose tag is
    // "MD5".
    if (name == tag + "SUMS") return slot;
  }
  const std::string folder = ListFolder(AList);
  // With no hint from the name, listed files that still exist are hashed until one matches its
  // digest, and the algorithm that matched is taken. A changed file or one that fails to hash
  // proves nothing, so the next entry is tried.
  for (const auto& entry : AEntries) {
    const std::string path = ResolveListedName(entry.FName, folder, NameExists, TNameLookup::ListFolderOnly);
    if (!NameExists(path)) continue;
    TFileValues values;
    try {
      const TDigestMatch match =
          MatchDigests(entry, values, [&path](const std::vector<TDigestKind>& AKinds, TFileValues& VKnown) {
            THashRequest request;
            request.FPasses = PassesFor(AKinds);
            VKnown.FSize = HashFileValues(path, request, VKnown.FValues).FSize;
          });
      if (match.FMatch) return match.FSlots.front();
    } catch (const Exception&) {
    }
  }
  // Nothing settled it, so the first candidate stands.
  return slots.front();
}

// ARaw is the line AFirst came from, as read and with its line end: the parsed entry no longer
// tells the marker, base64 or CR LF, so these are taken from the raw text.
TListStyle StyleOf(const std::string& AList, const TSumEntry& AFirst, const std::string& ARaw, std::size_t ASlot) {
  TListStyle style;
  style.FFormat = AFirst.FFormat;
  if (AFirst.FFormat != TSumFormat::Gnu && AFirst.FFormat != TSumFormat::Bsd && AFirst.FFormat != TSumFormat::Sfv) {
    Refuse(AList, u"lines are added to GNU, BSD and SFV checksum files only.");
  }
  const TSumDigest& digest = AFirst.FDigests.front();
  // The kind is looked up with the written length, so a shortened digest keeps it: BLAKE2b-256 has
  // 256 / 4 = 64 hex digits, and new lines get 64 too.
  const auto kind = KindOf(ASlot, digest.FHex.size());
  if (!kind) Refuse(AList, u"its algorithm is not known.");
  style.FKind = *kind;
  if (ARaw.ends_with("\r\n")) style.FLineEnd = "\r\n";
  style.FRecordTimes = AFirst.FRecorded.has_value();
  std::string_view line = ARaw;
  // A byte-order mark here, or the backslash of an escaped name below, would shift the marker's
  // position.
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  if (AFirst.FFormat == TSumFormat::Gnu) {
    if (line.starts_with('\\')) line.remove_prefix(1);
    // The marker follows the digest and one blank: with an MD5 digest of 32 digits the blank is at
    // index 32 and the marker at 33. The size is tested first so that the index stays inside the
    // line.
    style.FLine.FBinary = line.size() > digest.FHex.size() + 1 && line[digest.FHex.size() + 1] == '*';
  } else if (AFirst.FFormat == TSumFormat::Bsd) {
    const std::string text = WithoutLineEnd(line);
    // FHex is hex even when the line held base64, so the length as written tells them apart: a
    // SHA-256 digest is 64 characters in hex and 44 in base64. OpenSSL's ")= " has no blank before
    // the equals sign; without a " = " the digest counts as hex.
    const std::size_t equals = text.rfind(" = ");
    const std::size_t written = equals == std::string::npos ? digest.FHex.size() : text.size() - equals - 3;
    style.FLine.FBase64 = written != digest.FHex.size();
  }
  return style;
}

std::string WithLineEnd(std::string ALine, const TListStyle& AStyle) {
  // Only the final LF is replaced; a line without one comes back unchanged.
  if (AStyle.FLineEnd != "\n" && ALine.ends_with('\n')) ALine.replace(ALine.size() - 1, 1, AStyle.FLineEnd);
  return ALine;
}

// The record of APath's size and time, in the file's style; "" when it records none.
std::string TimesOf(const TListStyle& AStyle, const std::string& APath) {
  if (!AStyle.FRecordTimes) return {};
  const auto times = FileTimes(APath);
  // When the times cannot be had the record is empty, and the entry is then written without one.
  return times ? WithLineEnd(RecordedTimesLine(*times), AStyle) : std::string();
}

// The line of a new file in the file's own style; none when the format cannot hold its name.
std::optional<std::string> LineOf(const TListStyle& AStyle, const std::string& AHex, const std::string& AName) {
  std::optional<std::string> line;
  switch (AStyle.FFormat) {
    case TSumFormat::Bsd:
      line = BsdLine(AStyle.FKind.FSlot, AHex, AName, AStyle.FLine);
      break;
    case TSumFormat::Sfv:
      line = SfvLine(AHex, AName);
      break;
    // Only GNU gets here, as StyleOf has refused the other formats.
    default:
      line = GnuLine(AHex, AName, AStyle.FLine);
      break;
  }
  if (line) line = WithLineEnd(std::move(*line), AStyle);
  return line;
}

// What became of one new file: FLine when it can be listed, otherwise FError. Both stay empty when
// hashing was aborted.
struct TAdded {
  std::string FName;
  std::optional<std::string> FLine;
  std::string FError;
};

}  // namespace

bool IsSignedChecksumFile(const std::string& AList, std::string_view AText) {
  if (AText.starts_with("\xEF\xBB\xBF")) AText.remove_prefix(3);
  if (AText.starts_with("-----BEGIN PGP SIGNED MESSAGE-----")) return true;
  // A detached signature is recognised by its file being there, under the list's full name plus
  // the extension; it is not opened or checked.
  for (const char* extension : kSignatureExtensions) {
    struct stat st {};
    if (::stat((AList + extension).c_str(), &st) == 0) return true;
  }
  return false;
}

namespace {

// The new files of the run a thread is about to hash, side by side in the lanes.
thread_local TLanedRun<TWalkItem> tLaned;

}  // namespace

// Reads the whole list, works out its style, marks lines to drop or refresh, hashes the unlisted
// files, and only then replaces the file in one step. Whatever is thrown before that leaves the
// list as it was, and AEmit is called only after it.
TUpdateCounts UpdateChecksumFile(const std::string& AList, const TUpdateOptions& AOptions, const TUpdateEmit& AEmit) {
  std::ifstream in(AList, std::ios::binary);
  if (!in) Fail(u"Cannot open file", AList, errno);
  std::ostringstream whole;
  whole << in.rdbuf();
  // The input stream is tested, not the output one: copying an empty file sets the fail bit of the
  // output stream though nothing went wrong. An empty file is refused further down for having no
  // entries.
  if (in.bad()) Fail(u"Cannot read file", AList, errno);
  const std::string text = std::move(whole).str();
  if (IsSignedChecksumFile(AList, text)) {
    Refuse(AList,
           u"it is signed, and its signature would no longer hold. Update the file it was signed from "
           u"and sign it again.");
  }

  // Its lines as read, and the entry each gives.
  std::vector<TRawLine> lines;
  // Each piece keeps its LF, and a last line without one is kept as well: "a\nb" gives "a\n" and
  // "b".
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back({text.substr(at, next - at)});
    at = next;
  }
  TChecksumParser parser(AList);
  std::vector<TSumEntry> entries;
  // Every raw line is one AddLine call and the parser counts from 1, so an entry's text is at
  // lines[FLine - 1].
  for (const auto& line : lines) parser.AddLine(WithoutLineEnd(line.FText), entries);
  parser.Finish(entries);
  if (entries.empty()) Refuse(AList, u"it lists no file, so the format of new lines is not known.");
  const TListStyle style =
      StyleOf(AList, entries.front(), lines[entries.front().FLine - 1].FText, SlotOf(AList, entries, AOptions.FSlot));
  // An untagged digest may have several candidate algorithms, so it is enough that the style's
  // slot is among them. A slot given in AOptions also passes without being a candidate; when none
  // is given that comparison is never equal, so the entry is refused.
  for (const auto& entry : entries) {
    const auto& digest = entry.FDigests.front();
    if (entry.FFormat != style.FFormat || digest.FHex.size() != style.FKind.FHexLength ||
        (std::find(digest.FSlots.begin(), digest.FSlots.end(), style.FKind.FSlot) == digest.FSlots.end() &&
         AOptions.FSlot != style.FKind.FSlot)) {
      Refuse(AList, u"its lines are not all of one format and algorithm (line " +
                        UTF8ToString(std::to_string(entry.FLine)) + u").");
    }
  }

  // The listed files, and those no longer there.
  const std::string folder = ListFolder(AList);
  std::unordered_set<std::string> listed;
  std::vector<std::string> removed;
  std::size_t refreshed = 0;
  for (const auto& entry : entries) {
    const std::string path = ResolveListedName(entry.FName, folder, NameExists, TNameLookup::ListFolderOnly);
    // Entries of missing files are put in too; the set is handed over to the walk below and is not
    // used here afterwards.
    listed.insert(PathKey(path));
    // Its record, when it has one, is the comment line before it.
    TRawLine* record = entry.FRecorded && entry.FLine >= 2 ? &lines[entry.FLine - 2] : nullptr;
    if (AOptions.FPrune && !NameExists(path)) {
      lines[entry.FLine - 1].FDropped = true;
      if (record != nullptr) record->FDropped = true;
      removed.push_back(entry.FName);
    } else if (record != nullptr && AOptions.FVerifiedLines.contains(entry.FLine)) {
      std::string times = TimesOf(style, path);
      // Unreadable times leave the old record alone, and an identical record is not counted, so it
      // causes no rewrite.
      if (!times.empty() && times != record->FText) {
        record->FText = std::move(times);
        ++refreshed;
      }
    }
  }

  // The new files, hashed in walk order.
  std::vector<std::string> paths = AOptions.FPaths;
  // A list named without a folder has an empty one, which stands for the current directory.
  if (paths.empty()) paths.push_back(folder.empty() ? "." : folder);
  TUnlistedWalk walk(paths, AList, AOptions.FExcludes, std::move(listed));
  std::vector<TAdded> added;
  std::optional<std::string> walkError;
  // The list's one algorithm, at its own length, in the lanes when they take it.
  const bool lanes = style.FKind == OwnKind(style.FKind.FSlot) && TLaneBatcher::Takes(style.FKind.FSlot);
  // Both stay empty without lanes, and each file is then hashed on its own.
  std::function<void(const std::vector<TWalkItem*>&, const std::vector<std::int64_t>&)> prepare;
  std::function<std::int64_t(const TWalkItem&)> sizeOf;
  if (lanes) {
    prepare = [&](const std::vector<TWalkItem*>& AItems, const std::vector<std::int64_t>& ASizes) {
      // tLaned belongs to the thread, and results are asked for by an item's address, so an item
      // must be prepared and processed on the same thread without moving in between.
      HashWalkRun(tLaned, AItems, ASizes, style.FKind.FSlot, AOptions.FCancel);
    };
    sizeOf = WalkLaneSize;
  }
  RunOrdered<TWalkItem, TAdded>(
      [&]() -> std::optional<TWalkItem> {
        if (AOptions.FCancel != nullptr && *AOptions.FCancel) return std::nullopt;
        auto item = walk.Next();
        if (item && !item->FError.empty()) walkError = item->FError;
        // A walk error ends the supply of items for good; it is thrown once the files already
        // handed out are done.
        if (walkError) return std::nullopt;
        return item;
      },
      [&](TWalkItem& AItem) {
        TAdded result;
        result.FName = NameRelativeTo(AItem.FName, AList);
        try {
          TReportValues values;
          if (const TLaneValue* laned = lanes ? tLaned.Of(&AItem) : nullptr; laned != nullptr && laned->FTaken) {
            // An error from the lanes is thrown again here so that it ends in the same handlers as
            // one from HashFileValues.
            if (laned->FError) std::rethrow_exception(laned->FError);
            values[style.FKind.FSlot] = laned->FValue;
          } else {
            THashRequest request;
            request.FPasses = PassesFor({style.FKind});
            request.FCancel = AOptions.FCancel;
            HashFileValues(AItem.FName, request, values);
          }
          result.FLine = LineOf(style, StringToUTF8(values[style.FKind.FSlot]), result.FName);
          // The record goes in front, so FLine may hold two lines: the times and then the entry.
          if (result.FLine) result.FLine->insert(0, TimesOf(style, AItem.FName));
          if (!result.FLine) {
            result.FError = StringToUTF8(u"Cannot list \"" + EscapeControlCharacters(UTF8ToString(result.FName)) +
                                         u"\" in an SFV line: its name holds a line break.");
          }
        } catch (const EAbort&) {
        } catch (const Exception& e) {
          result.FError = StringToUTF8(DisplayedMessage(e.Message()));
        }
        return result;
      },
      [&](TAdded& AAdded) { added.push_back(std::move(AAdded)); }, AOptions.FJobs, {}, prepare, {}, sizeOf);
  // Cancelled items have neither line nor error, so this must come before they are counted below.
  if (AOptions.FCancel != nullptr && *AOptions.FCancel) throw EAbort();
  if (walkError) throw EUpdateError(UTF8ToString(*walkError));

  TUpdateCounts counts;
  std::string updated;
  // Lines that gave no entry, such as comments, are kept exactly as read.
  for (const auto& line : lines) {
    if (!line.FDropped) updated += line.FText;
  }
  // Without this the first added line would run on from a last line that had no line end. It does
  // not cause a write by itself.
  if (!updated.empty() && !updated.ends_with('\n')) updated += style.FLineEnd;
  for (const auto& item : added) {
    if (item.FLine) {
      updated += *item.FLine;
      ++counts.FAdded;
    } else {
      // This also counts files that were read but whose name the format cannot hold.
      ++counts.FUnreadable;
    }
  }
  counts.FRemoved = removed.size();
  counts.FRefreshed = refreshed;
  if (counts.FAdded > 0 || counts.FRemoved > 0 || counts.FRefreshed > 0) {
    // Unnamed until complete where the file system allows it: a kill leaves nothing behind.
    TReplacementFile file(AList);
    file.Write(updated);
    file.Commit();
  }
  for (const auto& name : removed) AEmit(ReportedName(name) + ": removed", {});
  for (const auto& item : added) {
    if (item.FLine) {
      AEmit(ReportedName(item.FName) + ": added", {});
    } else {
      AEmit({}, item.FError);
    }
  }
  return counts;
}
