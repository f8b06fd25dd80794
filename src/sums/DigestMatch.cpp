// Whether the digests of a checksum entry belong to a file.
#include "DigestMatch.h"

#include <algorithm>

namespace {

bool Equal(const std::u16string& AValue, const std::string& AHex) {
  return AValue.size() == AHex.size() && std::equal(AValue.begin(), AValue.end(), AHex.begin(), [](char16_t v, char h) {
           return v == static_cast<unsigned char>(h);
         });
}

bool SizeDiffers(const TSumEntry& AEntry, const TFileValues& AKnown) {
  return AEntry.FSize && AKnown.FSize && *AEntry.FSize != *AKnown.FSize;
}

// The digests' lengths asked of their slots: a value of another length is set aside.
void AskLengths(const TSumEntry& AEntry, TFileValues& VKnown) {
  for (const auto& digest : AEntry.FDigests) {
    for (const std::size_t slot : digest.FSlots) {
      const TReportAlgorithm& row = ReportAlgorithms()[slot];
      const std::size_t length =
          digest.FHex.size() != row.FHexLength && HasDigestLength(row, digest.FHex.size()) ? digest.FHex.size() : 0;
      if (VKnown.FHexLengths[slot] != length) {
        VKnown.FHexLengths[slot] = length;
        VKnown.FValues[slot].clear();
      }
    }
  }
}

}  // namespace

TReportPasses PassesFor(const std::vector<std::size_t>& ASlots, const TFileValues& AKnown) {
  TReportPasses passes;
  for (const std::size_t slot : ASlots) {
    const TReportAlgorithm& row = ReportAlgorithms().at(slot);
    passes.at(slot) = AKnown.FHexLengths[slot] == 0 ? row.FPass : PassForDigestLength(row, AKnown.FHexLengths[slot]);
  }
  return passes;
}

TDigestMatch MatchDigests(const TSumEntry& AEntry, TFileValues& VKnown, const TComputeValues& ACompute) {
  TDigestMatch match;
  AskLengths(AEntry, VKnown);
  const auto known = [&](std::size_t ASlot) { return !VKnown.FValues[ASlot].empty(); };
  if (AEntry.FDigests.size() == 1) {
    const TSumDigest& digest = AEntry.FDigests.front();
    // Values already there first: a report that holds the MD4 spares reading the file for the MD5.
    std::vector<std::size_t> order;
    for (const std::size_t slot : digest.FSlots)
      if (known(slot)) order.push_back(slot);
    for (const std::size_t slot : digest.FSlots)
      if (!known(slot)) order.push_back(slot);
    for (const std::size_t slot : order) {
      if (!known(slot)) {
        if (!ACompute) continue;
        ACompute({slot}, VKnown);
      }
      if (SizeDiffers(AEntry, VKnown)) {
        match.FSizeDiffers = true;
        return match;
      }
      if (Equal(VKnown.FValues[slot], digest.FHex)) {
        match.FMatch = true;
        match.FSlots = {slot};
        return match;
      }
    }
    match.FMismatch = 0;
    return match;
  }
  std::vector<std::size_t> missing;
  for (const auto& digest : AEntry.FDigests) {
    for (const std::size_t slot : digest.FSlots) {
      if (!known(slot) && std::find(missing.begin(), missing.end(), slot) == missing.end()) missing.push_back(slot);
    }
  }
  if (!missing.empty() && ACompute) ACompute(missing, VKnown);
  if (SizeDiffers(AEntry, VKnown)) {
    match.FSizeDiffers = true;
    return match;
  }
  for (std::size_t i = 0; i < AEntry.FDigests.size(); ++i) {
    const TSumDigest& digest = AEntry.FDigests[i];
    const auto slot = std::find_if(digest.FSlots.begin(), digest.FSlots.end(),
                                   [&](std::size_t s) { return Equal(VKnown.FValues[s], digest.FHex); });
    if (slot == digest.FSlots.end()) {
      match.FSlots.clear();
      match.FMismatch = i;
      return match;
    }
    match.FSlots.push_back(*slot);
  }
  match.FMatch = true;
  return match;
}
