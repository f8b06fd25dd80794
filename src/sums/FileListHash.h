// The Files window's work without Qt: a list of files hashed side by side with the algorithms
// chosen, and a pasted checksum compared with every file of the list.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChecksumEntry.h"
#include "DigestMatch.h"
#include "FileListText.h"

// A file to hash: its row in the list, and its name (bytes, as Linux keeps them). A folder that
// could not be walked comes as an item with its error and is not opened.
struct TListItem {
  std::size_t FRow = 0;
  std::string FName;
  std::int64_t FSize = 0;  // when it was found, for the progress
  std::string FError;
};

// One file done: its size and the upper-case hex of each algorithm asked for, in their order,
// written one after the other; or the error that stopped it, in words as the main window's box
// shows it.
struct THashedItem {
  std::size_t FRow = 0;
  std::int64_t FSize = 0;
  std::string FHex;
  std::u16string FError;
};

struct TListRun {
  std::vector<std::size_t> FSlots;  // the algorithms, each value at its own length
  int FJobs = 1;                    // files hashed at once
  const std::atomic<bool>* FCancel = nullptr;
  std::atomic<std::int64_t>* FDone = nullptr;  // bytes of the files read so far, each file counted once
};

// Takes items from ANext until it has none (a folder's walk gives them as it finds them), hashes
// them on up to ARun.FJobs threads and hands each one done to AEmit, on the calling thread, in the
// items' order. A file that cannot be hashed is an item with its error, never the end of the run;
// a cancel ends it with EAbort.
void HashListItems(const std::function<std::optional<TListItem>()>& ANext, const TListRun& ARun,
                   const std::function<void(THashedItem&)>& AEmit);

// The items of APaths in the command line's recursive order (-r): files as named, folders with the
// files under them; AFirstRow is the row of the first.
class TListWalk {
public:
  TListWalk(std::vector<std::string> APaths, std::size_t AFirstRow);
  ~TListWalk();
  TListWalk(const TListWalk&) = delete;
  TListWalk& operator=(const TListWalk&) = delete;
  std::optional<TListItem> Next();

private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// A file whose values match the entry: for each of its digests, the slot it equals.
struct TListMatch {
  std::size_t FRow = 0;
  std::vector<std::size_t> FSlots;
};

// Compares AEntry with every file of AFiles through the one matcher: the values listed are
// taken as they are, a digest that fits an algorithm the list has not computed has that one
// computed (in the matcher's try order, on up to AJobs files at once). A file that can no longer be
// read does not match. Cancel: EAbort.
std::vector<TListMatch> MatchListed(const TSumEntry& AEntry, const std::vector<TListedFile>& AFiles, int AJobs,
                                    const std::atomic<bool>* ACancel);

// The names of the algorithms a pasted entry was compared as: "MD5, MD4 or MD2".
std::string TriedAlgorithms(const TSumEntry& AEntry);
