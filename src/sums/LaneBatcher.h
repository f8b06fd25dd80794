// Many files hashed with one algorithm at once, in the vector lanes of TIdHashLanes (MD4, MD5,
// SHA-1, SHA-256): the one scheduler unit for every front end that hashes several files of one
// algorithm (the check, and later the audit and the Files window). No Qt.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// What the lanes made of one file.
struct TLaneValue {
  // False: the file was not hashed here (not a regular file, not to be opened, too large for the
  // lanes, or the run was cancelled first); it goes the single-stream way, which says why if it fails.
  bool FTaken = false;
  std::u16string FValue;  // the upper-case hex of its digest, as a report's pass gives it
  std::int64_t FSize = 0;
  std::exception_ptr FError;  // a taken file whose reading failed: what the report would raise
};

class TLaneBatcher {
public:
  // Files of this size or more keep the single-stream path: one long message gains nothing from
  // the lanes (they pay off on many messages at once), and SHA-NI runs SHA-1 and SHA-256 faster.
  static constexpr std::int64_t kMaxLaneBytes = std::int64_t{1} << 20;

  // Whether the lanes take the algorithm of ASlot (a row of ReportAlgorithms()) and beat the
  // single-stream engine on this processor (TIdHashLanes::Faster): false keeps every file on the
  // single-stream path. QUORVEL_HASH_PORTABLE=1 makes it false for every algorithm.
  static bool Takes(std::size_t ASlot);

  // Hashes each file of APaths (bytes, as opened by name) with ASlot's algorithm, side by side, and
  // gives each its value in APaths' order. A file's failure is its own: every other file's value is
  // intact. Once ACancel is set, no further file is taken. Raises nothing.
  static std::vector<TLaneValue> Hash(const std::vector<std::string>& APaths, std::size_t ASlot,
                                      const std::atomic<bool>* ACancel = nullptr);
};

// The values of the run of items a worker thread is about to hash (the ordered run shows a thread
// its run first), kept for each item while the thread works through them: one per thread.
template <class TItem>
class TLanedRun {
public:
  void Clear() { FValues.clear(); }

  // AItems, whose files are APaths, hashed side by side with ASlot's algorithm and added to the run;
  // fewer than two are left to the single stream (one message in the lanes is no faster than
  // alone). Raises nothing: out of memory, the run is emptied and every item reads its file alone.
  void Hash(const std::vector<const TItem*>& AItems, const std::vector<std::string>& APaths, std::size_t ASlot,
            const std::atomic<bool>* ACancel) {
    if (AItems.size() < 2) return;
    try {
      std::vector<TLaneValue> values = TLaneBatcher::Hash(APaths, ASlot, ACancel);
      for (std::size_t i = 0; i < AItems.size(); ++i) FValues.emplace_back(AItems[i], std::move(values[i]));
    } catch (...) {
      FValues.clear();
    }
  }

  // What the lanes made of AItem (see FTaken); none when it is not in the run.
  const TLaneValue* Of(const TItem* AItem) const {
    for (const auto& [item, value] : FValues) {
      if (item == AItem) return &value;
    }
    return nullptr;
  }

private:
  std::vector<std::pair<const TItem*, TLaneValue>> FValues;
};
