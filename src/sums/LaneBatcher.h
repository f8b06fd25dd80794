// Many files hashed with one algorithm at once, in the vector lanes of TIdHashLanes (MD4, MD5,
// SHA-1, SHA-256): the one scheduler unit for every front end that hashes several files of one
// algorithm (the check, --create, the writer, --update, --compare and the Files window). No Qt.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// What the lanes made of one file.
struct TLaneValue {
  // False: the file was not hashed here (not a regular file, not to be opened, too large for the
  // lanes to balance, or the run was cancelled first); it goes the single-stream way, which says
  // why if it fails.
  bool FTaken = false;
  std::u16string FValue;  // the upper-case hex of its digest, as a report's pass gives it
  std::int64_t FSize = 0;
  std::int64_t FCounted = 0;  // of its bytes, those given to the progress as its lane hashed them
  std::exception_ptr FError;  // a taken file whose reading failed: what the report would raise
};

// The bytes of files hashed in the lanes as they are read, from the thread hashing them.
using TLaneProgress = std::function<void(std::int64_t ABytes)>;

class TLaneBatcher {
public:
  // Whether the lanes take the algorithm of ASlot (a row of ReportAlgorithms()) and beat the
  // single-stream engine on this processor (TIdHashLanes::Faster): false keeps every file on the
  // single-stream path. QUORVEL_HASH_PORTABLE=1 makes it false for every algorithm.
  static bool Takes(std::size_t ASlot);

  // Which files of a run of ASizes bytes hashed with ASlot's algorithm are hashed in the lanes: not
  // the largest while its lane would still run long after the others ran dry, slower than the single
  // stream alone (SHA-NI's for SHA-1 and SHA-256). The lanes take about max(T / 16, L) a lane's
  // time for a run of T bytes whose largest file has L; left out, that file costs L g / 16 more,
  // g the lanes' gain over the single stream when all sixteen are at work (TIdHashLanes::Faster:
  // about 8 for MD4 and MD5, taken as 2 for SHA-1 and 1 for SHA-256). The largest files are left
  // out one after the other while that is faster: among many small files, one of L bytes stays
  // while L < T / (17 - g); a few large files of about one size all stay, side by side.
  static std::vector<bool> Balanced(std::size_t ASlot, const std::vector<std::int64_t>& ASizes);

  // Hashes each file of APaths (bytes, as opened by name; ASizes as they were listed, -1 when not
  // known) with ASlot's algorithm, side by side, and gives each its value in APaths' order. The
  // largest are started first, so that the run ends with short files in every lane; each file is
  // opened only as a lane frees, so that no more than the lanes' count are open at once. A file
  // that does not balance (Balanced) is left to the single stream, and so is a file that would be
  // alone in the lanes. A file's failure is its own: every other file's value is intact. AOnBytes,
  // when given, is told the bytes as they are read. Once ACancel is set, no further file is taken
  // and those in the lanes end with EAbort at their next read. Raises nothing.
  // ALooks, when given, holds for each path the look that sized it (none: the opening looks itself).
  static std::vector<TLaneValue> Hash(const std::vector<std::string>& APaths, const std::vector<std::int64_t>& ASizes,
                                      std::size_t ASlot, const std::atomic<bool>* ACancel = nullptr,
                                      const TLaneProgress& AOnBytes = {},
                                      const std::vector<const struct stat*>& ALooks = {});

  // The files the lanes have taken in this process so far: what shows a front end's tests that
  // its runs went through the lanes.
  static std::uint64_t TakenSoFar();
};

// The values of the run of items a worker thread is about to hash (the ordered run shows a thread
// its run first), kept for each item while the thread works through them: one per thread.
template <class TItem>
class TLanedRun {
public:
  void Clear() { FValues.clear(); }

  // AItems, whose files are APaths of ASizes bytes, hashed side by side with ASlot's algorithm and
  // added to the run (TLaneBatcher::Hash); fewer than two are left to the single stream (one message
  // in the lanes is no faster than alone). Raises nothing: out of memory, the run is emptied and
  // every item reads its file alone.
  void Hash(const std::vector<const TItem*>& AItems, const std::vector<std::string>& APaths,
            const std::vector<std::int64_t>& ASizes, std::size_t ASlot, const std::atomic<bool>* ACancel,
            const TLaneProgress& AOnBytes = {}, const std::vector<const struct stat*>& ALooks = {}) {
    if (AItems.size() < 2) return;
    try {
      std::vector<TLaneValue> values = TLaneBatcher::Hash(APaths, ASizes, ASlot, ACancel, AOnBytes, ALooks);
      for (std::size_t i = 0; i < AItems.size(); ++i) FValues.emplace(AItems[i], std::move(values[i]));
    } catch (...) {
      FValues.clear();
    }
  }

  // What the lanes made of AItem (see FTaken); none when it is not in the run.
  const TLaneValue* Of(const TItem* AItem) const {
    const auto found = FValues.find(AItem);
    return found != FValues.end() ? &found->second : nullptr;
  }

private:
  std::unordered_map<const TItem*, TLaneValue> FValues;  // a run holds thousands of small files
};
