// Many messages in vector lanes: every lane's digest equals the single-stream engine's, on every
// path the processor has, over one table of batches (lengths around the block edges, lanes that
// end together and one by one, more messages than lanes, short reads, streams that fail mid-read).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hash/IdHashLanes.h"
#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "rtl/Classes.h"
#include "support/Paths.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"

namespace {

struct TAlgorithm {
  const char* FName;
  const char* FStep;  // the engine step whose paths the lanes run on
  TLaneAlgorithm FLanes;
  std::function<std::unique_ptr<TIdHash>()> FCreate;
};

const TAlgorithm kAlgorithms[] = {
    {"MD4", "md4lanes", TLaneAlgorithm::MD4, [] { return std::make_unique<TIdHashMessageDigest4>(); }},
    {"MD5", "md5lanes", TLaneAlgorithm::MD5, [] { return std::make_unique<TIdHashMessageDigest5>(); }},
    {"SHA1", "sha1lanes", TLaneAlgorithm::SHA1, [] { return std::make_unique<TIdHashSHA1>(); }},
    {"SHA256", "sha256lanes", TLaneAlgorithm::SHA256, [] { return std::make_unique<TIdHashSHA256>(); }},
};

void PrintTo(const TAlgorithm& AAlgorithm, std::ostream* AOut) { *AOut << AAlgorithm.FName; }

enum class TFeed {
  Lent,        // memory lent in views as large as asked for
  Read,        // copied by reads as large as asked for
  ChoppyLent,  // views of 1 to 100 bytes
  ChoppyRead,  // reads of 1 to 100 bytes
};

struct TBatch {
  const char* FName;
  std::vector<std::size_t> FLengths;
  TFeed FFeed;
  std::int64_t FReadSize = TIdHashLanes::kDefaultReadSize;
  std::vector<std::size_t> FFailing = {};  // messages whose stream fails halfway through
  std::vector<std::size_t> FShort = {};    // messages whose stream claims 100 bytes more than it holds
};

std::vector<std::size_t> Lengths(std::size_t AFrom, std::size_t ATo, std::vector<std::size_t> AMore = {}) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = AFrom; n <= ATo; ++n) lengths.push_back(n);
  lengths.insert(lengths.end(), AMore.begin(), AMore.end());
  return lengths;
}

const std::vector<std::size_t> kEdges = Lengths(0, 130, {1000, 65535, 65536, 65537});

const TBatch kBatches[] = {
    // 135 messages of mixed lengths: more than the lanes, ending one by one.
    {"every length around the block edges, lent", kEdges, TFeed::Lent},
    {"every length around the block edges, read", kEdges, TFeed::Read},
    // Blocks that span two reads, joined in the lane's own buffer.
    {"reads of 100 bytes", kEdges, TFeed::Read, 100},
    {"views of 1 to 100 bytes", Lengths(0, 130, {1000, 4097}), TFeed::ChoppyLent},
    {"reads of 1 to 100 bytes", Lengths(0, 130, {1000, 4097}), TFeed::ChoppyRead},
    // Every lane ends at the same block: one padding block each, two each, a whole block each.
    {"sixteen of 1000 bytes", std::vector<std::size_t>(16, 1000), TFeed::Lent},
    {"thirty-two of 55 bytes", std::vector<std::size_t>(32, 55), TFeed::Lent},
    {"thirty-two of 56 bytes", std::vector<std::size_t>(32, 56), TFeed::Read},
    {"sixteen empty", std::vector<std::size_t>(16, 0), TFeed::Read},
    {"fewer than the lanes", {3, 64, 65537}, TFeed::Lent},
    // One stream's error is that message's alone.
    {"two streams fail mid-read",
     {1000, 65537, 5000, 200, 64, 70000, 3000, 130, 129, 1},
     TFeed::Read,
     TIdHashLanes::kDefaultReadSize,
     {1, 5}},
    {"a stream fails among short reads", Lengths(100, 140), TFeed::ChoppyRead, TIdHashLanes::kDefaultReadSize, {7}},
    // A file that shrank: the message ends where the stream does, as in the single-stream engine.
    {"streams that end before their size",
     {0, 1000, 65537, 64, 3},
     TFeed::Read,
     TIdHashLanes::kDefaultReadSize,
     {},
     {0, 2, 3}},
};

std::unique_ptr<TChoppyStream> StreamOf(const TBytes& AData, TFeed AFeed, std::uint64_t ASeed) {
  const bool choppy = AFeed == TFeed::ChoppyLent || AFeed == TFeed::ChoppyRead;
  const bool lend = AFeed == TFeed::Lent || AFeed == TFeed::ChoppyLent;
  return std::make_unique<TChoppyStream>(AData, ASeed, choppy ? 100 : std::int64_t{1} << 40, lend);
}

class Lanes : public ::testing::TestWithParam<TAlgorithm> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryAlgorithm, Lanes, ::testing::ValuesIn(kAlgorithms),
                         [](const auto& AInfo) { return std::string(AInfo.param.FName); });

TEST_P(Lanes, EveryLaneGivesTheSingleStreamDigestOrItsOwnStreamsError) {
  const TAlgorithm& algorithm = GetParam();
  for (const TPath& path : SupportedPaths(algorithm.FStep)) {
    const TScopedPath use(path);
    for (const TBatch& batch : kBatches) {
      SCOPED_TRACE(path.FName + ": " + batch.FName);
      std::vector<TBytes> data;
      std::vector<std::unique_ptr<TChoppyStream>> streams;
      for (std::size_t i = 0; i < batch.FLengths.size(); ++i) {
        data.push_back(RandomBytes(batch.FLengths[i], 1000 + i));
        streams.push_back(StreamOf(data.back(), batch.FFeed, i));
      }
      for (const std::size_t i : batch.FFailing) streams[i]->FailAfter(static_cast<std::int64_t>(data[i].size() / 2));
      for (const std::size_t i : batch.FShort) streams[i]->ClaimSize(static_cast<std::int64_t>(data[i].size()) + 100);

      // Twenty submitted at first, then one more as each result comes out, as a caller walking
      // many files would keep them open.
      TIdHashLanes lanes(algorithm.FLanes, batch.FReadSize);
      std::size_t submitted = 0;
      for (; submitted < std::min<std::size_t>(20, streams.size()); ++submitted) {
        lanes.Submit(submitted, *streams[submitted]);
      }
      std::map<std::uint64_t, TLaneResult> results;
      while (auto result = lanes.Next()) {
        EXPECT_TRUE(results.emplace(result->FId, std::move(*result)).second) << "a message ended twice";
        if (submitted < streams.size()) {
          lanes.Submit(submitted, *streams[submitted]);
          ++submitted;
        }
      }
      EXPECT_EQ(lanes.Outstanding(), 0u);
      ASSERT_EQ(results.size(), streams.size());

      for (std::size_t i = 0; i < data.size(); ++i) {
        const TLaneResult& result = results.at(i);
        const bool fails = std::find(batch.FFailing.begin(), batch.FFailing.end(), i) != batch.FFailing.end();
        if (fails) {
          ASSERT_TRUE(result.FError) << "message " << i;
          EXPECT_THROW(std::rethrow_exception(result.FError), EReadError);
          EXPECT_TRUE(result.FDigest.empty());
          continue;
        }
        EXPECT_FALSE(result.FError) << "message " << i;
        EXPECT_EQ(ToHex(result.FDigest), ToHex(algorithm.FCreate()->HashBytes(data[i])))
            << "message " << i << ", " << data[i].size() << " bytes";
      }
    }
  }
}

// Messages cut from one buffer 64 KiB apart start at one offset within 4 KiB, so their lanes read
// into the same cache sets: the scheduler moves half of them a few blocks ahead, and every digest
// stays the single stream's. Twenty of different lengths, so that lanes are refilled and end apart.
TEST_P(Lanes, LanesThatShareCacheSetsGiveTheSingleStreamDigests) {
  const TAlgorithm& algorithm = GetParam();
  constexpr std::size_t kStride = 64 * 1024;
  constexpr std::size_t kMessages = 20;
  const TBytes data = RandomBytes(kMessages * kStride, 11);
  for (const TPath& path : SupportedPaths(algorithm.FStep)) {
    const TScopedPath use(path);
    SCOPED_TRACE(path.FName);
    std::vector<std::span<const std::uint8_t>> messages;
    std::vector<std::unique_ptr<TPointerStream>> streams;
    TIdHashLanes lanes(algorithm.FLanes);
    for (std::size_t i = 0; i < kMessages; ++i) {
      messages.push_back(std::span<const std::uint8_t>(data).subspan(i * kStride, 2000 + 3001 * i));
      streams.push_back(std::make_unique<TPointerStream>(messages.back()));
      lanes.Submit(i, *streams.back());
    }
    std::size_t ended = 0;
    while (auto result = lanes.Next()) {
      ++ended;
      const auto message = messages.at(result->FId);
      EXPECT_EQ(ToHex(result->FDigest), ToHex(algorithm.FCreate()->HashBytes(TBytes(message.begin(), message.end()))))
          << "message " << result->FId;
    }
    EXPECT_EQ(ended, kMessages);
  }
}

// On a processor with a vector path the lanes are worth running for MD5 at least; under
// QUORVEL_HASH_PORTABLE they never are.
TEST(LanesChoice, TheLanesAreFasterOnlyOnAVectorPath) {
  const bool vector = MD5LanePaths().Name() != "portable";
  EXPECT_EQ(TIdHashLanes::Faster(TLaneAlgorithm::MD5), vector);
  if (!vector) {
    EXPECT_FALSE(TIdHashLanes::Faster(TLaneAlgorithm::SHA256));
  }
}

// The lanes take a stream from its position to its size, as the single-stream engine does.
TEST_P(Lanes, AStreamIsHashedFromItsPosition) {
  const TBytes data = RandomBytes(3000, 7);
  TPointerStream stream(data);
  stream.SetPosition(1234);
  TIdHashLanes lanes(GetParam().FLanes);
  lanes.Submit(9, stream);
  const auto result = lanes.Next();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->FId, 9u);
  EXPECT_EQ(result->FDigest.size(), lanes.DigestSize());
  EXPECT_EQ(ToHex(result->FDigest), ToHex(GetParam().FCreate()->HashBytes(TBytes(data.begin() + 1234, data.end()))));
  EXPECT_FALSE(lanes.Next().has_value());
}
