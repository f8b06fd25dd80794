// hashdeep's file format.
#include "HashdeepFormat.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "report/AlgorithmLookup.h"
#include "report/AsciiText.h"

namespace {

// Reads and writes the lines of hashdeep's format. ReadHashdeepHeader turns the column header into
// parallel lists of names and slots, and ReadHashdeepLine needs them to split each file's line,
// since digests are told apart by position. HashdeepHeader and HashdeepLine write the same layout,
// so the slots and digests passed to them must be in the same order. A line that does not fit is
// answered with none.
constexpr std::array<std::string_view, 5> kHashdeepNames = {"md5", "sha1", "sha256", "tiger", "whirlpool"};
constexpr std::string_view kHeaderStart = "%%%% size,";
constexpr std::string_view kHeaderEnd = ",filename";

}  // namespace

bool IsHashdeepName(std::string_view AName) {
  return std::find(kHashdeepNames.begin(), kHashdeepNames.end(), AName) != kHashdeepNames.end();
}

std::optional<std::size_t> HashdeepSlot(std::string_view AName) {
  if (!IsHashdeepName(AName)) return std::nullopt;
  return SlotForName(AName);
}

std::optional<THashdeepColumns> ReadHashdeepHeader(std::string_view ALine) {
  if (!ALine.starts_with(kHeaderStart) || !ALine.ends_with(kHeaderEnd)) return std::nullopt;
  // Starting at the comma of kHeaderStart puts one before every name: "%%%%
  // size,md5,sha1,filename" leaves ",md5,sha1". In "%%%% size,filename" the two constants share
  // that comma and nothing is left, which is refused below.
  std::string_view names = ALine.substr(kHeaderStart.size() - 1);
  names.remove_suffix(kHeaderEnd.size());
  THashdeepColumns columns;
  while (!names.empty()) {
    names.remove_prefix(1);  // the comma
    const std::size_t comma = names.find(',');
    const std::string_view name = names.substr(0, comma);
    if (!IsHashdeepName(name)) return std::nullopt;
    columns.FNames.emplace_back(name);
    columns.FSlots.push_back(HashdeepSlot(name));
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma);
  }
  if (columns.FNames.empty()) return std::nullopt;
  return columns;
}

std::optional<TSumEntry> ReadHashdeepLine(std::string_view ALine, const THashdeepColumns& AColumns) {
  TSumEntry entry;
  entry.FFormat = TSumFormat::Hashdeep;
  const std::size_t sizeEnd = ALine.find(',');
  if (sizeEnd == std::string_view::npos || sizeEnd == 0) return std::nullopt;
  std::int64_t size = -1;
  // The whole field must be the number: "12a" stops early, a value beyond 64 bits gives an error,
  // and "-5" parses but is refused by its sign.
  const auto [end, error] = std::from_chars(ALine.data(), ALine.data() + sizeEnd, size);
  if (error != std::errc() || end != ALine.data() + sizeEnd || size < 0) return std::nullopt;
  entry.FSize = size;
  std::size_t at = sizeEnd + 1;
  for (std::size_t i = 0; i < AColumns.FNames.size(); ++i) {
    const std::size_t comma = ALine.find(',', at);
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view hex = ALine.substr(at, comma - at);
    at = comma + 1;
    if (!AllHex(hex)) return std::nullopt;
    // A column without a slot still has to be hex, but its digest is dropped.
    if (const auto slot = AColumns.FSlots[i]) {
      if (!HasDigestLength(ReportAlgorithms()[*slot], hex.size())) return std::nullopt;
      entry.FDigests.push_back(TSumDigest{{*slot}, UpperHex(hex)});
    }
  }
  // Everything after the last digest's comma is the name, so "a,b.txt" stays whole.
  entry.FName = std::string(ALine.substr(at));
  if (entry.FName.empty()) return std::nullopt;
  return entry;
}

std::string HashdeepHeader(const std::vector<std::size_t>& ASlots, std::string_view AFolder,
                           std::string_view ACommand) {
  std::string header(kHashdeepBanner);
  header.append("\n%%%% size");
  // A name outside kHashdeepNames would make a header that ReadHashdeepHeader refuses.
  for (const std::size_t slot : ASlots) header.append(",").append(ReportAlgorithms()[slot].FName);
  header.append(kHeaderEnd).append("\n## Invoked from: ").append(AFolder);
  header.append("\n## $ ").append(ACommand).append("\n## \n");
  return header;
}

std::optional<std::string> HashdeepLine(std::int64_t ASize, const std::vector<std::string>& AHexes,
                                        std::string_view AName) {
  if (AName.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  std::string line = std::to_string(ASize);
  for (const auto& hex : AHexes) line.append(",").append(LowerHex(hex));
  line.append(",").append(AName).append("\n");
  return line;
}
