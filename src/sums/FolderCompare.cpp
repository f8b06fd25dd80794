// Two folders or checksum files compared file by file.
#include "FolderCompare.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "ChecksumParser.h"
#include "FileValues.h"
#include "FileWalk.h"
#include "WalkLanes.h"
#include "report/AlgorithmLookup.h"
#include "report/Messages.h"
#include "rtl/Classes.h"
#include "rtl/OrderedRun.h"
#include "rtl/SysUtils.h"

namespace {

struct TFile {
  std::string FHex;  // upper case
  std::optional<std::int64_t> FSize;
};

// One side: each file's digest by its name relative to the side (a folder's path under it, a
// checksum file's name as listed with "./" left out).
struct TSide {
  std::string FOperand;
  bool FFolder = false;
  std::vector<TSumEntry> FEntries;  // a checksum file's
  std::map<std::string, TFile> FFiles;
};

bool IsFolder(const std::string& AName) {
  struct stat status {};
  return ::stat(AName.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string Relative(std::string AName) {
  while (AName.starts_with("./")) AName.erase(0, 2);
  return AName;
}

std::string Join(const std::string& AOperand, const std::string& AName) {
  if (AName.empty()) return AOperand;
  return AOperand.ends_with('/') ? AOperand + AName : AOperand + '/' + AName;
}

std::vector<std::string_view> Components(std::string_view AName) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t slash = AName.find('/', start);
    parts.push_back(AName.substr(start, slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

// diff -r's order: a folder's entries in byte order, each subfolder's where it falls.
bool TreeOrder(const std::string& A, const std::string& B) { return Components(A) < Components(B); }

bool ReadList(TSide& VSide, std::vector<std::string>& VErrors) {
  std::ifstream in(VSide.FOperand, std::ios::binary);
  if (!in) {
    VErrors.push_back(VSide.FOperand + ": " + std::strerror(errno));
    return false;
  }
  TChecksumParser parser(VSide.FOperand);
  std::string line;
  while (std::getline(in, line)) parser.AddLine(line, VSide.FEntries);
  parser.Finish(VSide.FEntries);
  if (in.bad()) {
    VErrors.push_back(VSide.FOperand + ": cannot be read");
    return false;
  }
  if (VSide.FEntries.empty()) {
    VErrors.push_back(VSide.FOperand + ": no properly formatted checksum lines found");
    return false;
  }
  return true;
}

// The slots of which a checksum file gives a digest for every file it lists, in one line or in
// several (an untagged digest: the first of the algorithms of its length to try).
std::set<std::size_t> SlotsOfAll(const std::vector<TSumEntry>& AEntries) {
  std::map<std::string, std::set<std::size_t>> byName;
  for (const auto& entry : AEntries) {
    auto& slots = byName[Relative(entry.FName)];
    for (const auto& digest : entry.FDigests) {
      // A digest of another length than its row's own (BLAKE2b-256) cannot be compared with a file's.
      if (digest.FHex.size() == ReportAlgorithms()[digest.FSlots.front()].FHexLength)
        slots.insert(digest.FSlots.front());
    }
  }
  std::set<std::size_t> common = byName.begin()->second;
  for (const auto& named : byName) {
    std::erase_if(common, [&](std::size_t ASlot) { return !named.second.contains(ASlot); });
  }
  return common;
}

// The algorithm to compare by: ASlot when both sides have it, else the longest digest both have.
std::optional<std::size_t> ChooseSlot(const std::set<std::size_t>& AShared, std::optional<std::size_t> ASlot) {
  if (ASlot && AShared.contains(*ASlot)) return ASlot;
  std::optional<std::size_t> best;
  for (const std::size_t slot : AShared) {
    if (!best || ReportAlgorithms()[slot].FHexLength > ReportAlgorithms()[*best].FHexLength) best = slot;
  }
  return best;
}

void TakeList(TSide& VSide, std::size_t ASlot, std::vector<std::string>& VErrors) {
  for (const auto& entry : VSide.FEntries) {
    for (const auto& digest : entry.FDigests) {
      if (digest.FSlots.front() != ASlot) continue;
      const std::string name = Relative(entry.FName);
      const auto [it, added] = VSide.FFiles.emplace(name, TFile{digest.FHex, entry.FSize});
      if (!added && it->second.FHex != digest.FHex) {
        VErrors.push_back(VSide.FOperand + ": " + name + " is listed twice, with different digests");
      }
      break;
    }
  }
}

// A file of a folder hashed, or why it could not be.
struct THashed {
  std::string FName;  // relative to the folder
  std::string FHex;
  std::int64_t FSize = 0;
  std::string FError;
  bool FTrouble = false;  // FError is of the file itself, which is then left out on both sides
};

// The files of the run a thread is about to hash, side by side in the lanes.
thread_local TLanedRun<TWalkItem> tLaned;

void HashFolder(TSide& VSide, std::size_t ASlot, int AJobs, std::set<std::string>& VTroubled,
                std::vector<std::string>& VErrors, const TCompareHashFile& AOnHash) {
  const std::string prefix = VSide.FOperand.ends_with('/') ? VSide.FOperand : VSide.FOperand + '/';
  TFileWalk walk({VSide.FOperand}, true);
  THashRequest request;
  request.FPasses = PassesOf(ASlot);
  request.FKinds = fkRegular;
  // A folder is hashed with the one algorithm of the comparison: in the lanes when they take it.
  const bool lanes = TLaneBatcher::Takes(ASlot);
  std::function<void(const std::vector<TWalkItem*>&, const std::vector<std::int64_t>&)> prepare;
  std::function<std::int64_t(const TWalkItem&)> sizeOf;
  if (lanes) {
    prepare = [ASlot](const std::vector<TWalkItem*>& AItems, const std::vector<std::int64_t>& ASizes) {
      HashWalkRun(tLaned, AItems, ASizes, ASlot);
    };
    sizeOf = WalkLaneSize;
  }
  RunOrdered<TWalkItem, THashed>(
      [&]() -> std::optional<TWalkItem> {
        auto item = walk.Next();
        if (item && item->FError.empty() && AOnHash) AOnHash(item->FName);
        return item;
      },
      [&](TWalkItem& AItem) {
        THashed hashed;
        if (!AItem.FError.empty()) {
          hashed.FError = AItem.FError;
          return hashed;
        }
        hashed.FName = AItem.FName.starts_with(prefix) ? AItem.FName.substr(prefix.size()) : AItem.FName;
        try {
          if (const TLaneValue* laned = lanes ? tLaned.Of(&AItem) : nullptr; laned != nullptr && laned->FTaken) {
            if (laned->FError) std::rethrow_exception(laned->FError);
            hashed.FSize = laned->FSize;
            hashed.FHex = StringToUTF8(laned->FValue);
          } else {
            TReportValues values;
            hashed.FSize = HashFileValues(AItem.FName, request, values).FSize;
            hashed.FHex = StringToUTF8(values[ASlot]);
          }
        } catch (const Exception& e) {
          hashed.FError = StringToUTF8(DisplayedMessage(e.Message()));
          hashed.FTrouble = true;
        }
        return hashed;
      },
      [&](THashed& AHashed) {
        if (!AHashed.FError.empty()) VErrors.push_back(AHashed.FError);
        if (AHashed.FTrouble) VTroubled.insert(AHashed.FName);
        if (AHashed.FError.empty()) VSide.FFiles.emplace(AHashed.FName, TFile{AHashed.FHex, AHashed.FSize});
      },
      AJobs, {}, prepare, {}, sizeOf);
}

std::string EmptyDigest(std::size_t ASlot) {
  TMemoryStream empty;
  return StringToUTF8(ReportAlgorithms()[ASlot].FPass(empty, {}));
}

std::set<std::string> FoldersOf(const std::map<std::string, TFile>& AFiles) {
  std::set<std::string> folders;
  for (const auto& [name, file] : AFiles) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
      folders.insert(name.substr(0, slash));
    }
  }
  return folders;
}

}  // namespace

TCompareResult CompareTrees(const std::string& AFirst, const std::string& ASecond, std::optional<std::size_t> ASlot,
                            int AJobs, const TCompareHashFile& AOnHash) {
  TCompareResult result;
  TSide a{AFirst, IsFolder(AFirst), {}, {}};
  TSide b{ASecond, IsFolder(ASecond), {}, {}};
  std::set<std::size_t> shared;
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) shared.insert(slot);
  for (TSide* side : {&a, &b}) {
    if (side->FFolder) continue;
    if (!ReadList(*side, result.FErrors)) return result;
    const auto slots = SlotsOfAll(side->FEntries);
    std::erase_if(shared, [&](std::size_t ASlotOf) { return !slots.contains(ASlotOf); });
  }
  std::optional<std::size_t> slot;
  if (a.FFolder && b.FFolder) {
    slot = ASlot ? ASlot : SlotForName("sha256");
  } else {
    slot = ChooseSlot(shared, ASlot);
  }
  if (!slot) {
    result.FErrors.push_back(AFirst + " and " + ASecond + " share no algorithm: they cannot be compared");
    return result;
  }
  std::set<std::string> troubled;
  for (TSide* side : {&a, &b}) {
    if (side->FFolder) {
      HashFolder(*side, *slot, AJobs, troubled, result.FErrors, AOnHash);
    } else {
      TakeList(*side, *slot, result.FErrors);
    }
  }

  // A list made of the folder from outside it (hashdeep -r -l A, sha256sum A/*) names its files
  // "A/x": then they are the folder's "x".
  for (TSide* list : {&a, &b}) {
    const TSide& folder = list == &a ? b : a;
    if (list->FFolder || !folder.FFolder || list->FFiles.empty()) continue;
    std::string prefix = Relative(folder.FOperand);
    while (prefix.ends_with('/')) prefix.pop_back();
    prefix += '/';
    if (!std::all_of(list->FFiles.begin(), list->FFiles.end(),
                     [&](const auto& AFile) { return AFile.first.starts_with(prefix); })) {
      continue;
    }
    std::map<std::string, TFile> inside;
    for (auto& [name, file] : list->FFiles) inside.emplace(name.substr(prefix.size()), std::move(file));
    list->FFiles = std::move(inside);
  }

  std::vector<std::string> names;
  for (const TSide* side : {&a, &b}) {
    for (const auto& [name, file] : side->FFiles) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), TreeOrder);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const std::set<std::string> foldersA = FoldersOf(a.FFiles);
  const std::set<std::string> foldersB = FoldersOf(b.FFiles);

  // Where a file of B that A does not have may have come from: a file of A that B does not have,
  // or else any file of A with its content; never an empty file.
  const std::string empty = EmptyDigest(*slot);
  const auto nonEmpty = [&](const TFile& AFile) { return AFile.FSize ? *AFile.FSize > 0 : AFile.FHex != empty; };
  std::map<std::string, std::string> goneByDigest;
  std::map<std::string, std::string> anyByDigest;
  for (const auto& name : names) {
    const auto it = a.FFiles.find(name);
    if (it == a.FFiles.end() || troubled.contains(name) || !nonEmpty(it->second)) continue;
    anyByDigest.emplace(it->second.FHex, name);
    if (!b.FFiles.contains(name)) goneByDigest.emplace(it->second.FHex, name);
  }

  std::set<std::string> conflicts;    // a file on one side, a folder on the other
  std::set<std::string> onlyFolders;  // "Only in" lines of folders, given once
  for (const auto& name : names) {
    if (troubled.contains(name)) continue;
    const auto inA = a.FFiles.find(name);
    const auto inB = b.FFiles.find(name);
    if (inA != a.FFiles.end() && inB != b.FFiles.end()) {
      if (inA->second.FHex != inB->second.FHex) {
        result.FLines.push_back("Files " + Join(a.FOperand, name) + " and " + Join(b.FOperand, name) + " differ");
        result.FDiffer = true;
      }
      continue;
    }
    const bool fromA = inA != a.FFiles.end();
    const TSide& side = fromA ? a : b;
    const std::set<std::string>& otherFolders = fromA ? foldersB : foldersA;
    result.FDiffer = true;
    const auto parts = Components(name);
    std::string folder;  // the part of the name both sides have as a folder
    bool reported = false;
    for (std::size_t k = 0; k < parts.size() && !reported; ++k) {
      const std::string path = folder.empty() ? std::string(parts[k]) : folder + '/' + std::string(parts[k]);
      if (conflicts.contains(path)) {
        reported = true;
      } else if (k + 1 == parts.size() && otherFolders.contains(path)) {
        conflicts.insert(path);
        result.FLines.push_back("File " + Join(a.FOperand, path) + (fromA ? " is a regular file" : " is a directory") +
                                " while file " + Join(b.FOperand, path) +
                                (fromA ? " is a directory" : " is a regular file"));
        reported = true;
      } else if (k + 1 == parts.size() || !otherFolders.contains(path)) {
        if (k + 1 == parts.size() || onlyFolders.insert((fromA ? "A/" : "B/") + path).second) {
          result.FLines.push_back("Only in " + Join(side.FOperand, folder) + ": " + std::string(parts[k]));
        }
        reported = true;
      }
      folder = path;
    }
    if (!fromA && nonEmpty(inB->second)) {
      const std::string* from = nullptr;
      for (const auto* candidates : {&goneByDigest, &anyByDigest}) {
        const auto found = candidates->find(inB->second.FHex);
        if (!from && found != candidates->end()) from = &found->second;
      }
      if (from) result.FLines.push_back(Join(b.FOperand, name) + ": same content as " + Join(a.FOperand, *from));
    }
  }
  return result;
}
