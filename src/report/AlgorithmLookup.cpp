// The algorithms of the table found by what names them.
#include "AlgorithmLookup.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "AsciiText.h"

// Finds rows of the algorithm table from the texts that can identify them: a name, a tag, a family
// with a bit count, a report label, or a digest's length together with its list file's name.
// Results are slots, the indexes of the table, and an empty result means that nothing fitted.
// Where several rows could fit, table order decides, except for digest lengths, which go by each
// row's try order. Tags are tried whole first and only then split into family and bits.
// DisplayNameUtf8 narrows each UTF-16 unit to one char, so it relies on display names being ASCII.
std::string DisplayNameUtf8(std::size_t ASlot) {
  const std::u16string_view name = DisplayName(ASlot);
  return {name.begin(), name.end()};
}

namespace {

// Puts ALast before the final item in place of a comma: a, b, c with "and" gives "a, b and c",
// with "," it gives "a, b, c". One item comes back bare, none as an empty text.
template <class TChar>
std::basic_string<TChar> EnumeratedIn(const std::vector<std::basic_string<TChar>>& AItems,
                                      std::basic_string_view<TChar> ALast) {
  const TChar comma[] = {TChar(','), TChar(0)};
  std::basic_string<TChar> text;
  for (std::size_t i = 0; i < AItems.size(); ++i) {
    if (i > 0 && i + 1 == AItems.size() && ALast != comma) {
      text += TChar(' ');
      text += ALast;
      text += TChar(' ');
    } else if (i > 0) {
      text += TChar(',');
      text += TChar(' ');
    }
    text += AItems[i];
  }
  return text;
}

}  // namespace

std::string Enumerated(const std::vector<std::string>& AItems, std::string_view ALast) {
  return EnumeratedIn(AItems, ALast);
}

std::u16string Enumerated(const std::vector<std::u16string>& AItems, std::u16string_view ALast) {
  return EnumeratedIn(AItems, ALast);
}

// The match is exact, case included, unlike the tag and extension lookups.
std::optional<std::size_t> SlotForName(std::string_view AName) {
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (kReportAlgorithms[slot].FName == AName) return slot;
  }
  return std::nullopt;
}

std::optional<std::size_t> VariableLengthSlot() {
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (HasVariableLength(kReportAlgorithms[slot])) return slot;
  }
  return std::nullopt;
}

bool NamedByExtension(const TReportAlgorithm& ARow, std::string_view AExtension) {
  bool named = false;
  ForEachWord(ARow.FExtensions, [&](std::string_view AWord) { named = named || SameIgnoringCase(AExtension, AWord); });
  return named;
}

// The list's base name is compared whole as well as by its extension, so a word of FListNames can
// match either a full file name or just its ending.
bool NamedByListName(const TReportAlgorithm& ARow, std::string_view AListName) {
  const std::size_t slash = AListName.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? AListName : AListName.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  bool named = false;
  ForEachWord(ARow.FListNames, [&](std::string_view AWord) {
    named = named || SameIgnoringCase(name, AWord) || SameIgnoringCase(extension, AWord);
  });
  return named;
}

std::optional<std::size_t> SlotForLabel(std::string_view ALine) {
  const auto& table = ReportAlgorithms();
  for (std::size_t slot = 0; slot < table.size(); ++slot) {
    if (!HasHexValues(table[slot])) continue;  // cksum's forms are not read back
    const std::u16string_view label = table[slot].FLabel;
    // std::equal below reads as many characters as the label has, so a shorter line must be passed
    // over first.
    if (ALine.size() < label.size()) continue;
    // Only the start of the line has to match, as the value follows the label. The cast keeps
    // bytes above 127 from turning negative where char is signed.
    if (std::equal(label.begin(), label.end(), ALine.begin(),
                   [](char16_t l, char c) { return l == static_cast<unsigned char>(c); })) {
      return slot;
    }
  }
  return std::nullopt;
}

// Narrows the candidates in steps: a preferred kind of this very length, then a fixed-length row
// the list's name points to, then a variable-length row it points to, else every row of that
// length in try order. Empty when no row has the length.
std::vector<std::size_t> SlotsForDigestLength(std::size_t AHexLength, std::string_view AListName,
                                              const std::optional<TDigestKind>& APreferred) {
  const auto& table = ReportAlgorithms();
  std::vector<std::size_t> slots;
  std::vector<std::size_t> variable;  // rows whose length is a parameter and can be AHexLength
  for (std::size_t slot = 0; slot < table.size(); ++slot) {
    if (!HasHexValues(table[slot])) continue;
    if (table[slot].FHexLength == AHexLength) slots.push_back(slot);
    if (HasVariableLength(table[slot]) && HasDigestLength(table[slot], AHexLength)) variable.push_back(slot);
  }
  if (APreferred && APreferred->FHexLength == AHexLength) return {APreferred->FSlot};
  // Sorted before the name is looked at, so that of several rows the name fits, the first in try
  // order wins.
  std::sort(slots.begin(), slots.end(), [](std::size_t A, std::size_t B) {
    return kReportAlgorithms[A].FTryOrder < kReportAlgorithms[B].FTryOrder;
  });
  const std::size_t dot = AListName.rfind('.');
  // A slash after the last dot means the dot belongs to a folder: "v1.2/SUMS" has no extension.
  const bool hasExtension = dot != std::string_view::npos && AListName.find('/', dot) == std::string_view::npos;
  const std::string_view extension = hasExtension ? AListName.substr(dot + 1) : std::string_view();
  const auto named = [&](std::size_t ASlot) {
    return (hasExtension && NamedByExtension(kReportAlgorithms[ASlot], extension)) ||
           NamedByListName(kReportAlgorithms[ASlot], AListName);
  };
  for (const std::size_t slot : slots) {
    // A lone candidate is not returned here, which leaves a variable-length row named by the list
    // its chance below.
    if (slots.size() > 1 && named(slot)) return {slot};
  }
  // Rows with a length parameter count only when the name points to them; otherwise they are left
  // out, unless the length is also their own FHexLength.
  for (const std::size_t slot : variable) {
    if (named(slot)) return {slot};
  }
  return slots;
}

namespace {

std::optional<std::size_t> SlotForKey(std::string_view ATag) {
  const auto& table = ReportAlgorithms();
  for (std::size_t slot = 0; slot < table.size(); ++slot) {
    if (HasHexValues(table[slot]) && AcceptsTag(table[slot], ATag)) return slot;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> SlotForTag(std::string_view ATag) {
  // RHash writes "SHA-256" where cksum writes "SHA256": dashes do not count.
  if (const auto slot = SlotForKey(ATag)) return slot;
  // "FAMILY-BITS", as newer cksum writes "SHA2-256", "SHA3-256" and "BLAKE2b-256".
  const std::size_t dash = ATag.rfind('-');
  // With the dash first there is no family to look up. Splitting at the last dash lets a family
  // contain dashes itself.
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  return SlotForFamily(ATag.substr(0, dash), ATag.substr(dash + 1));
}

std::optional<std::size_t> SlotForFamily(std::string_view AFamily, std::string_view ABits) {
  std::size_t bits = 0;
  const auto [end, error] = std::from_chars(ABits.data(), ABits.data() + ABits.size(), bits);
  // The whole text must be a number: "256x" stops early, an empty or overflowing one sets the
  // error. Zero and sizes that are not whole bytes, such as 100, are refused too.
  if (error != std::errc() || end != ABits.data() + ABits.size() || bits == 0 || bits % 8 != 0) return std::nullopt;
  const std::string family(AFamily);
  // "SHA3-256", "sha3_256" or "sha3256" as the row may name it; SHA-2 has no family digit in its
  // names ("SHA256").
  for (const std::string& name :
       {family + '-' + std::to_string(bits), family + std::to_string(bits), family + '_' + std::to_string(bits)}) {
    // Full names go before the bare family below, so a row made for this length wins over one that
    // merely allows it.
    if (const auto slot = SlotForKey(name)) return slot;
  }
  // Returns even when nothing is found: "SHA2" with 256 is looked up as "sha256" and never as a
  // bare family.
  if (SameIgnoringCase(family, "sha2")) return SlotForKey("sha" + std::to_string(bits));
  // A family whose one row has the length asked for as its own ("BLAKE2b-512" for "BLAKE2b").
  // A family of one row: its own length, or any whole number of bytes up to it when its length is a
  // parameter ("BLAKE2b-256").
  const auto slot = SlotForKey(family);
  // A hex digit holds 4 bits, so 256 bits are checked as 64 digits.
  if (slot && HasDigestLength(ReportAlgorithms()[*slot], bits / 4)) return slot;
  return std::nullopt;
}
