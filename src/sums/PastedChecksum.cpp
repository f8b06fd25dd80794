// A checksum pasted as text.
#include "PastedChecksum.h"

#include <string>
#include <vector>

#include "ChecksumParser.h"
#include "DigestText.h"
#include "report/AlgorithmLookup.h"
#include "report/AsciiText.h"
#include "report/ReportAlgorithms.h"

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
