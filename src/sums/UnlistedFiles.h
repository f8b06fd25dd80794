// The files under a folder that a checksum file does not list: what --audit reports as new and
// --update adds. Listed names and walked paths meet as absolute, lexically normal paths, so a
// checksum file audited from its parent folder, or with "./" and "\" in its names, still finds its
// own files.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ChecksumNames.h"
#include "FileWalk.h"

// APath as listed and walked paths are compared: absolute and lexically normal.
std::string PathKey(const std::string& APath);

// The path key of an entry's name, resolved as the check resolves it (the format's own unescaping
// is the parser's, "\" is tried as "/").
std::string ListedPathKey(const std::string& AName, const std::string& AListFolder, TNameLookup ALookup);

// Whether AFileName (a name under the folder, not a path) is left out by one of AGlobs. Each glob is
// matched (fnmatch) against the path below the folder, against each of its leading folders and
// against each single name on the way: "*.tmp", "cache", "build/*" all do what they say.
bool IsExcluded(const std::string& ARelative, const std::vector<std::string>& AGlobs);

// The regular files under AFolders (as -r walks them) that AListed does not hold, leaving out the
// checksum file AList itself and its signature files beside it (".sig", ".asc", ".gpg", ".sign",
// ".minisig"), and those AGlobs exclude. A folder that cannot be read comes as an item with
// FError, as in the walk.
class TUnlistedWalk {
public:
  TUnlistedWalk(const std::vector<std::string>& AFolders, const std::string& AList, std::vector<std::string> AGlobs,
                std::unordered_set<std::string> AListed);

  std::optional<TWalkItem> Next();
  // The path key (PathKey) of the item Next gave last, made once.
  const std::string& Key() const { return FKey; }
  // The path below the folder walked of the item whose key is AKey (its name as a checksum file
  // beside that folder would list it).
  std::string Relative(const std::string& AKey) const;

private:
  TFileWalk FWalk;
  std::vector<std::string> FFolders;     // keys of the folders walked
  std::unordered_set<std::string> FOwn;  // keys of the checksum file and its signatures
  std::vector<std::string> FGlobs;
  std::unordered_set<std::string> FListed;
  std::string FKey;
};

// The signature files a checksum file may have beside it.
inline constexpr const char* kSignatureExtensions[] = {".sig", ".asc", ".gpg", ".sign", ".minisig"};
