// Prints the algorithm table, one row a line, for tests/package/doc_lists.py: the lists of
// algorithms, tags and try orders in README.md and the manual pages are written from it and checked
// against it, so that they follow a new row without a copy kept by hand.
// Fields, separated by tabs: the -a name, the name in messages (the listing's label without its
// colon), the BSD tag written, the further tags read (blank-separated), the hex digits of a value,
// the try order among digests of that length, the checksum-file extensions (blank-separated),
// 1 for the rows of the window's listing, else 0; 1 for values in hex, 0 for cksum's own decimal
// forms (never read back from a checksum file); and the checksum-file names (blank-separated).
#include <cstdio>
#include <string>

#include "report/ReportAlgorithms.h"

namespace {

// The labels are ASCII ("SHA-256: "): each UTF-16 unit is one character.
std::string NameOfLabel(std::u16string_view ALabel) {
  ALabel.remove_suffix(2);  // ": "
  return {ALabel.begin(), ALabel.end()};
}

}  // namespace

int main() {
  for (const TReportAlgorithm& row : ReportAlgorithms()) {
    const std::string line = std::string(row.FName) + '\t' + NameOfLabel(row.FLabel) + '\t' + std::string(row.FTag) +
                             '\t' + std::string(row.FAccepts) + '\t' + std::to_string(row.FHexLength) + '\t' +
                             std::to_string(row.FTryOrder) + '\t' + std::string(row.FExtensions) + '\t' +
                             (row.FInListing ? "1" : "0") + '\t' + (HasHexValues(row) ? "1" : "0") + '\t' +
                             std::string(row.FListNames) + '\n';
    std::fputs(line.c_str(), stdout);
  }
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}
