// Where a name read from a checksum file is found.
#include "ChecksumNames.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

bool NameExists(const std::string& APath) {
  struct stat st {};
  return ::lstat(APath.c_str(), &st) == 0;
}

std::string ListFolder(std::string_view AListName) {
  if (AListName == "-") return {};
  const std::size_t slash = AListName.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(AListName.substr(0, slash + 1));  // "/" for a list in the root folder
}

std::string ResolveListedName(std::string_view AName, std::string_view AListFolder, const TNameExists& AExists,
                              TNameLookup ALookup) {
  if (ALookup == TNameLookup::AsGiven) return std::string(AName);
  // One place to look, made without a list of them (each line of a large list comes here).
  const bool relative = !AName.starts_with('/') && !AListFolder.empty();
  if (AName.find('\\') == std::string_view::npos && (!relative || ALookup == TNameLookup::ListFolderOnly)) {
    if (!relative) return std::string(AName);
    std::string path(AListFolder);
    if (!path.ends_with('/')) path.push_back('/');
    return path.append(AName);
  }
  std::vector<std::string> tries;
  std::string fallback;  // the name as listed, from the checksum file's folder
  const auto add = [&](std::string_view AVariant) {
    const bool beside = !AVariant.starts_with('/') && !AListFolder.empty();
    if (!beside || ALookup == TNameLookup::CurrentThenListFolder) tries.emplace_back(AVariant);
    if (beside) {
      std::string folder(AListFolder);
      if (!folder.ends_with('/')) folder.push_back('/');
      tries.push_back(folder + std::string(AVariant));
    }
    if (fallback.empty()) fallback = tries.back();
  };
  add(AName);
  if (AName.find('\\') != std::string_view::npos) {
    std::string slashed(AName);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    add(slashed);
  }
  // One place to look: it is the answer whether or not the name is there, and the open that
  // follows says why not. No lstat() for it: with many small files each system call counts.
  if (tries.size() == 1) return tries.front();
  for (const auto& path : tries) {
    if (AExists(path)) return path;
  }
  return fallback;
}
