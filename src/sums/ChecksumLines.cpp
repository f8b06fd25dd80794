// Checksum lines: recognised, parsed and written.
#include "ChecksumLines.h"

#include <algorithm>
#include <charconv>
#include <iterator>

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
std::optional<TSumDigest> UntaggedDigest(std::string_view AHex, std::string_view AListName,
                                         std::size_t AVariableHexLength) {
  if (!AllHex(AHex)) return std::nullopt;
  auto slots = SlotsForDigestLength(AHex.size(), AListName, AVariableHexLength);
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

constexpr std::size_t kShortestUnmarkedDigest = 32;

// "HEX  NAME", "HEX *NAME" as md5sum writes, and "HEX NAME" as BSD md5 -r writes: the digest, one
// blank or tab, a marker (" " or "*") when there is one, the name. The first such line of a file
// settles which of the two it holds, as coreutils reads it: after a line of md5 -r's, " " and "*"
// are the start of the name, and after a marked line one blank alone is no line. A line of md5 -r's
// form that is no valid one may still be another format's (SFV's "NAME HEX").
std::optional<TLineReading> ReadGnu(std::string_view ALine, std::string_view AListName, std::size_t AVariableHexLength,
                                    bool AZero, std::optional<bool>& VReversed) {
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
  auto digest = UntaggedDigest(ALine.substr(0, hexEnd), AListName, AVariableHexLength);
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
  if (row.FPassOfBits == nullptr || dash == std::string_view::npos) return row.FHexLength;
  std::size_t bits = 0;
  const char* const first = ATag.data() + dash + 1;
  const char* const last = ATag.data() + ATag.size();
  const auto [end, error] = std::from_chars(first, last, bits);
  if (error != std::errc() || end != last || bits % 8 != 0 || !HasDigestLength(row, bits / 4)) return row.FHexLength;
  return bits / 4;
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

TLineReading ReadLine(std::string_view ALine, std::string_view AListName, std::size_t AVariableHexLength,
                      bool ASfvFirst, bool AZero, std::optional<bool>& VReversed) {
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
  if (auto gnu = ReadGnu(trimmed, AListName, AVariableHexLength, AZero, VReversed)) return std::move(*gnu);
  if (auto bsd = ReadBsd(trimmed, AZero)) return std::move(*bsd);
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

std::vector<std::size_t> SlotsForDigestLength(std::size_t AHexLength, std::string_view AListName,
                                              std::size_t AVariableHexLength) {
  const auto& table = ReportAlgorithms();
  std::vector<std::size_t> slots;
  std::vector<std::size_t> variable;  // rows whose length is a parameter and can be AHexLength
  for (std::size_t slot = 0; slot < table.size(); ++slot) {
    if (table[slot].FHexLength == AHexLength) slots.push_back(slot);
    if (table[slot].FPassOfBits != nullptr && HasDigestLength(table[slot], AHexLength)) variable.push_back(slot);
  }
  if (AHexLength != 0 && AVariableHexLength == AHexLength && !variable.empty()) return {variable.front()};
  std::sort(slots.begin(), slots.end(), [](std::size_t A, std::size_t B) {
    return kReportAlgorithms[A].FTryOrder < kReportAlgorithms[B].FTryOrder;
  });
  const std::size_t dot = AListName.rfind('.');
  if (dot != std::string_view::npos && AListName.find('/', dot) == std::string_view::npos) {
    const std::string_view extension = AListName.substr(dot + 1);
    const auto named = [&](std::size_t ASlot) {
      bool found = false;
      ForEachWord(kReportAlgorithms[ASlot].FExtensions,
                  [&](std::string_view AWord) { found = found || SameIgnoringCase(extension, AWord); });
      return found;
    };
    for (const std::size_t slot : slots) {
      if (slots.size() > 1 && named(slot)) return {slot};
    }
    for (const std::size_t slot : variable) {
      if (named(slot)) return {slot};
    }
  }
  return slots;
}

namespace {

std::optional<std::size_t> SlotForKey(std::string_view ATag) {
  const auto& table = ReportAlgorithms();
  for (std::size_t slot = 0; slot < table.size(); ++slot) {
    if (AcceptsTag(table[slot], ATag)) return slot;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> SlotForTag(std::string_view ATag) {
  // RHash writes "SHA-256" where cksum writes "SHA256": dashes do not count.
  if (const auto slot = SlotForKey(ATag)) return slot;
  // "FAMILY-BITS", as newer cksum writes "SHA2-256", "SHA3-256" and "BLAKE2b-256".
  const std::size_t dash = ATag.rfind('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  return SlotForFamily(ATag.substr(0, dash), ATag.substr(dash + 1));
}

std::optional<std::size_t> SlotForFamily(std::string_view AFamily, std::string_view ABits) {
  std::size_t bits = 0;
  const auto [end, error] = std::from_chars(ABits.data(), ABits.data() + ABits.size(), bits);
  if (error != std::errc() || end != ABits.data() + ABits.size() || bits == 0 || bits % 8 != 0) return std::nullopt;
  const std::string family(AFamily);
  // "SHA3-256", "sha3_256" or "sha3256" as the row may name it; SHA-2 has no family digit in its
  // names ("SHA256").
  for (const std::string& name :
       {family + '-' + std::to_string(bits), family + std::to_string(bits), family + '_' + std::to_string(bits)}) {
    if (const auto slot = SlotForKey(name)) return slot;
  }
  if (SameIgnoringCase(family, "sha2")) return SlotForKey("sha" + std::to_string(bits));
  // A family whose one row has the length asked for as its own ("BLAKE2b-512" for "BLAKE2b").
  // A family of one row: its own length, or any whole number of bytes up to it when its length is a
  // parameter ("BLAKE2b-256").
  const auto slot = SlotForKey(family);
  if (slot && HasDigestLength(ReportAlgorithms()[*slot], bits / 4)) return slot;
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

namespace {

constexpr std::string_view kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int HexValue(char AChar) {
  if (AChar >= '0' && AChar <= '9') return AChar - '0';
  return Upper(AChar) - 'A' + 10;
}

}  // namespace

std::string Base64OfHex(std::string_view AHex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < AHex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(HexValue(AHex[i]) * 16 + HexValue(AHex[i + 1])));
  }
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (count > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
    if (count > 2) group |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k) {
      text.push_back(k <= count ? kBase64Digits[(group >> (18 - 6 * k)) & 63] : '=');
    }
  }
  return text;
}

std::optional<std::string> HexOfBase64(std::string_view ABase64, std::size_t AByteCount) {
  if (AByteCount == 0 || ABase64.size() != (AByteCount + 2) / 3 * 4) return std::nullopt;
  const std::size_t padding = (3 - AByteCount % 3) % 3;
  std::string bytes;
  for (std::size_t i = 0; i < ABase64.size(); i += 4) {
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = ABase64[i + k];
      const bool padded = i + 4 == ABase64.size() && k >= 4 - padding;
      if (padded != (c == '=')) return std::nullopt;
      const std::size_t value = padded ? 0 : kBase64Digits.find(c);
      if (value == std::string_view::npos) return std::nullopt;
      group = group << 6 | static_cast<std::uint32_t>(value);
    }
    for (std::size_t k = 0; k < 3; ++k) bytes.push_back(static_cast<char>((group >> (16 - 8 * k)) & 0xFF));
  }
  // The bits that padding leaves over must be zero: one digest has one spelling.
  for (std::size_t k = AByteCount; k < bytes.size(); ++k) {
    if (bytes[k] != 0) return std::nullopt;
  }
  bytes.resize(AByteCount);
  static constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::string hex;
  for (const char b : bytes) {
    hex.push_back(kHexDigits[static_cast<unsigned char>(b) >> 4]);
    hex.push_back(kHexDigits[static_cast<unsigned char>(b) & 15]);
  }
  return hex;
}

std::string GnuLine(std::string_view AHex, std::string_view AName, const TLineStyle& AStyle) {
  const std::string marker = AStyle.FBinary ? " *" : "  ";
  if (AStyle.FZero) return LowerHex(AHex) + marker + std::string(AName) + '\0';
  if (NeedsEscape(AName)) return '\\' + LowerHex(AHex) + marker + EscapedName(AName) + '\n';
  return LowerHex(AHex) + marker + std::string(AName) + '\n';
}

std::string BsdLine(std::size_t ASlot, std::string_view AHex, std::string_view AName, const TLineStyle& AStyle) {
  const TReportAlgorithm& row = ReportAlgorithms()[ASlot];
  std::string tag(row.FTag);
  if (row.FPassOfBits != nullptr && AHex.size() != row.FHexLength) tag += '-' + std::to_string(AHex.size() * 4);
  const std::string digest = AStyle.FBase64 ? Base64OfHex(AHex) : LowerHex(AHex);
  if (AStyle.FZero) return tag + " (" + std::string(AName) + ") = " + digest + '\0';
  if (NeedsEscape(AName)) return '\\' + tag + " (" + EscapedName(AName) + ") = " + digest + '\n';
  return tag + " (" + std::string(AName) + ") = " + digest + '\n';
}

std::optional<std::string> SfvLine(std::string_view AHex, std::string_view AName) {
  if (AName.find_first_of("\n\r") != std::string_view::npos) return std::nullopt;
  return std::string(AName) + ' ' + UpperHex(AHex) + '\n';
}

std::string SfvHeader(std::string_view AProgram, std::string_view AVersion) {
  return "; Generated by " + std::string(AProgram) + ' ' + std::string(AVersion) + '\n';
}

std::string ShellQuoted(std::string_view AName) {
  if (AName.empty()) return "''";
  // What the shell takes as it is anywhere, and what only at the start of a word.
  const auto plain = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
           std::string_view("%+,-./@_{}#~").find(static_cast<char>(c)) != std::string_view::npos;
  };
  // Printable runs and the rest: a valid UTF-8 sequence counts as printable.
  const auto sequence = [&](std::size_t AAt) -> std::size_t {
    const auto c = static_cast<unsigned char>(AName[AAt]);
    if (c < 0x80) return (c >= 0x20 && c < 0x7F) ? 1 : 0;
    const std::size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (length == 0 || AAt + length > AName.size() || (c >= 0xE0 && c < 0xF0 && length != 3)) return 0;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(AName[AAt + k]) & 0xC0) != 0x80) return 0;
    }
    return length;
  };
  bool needs = AName.front() == '#' || AName.front() == '~';
  bool printable = true;
  bool single = false;
  bool expands = false;  // what double quotes would not keep: $ ` \ " !
  for (std::size_t i = 0; i < AName.size();) {
    const std::size_t length = sequence(i);
    if (length == 0) {
      printable = false;
      needs = true;
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(AName[i]);
    if (!plain(c)) needs = true;
    if (c == '\'') single = true;
    if (std::string_view("$`\\\"!").find(static_cast<char>(c)) != std::string_view::npos) expands = true;
    i += length;
  }
  if (!needs) return std::string(AName);
  if (printable && single && !expands) return '"' + std::string(AName) + '"';
  std::string quoted;
  bool open = false;  // inside '...'
  for (std::size_t i = 0; i < AName.size();) {
    const std::size_t length = sequence(i);
    const auto c = static_cast<unsigned char>(AName[i]);
    if (length > 0 && c != '\'') {
      if (!open) quoted += '\'';
      open = true;
      quoted.append(AName.substr(i, length));
      i += length;
      continue;
    }
    if (open) quoted += '\'';
    open = false;
    if (c == '\'') {
      quoted += "\\'";
    } else {
      quoted += "$'";
      for (; i < AName.size() && sequence(i) == 0; ++i) {
        const auto b = static_cast<unsigned char>(AName[i]);
        switch (b) {
          case '\n':
            quoted += "\\n";
            break;
          case '\t':
            quoted += "\\t";
            break;
          case '\r':
            quoted += "\\r";
            break;
          default: {
            const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                                  static_cast<char>('0' + (b & 7)), '\0'};
            quoted += octal;
          }
        }
      }
      quoted += '\'';
      continue;
    }
    ++i;
  }
  if (open) quoted += '\'';
  return quoted;
}

std::string ReportedName(std::string_view AName) {
  return AName.find('\n') != std::string_view::npos ? '\\' + EscapedName(AName) : std::string(AName);
}

TChecksumParser::TChecksumParser(std::string_view AListName, bool AZero) : FListName(AListName), FZero(AZero) {
  const std::size_t dot = FListName.rfind('.');
  FSfvFirst = dot != std::string::npos && SameIgnoringCase(std::string_view(FListName).substr(dot), ".sfv");
  const std::size_t slash = FListName.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (dot != std::string::npos && dot > start) {
    const std::string_view extension = std::string_view(FListName).substr(dot + 1);
    const auto& table = ReportAlgorithms();
    for (std::size_t slot = 0; slot < table.size(); ++slot) {
      bool named = false;
      ForEachWord(table[slot].FExtensions,
                  [&](std::string_view AWord) { named = named || SameIgnoringCase(extension, AWord); });
      if (named) {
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
  TLineReading reading;
  if (auto sidecar = ReadSidecarLine(ALine)) {
    reading.FKind = TKind::Entry;
    reading.FEntry = std::move(*sidecar);
  } else {
    reading = ReadLine(ALine, FListName, FVariableHexLength, FSfvFirst, FZero, FReversed);
  }
  reading.FEntry.FLine = FLineNumber;
  if (FOnlySlot && (reading.FKind == TKind::Entry || reading.FKind == TKind::Unknown)) {
    // -a ALG: its lines alone; an untagged digest of its length is its.
    const std::size_t only = *FOnlySlot;
    const bool untagged = reading.FEntry.FFormat == TSumFormat::Gnu || reading.FEntry.FFormat == TSumFormat::Sfv ||
                          reading.FEntry.FFormat == TSumFormat::Sidecar;
    bool ours = reading.FKind == TKind::Entry && reading.FEntry.FDigests.size() == 1;
    if (ours && untagged) {
      // A row whose length is a parameter takes every length it can have, or the one of -l.
      const TReportAlgorithm& row = ReportAlgorithms()[only];
      TSumDigest& digest = reading.FEntry.FDigests[0];
      const std::size_t size = digest.FHex.size();
      ours = row.FPassOfBits == nullptr ? size == row.FHexLength
             : FVariableHexLength != 0  ? size == FVariableHexLength
                                        : HasDigestLength(row, size);
      if (ours) digest.FSlots = {only};
    } else if (ours) {
      ours = reading.FEntry.FDigests[0].FSlots == std::vector<std::size_t>{only};
    }
    if (!ours) reading.FKind = TKind::Malformed;
  }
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

void TChecksumParser::Finish(std::vector<TSumEntry>& VEntries) {
  CloseBlock(FHolding ? FHeld : VEntries);
  std::move(FHeld.begin(), FHeld.end(), std::back_inserter(VEntries));
  FHeld.clear();
  FHolding = false;
}

namespace {

// Whether a GNU line has its marker ("HEX  NAME", "HEX *NAME"), unlike md5 -r's "HEX NAME".
bool IsMarkedGnuLine(std::string_view ALine) {
  while (!ALine.empty() && IsBlank(ALine.front())) ALine.remove_prefix(1);
  const std::size_t blank = ALine.find_first_of(" \t");
  return blank != std::string_view::npos && blank + 1 < ALine.size() && ALine[blank] == ' ' &&
         (ALine[blank + 1] == ' ' || ALine[blank + 1] == '*');
}

// One line that is a digest alone, or a listing line alone ("MD5: 9001..."): its entry, or none.
std::optional<TSumEntry> BareDigest(std::string_view ALine, std::string_view AListName) {
  while (!ALine.empty() && IsBlank(ALine.front())) ALine.remove_prefix(1);
  TSumEntry entry;
  entry.FFormat = TSumFormat::Bare;
  entry.FLine = 1;
  if (const auto slot = SlotForLabel(ALine)) {
    const auto hex = NormalizedDigest(ALine.substr(ReportAlgorithms()[*slot].FLabel.size()));
    if (!hex || !HasDigestLength(ReportAlgorithms()[*slot], hex->size())) return std::nullopt;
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
  if (lines == 1 && (entries.empty() || entries.front().FFormat == TSumFormat::Sfv ||
                     (entries.front().FFormat == TSumFormat::Gnu && !IsMarkedGnuLine(lastLine)))) {
    // A digest printed in groups ("90015098 3cd24fb0 ...") is no SFV or md5 -r line.
    if (auto bare = BareDigest(lastLine, AListName)) return bare;
  }
  if (entries.empty()) return std::nullopt;
  return std::move(entries.front());
}
