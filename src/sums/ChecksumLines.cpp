// Checksum lines: recognised, parsed and written.
#include "ChecksumLines.h"

#include <algorithm>
#include <charconv>

#include "report/ReportAlgorithms.h"

namespace {

bool IsHexDigit(char AChar) {
  return (AChar >= '0' && AChar <= '9') || (AChar >= 'a' && AChar <= 'f') || (AChar >= 'A' && AChar <= 'F');
}

bool IsBlank(char AChar) { return AChar == ' ' || AChar == '\t'; }

char Upper(char AChar) { return AChar >= 'a' && AChar <= 'z' ? static_cast<char>(AChar - 'a' + 'A') : AChar; }
char Lower(char AChar) { return AChar >= 'A' && AChar <= 'Z' ? static_cast<char>(AChar - 'A' + 'a') : AChar; }

bool SameIgnoringCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

std::string UpperHex(std::string_view AHex) {
  std::string hex(AHex);
  std::transform(hex.begin(), hex.end(), hex.begin(), Upper);
  return hex;
}

std::string LowerHex(std::string_view AHex) {
  std::string hex(AHex);
  std::transform(hex.begin(), hex.end(), hex.begin(), Lower);
  return hex;
}

bool AllHex(std::string_view AText) { return !AText.empty() && std::all_of(AText.begin(), AText.end(), IsHexDigit); }

bool IsTagCharacter(char AChar) {
  return (AChar >= '0' && AChar <= '9') || (AChar >= 'a' && AChar <= 'z') || (AChar >= 'A' && AChar <= 'Z') ||
         AChar == '-' || AChar == '_' || AChar == '/';
}

// A digest of an untagged line: its slots by length, or none when no algorithm has that length.
std::optional<TSumDigest> UntaggedDigest(std::string_view AHex, std::string_view AListName) {
  if (!AllHex(AHex)) return std::nullopt;
  auto slots = SlotsForDigestLength(AHex.size(), AListName);
  if (slots.empty()) return std::nullopt;
  return TSumDigest{std::move(slots), UpperHex(AHex)};
}

// What one line outside a listing block is.
struct TLineReading {
  enum class TKind { Skip, Entry, Unknown, Malformed, BlockStart } FKind = TKind::Malformed;
  TSumEntry FEntry;
  std::string FAlgorithm;  // TKind::Unknown
};

using TKind = TLineReading::TKind;

std::optional<TLineReading> ReadGnu(std::string_view ALine, std::string_view AListName) {
  const bool escaped = !ALine.empty() && ALine.front() == '\\';
  if (escaped) ALine.remove_prefix(1);
  std::size_t hexEnd = 0;
  while (hexEnd < ALine.size() && IsHexDigit(ALine[hexEnd])) ++hexEnd;
  if (hexEnd == 0 || hexEnd + 2 > ALine.size() || ALine[hexEnd] != ' ' ||
      (ALine[hexEnd + 1] != ' ' && ALine[hexEnd + 1] != '*')) {
    return std::nullopt;
  }
  TLineReading reading;
  auto digest = UntaggedDigest(ALine.substr(0, hexEnd), AListName);
  std::optional<std::string> name = std::string(ALine.substr(hexEnd + 2));
  if (escaped) name = UnescapedName(*name);
  if (!digest || !name || name->empty()) return reading;  // the shape of a GNU line, but not a valid one
  reading.FKind = TKind::Entry;
  reading.FEntry.FFormat = TSumFormat::Gnu;
  reading.FEntry.FName = std::move(*name);
  reading.FEntry.FDigests.push_back(std::move(*digest));
  return reading;
}

std::optional<TLineReading> ReadBsd(std::string_view ALine) {
  const bool escaped = !ALine.empty() && ALine.front() == '\\';
  if (escaped) ALine.remove_prefix(1);
  std::size_t tagEnd = 0;
  while (tagEnd < ALine.size() && IsTagCharacter(ALine[tagEnd])) ++tagEnd;
  std::size_t open = tagEnd;
  while (open < ALine.size() && ALine[open] == ' ') ++open;
  const std::size_t close = ALine.rfind(") = ");
  if (tagEnd == 0 || open == tagEnd || open >= ALine.size() || ALine[open] != '(' || close == std::string_view::npos ||
      close < open) {
    return std::nullopt;
  }
  const std::string_view tag = ALine.substr(0, tagEnd);
  const std::string_view hex = ALine.substr(close + 4);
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
  if (!name || name->empty() || !AllHex(hex) || hex.size() != ReportAlgorithms()[*slot].FHexLength) return reading;
  reading.FKind = TKind::Entry;
  reading.FEntry.FFormat = TSumFormat::Bsd;
  reading.FEntry.FName = std::move(*name);
  reading.FEntry.FDigests.push_back(TSumDigest{{*slot}, UpperHex(hex)});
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

TLineReading ReadLine(std::string_view ALine, std::string_view AListName, bool ASfvFirst) {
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
    reading.FEntry.FName = std::string(ALine.substr(kFileName.size()));
    return reading;
  }
  if (ASfvFirst) {
    if (auto sfv = ReadSfv(ALine)) return std::move(*sfv);
  }
  if (auto gnu = ReadGnu(trimmed, AListName)) return std::move(*gnu);
  if (auto bsd = ReadBsd(trimmed)) return std::move(*bsd);
  if (auto sfv = ReadSfv(ALine)) return std::move(*sfv);
  return reading;
}

// A listing line "LABEL: HEX": the slot whose label it carries, or none.
std::optional<std::size_t> SlotForLabel(std::string_view ALine) {
  const auto& table = ReportAlgorithms();
  for (std::size_t slot = 0; slot < table.size(); ++slot) {
    const std::u16string_view label = table[slot].FLabel;
    if (ALine.size() < label.size()) continue;
    if (std::equal(label.begin(), label.end(), ALine.begin(),
                   [](char16_t l, char c) { return l == static_cast<unsigned char>(c); })) {
      return slot;
    }
  }
  return std::nullopt;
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

std::vector<std::size_t> SlotsForDigestLength(std::size_t AHexLength, std::string_view AListName) {
  const auto& table = ReportAlgorithms();
  std::vector<std::size_t> slots;
  for (std::size_t slot = 0; slot < table.size(); ++slot) {
    if (table[slot].FHexLength == AHexLength) slots.push_back(slot);
  }
  std::sort(slots.begin(), slots.end(),
            [&table](std::size_t A, std::size_t B) { return table[A].FTryOrder < table[B].FTryOrder; });
  const std::size_t dot = AListName.rfind('.');
  if (slots.size() > 1 && dot != std::string_view::npos && AListName.find('/', dot) == std::string_view::npos) {
    const std::string_view extension = AListName.substr(dot + 1);
    for (const std::size_t slot : slots) {
      bool named = false;
      ForEachWord(table[slot].FExtensions,
                  [&](std::string_view AWord) { named = named || SameIgnoringCase(extension, AWord); });
      if (named) return {slot};
    }
  }
  return slots;
}

std::optional<std::size_t> SlotForTag(std::string_view ATag) {
  // RHash writes "SHA-256" where cksum writes "SHA256": dashes do not count.
  const auto& table = ReportAlgorithms();
  for (std::size_t slot = 0; slot < table.size(); ++slot) {
    if (AcceptsTag(table[slot], ATag)) return slot;
  }
  return std::nullopt;
}

std::optional<std::string> NormalizedDigest(std::string_view ADigest) {
  std::string hex;
  for (const char c : ADigest) {
    if (IsBlank(c) || c == ':') continue;
    if (!IsHexDigit(c)) return std::nullopt;
    hex.push_back(Upper(c));
  }
  if (hex.empty()) return std::nullopt;
  return hex;
}

bool NeedsEscape(std::string_view AName) { return AName.find_first_of("\\\n\r") != std::string_view::npos; }

std::string EscapedName(std::string_view AName) {
  std::string name;
  name.reserve(AName.size());
  for (const char c : AName) {
    if (c == '\\') {
      name += "\\\\";
    } else if (c == '\n') {
      name += "\\n";
    } else if (c == '\r') {
      name += "\\r";
    } else {
      name.push_back(c);
    }
  }
  return name;
}

std::optional<std::string> UnescapedName(std::string_view AName) {
  std::string name;
  name.reserve(AName.size());
  for (std::size_t i = 0; i < AName.size(); ++i) {
    if (AName[i] != '\\') {
      name.push_back(AName[i]);
      continue;
    }
    if (++i == AName.size()) return std::nullopt;
    switch (AName[i]) {
      case '\\':
        name.push_back('\\');
        break;
      case 'n':
        name.push_back('\n');
        break;
      case 'r':
        name.push_back('\r');
        break;
      default:
        return std::nullopt;
    }
  }
  return name;
}

std::string GnuLine(std::string_view AHex, std::string_view AName) {
  if (NeedsEscape(AName)) return '\\' + LowerHex(AHex) + "  " + EscapedName(AName) + '\n';
  return LowerHex(AHex) + "  " + std::string(AName) + '\n';
}

std::string BsdLine(std::size_t ASlot, std::string_view AHex, std::string_view AName) {
  const std::string tag(ReportAlgorithms()[ASlot].FTag);
  if (NeedsEscape(AName)) return '\\' + tag + " (" + EscapedName(AName) + ") = " + LowerHex(AHex) + '\n';
  return tag + " (" + std::string(AName) + ") = " + LowerHex(AHex) + '\n';
}

std::optional<std::string> SfvLine(std::string_view AHex, std::string_view AName) {
  if (AName.find_first_of("\n\r") != std::string_view::npos) return std::nullopt;
  return std::string(AName) + ' ' + UpperHex(AHex) + '\n';
}

std::string SfvHeader(std::string_view AProgram, std::string_view AVersion) {
  return "; Generated by " + std::string(AProgram) + ' ' + std::string(AVersion) + '\n';
}

std::string ReportedName(std::string_view AName) {
  return AName.find('\n') != std::string_view::npos ? '\\' + EscapedName(AName) : std::string(AName);
}

TChecksumParser::TChecksumParser(std::string_view AListName) : FListName(AListName) {
  const std::size_t dot = FListName.rfind('.');
  FSfvFirst = dot != std::string::npos && SameIgnoringCase(std::string_view(FListName).substr(dot), ".sfv");
  const std::size_t slash = FListName.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (dot != std::string::npos && dot > start) {
    const std::string_view extension = std::string_view(FListName).substr(dot + 1);
    const auto& table = ReportAlgorithms();
    for (std::size_t slot = 0; slot < table.size(); ++slot) {
      if (SameIgnoringCase(extension, table[slot].FName)) {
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
  if (hexEnd != ReportAlgorithms()[*FSidecarSlot].FHexLength) return std::nullopt;
  if (hexEnd < ALine.size()) {
    // A digest and a name: the name must be that of the file beside, wherever it was when listed.
    if (!IsBlank(ALine[hexEnd])) return std::nullopt;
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
    case TFrame::Header:
      if (VLine.empty() && !ATooLong) FFrame = TFrame::Body;
      return true;
    case TFrame::Signature:
      if (is(kEndSignature)) FFrame = TFrame::None;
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
  if (is(kBeginMessage)) {
    CloseBlock(VEntries);
    FFrame = TFrame::Header;
    FSigned = true;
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
    if (!AllHex(hex) || hex.size() != ReportAlgorithms()[*slot].FHexLength) {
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
  TLineReading reading = ReadLine(ALine, FListName, FSfvFirst);
  if (reading.FKind == TKind::Malformed) {
    if (auto sidecar = ReadSidecarLine(ALine)) {
      reading.FKind = TKind::Entry;
      reading.FEntry = std::move(*sidecar);
    }
  }
  reading.FEntry.FLine = FLineNumber;
  switch (reading.FKind) {
    case TKind::Skip:
      break;
    case TKind::Entry:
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
}

void TChecksumParser::Finish(std::vector<TSumEntry>& VEntries) { CloseBlock(VEntries); }

namespace {

// One line that is a digest alone, or a listing line alone ("MD5: 9001..."): its entry, or none.
std::optional<TSumEntry> BareDigest(std::string_view ALine, std::string_view AListName) {
  while (!ALine.empty() && IsBlank(ALine.front())) ALine.remove_prefix(1);
  TSumEntry entry;
  entry.FFormat = TSumFormat::Bare;
  entry.FLine = 1;
  if (const auto slot = SlotForLabel(ALine)) {
    const auto hex = NormalizedDigest(ALine.substr(ReportAlgorithms()[*slot].FLabel.size()));
    if (!hex || hex->size() != ReportAlgorithms()[*slot].FHexLength) return std::nullopt;
    entry.FDigests.push_back(TSumDigest{{*slot}, *hex});
    return entry;
  }
  const auto hex = NormalizedDigest(ALine);
  if (!hex) return std::nullopt;
  auto slots = SlotsForDigestLength(hex->size(), AListName);
  if (slots.empty()) return std::nullopt;
  entry.FDigests.push_back(TSumDigest{std::move(slots), *hex});
  return entry;
}

}  // namespace

std::optional<TSumEntry> ParseChecksumText(std::string_view AText, std::string_view AListName) {
  if (AText.starts_with("\xEF\xBB\xBF")) AText.remove_prefix(3);
  TChecksumParser parser(AListName);
  std::vector<TSumEntry> entries;
  std::size_t lines = 0;
  std::string_view lastLine;
  while (!AText.empty() && entries.empty()) {
    const std::size_t end = AText.find('\n');
    std::string_view line = AText.substr(0, end);
    AText = end == std::string_view::npos ? std::string_view() : AText.substr(end + 1);
    parser.AddLine(line, entries);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) {
      ++lines;
      lastLine = line;
    }
  }
  parser.Finish(entries);
  if (lines == 1 && (entries.empty() || entries.front().FFormat == TSumFormat::Sfv)) {
    // A digest printed in groups ("90015098 3cd24fb0 ...") is no SFV line.
    if (auto bare = BareDigest(lastLine, AListName)) return bare;
  }
  if (entries.empty()) return std::nullopt;
  return std::move(entries.front());
}
