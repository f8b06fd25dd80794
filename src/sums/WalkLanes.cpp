// Walked files hashed side by side in the lanes.
#include "WalkLanes.h"

#include <sys/stat.h>

#include <string>

std::int64_t WalkLaneSize(const TWalkItem& AItem) {
  struct stat st {};
  if (!AItem.FError.empty() || ::stat(AItem.FName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

void HashWalkRun(TLanedRun<TWalkItem>& VRun, const std::vector<TWalkItem*>& AItems,
                 const std::vector<std::int64_t>& ASizes, std::size_t ASlot, const std::atomic<bool>* ACancel) {
  VRun.Clear();
  try {
    std::vector<const TWalkItem*> items;
    std::vector<std::string> paths;
    std::vector<std::int64_t> sizes;
    items.reserve(AItems.size());
    paths.reserve(AItems.size());
    sizes.reserve(AItems.size());
    for (std::size_t i = 0; i < AItems.size(); ++i) {
      if (!AItems[i]->FError.empty()) continue;  // a folder not walked is not opened
      items.push_back(AItems[i]);
      paths.push_back(AItems[i]->FName);
      sizes.push_back(i < ASizes.size() ? ASizes[i] : -1);
    }
    VRun.Hash(items, paths, sizes, ASlot, ACancel);
  } catch (...) {
    VRun.Clear();  // out of memory: every file is read alone
  }
}
