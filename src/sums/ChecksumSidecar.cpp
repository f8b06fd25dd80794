// The checksum file that lists a given file.
#include "ChecksumSidecar.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "ChecksumParser.h"

namespace {

bool IsRegularFile(const std::string& APath) {
  struct stat st {};
  return ::stat(APath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether a checksum file has an entry for AName (as written, or ending in "/NAME"). Only its
// first lines are read: a list too long to look through is not offered.
bool Lists(const std::string& AList, const std::string& AName) {
  constexpr std::size_t kMaxLines = 100'000;
  std::ifstream in(AList, std::ios::binary);
  TChecksumParser parser(AList);
  std::vector<TSumEntry> entries;
  std::string line;
  for (std::size_t count = 0; count < kMaxLines && std::getline(in, line); ++count) {
    if (line.size() > std::size_t{64} * 1024) return false;
    parser.AddLine(line, entries);
    for (const auto& entry : entries) {
      std::string name = entry.FName;
      for (char& c : name)
        if (c == '\\') c = '/';
      if (name == AName || name.ends_with('/' + AName)) return true;
    }
    entries.clear();
  }
  return false;
}

}  // namespace

std::string ChecksumFileListing(const std::string& AFile) {
  const std::filesystem::path file(AFile);
  const std::string name = file.filename().string();
  if (name.empty()) return {};
  const std::filesystem::path folder = file.parent_path();
  for (const char* extension : {".sha256", ".sha512", ".sha1", ".md5", ".sfv"}) {
    std::string candidate = (folder / (name + extension)).string();
    if (IsRegularFile(candidate)) return candidate;
  }
  for (const char* list : {"SHA256SUMS", "SHA512SUMS", "SHA1SUMS", "MD5SUMS", "CHECKSUM", "CHECKSUMS"}) {
    std::string candidate = (folder / list).string();
    if (IsRegularFile(candidate) && Lists(candidate, name)) return candidate;
  }
  return {};
}
