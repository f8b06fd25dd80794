// BLAKE3: the tree over the chunks, fed from a stream, and its work shared among threads.
#include "IdHashBLAKE3.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "IdHashBLAKE3Compress.h"
#include "IdHashBLAKE3Paths.h"
#include "IdHashBlocks.h"

namespace {

using namespace blake3;
using TChaining = std::array<std::uint8_t, kChainingSize>;

// Chunks hashed together before their parents: enough for the widest path's lanes at every level
// but the last few, and their chaining values stay in the first-level cache.
constexpr std::uint64_t kGroupChunks = 256;
// The smallest piece of the tree one thread takes while others take theirs: 1 MiB.
constexpr std::uint64_t kPieceChunks = 1024;
// A stream that does not lend its memory is read this much at a time per thread.
constexpr std::int64_t kBatchPerThread = std::int64_t{4} << 20;
// A view this large is hashed in place by the threads (four pieces of kGroupChunks at the least);
// smaller ones are gathered into a batch.
constexpr std::int64_t kSharedView = std::int64_t{1} << 20;

// The processors this process may run on (taskset, cgroups' cpusets), which may be fewer than the
// machine has.
int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return std::numeric_limits<int>::max();
  return std::max(1, CPU_COUNT(&set));
}

// Threads that run the pieces of one batch beside the caller's, for the length of one hash.
class TWorkers {
public:
  explicit TWorkers(int AExtra) {
    for (int i = 0; i < AExtra; ++i) FThreads.emplace_back([this, i] { Serve(static_cast<std::size_t>(i)); });
  }
  ~TWorkers() {
    {
      std::lock_guard lock(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    for (auto& thread : FThreads) thread.join();
  }
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  // Runs ATask(i) for every i below ACount, on AHelpers of the workers and the calling thread, and
  // returns when all are done. An exception of any task is raised here, once.
  void ForEach(std::size_t ACount, const std::function<void(std::size_t)>& ATask, std::size_t AHelpers) {
    {
      std::lock_guard lock(FMutex);
      FTask = &ATask;
      FCount = ACount;
      FNext.store(0);
      FHelpers = std::min(AHelpers, FThreads.size());
      FBusy = FHelpers;
      FError = nullptr;
      ++FGeneration;
    }
    FWake.notify_all();
    Work();
    std::unique_lock lock(FMutex);
    FDone.wait(lock, [this] { return FBusy == 0; });
    FTask = nullptr;
    if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
  }

private:
  void Work() {
    for (std::size_t i = FNext.fetch_add(1); i < FCount; i = FNext.fetch_add(1)) {
      try {
        (*FTask)(i);
      } catch (...) {
        std::lock_guard lock(FMutex);
        if (!FError) FError = std::current_exception();
        FNext.store(FCount);  // the others stop at their next piece
      }
    }
  }
  void Serve(std::size_t AIndex) {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [&] { return FStop || FGeneration != seen; });
        if (FStop) return;
        seen = FGeneration;
        if (AIndex >= FHelpers) continue;  // not one of this round's
      }
      Work();
      {
        std::lock_guard lock(FMutex);
        --FBusy;
      }
      FDone.notify_one();
    }
  }

  std::vector<std::thread> FThreads;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FDone;
  const std::function<void(std::size_t)>* FTask = nullptr;
  std::size_t FCount = 0;
  std::atomic<std::size_t> FNext{0};
  std::size_t FHelpers = 0;
  std::size_t FBusy = 0;
  std::uint64_t FGeneration = 0;
  bool FStop = false;
  std::exception_ptr FError;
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
    FEntries.push_back(AValue);
    while (FEntries.size() > static_cast<std::size_t>(std::popcount(AChunksAfter))) {
      const TChaining right = FEntries.back();
      FEntries.pop_back();
      FEntries.back() = Parent(FEntries.back(), right);
    }
  }
  bool Empty() const { return FEntries.empty(); }
  TChaining Pop() {
    const TChaining top = FEntries.back();
    FEntries.pop_back();
    return top;
  }

private:
  std::vector<TChaining> FEntries;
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
class TTree {
public:
  TTree(TWorkers* AWorkers, int AThreads) : FWorkers(AWorkers), FThreads(AThreads) {}

  // The threads (the caller's among them) that share the chunks fed from now on.
  void SetThreads(int AThreads) { FThreads = AThreads; }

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
  }

  // The digest: the last chunk (empty only for an empty input) joined with the subtrees before it.
  TChaining Finish() {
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
  struct TPiece {
    const std::uint8_t* FData;
    std::uint64_t FCounter;
    std::uint64_t FCount;
  };

  // ACount whole chunks that more input follows: cut into full subtrees that start at a multiple
  // of their size (the only ones the tree has), shared among the threads, pushed in order.
  void Chunks(const std::uint8_t* AData, std::uint64_t ACount) {
    // With several threads, pieces small enough that each thread gets a few of them, and large
    // enough that threads seldom fault in pages under the same page table at once (a mapped file:
    // measured, 13% of the time went to that table's lock with pieces of 512 KiB on 15 threads).
    const std::uint64_t cap =
        FThreads > 1
            ? std::bit_floor(std::max<std::uint64_t>(kPieceChunks, ACount / (4 * static_cast<std::uint64_t>(FThreads))))
            : ~std::uint64_t{0};
    FPieces.clear();
    std::uint64_t counter = FChunks;
    for (std::uint64_t left = ACount; left > 0;) {
      std::uint64_t size = std::min(std::bit_floor(left), cap);
      if (counter != 0) size = std::min(size, counter & (~counter + 1));
      FPieces.push_back({AData, counter, size});
      AData += size * kChunkSize;
      counter += size;
      left -= size;
    }
    FValues.resize(FPieces.size());
    const auto one = [this](std::size_t i) {
      FValues[i] = Subtree(FPieces[i].FData, FPieces[i].FCounter, FPieces[i].FCount);
    };
    if (FWorkers != nullptr && FThreads > 1 && FPieces.size() > 1) {
      FWorkers->ForEach(FPieces.size(), one, static_cast<std::size_t>(FThreads - 1));
    } else {
      for (std::size_t i = 0; i < FPieces.size(); ++i) one(i);
    }
    for (std::size_t i = 0; i < FPieces.size(); ++i) {
      FChunks += FPieces[i].FCount;
      FStack.Push(FValues[i], FChunks);
    }
  }

  TWorkers* FWorkers;
  int FThreads;
  std::uint8_t FCarry[kChunkSize] = {};
  std::size_t FCarryLength = 0;
  std::uint64_t FChunks = 0;  // whole chunks hashed and pushed
  TSubtreeStack FStack;
  std::vector<TPiece> FPieces;
  std::vector<TChaining> FValues;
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
  if (tail > 0) {
    std::uint32_t cv[8];
    std::copy(kIV.begin(), kIV.end(), cv);
    const std::size_t blocks = (tail + kBlockSize - 1) / kBlockSize;
    for (std::size_t b = 0; b < blocks; ++b) {
      std::uint8_t block[kBlockSize] = {};
      const std::size_t length = std::min(kBlockSize, tail - b * kBlockSize);
      std::memcpy(block, AData.data() + whole * kChunkSize + b * kBlockSize, length);
      std::uint32_t flags = b == 0 ? kChunkStart : 0;
      if (b + 1 == blocks) flags |= kChunkEnd;
      Compress(cv, block, whole, static_cast<std::uint32_t>(length), flags);
    }
    for (std::size_t w = 0; w < 8; ++w) StoreWord(cv[w], level + whole * kChainingSize + 4 * w);
  }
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

}  // namespace

TIdHashBLAKE3::TIdHashBLAKE3() = default;

std::u16string TIdHashBLAKE3::RenderHex(const TByteBuffer& AHash) const { return WordsToHex(AHash, 8); }

TByteBuffer TIdHashBLAKE3::ComputeNative(TStream& AStream, std::int64_t ASize) {
  std::int64_t remaining = std::max<std::int64_t>(ASize, 0);
  if (remaining > static_cast<std::int64_t>(kChunkSize) &&
      remaining <= static_cast<std::int64_t>(kSmallChunks * kChunkSize)) {
    // A small input is gathered whole and hashed as one small tree; one that turns out shorter
    // than announced is hashed as far as it goes, as a larger one is.
    if (static_cast<std::int64_t>(FBuffer.size()) < remaining) FBuffer.resize(static_cast<std::size_t>(remaining));
    std::int64_t filled = 0;
    if (AStream.CanLend()) {
      while (filled < remaining) {
        const auto view = AStream.LendLarge(remaining - filled);
        if (view.empty()) break;
        std::memcpy(FBuffer.data() + filled, view.data(), view.size());
        filled += static_cast<std::int64_t>(view.size());
      }
    } else {
      filled = ReadBlockFromStream(AStream, FBuffer, remaining, 0);
    }
    const std::span<const std::uint8_t> data(FBuffer.data(), static_cast<std::size_t>(filled));
    if (data.size() > kChunkSize) {
      const TChaining digest = SmallTree(data);
      return {digest.begin(), digest.end()};
    }
    TTree tree(nullptr, 1);
    tree.Feed(data);
    const TChaining digest = tree.Finish();
    return {digest.begin(), digest.end()};
  }
  // More threads than the processors this process may run on only take turns on them.
  const int threads = FThreadCount > 1 ? std::min(FThreadCount, UsableProcessors()) : 1;
  const std::int64_t batch = kBatchPerThread * threads;
  // Threads pay for themselves only on inputs of a few batches' worth of chunks.
  const bool threaded = threads > 1 && remaining > 2 * kBatchPerThread;
  std::unique_ptr<TWorkers> workers;
  if (threaded) workers = std::make_unique<TWorkers>(threads - 1);
  TTree tree(workers.get(), threaded ? threads : 1);
  // With a budget, the threads beyond the caller's are those it has free when a batch is hashed.
  const auto feed = [&](std::span<const std::uint8_t> AData) {
    if (!threaded || FBudget == nullptr) {
      tree.Feed(AData);
      return;
    }
    struct TBorrowed {
      TThreadBudget& FBudget;
      int FCount;
      ~TBorrowed() { FBudget.Give(FCount); }
    } const borrowed{*FBudget, FBudget->TakeUpTo(threads - 1)};
    tree.SetThreads(1 + borrowed.FCount);
    tree.Feed(AData);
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
        feed(view);
        remaining -= static_cast<std::int64_t>(view.size());
        continue;
      }
      if (static_cast<std::int64_t>(FBuffer.size()) < want) FBuffer.resize(static_cast<std::size_t>(want));
      std::memcpy(FBuffer.data(), view.data(), view.size());
      filled = static_cast<std::int64_t>(view.size());
    }
    filled += ReadBlockFromStream(AStream, FBuffer, want - filled, static_cast<std::int32_t>(filled));
    feed(std::span<const std::uint8_t>(FBuffer.data(), static_cast<std::size_t>(filled)));
    remaining -= filled;
    if (filled < want) break;
  }
  const TChaining digest = tree.Finish();
  return {digest.begin(), digest.end()};
}
