// The files under a folder that a checksum file does not list.
#include "UnlistedFiles.h"

#include <fnmatch.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The current folder, asked for once: the keys of a run are made tens of thousands of times.
const std::string& CurrentFolder() {
  // Worked out at the first call and kept: a later change of the current folder does not move the
  // keys.
  static const std::string folder = [] {
    std::error_code error;
    std::string path = fs::current_path(error).string();
    // When the current folder cannot be read, relative names count from the root, so a key is
    // absolute even then.
    return error ? std::string("/") : path;
  }();
  return folder;
}

}  // namespace

// The key under construction is either empty, standing for the root, or starts with "/" and has
// none at its end. With "/home/u" as the current folder, "../b//./c" goes from "/home/u" to
// "/home", then "/home/b", then "/home/b/c".
std::string PathKey(const std::string& APath) {
  // Lexically, as fs::path::lexically_normal does, without its allocations: "." and empty names
  // dropped, ".." taking the name before it away.
  std::string key = APath.starts_with('/') ? std::string() : CurrentFolder();
  // Each name brings its own "/" in front, so a root kept as "/" would give "//name".
  if (key == "/") key.clear();
  key.reserve(key.size() + APath.size() + 1);
  std::size_t at = 0;
  while (at <= APath.size()) {
    std::size_t slash = APath.find('/', at);
    if (slash == std::string::npos) slash = APath.size();
    const std::string_view name(APath.data() + at, slash - at);
    if (name == "..") {
      // At the root there is nothing left to take away: "/../a" gives "/a".
      const std::size_t last = key.rfind('/');
      key.resize(last == std::string::npos ? 0 : last);
    } else if (!name.empty() && name != ".") {
      key += '/';
      key += name;
    }
    at = slash + 1;
  }
  return key.empty() ? std::string("/") : key;
}

std::string ListedPathKey(const std::string& AName, const std::string& AListFolder, TNameLookup ALookup) {
  return PathKey(ResolveListedName(AName, AListFolder, NameExists, ALookup));
}

bool IsExcluded(const std::string& ARelative, const std::vector<std::string>& AGlobs) {
  if (AGlobs.empty()) return false;
  std::vector<std::string> tried;
  // For "build/x/a.tmp" this collects "build", "build/x" and the whole path, and beside them the
  // names "build", "x" and "a.tmp".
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
  // The extension is appended to the full name: "sums.txt" gives "sums.txt.sig".
  for (const char* extension : kSignatureExtensions) FOwn.insert(own + extension);
}

std::optional<TWalkItem> TUnlistedWalk::Next() {
  while (auto item = FWalk.Next()) {
    // Errors go out ahead of the filters, so no glob can hide an unreadable folder.
    if (!item->FError.empty()) return item;
    FKey = PathKey(item->FName);
    if (FOwn.contains(FKey) || FListed.contains(FKey)) continue;
    if (!FGlobs.empty() && IsExcluded(Relative(FKey), FGlobs)) continue;
    return item;
  }
  return std::nullopt;
}

std::string TUnlistedWalk::Relative(const std::string& AKey) const {
  for (const auto& folder : FFolders) {
    const std::size_t length = folder == "/" ? 0 : folder.size();
    // The "/" after the prefix keeps the folder "/data" from claiming "/data2/x".
    if (AKey.size() > length && AKey.compare(0, length, folder, 0, length) == 0 && AKey[length] == '/') {
      return AKey.substr(length + 1);
    }
  }
  return AKey;
}
