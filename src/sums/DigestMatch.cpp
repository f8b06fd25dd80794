// Whether the digests of a checksum entry belong to a file.
#include "DigestMatch.h"

#include <algorithm>
#include <array>

namespace {

bool Equal(const std::u16string& AValue, const std::string& AHex) {
  return AValue.size() == AHex.size() && std::equal(AValue.begin(), AValue.end(), AHex.begin(), [](char16_t v, char h) {
           return v == static_cast<unsigned char>(h);
         });
}

bool SizeDiffers(const TSumEntry& AEntry, const TFileValues& AKnown) {
  return AEntry.FSize && AKnown.FSize && *AEntry.FSize != *AKnown.FSize;
}

// The kinds a digest can be the value of, in its slots' order: each slot at the digest's length.
std::vector<TDigestKind> KindsOf(const TSumDigest& ADigest) {
  std::vector<TDigestKind> kinds;
  kinds.reserve(ADigest.FSlots.size());  // one allocation a line, not one a candidate
  for (const std::size_t slot : ADigest.FSlots) {
    if (const auto kind = KindOf(slot, ADigest.FHex.size())) kinds.push_back(*kind);
  }
  return kinds;
}

// MD2 runs at about 25 MB/s, thirty times slower than MD5: tried by its length alone (no tag, no
// extension, no list name settled it) only on a file this small, where its pass (40 us) costs
// about what opening and reading a small file does; on a larger one a mismatch would cost many
// readings' time in that one pass (4 KiB: 160 us, 3 s over 20,000 files). Named, it is computed
// whatever the size.
constexpr std::int64_t kSlowCandidateBytes = 1024;

bool IsSlow(const TDigestKind& AKind) { return ReportAlgorithms()[AKind.FSlot].FName == "md2"; }

}  // namespace

TReportPasses PassesFor(const std::vector<TDigestKind>& AKinds) {
  TReportPasses passes;
  for (const TDigestKind& kind : AKinds) passes.at(kind.FSlot) = PassOfKind(kind);
  return passes;
}

TDigestMatch MatchDigests(const TSumEntry& AEntry, TFileValues& VKnown, const TComputeValues& ACompute,
                          std::optional<std::size_t> AFirst) {
  TDigestMatch match;
  // A value is known when it is there at the kind's length; one of another length is not its.
  const auto known = [&](const TDigestKind& AKind) { return VKnown.FValues[AKind.FSlot].size() == AKind.FHexLength; };
  if (AEntry.FDigests.size() == 1) {
    const TSumDigest& digest = AEntry.FDigests.front();
    std::vector<TDigestKind> kinds = KindsOf(digest);
    if (AFirst) {
      const auto first =
          std::find_if(kinds.begin(), kinds.end(), [&](const TDigestKind& K) { return K.FSlot == *AFirst; });
      if (first != kinds.end()) std::rotate(kinds.begin(), first, first + 1);
    }
    // Whether AKind decides the entry: the listed size differs, or its value is the digest.
    const auto decides = [&](const TDigestKind& AKind) {
      if (SizeDiffers(AEntry, VKnown)) {
        match.FSizeDiffers = true;
        return true;
      }
      if (!Equal(VKnown.FValues[AKind.FSlot], digest.FHex)) return false;
      match.FMatch = true;
      match.FSlots = {AKind.FSlot};
      return true;
    };
    // Values already there first: a report that holds the MD4 spares reading the file for the MD5.
    // The kinds not known stay, in their order, where they were (no second vector a line).
    std::size_t kept = 0;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      if (!known(kinds[i])) {
        kinds[kept++] = kinds[i];
      } else if (decides(kinds[i])) {
        return match;
      }
    }
    kinds.resize(kept);
    const std::vector<TDigestKind>& missing = kinds;
    if (!missing.empty() && ACompute) {
      // The first candidate alone: it is what the line nearly always holds. On a mismatch every
      // other one at one more reading, so that a mismatch costs two readings however many share
      // the length.
      if (missing.size() == 1) {
        ACompute(missing, VKnown);
      } else {
        // The vector cut to its first kind and put back (no vector of one made a line): the
        // candidates are at most one a slot.
        std::array<TDigestKind, kAlgorithmCount> others{};
        const std::size_t count = std::min(kinds.size() - 1, others.size());
        std::copy_n(kinds.begin() + 1, count, others.begin());
        kinds.resize(1);
        ACompute(kinds, VKnown);
        kinds.insert(kinds.end(), others.begin(), others.begin() + static_cast<std::ptrdiff_t>(count));
      }
      if (decides(missing.front())) return match;
      std::vector<TDigestKind> rest;
      std::vector<TDigestKind> computed;  // at the first reading beside the first candidate
      for (std::size_t i = 1; i < missing.size(); ++i) {
        if (known(missing[i])) {
          computed.push_back(missing[i]);
        } else if (!IsSlow(missing[i]) || (VKnown.FSize && *VKnown.FSize <= kSlowCandidateBytes)) {
          rest.push_back(missing[i]);
        }
      }
      for (const TDigestKind& kind : computed) {
        if (decides(kind)) return match;
      }
      if (!rest.empty()) ACompute(rest, VKnown);
      for (const TDigestKind& kind : rest) {
        if (decides(kind)) return match;
      }
    }
    match.FMismatch = 0;
    return match;
  }
  std::vector<TDigestKind> missing;
  for (const auto& digest : AEntry.FDigests) {
    for (const TDigestKind& kind : KindsOf(digest)) {
      if (!known(kind) && std::find(missing.begin(), missing.end(), kind) == missing.end()) missing.push_back(kind);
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
