// A list of files hashed side by side, and a pasted checksum compared with all of them.
#include "FileListHash.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "FileValues.h"
#include "FileWalk.h"
#include "LaneBatcher.h"
#include "report/AlgorithmLookup.h"
#include "report/Messages.h"
#include "rtl/OrderedRun.h"
#include "rtl/SysUtils.h"

namespace {

std::vector<TDigestKind> OwnKinds(const std::vector<std::size_t>& ASlots) {
  std::vector<TDigestKind> kinds;
  kinds.reserve(ASlots.size());
  for (const std::size_t slot : ASlots) kinds.push_back(OwnKind(slot));
  return kinds;
}

// The list's one algorithm when the lanes take it: the files of a run hashed side by side.
std::optional<std::size_t> LaneSlot(const std::vector<std::size_t>& ASlots) {
  // The size is tested first, so front() is not reached on an empty list.
  if (ASlots.size() != 1 || !TLaneBatcher::Takes(ASlots.front())) return std::nullopt;
  return ASlots.front();
}

// The values of the run of files a thread is about to hash, side by side in the lanes.
thread_local TLanedRun<TListItem> tLaned;

// Fills the calling thread's tLaned ahead of the items' own turn in HashListItems, which looks
// each one up there by its address. Nothing is reported from here: errors of single files wait in
// their lane values, and a failure of the whole step leaves the items to be read one by one.
void HashRunInLanes(const std::vector<TListItem*>& AItems, std::size_t ASlot, const TListRun& ARun) {
  // Values of an earlier run must not be found again by an item that happens to sit at the same
  // address.
  tLaned.Clear();
  try {
    std::vector<const TListItem*> items;
    std::vector<std::string> paths;
    std::vector<std::int64_t> sizes;
    for (const TListItem* item : AItems) {
      if (!item->FError.empty()) continue;  // a folder not walked is not opened
      items.push_back(item);
      paths.push_back(item->FName);
      sizes.push_back(item->FSize);
    }
    TLaneProgress progress;
    if (ARun.FDone != nullptr) progress = [done = ARun.FDone](std::int64_t ABytes) { *done += ABytes; };
    tLaned.Hash(items, paths, sizes, ASlot, ARun.FCancel, progress);
  } catch (...) {
    tLaned.Clear();  // out of memory: every file is read alone
  }
}

}  // namespace

void HashListItems(const std::function<std::optional<TListItem>()>& ANext, const TListRun& ARun,
                   const std::function<void(THashedItem&)>& AEmit) {
  // With one algorithm that the lanes take, prepare hashes a run of files into tLaned and the step
  // for each item picks its value up there. Otherwise, and for items the lanes did not take, the
  // step reads the file through HashFileValues. Either way a file's failure becomes its item's
  // FError, and only EAbort leaves the step as an exception.
  const TReportPasses passes = PassesFor(OwnKinds(ARun.FSlots));
  const std::optional<std::size_t> laneSlot = LaneSlot(ARun.FSlots);
  // Without the lanes the run is the plain ordered one: each file hashed as soon as it is found.
  std::function<void(const std::vector<TListItem*>&, const std::vector<std::int64_t>&)> prepare;
  std::function<std::int64_t(const TListItem&)> sizeOf;
  if (laneSlot) {
    prepare = [&](const std::vector<TListItem*>& AItems, const std::vector<std::int64_t>& /*ASizes: the items'*/) {
      HashRunInLanes(AItems, *laneSlot, ARun);
    };
    // Items with an error are given -1 instead of a size, in line with HashRunInLanes, which
    // leaves them out.
    sizeOf = [](const TListItem& AItem) { return AItem.FError.empty() ? AItem.FSize : std::int64_t{-1}; };
  }
  RunOrdered<TListItem, THashedItem>(
      ANext,
      [&](TListItem& AItem) {
        THashedItem hashed;
        hashed.FRow = AItem.FRow;
        if (!AItem.FError.empty()) {
          hashed.FError = DisplayedMessage(UTF8ToString(AItem.FError));
          if (ARun.FDone != nullptr) *ARun.FDone += AItem.FSize;  // counted as done, as a file that failed
          return hashed;
        }
        if (const TLaneValue* laned = laneSlot ? tLaned.Of(&AItem) : nullptr; laned != nullptr && laned->FTaken) {
          try {
            if (laned->FError) std::rethrow_exception(laned->FError);
            hashed.FSize = laned->FSize;
            hashed.FHex = StringToUTF8(laned->FValue);
          } catch (const EAbort&) {
            // Caught ahead of Exception so that a cancel ends the run instead of being shown as
            // this file's error.
            throw;
          } catch (const Exception& e) {
            hashed.FError = DisplayedMessage(e.Message());
          }
          // Adds what the lanes have not counted yet, so that the file adds its FSize in total:
          // 400 for a size of 1000 with 600 counted.
          if (ARun.FDone != nullptr) *ARun.FDone += AItem.FSize - laned->FCounted;
          return hashed;
        }
        THashRequest request;
        request.FPasses = passes;
        request.FCancel = ARun.FCancel;
        // The file's share of the bytes: its passes' progress scaled to its size, counted once.
        std::int64_t counted = 0;
        const std::int64_t size = AItem.FSize;
        request.FOnProgress = [&](std::int64_t ADone, std::int64_t ATotal) {
          if (ARun.FDone == nullptr || ATotal <= 0) return;
          // For a size of 1000, 500 of 2000 bytes done gives 250; if 100 were counted before, 150
          // are added. The product is made in double because in 64-bit integers it could overflow.
          const auto now = static_cast<std::int64_t>(static_cast<double>(size) * static_cast<double>(ADone) /
                                                     static_cast<double>(ATotal));
          *ARun.FDone += now - counted;
          counted = now;
        };
        try {
          TReportValues values;
          hashed.FSize = HashFileValues(AItem.FName, request, values).FSize;
          for (const std::size_t slot : ARun.FSlots) hashed.FHex += StringToUTF8(values[slot]);
        } catch (const EAbort&) {
          throw;
        } catch (const Exception& e) {
          hashed.FError = DisplayedMessage(e.Message());
          // Drops values already appended, so an item with an error carries no partial hex.
          hashed.FHex.clear();
        }
        // Makes up the rest after rounding, a failure or a pass without progress, so the total
        // still reaches the sum of the sizes.
        if (ARun.FDone != nullptr) *ARun.FDone += size - counted;
        return hashed;
      },
      AEmit, ARun.FJobs, {}, prepare, {}, sizeOf);
  // The run may come back without an exception although the cancel was set, so it is asked once
  // more; the caller then gets EAbort and not a list that looks finished.
  if (ARun.FCancel != nullptr && *ARun.FCancel) throw EAbort();
}

struct TListWalk::TState {
  TState(std::vector<std::string> APaths, std::size_t AFirstRow)
      : FWalk(std::move(APaths), true), FNextRow(AFirstRow) {}
  TFileWalk FWalk;
  std::size_t FNextRow;
};

TListWalk::TListWalk(std::vector<std::string> APaths, std::size_t AFirstRow)
    : FState(std::make_unique<TState>(std::move(APaths), AFirstRow)) {}

// Defined here, where TState is complete, as the unique_ptr needs that to delete it.
TListWalk::~TListWalk() = default;

std::optional<TListItem> TListWalk::Next() {
  std::optional<TWalkItem> found = FState->FWalk.Next();
  if (!found) return std::nullopt;
  TListItem item;
  // A folder that could not be walked takes a row too, so rows stay consecutive: from 5 they run
  // 5, 6, 7.
  item.FRow = FState->FNextRow++;
  item.FName = std::move(found->FName);
  item.FError = std::move(found->FError);
  struct stat st {};
  // A failed stat leaves the size at 0 and is no error here; the size only serves progress, and
  // the file is still handed on to be hashed.
  if (item.FError.empty() && ::stat(item.FName.c_str(), &st) == 0) item.FSize = static_cast<std::int64_t>(st.st_size);
  return item;
}

std::vector<TListMatch> MatchListed(const TSumEntry& AEntry, const std::vector<TListedFile>& AFiles, int AJobs,
                                    const std::atomic<bool>* ACancel) {
  // Each file goes through MatchDigests with its listed values, and the compute callback hashes
  // the file for kinds the matcher still asks for. The items are pointers into AFiles, which must
  // stay unchanged until the run is over.
  std::size_t next = 0;
  std::vector<TListMatch> matches;
  RunOrdered<const TListedFile*, std::optional<TListMatch>>(
      [&]() -> std::optional<const TListedFile*> {
        // A cancel stops the supply of files; the check after the run turns it into EAbort, so
        // partial matches are not returned.
        if (next == AFiles.size() || (ACancel != nullptr && *ACancel)) return std::nullopt;
        return &AFiles[next++];
      },
      [&](const TListedFile*& AFile) -> std::optional<TListMatch> {
        const std::string& name = AFile->FName;
        TFileValues known;
        known.FSize = AFile->FSize;
        for (const auto& [slot, hex] : AFile->FValues) known.FValues[slot] = UTF8ToString(hex);
        const TComputeValues compute = [&name, ACancel](const std::vector<TDigestKind>& AKinds, TFileValues& VKnown) {
          THashRequest request;
          request.FPasses = PassesFor(AKinds);
          request.FCancel = ACancel;
          TReportValues values;
          VKnown.FSize = HashFileValues(name, request, values).FSize;
          // Puts the new values beside the listed ones in the slots the matcher reads, for the
          // kinds asked for alone.
          for (const TDigestKind& kind : AKinds) VKnown.FValues[kind.FSlot] = std::move(values[kind.FSlot]);
        };
        try {
          const TDigestMatch match = MatchDigests(AEntry, known, compute);
          if (match.FMatch) return TListMatch{AFile->FRow, match.FSlots};
        } catch (const EAbort&) {
          throw;
        } catch (const Exception&) {
          // a file that can no longer be read matches nothing; its row shows why already
        }
        return std::nullopt;
      },
      [&](std::optional<TListMatch>& AMatch) {
        if (AMatch) matches.push_back(std::move(*AMatch));
      },
      AJobs);
  if (ACancel != nullptr && *ACancel) throw EAbort();
  return matches;
}

std::string TriedAlgorithms(const TSumEntry& AEntry) {
  std::vector<std::string> names;
  for (const TSumDigest& digest : AEntry.FDigests) {
    for (const std::size_t slot : digest.FSlots) {
      std::string name = DisplayNameUtf8(slot);
      // An algorithm that fits several digests of the entry is named once, at its first place in
      // the order.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
  }
  return Enumerated(names, "or");
}
