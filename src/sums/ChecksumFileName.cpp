// A checksum file told by its name.
#include "ChecksumFileName.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "report/ReportAlgorithms.h"

namespace {

// Tells a checksum file by the last part of its path alone, without opening it, matching that name
// against fixed names and the words of the algorithm table.
std::string Upper(std::string_view AText) {
  std::string upper(AText);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return upper;
}

}  // namespace

bool IsChecksumFileName(std::string_view APath) {
  const std::size_t slash = APath.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? APath : APath.substr(slash + 1);
  if (name == "CHECKSUM" || name == "CHECKSUMS") return true;
  const std::size_t dot = name.rfind('.');
  // A leading dot starts no extension: ".md5" gives an empty one, "a.tar.Md5" gives "MD5".
  const std::string extension = dot == std::string_view::npos || dot == 0 ? std::string() : Upper(name.substr(dot + 1));
  if (extension == "SFV") return true;
  bool found = false;
  for (const TReportAlgorithm& row : ReportAlgorithms()) {
    // The name itself is not upper-cased, so "MD5SUMS" can match but "md5sums" cannot.
    found = found || name == Upper(row.FTag) + "SUMS";
    ForEachWord(row.FExtensions, [&](std::string_view AWord) {
      found = found || extension == Upper(AWord) || name == Upper(AWord) + "SUMS";
    });
  }
  return found;
}
