// Checksum files read line by line.
#include "ChecksumParser.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

#include "DigestText.h"
#include "NameEscape.h"
#include "report/AlgorithmLookup.h"
#include "report/AsciiText.h"
#include "report/ListingName.h"
#include "report/ReportAlgorithms.h"

namespace {

// The slots of untagged digests by their length, for one checksum file: worked out once a length,
// not again for every line (the table and the list's name searched each time).
class TUntaggedSlots {
public:
  TUntaggedSlots(std::string_view AListName, const std::optional<TDigestKind>& ALength,
                 std::vector<std::pair<std::size_t, std::vector<std::size_t>>>& VKnown)
      : FListName(AListName), FLength(ALength), FKnown(VKnown) {}

  const std::vector<std::size_t>& Of(std::size_t AHexLength) const {
    for (const auto& [length, slots] : FKnown) {
      if (length == AHexLength) return slots;
    }
    return FKnown.emplace_back(AHexLength, SlotsForDigestLength(AHexLength, FListName, FLength)).second;
  }

private:
  std::string_view FListName;
  const std::optional<TDigestKind>& FLength;
  std::vector<std::pair<std::size_t, std::vector<std::size_t>>>& FKnown;
};

// A digest of an untagged line: its slots by length, or none when no algorithm has that length.
std::optional<TSumDigest> UntaggedDigest(std::string_view AHex, const TUntaggedSlots& ASlots) {
  if (!AllHex(AHex)) return std::nullopt;
  const std::vector<std::size_t>& slots = ASlots.Of(AHex.size());
  if (slots.empty()) return std::nullopt;
  return TSumDigest{slots, UpperHex(AHex)};
}

// What one line outside a listing block is.
struct TLineReading {
  enum class TKind { Skip, Entry, Unknown, Malformed, BlockStart } FKind = TKind::Malformed;
  TSumEntry FEntry;
  std::string FAlgorithm;  // TKind::Unknown
};

using TKind = TLineReading::TKind;

constexpr std::size_t kShortestUnmarkedDigest = 32;

// "HEX  NAME", "HEX *NAME" as md5sum writes, and "HEX NAME" as BSD md5 -r writes: the digest, one
// blank or tab, a marker (" " or "*") when there is one, the name. The first such line of a file
// settles which of the two it holds, as coreutils reads it: after a line of md5 -r's, " " and "*"
// are the start of the name, and after a marked line one blank alone is no line. A line of md5 -r's
// form that is no valid one may still be another format's (SFV's "NAME HEX").
std::optional<TLineReading> ReadGnu(std::string_view ALine, const TUntaggedSlots& ASlots, bool AZero,
                                    std::optional<bool>& VReversed) {
  const bool escaped = !AZero && !ALine.empty() && ALine.front() == '\\';
  if (escaped) ALine.remove_prefix(1);
  std::size_t hexEnd = 0;
  while (hexEnd < ALine.size() && IsHexDigit(ALine[hexEnd])) ++hexEnd;
  if (hexEnd == 0 || hexEnd + 2 > ALine.size() || !IsBlank(ALine[hexEnd])) return std::nullopt;
  const bool marked = ALine[hexEnd] == ' ' && (ALine[hexEnd + 1] == ' ' || ALine[hexEnd + 1] == '*');
  const bool reversed = VReversed.value_or(!marked);
  // md5 -r and its kind write digests, not the short CRCs: "352441c2 name" is no such line.
  if (reversed && hexEnd < kShortestUnmarkedDigest) return std::nullopt;
  if (!reversed && !marked) return std::nullopt;
  TLineReading reading;
  auto digest = UntaggedDigest(ALine.substr(0, hexEnd), ASlots);
  std::optional<std::string> name = std::string(ALine.substr(hexEnd + (reversed ? 1 : 2)));
  if (escaped) name = UnescapedName(*name);
  if (!digest || !name || name->empty()) {
    if (!marked) return std::nullopt;
    return reading;  // the shape of a GNU line, but not a valid one
  }
  VReversed = reversed;
  reading.FKind = TKind::Entry;
  reading.FEntry.FFormat = TSumFormat::Gnu;
  reading.FEntry.FName = std::move(*name);
  reading.FEntry.FDigests.push_back(std::move(*digest));
  return reading;
}

// The length in hex digits of the digests a tag of ASlot's row names: the row's own, or for a row
// whose length is a parameter the one of a "-BITS" suffix ("BLAKE2b-256").
std::size_t TagHexLength(std::string_view ATag, std::size_t ASlot) {
  const TReportAlgorithm& row = ReportAlgorithms()[ASlot];
  const std::size_t dash = ATag.rfind('-');
  if (!HasVariableLength(row) || dash == std::string_view::npos) return row.FHexLength;
  std::size_t bits = 0;
  const char* const first = ATag.data() + dash + 1;
  const char* const last = ATag.data() + ATag.size();
  const auto [end, error] = std::from_chars(first, last, bits);
  if (error != std::errc() || end != last || bits % 8 != 0) return row.FHexLength;
  return KindOf(ASlot, bits / 4).value_or(OwnKind(ASlot)).FHexLength;
}

// "TAG (NAME) = DIGEST" as cksum --tag writes, with any blanks before the parenthesis or none and
// ")= " as OpenSSL writes ("MD5(NAME)= HEX"); the digest in hex or in base64.
std::optional<TLineReading> ReadBsd(std::string_view ALine, bool AZero) {
  const bool escaped = !AZero && !ALine.empty() && ALine.front() == '\\';
  if (escaped) ALine.remove_prefix(1);
  std::size_t tagEnd = 0;
  while (tagEnd < ALine.size() && IsTagCharacter(ALine[tagEnd])) ++tagEnd;
  std::size_t open = tagEnd;
  while (open < ALine.size() && ALine[open] == ' ') ++open;
  // The digest holds no parenthesis: the last separator is the one.
  const std::size_t spaced = ALine.rfind(") = ");
  const std::size_t tight = ALine.rfind(")= ");
  const std::size_t close = spaced == std::string_view::npos  ? tight
                            : tight == std::string_view::npos ? spaced
                                                              : std::max(spaced, tight);
  if (tagEnd == 0 || open >= ALine.size() || ALine[open] != '(' || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  const std::string_view tag = ALine.substr(0, tagEnd);
  const std::string_view digest = ALine.substr(close + (close == spaced ? 4 : 3));
  TLineReading reading;
  const auto slot = SlotForTag(tag);
  std::optional<std::string> name = std::string(ALine.substr(open + 1, close - open - 1));
  if (escaped) name = UnescapedName(*name);
  if (!slot) {
    reading.FKind = TKind::Unknown;
    reading.FAlgorithm = std::string(tag);
    reading.FEntry.FFormat = TSumFormat::Bsd;
    reading.FEntry.FName = name.value_or(std::string());
    reading.FEntry.FUnknownAlgorithm = std::string(tag);
    return reading;
  }
  const std::size_t hexLength = TagHexLength(tag, *slot);
  std::optional<std::string> hex;
  if (AllHex(digest) && digest.size() == hexLength) {
    hex = UpperHex(digest);
  } else {
    hex = HexOfBase64(digest, hexLength / 2);
  }
  if (!name || name->empty() || !hex) return reading;
  reading.FKind = TKind::Entry;
  reading.FEntry.FFormat = TSumFormat::Bsd;
  reading.FEntry.FName = std::move(*name);
  reading.FEntry.FDigests.push_back(TSumDigest{{*slot}, std::move(*hex)});
  return reading;
}

// "NAME HEX": the name is everything before the last blank, so that it may hold blanks itself.
std::optional<TLineReading> ReadSfv(std::string_view ALine) {
  const std::size_t blank = ALine.find_last_of(" \t");
  if (blank == std::string_view::npos || blank == 0) return std::nullopt;
  const std::string_view hex = ALine.substr(blank + 1);
  const std::size_t slot = SfvSlot();
  if (hex.size() != ReportAlgorithms()[slot].FHexLength || !AllHex(hex)) return std::nullopt;
  TLineReading reading;
  reading.FKind = TKind::Entry;
  reading.FEntry.FFormat = TSumFormat::Sfv;
  reading.FEntry.FName = std::string(ALine.substr(0, blank));
  reading.FEntry.FDigests.push_back(TSumDigest{{slot}, UpperHex(hex)});
  return reading;
}

constexpr std::string_view kFileName = "File name: ";
constexpr std::string_view kFileSize = "File size: ";
constexpr std::string_view kBytes = " bytes";

TLineReading ReadLine(std::string_view ALine, const TUntaggedSlots& ASlots, bool ASfvFirst, bool AZero,
                      std::optional<bool>& VReversed) {
  TLineReading reading;
  if (ALine.find('\0') != std::string_view::npos) return reading;  // no name holds a NUL: a binary file
  std::string_view trimmed = ALine;
  while (!trimmed.empty() && IsBlank(trimmed.front())) trimmed.remove_prefix(1);
  if (trimmed.empty() || trimmed.front() == '#' || ALine.front() == ';') {
    reading.FKind = TKind::Skip;
    return reading;
  }
  if (ALine.starts_with(kFileName)) {
    reading.FKind = TKind::BlockStart;
    reading.FEntry.FFormat = TSumFormat::Listing;
    reading.FEntry.FName = NameOfListing(ALine.substr(kFileName.size()));
    return reading;
  }
  if (ASfvFirst) {
    if (auto sfv = ReadSfv(ALine)) return std::move(*sfv);
  }
  if (auto gnu = ReadGnu(trimmed, ASlots, AZero, VReversed)) return std::move(*gnu);
  if (auto bsd = ReadBsd(trimmed, AZero)) return std::move(*bsd);
  if (auto sfv = ReadSfv(ALine)) return std::move(*sfv);
  return reading;
}

// "WORD: HEX" with a label of no algorithm we compute: the word, or none.
std::optional<std::string_view> UnknownLabel(std::string_view ALine) {
  const std::size_t colon = ALine.find(": ");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view label = ALine.substr(0, colon);
  if (!std::all_of(label.begin(), label.end(), IsTagCharacter) || !AllHex(ALine.substr(colon + 2))) return std::nullopt;
  return label;
}

}  // namespace

TChecksumParser::TChecksumParser(std::string_view AListName, bool AZero) : FListName(AListName), FZero(AZero) {
  const std::size_t dot = FListName.rfind('.');
  FSfvFirst = dot != std::string::npos && SameIgnoringCase(std::string_view(FListName).substr(dot), ".sfv");
  const std::size_t slash = FListName.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (dot != std::string::npos && dot > start) {
    const std::string_view extension = std::string_view(FListName).substr(dot + 1);
    const auto& table = ReportAlgorithms();
    for (std::size_t slot = 0; slot < table.size(); ++slot) {
      if (NamedByExtension(table[slot], extension)) {
        FSidecarSlot = slot;
        FSidecarName = FListName.substr(start, dot - start);
      }
    }
  }
}

std::optional<TSumEntry> TChecksumParser::ReadSidecarLine(std::string_view ALine) const {
  if (!FSidecarSlot || ALine.find('\0') != std::string_view::npos) return std::nullopt;
  while (!ALine.empty() && IsBlank(ALine.front())) ALine.remove_prefix(1);
  while (!ALine.empty() && IsBlank(ALine.back())) ALine.remove_suffix(1);
  std::size_t hexEnd = 0;
  while (hexEnd < ALine.size() && IsHexDigit(ALine[hexEnd])) ++hexEnd;
  if (!HasDigestLength(ReportAlgorithms()[*FSidecarSlot], hexEnd)) return std::nullopt;
  if (hexEnd < ALine.size()) {
    // A digest and a name: the name must be that of the file beside, wherever it was when listed.
    // A GNU line ("HEX  NAME", "HEX *NAME") is read as one, as everywhere.
    if (!IsBlank(ALine[hexEnd])) return std::nullopt;
    if (ALine[hexEnd] == ' ' && hexEnd + 1 < ALine.size() && (ALine[hexEnd + 1] == ' ' || ALine[hexEnd + 1] == '*')) {
      return std::nullopt;
    }
    std::string_view name = ALine.substr(hexEnd);
    while (!name.empty() && (IsBlank(name.front()) || name.front() == '*')) name.remove_prefix(1);
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name != FSidecarName) return std::nullopt;
  }
  TSumEntry entry;
  entry.FFormat = TSumFormat::Sidecar;
  entry.FName = FSidecarName;
  entry.FDigests.push_back(TSumDigest{{*FSidecarSlot}, UpperHex(ALine.substr(0, hexEnd))});
  return entry;
}

bool TChecksumParser::AddFrameLine(std::string_view& VLine, std::vector<TSumEntry>& VEntries, bool ATooLong) {
  constexpr std::string_view kBeginMessage = "-----BEGIN PGP SIGNED MESSAGE-----";
  constexpr std::string_view kBeginSignature = "-----BEGIN PGP SIGNATURE-----";
  constexpr std::string_view kEndSignature = "-----END PGP SIGNATURE-----";
  const auto is = [&](std::string_view AMarker) {
    std::string_view line = VLine;
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    return !ATooLong && line == AMarker;
  };
  switch (FFrame) {
    case TFrame::After:  // the signed message is over: nothing after it is read
      if (ATooLong || VLine.find_first_not_of(" \t") != std::string_view::npos) ++FOutside;
      return true;
    case TFrame::Header:
      if (VLine.empty() && !ATooLong) FFrame = TFrame::Body;
      return true;
    case TFrame::Signature:
      if (is(kEndSignature)) FFrame = TFrame::After;
      return true;
    case TFrame::Body:
      if (is(kBeginSignature)) {
        CloseBlock(VEntries);
        FFrame = TFrame::Signature;
        return true;
      }
      if (VLine.starts_with("- ")) VLine.remove_prefix(2);
      break;
    case TFrame::None:
      break;
  }
  if (!FFrameTooLate && is(kBeginMessage)) {
    CloseBlock(VEntries);
    FFrame = TFrame::Header;
    FSigned = true;
    if (FHolding) {  // what came before is outside the signed text: as if never read
      FOutside = FHeldLines;
      FHeld.clear();
      FMalformed = 0;
      FUnknown = 0;
      FUnknownNames.clear();
      FHolding = false;
    }
    return true;
  }
  return false;
}

void TChecksumParser::AddUnknown(std::string_view AName) {
  ++FUnknown;
  const auto known = FUnknownNames.find(std::string(AName));
  if (known != FUnknownNames.end()) {
    ++known->second;
  } else if (FUnknownNames.size() < kMaxUnknownNames) {
    FUnknownNames.emplace(AName, 1);
  }
}

void TChecksumParser::CloseBlock(std::vector<TSumEntry>& VEntries) {
  if (!FBlock) return;
  if (FBlockBroken || FBlock->FDigests.empty() || FBlock->FName.empty()) {
    ++FMalformed;
  } else {
    VEntries.push_back(std::move(*FBlock));
  }
  FBlock.reset();
  FBlockBroken = false;
}

// A line inside a listing block: false when it is none of the block's lines and ends it.
bool TChecksumParser::AddListingLine(std::string_view ALine) {
  if (ALine.starts_with(kFileSize)) {
    std::string_view number = ALine.substr(kFileSize.size());
    std::int64_t size = -1;
    if (!number.ends_with(kBytes) || FBlock->FSize || !FBlock->FDigests.empty()) {
      FBlockBroken = true;
      return true;
    }
    number.remove_suffix(kBytes.size());
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), size);
    if (error != std::errc() || end != number.data() + number.size() || size < 0) FBlockBroken = true;
    FBlock->FSize = size;
    return true;
  }
  if (const auto slot = SlotForLabel(ALine)) {
    const std::string_view hex = ALine.substr(ReportAlgorithms()[*slot].FLabel.size());
    // A length-parameter row's line (BLAKE2b written with -l) gives its length by its digits.
    if (!AllHex(hex) || !HasDigestLength(ReportAlgorithms()[*slot], hex.size())) {
      FBlockBroken = true;
    } else {
      FBlock->FDigests.push_back(TSumDigest{{*slot}, UpperHex(hex)});
    }
    return true;
  }
  if (const auto label = UnknownLabel(ALine)) {
    AddUnknown(*label);
    return true;
  }
  return false;
}

void TChecksumParser::AddLine(std::string_view ALine, std::vector<TSumEntry>& VEntries, bool ATooLong) {
  ++FLineNumber;
  if (FLineNumber == 1 && ALine.starts_with("\xEF\xBB\xBF")) ALine.remove_prefix(3);
  if (ALine.ends_with('\r')) ALine.remove_suffix(1);
  if (!FHolding) {
    AddOneLine(ALine, VEntries, ATooLong);
    return;
  }
  AddOneLine(ALine, FHeld, ATooLong);
  if (!FHolding) return;  // a header: the held lines were dropped
  if (ATooLong || ALine.find_first_not_of(" \t") != std::string_view::npos) ++FHeldLines;
  FHeldBytes += ATooLong ? kMaxHeldBytes : ALine.size() + 1;
  if (FHeldBytes >= kMaxHeldBytes) {  // too far into the file for a signed message to begin
    FHolding = false;
    FFrameTooLate = true;
    std::move(FHeld.begin(), FHeld.end(), std::back_inserter(VEntries));
    FHeld.clear();
  }
}

void TChecksumParser::AddOneLine(std::string_view ALine, std::vector<TSumEntry>& VEntries, bool ATooLong) {
  if (AddFrameLine(ALine, VEntries, ATooLong)) return;
  if (ATooLong) {
    CloseBlock(VEntries);
    ++FMalformed;
    return;
  }
  if (FBlock && !ALine.empty() && !ALine.starts_with(kFileName) && ALine.find('\0') == std::string_view::npos &&
      AddListingLine(ALine)) {
    return;
  }
  CloseBlock(VEntries);
  if (AddHashdeepLine(ALine, VEntries)) return;
  TLineReading reading;
  if (auto sidecar = ReadSidecarLine(ALine)) {
    reading.FKind = TKind::Entry;
    reading.FEntry = std::move(*sidecar);
  } else {
    reading = ReadLine(ALine, TUntaggedSlots(FListName, FLength, FUntaggedSlots), FSfvFirst, FZero, FReversed);
  }
  reading.FEntry.FLine = LineNumber();
  if (FOnlySlot && (reading.FKind == TKind::Entry || reading.FKind == TKind::Unknown)) {
    // -a ALG: its lines alone; an untagged digest of its length is its.
    const std::size_t only = *FOnlySlot;
    const bool untagged = reading.FEntry.FFormat == TSumFormat::Gnu || reading.FEntry.FFormat == TSumFormat::Sfv ||
                          reading.FEntry.FFormat == TSumFormat::Sidecar;
    bool ours = reading.FKind == TKind::Entry && reading.FEntry.FDigests.size() == 1;
    if (ours && untagged) {
      // A row whose length is a parameter takes every length it can have, or the one of -l.
      TSumDigest& digest = reading.FEntry.FDigests[0];
      const std::size_t size = digest.FHex.size();
      ours = FLength && FLength->FSlot == only ? size == FLength->FHexLength : KindOf(only, size).has_value();
      if (ours) digest.FSlots = {only};
    } else if (ours) {
      ours = reading.FEntry.FDigests[0].FSlots == std::vector<std::size_t>{only};
    }
    if (!ours) reading.FKind = TKind::Malformed;
  }
  switch (reading.FKind) {
    case TKind::Skip:
      FRecorded = ParseRecordedTimes(ALine);
      return;
    case TKind::Entry:
      reading.FEntry.FRecorded = std::exchange(FRecorded, std::nullopt);
      VEntries.push_back(std::move(reading.FEntry));
      break;
    case TKind::Unknown:
      AddUnknown(reading.FAlgorithm);
      if (FKeepUnknown) VEntries.push_back(std::move(reading.FEntry));
      break;
    case TKind::Malformed:
      ++FMalformed;
      break;
    case TKind::BlockStart:
      FBlock = std::move(reading.FEntry);
      break;
  }
  FRecorded.reset();
}

bool TChecksumParser::AddHashdeepLine(std::string_view ALine, std::vector<TSumEntry>& VEntries) {
  if (ALine == kHashdeepBanner) return true;
  if (ALine.starts_with("%%%% ")) {
    FHashdeep = ReadHashdeepHeader(ALine);
    if (!FHashdeep) ++FMalformed;
    return true;
  }
  if (!FHashdeep || ALine.empty() || ALine.front() == '#') return false;
  auto entry = ReadHashdeepLine(ALine, *FHashdeep);
  if (entry && FOnlySlot) {
    std::erase_if(entry->FDigests, [&](const TSumDigest& ADigest) { return ADigest.FSlots.front() != *FOnlySlot; });
    if (entry->FDigests.empty()) entry.reset();
  }
  if (!entry) {
    ++FMalformed;
  } else if (entry->FDigests.empty()) {
    // Only digests of algorithms this tool does not compute (tiger, whirlpool).
    for (std::size_t i = 0; i < FHashdeep->FSlots.size(); ++i) {
      if (!FHashdeep->FSlots[i]) AddUnknown(FHashdeep->FNames[i]);
    }
  } else {
    entry->FLine = FLineNumber;
    VEntries.push_back(std::move(*entry));
  }
  return true;
}

void TChecksumParser::Finish(std::vector<TSumEntry>& VEntries) {
  CloseBlock(FHolding ? FHeld : VEntries);
  std::move(FHeld.begin(), FHeld.end(), std::back_inserter(VEntries));
  FHeld.clear();
  FHolding = false;
}
