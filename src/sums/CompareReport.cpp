// A checksum from the clipboard compared with the last report.
#include "CompareReport.h"

#include <algorithm>

#include "report/AlgorithmLookup.h"
#include "report/Messages.h"
#include "report/ReportAlgorithms.h"
#include "rtl/SysUtils.h"
#include "sums/DigestMatch.h"
#include "sums/PastedChecksum.h"

namespace {

// "the MD5", "the CRC16, MD4 and SHA-1"; with "or": "the SHA-256, SHA3-256 or SM3".
std::u16string NamesOf(const std::vector<std::size_t>& ASlots, std::u16string_view ALast = u"and") {
  std::vector<std::u16string> names;
  names.reserve(ASlots.size());
  for (const std::size_t slot : ASlots) names.emplace_back(DisplayName(slot));
  return u"the " + Enumerated(names, ALast);
}

// "CRC16, CRC32, ... SHA-384 or SHA-512": every algorithm of the table whose values are hex.
std::u16string AllNames() {
  std::vector<std::size_t> slots;
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (HasHexValues(kReportAlgorithms[slot])) slots.push_back(slot);  // cksum's decimal forms are not pasted
  }
  return NamesOf(slots, u"or").substr(4);
}

// "six": how many values the listing has, in words.
std::u16string_view ListingCount() {
  constexpr std::u16string_view kWords[] = {u"no",    u"one",   u"two",  u"three", u"four",   u"five",  u"six",
                                            u"seven", u"eight", u"nine", u"ten",   u"eleven", u"twelve"};
  static_assert(kSlotCount < std::size(kWords));
  return kWords[kSlotCount];
}

std::u16string Quoted(const std::u16string& AFileName) { return u"\"" + EscapeControlCharacters(AFileName) + u"\""; }

}  // namespace

TComparison CompareWithReport(std::string_view AText, const std::optional<TLastReport>& AReport,
                              const TComputeSlot& AComputeSlot) {
  TComparison result;
  if (!AReport) {
    result.FMessage = u"There is no report to compare the clipboard with yet: hash a file first.";
    return result;
  }
  const auto entry = ParseChecksumText(AText);
  if (!entry || entry->FDigests.empty()) {
    result.FMessage = u"The clipboard holds no checksum to compare: copy a digest in hexadecimal (" + AllNames() +
                      u") or one line of a checksum file.";
    return result;
  }
  const std::u16string name = Quoted(AReport->FFileName);
  // The report's six values as they are; another algorithm's computed when it is asked for.
  TFileValues values;
  std::copy(AReport->FValues.begin(), AReport->FValues.end(), values.FValues.begin());
  TComputeValues compute;
  if (AComputeSlot) {
    compute = [&AComputeSlot](const std::vector<TDigestKind>& AKinds, TFileValues& VKnown) {
      const TReportPasses passes = PassesFor(AKinds);
      for (const TDigestKind& kind : AKinds) VKnown.FValues[kind.FSlot] = AComputeSlot(kind.FSlot, passes[kind.FSlot]);
    };
  }
  const TDigestMatch match = MatchDigests(*entry, values, compute);
  if (!match.FMatch) {
    const TSumDigest& digest = entry->FDigests[match.FMismatch.value_or(0)];
    const bool beyondListing = std::any_of(digest.FSlots.begin(), digest.FSlots.end(),
                                           [](std::size_t ASlot) { return !kReportAlgorithms[ASlot].FInListing; });
    if (entry->FDigests.size() == 1 && beyondListing) {
      // Computed for the comparison: the candidates tried are named.
      result.FMessage = u"The clipboard's digest " + UTF8ToString(digest.FHex) + u" is not " +
                        NamesOf(digest.FSlots, u"or") + u" of " + name + u".";
    } else if (entry->FDigests.size() == 1) {
      result.FMessage = u"The clipboard's digest " + UTF8ToString(digest.FHex) + u" matches none of the " +
                        std::u16string(ListingCount()) + u" checksums of " + name + u".";
    } else {
      result.FMessage = u"The clipboard's checksums do not all match those of " + name + u": its " +
                        std::u16string(digest.FSlots.empty() ? u"value" : DisplayName(digest.FSlots.front())) + u" " +
                        UTF8ToString(digest.FHex) + u" differs.";
    }
    return result;
  }
  result.FSlots = match.FSlots;
  result.FMatch = true;
  result.FMessage = u"The clipboard holds " + NamesOf(result.FSlots) + u" of " + name + u".";
  return result;
}
