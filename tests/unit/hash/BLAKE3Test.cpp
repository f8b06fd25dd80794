// BLAKE3: the team's vectors on every path, b3sum at every length and tree edge on every path
// whatever the read sizes, and the same digest whatever the thread count. Ranges, early ends,
// repeated use and read errors are checked with every block digest in DigestTest.cpp.
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "hash/IdHashBLAKE3.h"
#include "rtl/Classes.h"
#include "rtl/FileStream.h"
#include "support/Oracles.h"
#include "support/Paths.h"
#include "support/TestFiles.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"

namespace {

// blake3_test_vectors.json: each case's input length and the first 32 bytes of its hash output;
// the input is the bytes 0, 1, ..., 250 repeated.
std::vector<TVector> LoadBlake3Vectors() {
  std::ifstream in(DataPath("blake3_test_vectors.json"));
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  // Each case reads "input_len": N, then "hash": "HEX...": the first 64 digits after it are kept.
  std::vector<TVector> vectors;
  const std::string lengthKey = "\"input_len\":";
  const std::string hashKey = "\"hash\": \"";
  for (std::size_t at = json.find(lengthKey); at != std::string::npos; at = json.find(lengthKey, at + 1)) {
    const std::size_t hash = json.find(hashKey, at);
    if (hash == std::string::npos) break;
    TVector v;
    const auto length = std::stoul(json.substr(at + lengthKey.size()));
    v.FSource = "blake3_test_vectors.json length " + std::to_string(length);
    for (std::size_t i = 0; i < length; ++i) v.FInput.push_back(static_cast<std::uint8_t>(i % 251));
    v.FExpected = ToUpper(json.substr(hash + hashKey.size(), 64));
    vectors.push_back(std::move(v));
  }
  return vectors;
}

std::string Hex(TIdHash& AHash, const TBytes& AData) { return Narrow(AHash.HashBytesAsHex(AData)); }

// b3sum's digests of the inputs, written to files; empty when b3sum is missing or fails.
std::vector<std::string> B3sumOf(const std::vector<TBytes>& AInputs) {
  const TTempDir dir;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < AInputs.size(); ++i) files.push_back(dir.Write(std::to_string(i), AInputs[i]));
  auto digests = oracle::B3sum(files);
  if (digests.size() != AInputs.size()) digests.clear();
  return digests;
}

constexpr std::size_t kKiB = 1024;

}  // namespace

TEST(BLAKE3, KnownAnswersOnEveryPath) {
  const std::vector<TVector> vectors = LoadBlake3Vectors();
  ASSERT_EQ(vectors.size(), 35u);
  TIdHashBLAKE3 hash;
  for (const auto& path : SupportedPaths("blake3")) {
    const TScopedPath scoped(path);
    for (const auto& v : vectors) EXPECT_EQ(Hex(hash, v.FInput), v.FExpected) << v.FSource << " " << path.FName;
  }
  // The plain tree that the fuzz target and the benchmarks compare with.
  for (const auto& v : vectors) EXPECT_EQ(ToHex(oracle::BLAKE3(v.FInput)), v.FExpected) << v.FSource;
}

TEST(BLAKE3, AgreesWithB3sumAtEveryLengthAndTreeEdgeOnEveryPathWhateverTheReadSizes) {
  if (!oracle::HaveB3sum()) GTEST_SKIP() << "b3sum is not installed";
  std::vector<TBytes> inputs;
  for (std::size_t n = 0; n <= 300; ++n) inputs.push_back(RandomBytes(n, 300 + n));
  // Around one chunk, the first joins, the small trees whose chunks fill 4, 8 or 16 lanes in part
  // (5, 10, 13, 15), a full group of 256 chunks and past it, 1 MiB.
  for (const std::size_t chunks : {1u, 2u, 3u, 4u, 5u, 8u, 10u, 13u, 15u, 16u, 17u, 256u, 257u, 1024u}) {
    for (const std::size_t n : {chunks * kKiB - 1, chunks * kKiB, chunks * kKiB + 1}) {
      inputs.push_back(RandomBytes(n, n));
    }
  }
  const std::vector<std::string> wants = B3sumOf(inputs);
  ASSERT_EQ(wants.size(), inputs.size()) << "b3sum failed";
  TIdHashBLAKE3 hash;
  for (const auto& path : SupportedPaths("blake3")) {
    const TScopedPath scoped(path);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const TBytes& data = inputs[i];
      EXPECT_EQ(Hex(hash, data), wants[i]) << data.size() << " " << path.FName;
      // Reads of 1 to 300 bytes, or up to 5000 on the long inputs.
      const std::int64_t maxRead = 1 + static_cast<std::int64_t>(i % 300) + (data.size() > 20000 ? 4700 : 0);
      for (const bool lend : {false, true}) {
        TChoppyStream stream(data, i, maxRead, lend);
        EXPECT_EQ(Narrow(hash.HashStreamAsHex(stream)), wants[i])
            << data.size() << " lend " << lend << " " << path.FName;
        EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(data.size()));
      }
    }
  }
}

// Past the size where the threads start, on sizes that cut the tree unevenly, through memory and
// through streams whose reads and views end anywhere: views valid until the next call (hashed
// before it, or the bytes hashed are others), and views kept valid (hashed while the next ones
// are lent, their edges held back a chunk at a time).
TEST(BLAKE3, EveryThreadCountGivesB3sumsDigest) {
  if (!oracle::HaveB3sum()) GTEST_SKIP() << "b3sum is not installed";
  const std::vector<TBytes> inputs = {RandomBytes(8 * kKiB * kKiB + 1, 1), RandomBytes(21 * kKiB * kKiB + 1023, 2),
                                      RandomBytes(16 * kKiB * kKiB, 3)};
  const std::vector<std::string> wants = B3sumOf(inputs);
  ASSERT_EQ(wants.size(), inputs.size()) << "b3sum failed";
  // The threads share out whole subtrees whatever the path; the paths are compared above.
  TIdHashBLAKE3 hash;
  for (const int threads : {1, 2, 4}) {
    hash.SetThreadCount(threads);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      EXPECT_EQ(Hex(hash, inputs[i]), wants[i]) << inputs[i].size() << " threads " << threads;
      using TViews = TChoppyStream::TViews;
      for (const auto& [lend, views] : {std::pair{false, TViews::Data}, std::pair{true, TViews::Data},
                                        std::pair{true, TViews::Brief}, std::pair{true, TViews::Kept}}) {
        TChoppyStream stream(inputs[i], i, 3 * 1000 * 1000, lend);
        stream.SetViews(views);
        EXPECT_EQ(Narrow(hash.HashStreamAsHex(stream)), wants[i])
            << inputs[i].size() << " threads " << threads << " lend " << lend << " views " << static_cast<int>(views);
      }
    }
  }
}

// With the hash given every processor the process may run on, a few of them get two threads
// each: on two processors (a thread of the test narrowed to them, as taskset does), four threads
// share the tree, through memory and through views kept valid, and the digest stays b3sum's.
TEST(BLAKE3, TwoThreadsAProcessorOnFewProcessorsGiveB3sumsDigest) {
  if (!oracle::HaveB3sum()) GTEST_SKIP() << "b3sum is not installed";
  const std::vector<TBytes> inputs = {RandomBytes(21 * kKiB * kKiB + 1023, 2)};
  const std::vector<std::string> wants = B3sumOf(inputs);
  ASSERT_EQ(wants.size(), inputs.size()) << "b3sum failed";
  cpu_set_t was;
  ASSERT_EQ(sched_getaffinity(0, sizeof(was), &was), 0);
  if (CPU_COUNT(&was) < 2) GTEST_SKIP() << "one processor only";
  std::vector<std::string> got;
  std::thread([&] {
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; taken < 2; ++cpu) {
      if (CPU_ISSET(cpu, &was)) {
        CPU_SET(cpu, &two);
        ++taken;
      }
    }
    if (sched_setaffinity(0, sizeof(two), &two) != 0) return;
    TIdHashBLAKE3 hash;
    hash.SetThreadCount(2);
    got.push_back(Hex(hash, inputs[0]));
    TChoppyStream stream(inputs[0], 0, 3 * 1000 * 1000, true);
    stream.SetViews(TChoppyStream::TViews::Kept);
    got.push_back(Narrow(hash.HashStreamAsHex(stream)));
  }).join();
  ASSERT_EQ(got.size(), 2U) << "the affinity could not be narrowed";
  EXPECT_EQ(got[0], wants[0]) << "memory";
  EXPECT_EQ(got[1], wants[0]) << "views kept";
}

// A mapped file whose windows are far smaller than the input, so that the views the threads share
// in place end at moving windows, and one mapped whole, whose views the threads go on hashing while
// the next are lent; and a file truncated under its mapping while the threads hash it: the digest
// of the memory, then a read error, never a digest (mapped whole, the one view lent is the last,
// and the pass itself asks the stream whether its touches faulted).
TEST(BLAKE3, ThreadsHashAMappedFileInPlaceAndATruncationIsAReadError) {
  const TBytes data = RandomBytes(24 * kKiB * kKiB + 3000, 12);
  const TTempDir dir;
  const std::string path = dir.Write("data.bin", data);
  const TFileStream::TMapping saved = TFileStream::Mapping();

  // A stream whose first large view is cut short under the threads' feet.
  class TTruncating : public TStream {
  public:
    TTruncating(TFileStream& AFile, std::string APath) : FFile(AFile), FPath(std::move(APath)) {}
    std::int64_t Read(void* ABuffer, std::int64_t ACount) override { return FFile.Read(ABuffer, ACount); }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override { return FFile.Seek(AOffset, AOrigin); }
    bool CanLend() const override { return true; }
    std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override { return LendLarge(AMaxCount); }
    std::span<const std::uint8_t> LendLarge(std::int64_t AMaxCount) override {
      const auto view = FFile.LendLarge(AMaxCount);
      if (!FCut && view.size() > 2 * kKiB * kKiB) FCut = ::truncate(FPath.c_str(), 100000) == 0;
      return view;
    }
    bool KeepsLentViews() const override { return FFile.KeepsLentViews(); }
    void CheckLentViews() override { FFile.CheckLentViews(); }
    bool FCut = false;

  private:
    TFileStream& FFile;
    std::string FPath;
  };
  for (const std::int64_t window : {3 * static_cast<std::int64_t>(kKiB * kKiB), saved.FWindow}) {
    TFileStream::SetMapping({64 * 1024, window});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    TIdHashBLAKE3 hash;
    hash.SetThreadCount(4);
    TFileStream file(UTF8ToString(path));
    EXPECT_TRUE(file.IsMapped());
    EXPECT_EQ(Narrow(hash.HashStreamAsHex(file)), ToHex(oracle::BLAKE3(data))) << "window " << window;
    EXPECT_EQ(file.KeepsLentViews(), window >= static_cast<std::int64_t>(data.size())) << "window " << window;

    TFileStream cut(UTF8ToString(path));
    TTruncating truncating(cut, path);
    EXPECT_THROW(hash.HashStream(truncating, 0, static_cast<std::int64_t>(data.size())), EReadError)
        << "window " << window;
    EXPECT_TRUE(truncating.FCut);
  }
  TFileStream::SetMapping(saved);
}

// The read fails on the caller's thread while the others work on the chunks before it: one error
// comes out, the threads are gone, and the object works again.
TEST(BLAKE3, AReadErrorInTheMiddleOfAThreadedTreeIsRaisedOnce) {
  const TBytes data = RandomBytes(30 * kKiB * kKiB + 5, 9);
  TIdHashBLAKE3 hash;
  hash.SetThreadCount(3);
  for (const bool lend : {false, true}) {
    TChoppyStream stream(data, 5, 2 * 1000 * 1000, lend);
    stream.FailAfter(17 * 1000 * 1000);
    EXPECT_THROW(hash.HashStream(stream), EReadError) << "lend " << lend;
  }
  EXPECT_EQ(Hex(hash, data), ToHex(oracle::BLAKE3(data)));
}

// Files hashed side by side lend their idle processors: the helpers change from batch to batch as
// the others take and give them back, the digest stays, and every one lent comes back, after an
// error too.
TEST(BLAKE3, ThreadsBorrowedFromABudgetBatchByBatchKeepTheDigestAndAreAllGivenBack) {
  const TBytes data = RandomBytes(40 * kKiB * kKiB + 777, 11);
  const std::string want = ToHex(oracle::BLAKE3(data));
  TThreadBudget budget(4);
  std::atomic<bool> stop = false;
  std::thread other([&] {  // another file's work, holding 0 to 3 processors at a time
    for (int round = 0; !stop; ++round) {
      const int taken = budget.TakeUpTo(round % 4);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      budget.Give(taken);
    }
  });
  TIdHashBLAKE3 hash;
  hash.SetThreadCount(4);
  hash.SetThreadBudget(&budget);
  for (const bool lend : {false, true}) {
    TChoppyStream stream(data, 7, 3 * 1000 * 1000, lend);
    EXPECT_EQ(Narrow(hash.HashStreamAsHex(stream)), want) << "lend " << lend;
    TChoppyStream failing(data, 7, 3 * 1000 * 1000, lend);
    failing.FailAfter(25 * 1000 * 1000);
    EXPECT_THROW(hash.HashStream(failing), EReadError) << "lend " << lend;
  }
  EXPECT_EQ(Hex(hash, data), want);
  stop = true;
  other.join();
  EXPECT_EQ(budget.TakeUpTo(10), 4);
}

TEST(BLAKE3, ThreadCountBelowOneCountsAsOne) {
  TIdHashBLAKE3 hash;
  EXPECT_EQ(hash.ThreadCount(), 1);
  hash.SetThreadCount(0);
  EXPECT_EQ(hash.ThreadCount(), 1);
  hash.SetThreadCount(-3);
  EXPECT_EQ(hash.ThreadCount(), 1);
}
