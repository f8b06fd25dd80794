// The files under a folder that a checksum file does not list.
#include "UnlistedFiles.h"

#include <fnmatch.h>

#include <filesystem>

namespace fs = std::filesystem;

std::string PathKey(const std::string& APath) {
  std::error_code error;
  fs::path path = fs::absolute(APath, error);
  if (error) path = APath;
  std::string key = path.lexically_normal().string();
  while (key.size() > 1 && key.ends_with('/')) key.pop_back();
  return key;
}

std::string ListedPathKey(const std::string& AName, const std::string& AListFolder, TNameLookup ALookup) {
  return PathKey(ResolveListedName(AName, AListFolder, NameExists, ALookup));
}

bool IsExcluded(const std::string& ARelative, const std::vector<std::string>& AGlobs) {
  if (AGlobs.empty()) return false;
  std::vector<std::string> tried;
  for (std::size_t at = 0; at <= ARelative.size();) {
    std::size_t slash = ARelative.find('/', at);
    if (slash == std::string::npos) slash = ARelative.size();
    tried.push_back(ARelative.substr(0, slash));        // the leading folders, then the whole path
    tried.push_back(ARelative.substr(at, slash - at));  // the single name
    at = slash + 1;
  }
  for (const auto& glob : AGlobs) {
    for (const auto& text : tried) {
      if (::fnmatch(glob.c_str(), text.c_str(), 0) == 0) return true;
    }
  }
  return false;
}

TUnlistedWalk::TUnlistedWalk(const std::vector<std::string>& AFolders, const std::string& AList,
                             std::vector<std::string> AGlobs, std::unordered_set<std::string> AListed)
    : FWalk(AFolders, true), FGlobs(std::move(AGlobs)), FListed(std::move(AListed)) {
  for (const auto& folder : AFolders) FFolders.push_back(PathKey(folder));
  const std::string own = PathKey(AList);
  FOwn.insert(own);
  for (const char* extension : kSignatureExtensions) FOwn.insert(own + extension);
}

std::optional<TWalkItem> TUnlistedWalk::Next() {
  while (auto item = FWalk.Next()) {
    if (!item->FError.empty()) return item;
    const std::string key = PathKey(item->FName);
    if (FOwn.contains(key) || FListed.contains(key)) continue;
    if (IsExcluded(Relative(*item), FGlobs)) continue;
    return item;
  }
  return std::nullopt;
}

std::string TUnlistedWalk::Relative(const TWalkItem& AItem) const {
  const std::string key = PathKey(AItem.FName);
  for (const auto& folder : FFolders) {
    const std::string prefix = folder == "/" ? folder : folder + '/';
    if (key.starts_with(prefix)) return key.substr(prefix.size());
  }
  return AItem.FName;
}
