// BLAKE3: the tree over the chunks, fed from a stream, and its work shared among threads.
#include "IdHashBLAKE3.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "IdHashBLAKE3Compress.h"
#include "IdHashBLAKE3Paths.h"
#include "IdHashBlocks.h"
#include "rtl/Processors.h"

namespace {

using namespace blake3;
using TChaining = std::array<std::uint8_t, kChainingSize>;

// Chunks hashed together before their parents: enough for the widest path's lanes at every level
// but the last few, and their chaining values stay in the first-level cache.
constexpr std::uint64_t kGroupChunks = 256;
// The smallest piece of the tree one thread takes while others take theirs: 1 MiB; and the
// largest, 8 MiB, so that the threads still end a view's pieces close together.
constexpr std::uint64_t kPieceChunks = 1024;
constexpr std::uint64_t kLargestPieceChunks = 8192;
// A stream that does not lend its memory is read this much at a time per thread.
constexpr std::int64_t kBatchPerThread = std::int64_t{4} << 20;
// A view this large is hashed in place by the threads (four pieces of kGroupChunks at the least);
// smaller ones are gathered into a batch.
constexpr std::int64_t kSharedView = std::int64_t{1} << 20;
// Up to this many threads, each processor gets two (ThreadsFor).
constexpr int kMostSharedThreads = 8;

// The threads for AProcessors processors (all those the process may run on): two on each of a
// few, so that the scheduler still gives the hash every processor's share while another task
// takes one of them. With one thread each, a task busy on processor 1 of `taskset -c 0,1` left
// both of ours on processor 0 (3 tasks on 2 processors are balanced as they stand): 0.28 s where
// four threads took 0.17 s; with the two processors free, four took 0.137 s and two 0.163 s, the
// pieces being shared from one queue. On many processors one taken costs little of the share,
// and each thread more costs its start: 15 threads on 15 gave 0.031 s, 30 gave 0.034 s.
int ThreadsFor(int AProcessors) { return std::max(AProcessors, std::min(2 * AProcessors, kMostSharedThreads)); }

// A full subtree of the tree: FCount (a power of 2) whole chunks from the chunk FCounter on.
struct TPiece {
  const std::uint8_t* FData;
  std::uint64_t FCounter;
  std::uint64_t FCount;
};

TChaining Subtree(const std::uint8_t* AData, std::uint64_t ACounter, std::uint64_t ACount);

// Threads that hash the pieces of one input's tree beside the caller's, for the length of one hash.
// The caller queues pieces in the tree's order and takes their chaining values back in that order
// as they are done; meanwhile it may lend the next view and queue its pieces, so that no thread
// waits for the others at the end of each view. Hashing a piece cannot fail (the bytes are in
// memory; a mapping that faults reads as zeros and is checked by its stream), so nothing is raised
// on a worker. Pieces not begun when the workers are destroyed (an error on the caller's thread)
// are dropped; those begun are finished first, as their bytes may go once the hash returns.
// The threads are started by the first of them, so that the caller's begins hashing at once, and
// end on their own once released, not joined: a thread's end costs some 0.1 ms of the system's
// time, and with 14 of them joined one after the other it was 2 to 17 ms at the end of every hash.
class TWorkers {
public:
  explicit TWorkers(int AExtra) : FQueue(std::make_shared<TQueue>()) {
    FQueue->FHelpers = static_cast<std::size_t>(std::max(AExtra, 0));
    if (AExtra <= 0) return;
    const auto serve = [](const std::shared_ptr<TQueue>& AQueue, std::size_t AIndex) { AQueue->Serve(AIndex); };
    // Without a further thread to be had, the pieces run on those there are, the caller's among them.
    try {
      std::thread([queue = FQueue, AExtra, serve] {
        try {
          for (int i = 1; i < AExtra; ++i) std::thread(serve, queue, static_cast<std::size_t>(i)).detach();
        } catch (const std::system_error&) {
        }
        serve(queue, 0);
      }).detach();
    } catch (const std::system_error&) {
    }
  }
  ~TWorkers() { FQueue->Release(); }
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  // How many of the workers take pieces from now on (the others wait).
  void SetHelpers(std::size_t AHelpers) { FQueue->SetHelpers(AHelpers); }
  // Queues a piece to be hashed, or (AValue given) one whose value the caller already has.
  void Add(const TPiece& APiece, const TChaining* AValue = nullptr) { FQueue->Add(APiece, AValue); }
  // Wakes the workers for the pieces queued.
  void Start() { FQueue->FWake.notify_all(); }
  // The chunks of the pieces queued and not yet taken by a thread.
  std::uint64_t Unclaimed() { return FQueue->Unclaimed(); }
  // Hashes the next piece not yet taken on the calling thread; false when there is none.
  bool HelpOne() { return FQueue->HelpOne(); }
  // Hands the values at the front of the queue that are done to AEach(value, count), in order.
  template <typename F>
  void TakeDone(F&& AEach) {
    for (const auto& [value, count] : FQueue->TakeDone()) AEach(value, count);
  }
  // Helps until every piece queued is done.
  void WaitAll() {
    while (HelpOne()) {
    }
    FQueue->WaitAll();
  }

private:
  // What the caller and the threads share; the threads hold it until they end.
  struct TQueue {
    struct TEntry {
      TPiece FPiece;
      TChaining FValue;
      bool FDone;
    };

    void SetHelpers(std::size_t AHelpers) {
      {
        std::lock_guard lock(FMutex);
        FHelpers = AHelpers;
      }
      FWake.notify_all();
    }
    void Add(const TPiece& APiece, const TChaining* AValue) {
      std::lock_guard lock(FMutex);
      FEntries.push_back({APiece, AValue != nullptr ? *AValue : TChaining{}, AValue != nullptr});
      if (AValue != nullptr && FNext == FBase + FEntries.size() - 1) ++FNext;  // nothing left to take there
      if (AValue == nullptr) {
        ++FOpen;
        FUnclaimed += APiece.FCount;
      }
    }
    std::uint64_t Unclaimed() {
      std::lock_guard lock(FMutex);
      return FUnclaimed;
    }
    bool HelpOne() {
      std::unique_lock lock(FMutex);
      if (FNext == FBase + FEntries.size()) return false;
      Run(lock);
      return true;
    }
    std::vector<std::pair<TChaining, std::uint64_t>> TakeDone() {
      std::vector<std::pair<TChaining, std::uint64_t>> done;
      std::lock_guard lock(FMutex);
      while (!FEntries.empty() && FEntries.front().FDone) {
        done.emplace_back(FEntries.front().FValue, FEntries.front().FPiece.FCount);
        FEntries.pop_front();
        ++FBase;
      }
      return done;
    }
    void WaitAll() {
      std::unique_lock lock(FMutex);
      FDone.wait(lock, [this] { return FOpen == 0; });
    }
    // The threads take no further piece and end; those hashing one finish it first.
    void Release() {
      std::unique_lock lock(FMutex);
      FStop = true;
      FWake.notify_all();
      FDone.wait(lock, [this] { return FRunning == 0; });
    }
    void Serve(std::size_t AIndex) {
      std::unique_lock lock(FMutex);
      for (;;) {
        FWake.wait(lock, [&] { return FStop || (AIndex < FHelpers && FNext < FBase + FEntries.size()); });
        if (FStop) return;
        Run(lock);
      }
    }

    // Takes the next piece (one is there) and hashes it without the lock. The entry stays where it
    // is: the queue only grows at the back and loses done entries at the front.
    void Run(std::unique_lock<std::mutex>& ALock) {
      TEntry& entry = FEntries[FNext - FBase];
      ++FNext;
      FUnclaimed -= entry.FPiece.FCount;
      // The next entries may be values already known; they need no thread.
      while (FNext < FBase + FEntries.size() && FEntries[FNext - FBase].FDone) ++FNext;
      ++FRunning;
      ALock.unlock();
      const TChaining value = Subtree(entry.FPiece.FData, entry.FPiece.FCounter, entry.FPiece.FCount);
      ALock.lock();
      entry.FValue = value;
      entry.FDone = true;
      --FRunning;
      if (--FOpen == 0 || (FStop && FRunning == 0)) FDone.notify_all();
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FDone;
    std::deque<TEntry> FEntries;
    std::uint64_t FBase = 0;       // the number of the entry at the front
    std::uint64_t FNext = 0;       // the number of the next entry to take
    std::size_t FOpen = 0;         // entries queued and not yet done
    std::uint64_t FUnclaimed = 0;  // the chunks of the entries not yet taken
    std::size_t FRunning = 0;      // entries being hashed now
    std::size_t FHelpers = 0;
    bool FStop = false;
  };

  std::shared_ptr<TQueue> FQueue;
};

TChaining Parent(const TChaining& ALeft, const TChaining& ARight) {
  std::uint8_t block[kBlockSize];
  std::memcpy(block, ALeft.data(), kChainingSize);
  std::memcpy(block + kChainingSize, ARight.data(), kChainingSize);
  const std::uint8_t* input = block;
  TChaining result;
  BLAKE3Paths().Function()(&input, 1, 1, 0, false, kParent, 0, 0, result.data());
  return result;
}

// The chaining values of complete subtrees, pushed left to right: after each push, the two on top
// are joined while more entries stand than ones in the binary count of chunks covered, so that
// each entry is the full subtree of one of the count's bits.
class TSubtreeStack {
public:
  void Push(const TChaining& AValue, std::uint64_t AChunksAfter) {
    FEntries[FSize++] = AValue;
    while (FSize > static_cast<std::size_t>(std::popcount(AChunksAfter))) {
      --FSize;
      FEntries[FSize - 1] = Parent(FEntries[FSize - 1], FEntries[FSize]);
    }
  }
  bool Empty() const { return FSize == 0; }
  TChaining Pop() { return FEntries[--FSize]; }

private:
  // One entry per bit of a 64-bit chunk count, and the one pushed before the joins: no heap, so
  // that a worker thread that hashes a subtree never allocates (glibc gives each thread that does
  // an arena of its own, mapped at its first allocation).
  std::array<TChaining, 65> FEntries;
  std::size_t FSize = 0;
};

// The chaining value of ACount (a power of 2, at most kGroupChunks) whole chunks from ACounter on.
TChaining Group(const std::uint8_t* AData, std::uint64_t ACounter, std::uint64_t ACount) {
  TBLAKE3Many* const many = BLAKE3Paths().Function();
  const std::uint8_t* inputs[kGroupChunks];
  alignas(64) std::uint8_t levelA[kGroupChunks * kChainingSize];
  alignas(64) std::uint8_t levelB[kGroupChunks / 2 * kChainingSize];
  for (std::uint64_t i = 0; i < ACount; ++i) inputs[i] = AData + i * kChunkSize;
  many(inputs, ACount, kBlocksPerChunk, ACounter, true, 0, kChunkStart, kChunkEnd, levelA);
  std::uint8_t* from = levelA;
  std::uint8_t* to = levelB;
  for (std::uint64_t n = ACount / 2; n > 0; n /= 2) {
    for (std::uint64_t i = 0; i < n; ++i) inputs[i] = from + i * 2 * kChainingSize;
    many(inputs, n, 1, 0, false, kParent, 0, 0, to);
    std::swap(from, to);
  }
  TChaining result;
  std::memcpy(result.data(), from, kChainingSize);
  return result;
}

// The chaining value of the full subtree of ACount (a power of 2) whole chunks from ACounter on.
TChaining Subtree(const std::uint8_t* AData, std::uint64_t ACounter, std::uint64_t ACount) {
  if (ACount <= kGroupChunks) return Group(AData, ACounter, ACount);
  TSubtreeStack stack;
  for (std::uint64_t done = 0; done < ACount; done += kGroupChunks) {
    stack.Push(Group(AData + done * kChunkSize, ACounter + done, kGroupChunks), done / kGroupChunks + 1);
  }
  return stack.Pop();
}

// The running tree of one input. Whole chunks are hashed only when at least one byte is known to
// follow them, so that the last chunk and the joins above it can take the root flag at the end.
// With workers, the pieces of what was fed are queued for the threads; their values are joined
// in order as they come back (Merge), and all of them by Drain, which must come before the bytes
// fed are gone.
class TTree {
public:
  TTree(TWorkers* AWorkers, int AThreads) : FWorkers(AWorkers), FThreads(AThreads) {}

  // The threads (the caller's among them) that share the chunks fed from now on.
  void SetThreads(int AThreads) {
    FThreads = AThreads;
    if (FWorkers != nullptr) FWorkers->SetHelpers(static_cast<std::size_t>(std::max(AThreads - 1, 0)));
  }

  void Feed(std::span<const std::uint8_t> AData) {
    while (!AData.empty()) {
      if (FCarryLength == kChunkSize) {  // a whole chunk held back, and more follows
        Chunks(FCarry, 1);
        FCarryLength = 0;
      }
      if (FCarryLength > 0 || AData.size() <= kChunkSize) {
        const std::size_t take = std::min(kChunkSize - FCarryLength, AData.size());
        std::memcpy(FCarry + FCarryLength, AData.data(), take);
        FCarryLength += take;
        AData = AData.subspan(take);
        continue;
      }
      const std::size_t whole = (AData.size() - 1) / kChunkSize;
      Chunks(AData.data(), whole);
      AData = AData.subspan(whole * kChunkSize);
    }
    if (FWorkers != nullptr) FWorkers->Start();
  }

  // The caller's thread hashes queued pieces until fewer are left than 16 MiB for each thread, so
  // that the others have work while it lends the next view (or is kept from running a while by
  // the machine's other work), and joins the values done. Counted in chunks, not pieces: a view's
  // last pieces are the small subtrees where it ends, and with two pieces a thread left the other
  // thread waited a quarter of the time on two processors (with 4 MiB a thread, 4 to 6 %; with 16,
  // 0.2 ms of 150).
  void KeepBusy() {
    if (FWorkers == nullptr) return;
    const std::uint64_t keep = 16 * kPieceChunks * static_cast<std::uint64_t>(FThreads);
    while (FWorkers->Unclaimed() >= keep && FWorkers->HelpOne()) {
    }
    Merge();
  }
  // Every piece queued hashed and joined: the bytes fed may go.
  void Drain() {
    if (FWorkers == nullptr) return;
    FWorkers->WaitAll();
    Merge();
  }

  // The digest: the last chunk (empty only for an empty input) joined with the subtrees before it.
  TChaining Finish() {
    Drain();
    std::uint32_t cv[8];
    std::copy(kIV.begin(), kIV.end(), cv);
    const std::size_t blocks = std::max<std::size_t>(1, (FCarryLength + kBlockSize - 1) / kBlockSize);
    for (std::size_t b = 0; b < blocks; ++b) {
      std::uint8_t block[kBlockSize] = {};
      const std::size_t length = std::min(kBlockSize, FCarryLength - std::min(FCarryLength, b * kBlockSize));
      std::memcpy(block, FCarry + b * kBlockSize, length);
      std::uint32_t flags = b == 0 ? kChunkStart : 0;
      if (b + 1 == blocks) flags |= kChunkEnd | (FChunks == 0 ? kRoot : 0);
      Compress(cv, block, FChunks, static_cast<std::uint32_t>(length), flags);
    }
    while (!FStack.Empty()) {
      std::uint8_t block[kBlockSize];
      const TChaining left = FStack.Pop();
      std::memcpy(block, left.data(), kChainingSize);
      for (std::size_t w = 0; w < 8; ++w) StoreWord(cv[w], block + kChainingSize + 4 * w);
      std::copy(kIV.begin(), kIV.end(), cv);
      Compress(cv, block, 0, static_cast<std::uint32_t>(kBlockSize), kParent | (FStack.Empty() ? kRoot : 0));
    }
    TChaining digest;
    for (std::size_t w = 0; w < 8; ++w) StoreWord(cv[w], digest.data() + 4 * w);
    return digest;
  }

private:
  void Merge() {
    FWorkers->TakeDone([this](const TChaining& AValue, std::uint64_t ACount) {
      FJoined += ACount;
      FStack.Push(AValue, FJoined);
    });
  }

  // ACount whole chunks that more input follows: cut into full subtrees that start at a multiple
  // of their size (the only ones the tree has), shared among the threads, pushed in order.
  void Chunks(const std::uint8_t* AData, std::uint64_t ACount) {
    const bool shared = FWorkers != nullptr && FThreads > 1;
    if (!shared) Drain();  // what the threads were given before goes first
    // With several threads, pieces of a quarter of a thread's share, 1 to 8 MiB: enough of them
    // that the threads end together, each of them under page tables of its own (a mapped file:
    // measured, 13% of the time went to the lock of a table that threads faulted under at once
    // with pieces of 512 KiB on 15 threads).
    const std::uint64_t cap =
        shared ? std::bit_floor(std::clamp<std::uint64_t>(ACount / (4 * static_cast<std::uint64_t>(FThreads)),
                                                          kPieceChunks, kLargestPieceChunks))
               : ~std::uint64_t{0};
    std::uint64_t counter = FChunks;
    for (std::uint64_t left = ACount; left > 0;) {
      std::uint64_t size = std::min(std::bit_floor(left), cap);
      if (counter != 0) size = std::min(size, counter & (~counter + 1));
      const TPiece piece{AData, counter, size};
      if (!shared) {
        FJoined += size;
        FStack.Push(Subtree(AData, counter, size), FJoined);
      } else if (AData == FCarry) {
        // The held-back chunk is overwritten by what comes next: hashed now, queued as a value.
        const TChaining value = Subtree(AData, counter, size);
        FWorkers->Add(piece, &value);
      } else {
        FWorkers->Add(piece);
      }
      AData += size * kChunkSize;
      counter += size;
      left -= size;
    }
    FChunks = counter;
  }

  TWorkers* FWorkers;
  int FThreads;
  std::uint8_t FCarry[kChunkSize] = {};
  std::size_t FCarryLength = 0;
  std::uint64_t FChunks = 0;  // whole chunks fed (hashed, or queued for the threads)
  std::uint64_t FJoined = 0;  // whole chunks whose values are on the stack
  TSubtreeStack FStack;
};

// Inputs of 2 to kSmallChunks chunks, held whole: every whole chunk in one call of the many-input
// compression (its vector lanes, where a tree fed chunk by chunk would hash a few at a time one by
// one), a partial last chunk alone, then each level's parents in one call, the odd node at the end
// of a level carried up, which builds the same tree as splitting at the largest power of two.
constexpr std::size_t kSmallChunks = 16;

TChaining SmallTree(std::span<const std::uint8_t> AData) {
  TBLAKE3Many* const many = BLAKE3Paths().Function();
  const std::size_t whole = AData.size() / kChunkSize;
  const std::size_t tail = AData.size() % kChunkSize;
  const std::size_t nodes = whole + (tail > 0 ? 1 : 0);
  const std::uint8_t* inputs[kSmallChunks];
  alignas(64) std::uint8_t level[kSmallChunks * kChainingSize];
  for (std::size_t i = 0; i < whole; ++i) inputs[i] = AData.data() + i * kChunkSize;
  many(inputs, whole, kBlocksPerChunk, 0, true, 0, kChunkStart, kChunkEnd, level);
  if (tail > 0) BLAKE3ChunkFunction()(AData.data() + whole * kChunkSize, tail, whole, 0, level + whole * kChainingSize);
  alignas(64) std::uint8_t next[kSmallChunks / 2 * kChainingSize];
  for (std::size_t n = nodes; n > 1;) {
    const std::size_t pairs = n / 2;
    for (std::size_t i = 0; i < pairs; ++i) inputs[i] = level + i * 2 * kChainingSize;
    many(inputs, pairs, 1, 0, false, kParent | (n == 2 ? kRoot : 0), 0, 0, next);
    std::memcpy(level, next, pairs * kChainingSize);
    if (n % 2 == 1) std::memmove(level + pairs * kChainingSize, level + (n - 1) * kChainingSize, kChainingSize);
    n = pairs + n % 2;
  }
  TChaining digest;
  std::memcpy(digest.data(), level, kChainingSize);
  return digest;
}

// An input of one chunk (at most 1024 bytes; none is one empty block): the root chunk in vector
// registers where the path has them (TBLAKE3Chunk), not the tree's block by block.
TChaining RootChunk(std::span<const std::uint8_t> AData) {
  TChaining digest;
  BLAKE3ChunkFunction()(AData.data(), AData.size(), 0, kRoot, digest.data());
  return digest;
}

}  // namespace

TIdHashBLAKE3::TIdHashBLAKE3() = default;

std::u16string TIdHashBLAKE3::RenderHex(const TByteBuffer& AHash) const { return WordsToHex(AHash, 8); }

TByteBuffer TIdHashBLAKE3::ComputeNative(TStream& AStream, std::int64_t ASize) {
  std::int64_t remaining = std::max<std::int64_t>(ASize, 0);
  if (remaining > 0 && remaining <= static_cast<std::int64_t>(kSmallChunks * kChunkSize)) {
    // A small input is gathered whole and hashed as one small tree; one that turns out shorter
    // than announced is hashed as far as it goes, as a larger one is. One view of all of it (a
    // small file's read-ahead buffer) is hashed in place: no buffer made and filled a file.
    std::int64_t filled = 0;
    std::span<const std::uint8_t> first;
    if (AStream.CanLend()) {
      first = AStream.LendLarge(remaining);
      if (static_cast<std::int64_t>(first.size()) == remaining) {
        const TChaining digest = first.size() > kChunkSize ? SmallTree(first) : RootChunk(first);
        return {digest.begin(), digest.end()};
      }
    }
    if (static_cast<std::int64_t>(FBuffer.size()) < remaining) FBuffer.resize(static_cast<std::size_t>(remaining));
    if (AStream.CanLend()) {
      if (!first.empty()) std::memcpy(FBuffer.data(), first.data(), first.size());
      filled = static_cast<std::int64_t>(first.size());
      while (!first.empty() && filled < remaining) {
        const auto view = AStream.LendLarge(remaining - filled);
        if (view.empty()) break;
        std::memcpy(FBuffer.data() + filled, view.data(), view.size());
        filled += static_cast<std::int64_t>(view.size());
      }
    } else {
      filled = ReadBlockFromStream(AStream, FBuffer, remaining, 0);
    }
    const std::span<const std::uint8_t> data(FBuffer.data(), static_cast<std::size_t>(filled));
    const TChaining digest = data.size() > kChunkSize ? SmallTree(data) : RootChunk(data);
    return {digest.begin(), digest.end()};
  }
  // No more threads than the processors this process may run on, unless the hash has all of them
  // (and no budget to share): then two a processor on a few (ThreadsFor).
  const int processors = ProcessorCount();  // those this process may run on (taskset, cpusets)
  int threads = FThreadCount > 1 ? std::min(FThreadCount, processors) : 1;
  if (FBudget == nullptr && threads > 1 && threads == processors) threads = ThreadsFor(processors);
  const std::int64_t batch = kBatchPerThread * threads;
  // Threads pay for themselves only on inputs of a few batches' worth of chunks.
  const bool threaded = threads > 1 && remaining > 2 * kBatchPerThread;
  std::unique_ptr<TWorkers> workers;
  if (threaded) workers = std::make_unique<TWorkers>(threads - 1);
  TTree tree(workers.get(), threaded ? threads : 1);
  // With a budget, the threads beyond the caller's are those it has free when a batch is hashed,
  // given back once it is. Without one, the threads go on with a view that the stream keeps valid
  // while the caller lends the next; other views are hashed before the next call on the stream.
  const auto feed = [&](std::span<const std::uint8_t> AData, bool AKept) {
    if (!threaded || FBudget == nullptr) {
      tree.Feed(AData);
      if (AKept) {
        tree.KeepBusy();
      } else {
        tree.Drain();
      }
      return;
    }
    struct TBorrowed {
      TThreadBudget& FBudget;
      int FCount;
      ~TBorrowed() { FBudget.Give(FCount); }
    } const borrowed{*FBudget, FBudget->TakeUpTo(threads - 1)};
    tree.SetThreads(1 + borrowed.FCount);
    tree.Feed(AData);
    tree.Drain();
  };

  const bool lend = AStream.CanLend();
  while (remaining > 0) {
    const std::int64_t want = std::min(remaining, batch);
    std::int64_t filled = 0;
    if (lend) {
      // Large views (a mapped file) are hashed in place by every thread, and keep the tree's
      // pieces large on one.
      const auto view = AStream.LendLarge(remaining);
      if (view.empty()) break;
      // Any view with one thread, or one that a few threads can share (a mapped file, memory).
      if (!threaded || static_cast<std::int64_t>(view.size()) >= std::min(want, kSharedView)) {
        feed(view, AStream.KeepsLentViews());
        remaining -= static_cast<std::int64_t>(view.size());
        continue;
      }
      tree.Drain();  // the buffer is filled again
      if (static_cast<std::int64_t>(FBuffer.size()) < want) FBuffer.resize(static_cast<std::size_t>(want));
      std::memcpy(FBuffer.data(), view.data(), view.size());
      filled = static_cast<std::int64_t>(view.size());
    }
    tree.Drain();
    filled += ReadBlockFromStream(AStream, FBuffer, want - filled, static_cast<std::int32_t>(filled));
    feed(std::span<const std::uint8_t>(FBuffer.data(), static_cast<std::size_t>(filled)), false);
    remaining -= filled;
    if (filled < want) break;
  }
  tree.Drain();
  // A mapped view whose last touches faulted (the file shrank under the threads) is a read error,
  // not a digest; no later call of the stream would say so.
  if (lend) AStream.CheckLentViews();
  const TChaining digest = tree.Finish();
  return {digest.begin(), digest.end()};
}
