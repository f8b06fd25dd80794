// A checksum from the clipboard compared with the last report.
#include "CompareReport.h"

#include <map>

#include "report/Messages.h"
#include "report/ReportAlgorithms.h"
#include "sums/ChecksumLines.h"

namespace {

// "MD5", "SHA-1": the listing's label without its colon.
std::u16string NameOf(std::size_t ASlot) {
  std::u16string_view label = ReportAlgorithms()[ASlot].FLabel;
  return std::u16string(label.substr(0, label.find(u':')));
}

std::u16string Ascii(std::string_view AText) { return {AText.begin(), AText.end()}; }

// "the MD5", "the CRC16, MD4 and SHA-1".
std::u16string NamesOf(const std::vector<std::size_t>& ASlots) {
  std::u16string text = u"the ";
  for (std::size_t i = 0; i < ASlots.size(); ++i) {
    if (i > 0) text += i + 1 == ASlots.size() ? u" and " : u", ";
    text += NameOf(ASlots[i]);
  }
  return text;
}

std::u16string Quoted(const std::u16string& AFileName) { return u"\"" + EscapeControlCharacters(AFileName) + u"\""; }

// The values of the report, and those computed on demand for the slots it does not list.
class TValues {
public:
  TValues(const TLastReport& AReport, const TComputeSlot& AComputeSlot) : FReport(AReport), FCompute(AComputeSlot) {}

  std::optional<std::u16string> Of(std::size_t ASlot) {
    if (ASlot < kSlotCount) return FReport.FValues[ASlot];
    if (!FCompute) return std::nullopt;
    const auto known = FComputed.find(ASlot);
    if (known != FComputed.end()) return known->second;
    return FComputed[ASlot] = FCompute(ASlot);
  }

private:
  const TLastReport& FReport;
  const TComputeSlot& FCompute;
  std::map<std::size_t, std::u16string> FComputed;
};

// The slot among ADigest's whose value is that digest.
std::optional<std::size_t> MatchingSlot(const TSumDigest& ADigest, TValues& AValues) {
  for (const std::size_t slot : ADigest.FSlots) {
    if (AValues.Of(slot) == Ascii(ADigest.FHex)) return slot;
  }
  return std::nullopt;
}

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
    result.FMessage =
        u"The clipboard holds no checksum to compare: copy a digest in hexadecimal (CRC16, CRC32, MD2, MD4, MD5, "
        u"SHA-1, SHA-224, SHA-256, SHA-384 or SHA-512) or one line of a checksum file.";
    return result;
  }
  const std::u16string name = Quoted(AReport->FFileName);
  TValues values(*AReport, AComputeSlot);
  for (const TSumDigest& digest : entry->FDigests) {
    const auto slot = MatchingSlot(digest, values);
    if (slot) {
      result.FSlots.push_back(*slot);
      continue;
    }
    result.FSlots.clear();
    if (entry->FDigests.size() == 1 && digest.FSlots.size() == 1 && digest.FSlots.front() >= kSlotCount) {
      result.FMessage = u"The clipboard's digest " + Ascii(digest.FHex) + u" is not the " +
                        NameOf(digest.FSlots.front()) + u" of " + name + u".";
    } else if (entry->FDigests.size() == 1) {
      result.FMessage =
          u"The clipboard's digest " + Ascii(digest.FHex) + u" matches none of the six checksums of " + name + u".";
    } else {
      result.FMessage = u"The clipboard's checksums do not all match those of " + name + u": its " +
                        (digest.FSlots.empty() ? u"value" : NameOf(digest.FSlots.front())) + u" " + Ascii(digest.FHex) +
                        u" differs.";
    }
    return result;
  }
  result.FMatch = true;
  result.FMessage = u"The clipboard holds " + NamesOf(result.FSlots) + u" of " + name + u".";
  return result;
}
