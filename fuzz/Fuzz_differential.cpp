// Differential fuzzing: the fuzzer's bytes choose the data, the sizes of the reads the stream
// delivers (or lends), the stream range and the implementation of each step; every algorithm of
// the report is computed through the engine and compared with an independent result; then up to
// nineteen pieces of the data go through the lanes of MD4, MD5, SHA-1 and SHA-256 at once, each
// compared with OpenSSL. Any difference aborts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <string>
#include <vector>

#include "hash/IdHashDispatchers.h"
#include "hash/IdHashLanes.h"
#include "rtl/Classes.h"
#include "support/AlgorithmOracles.h"
#include "support/Oracles.h"
#include "support/Paths.h"
#include "support/Vectors.h"

namespace {

// Delivers its bytes in reads, or lent views, whose sizes follow a schedule from the fuzzer.
class TScheduledStream : public TStream {
public:
  TScheduledStream(const TBytes& AData, const std::vector<std::int64_t>& ASchedule, bool ALend)
      : FData(AData), FSchedule(ASchedule), FLend(ALend) {}

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override {
    const auto view = Next(ACount);
    if (!view.empty()) std::memcpy(ABuffer, view.data(), view.size());
    return static_cast<std::int64_t>(view.size());
  }
  std::int64_t Write(const void* /*ABuffer*/, std::int64_t /*ACount*/) override { return 0; }
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override {
    FPosition = SeekTarget(AOffset, AOrigin, FPosition, Size());
    return FPosition;
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
  bool CanLend() const override { return FLend; }
  std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override { return Next(AMaxCount); }

private:
  std::span<const std::uint8_t> Next(std::int64_t AMaxCount) {
    const std::int64_t left = Size() - FPosition;
    if (AMaxCount <= 0 || left <= 0) return {};
    std::int64_t n = FSchedule.empty() ? AMaxCount : FSchedule[FCall++ % FSchedule.size()];
    n = std::min({n, AMaxCount, left});
    const std::span<const std::uint8_t> view(FData.data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return view;
  }

  const TBytes& FData;
  const std::vector<std::int64_t>& FSchedule;
  bool FLend;
  std::int64_t FPosition = 0;
  std::size_t FCall = 0;
};

void Check(bool AOk, const char* AWhat, const std::string& AGot, const std::string& AWant) {
  if (AOk) return;
  std::fprintf(stderr, "%s differs: engine %s, reference %s\n", AWhat, AGot.c_str(), AWant.c_str());
  std::abort();
}

// A row added to the algorithm table needs its row in CheckedAlgorithms(): checked before the first
// input.
bool CoversEveryAlgorithm() {
  const std::vector<std::string> gaps = OracleTableGaps();
  for (const auto& gap : gaps) std::fprintf(stderr, "no differential check: %s\n", gap.c_str());
  if (!gaps.empty()) std::abort();
  return true;
}

struct TLaneDifferential {
  TLaneAlgorithm FAlgorithm;
  const char* FOpenSslName;
};

const TLaneDifferential kLaneAlgorithms[] = {
    {TLaneAlgorithm::MD4, "MD4"},
    {TLaneAlgorithm::MD5, "MD5"},
    {TLaneAlgorithm::SHA1, "SHA1"},
    {TLaneAlgorithm::SHA256, "SHA256"},
};

// Pieces of the data, more of them than there are lanes when the data is long enough: piece i
// starts 131 i bytes in and takes a share of what follows that grows with i, so that lengths
// differ and messages end at different blocks.
std::vector<TBytes> Pieces(const TBytes& AData) {
  const std::size_t total = AData.size();
  const std::size_t count = 1 + total % 19;
  std::vector<TBytes> pieces;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t start = (131 * i) % (total + 1);
    const std::size_t length = (total - start) * (i + 1) / count;
    pieces.emplace_back(AData.begin() + static_cast<std::ptrdiff_t>(start),
                        AData.begin() + static_cast<std::ptrdiff_t>(start + length));
  }
  return pieces;
}

void CheckLanes(const TBytes& AData, const std::vector<std::int64_t>& ASchedule, bool ALend, std::int64_t AReadSize) {
  const std::vector<TBytes> pieces = Pieces(AData);
  for (const auto& algorithm : kLaneAlgorithms) {
    std::vector<std::unique_ptr<TScheduledStream>> streams;
    TIdHashLanes lanes(algorithm.FAlgorithm, AReadSize);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      streams.push_back(std::make_unique<TScheduledStream>(pieces[i], ASchedule, ALend));
      lanes.Submit(i, *streams.back());
    }
    std::size_t results = 0;
    while (auto result = lanes.Next()) {
      ++results;
      Check(!result->FError, "a lane", "an error", "a digest");
      const std::string got = ToHex(result->FDigest);
      const std::string want = oracle::Digest(algorithm.FOpenSslName, pieces.at(result->FId));
      Check(got == want, algorithm.FOpenSslName, got + " (lanes)", want);
    }
    Check(results == pieces.size(), "lane results", std::to_string(results), std::to_string(pieces.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  static const bool covered = CoversEveryAlgorithm();
  (void)covered;
  FuzzedDataProvider input(AData, ASize);
  const bool lend = input.ConsumeBool();
  std::vector<std::int64_t> schedule(input.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (auto& n : schedule) n = input.ConsumeIntegralInRange<std::int64_t>(1, 300);
  auto startPos = input.ConsumeIntegralInRange<std::int64_t>(-1, 4200);
  auto size = input.ConsumeIntegralInRange<std::int64_t>(-1, 4200);
  const auto laneReadSize = input.ConsumeIntegralInRange<std::int64_t>(1, 300);
  const auto dispatchers = AllDispatchers();
  std::vector<std::uint8_t> pathChoice(dispatchers.size());
  for (auto& c : pathChoice) c = input.ConsumeIntegral<std::uint8_t>();
  // Now and then a start or a size from the whole 64-bit range: far past the end, or negative
  // values other than -1, which mean "not given" as -1 does.
  switch (input.ConsumeIntegralInRange<int>(0, 7)) {
    case 1:
      startPos = input.ConsumeIntegral<std::int64_t>();
      break;
    case 2:
      size = input.ConsumeIntegral<std::int64_t>();
      break;
    default:
      break;
  }
  const TBytes data = input.ConsumeRemainingBytes<std::uint8_t>();

  // The bytes the range selects: from the start position (0 here when none is given) to the end,
  // at most size of them.
  const auto total = static_cast<std::int64_t>(data.size());
  const std::int64_t from = startPos >= 0 ? startPos : 0;
  std::int64_t count = total - from;
  if (size >= 0) count = std::min(size, count);
  const TBytes range = count > 0 ? TBytes(data.begin() + from, data.begin() + from + count) : TBytes{};

  std::vector<std::vector<TPath>> paths;
  paths.reserve(dispatchers.size());  // the scoped paths refer into it
  std::vector<std::unique_ptr<TScopedPath>> chosen;
  for (std::size_t i = 0; i < dispatchers.size(); ++i) {
    paths.push_back(SupportedPaths(std::string(dispatchers[i]->Step())));
    chosen.push_back(std::make_unique<TScopedPath>(paths[i][pathChoice[i] % paths[i].size()]));
  }

  const auto run = [&](TIdHash& AHash) {
    TScheduledStream stream(data, schedule, lend);
    const std::string hex = Narrow(AHash.HashStreamAsHex(stream, startPos, size));
    const std::int64_t end = count > 0 ? from + count : from;
    Check(stream.Position() == end, "final position", std::to_string(stream.Position()), std::to_string(end));
    return hex;
  };
  for (const auto& algorithm : CheckedAlgorithms()) {
    const std::string got = run(*algorithm.FCreate());
    const std::string want = algorithm.FExpected(range);
    Check(got == want, std::string(algorithm.Name()).c_str(), got, want);
  }
  CheckLanes(data, schedule, lend, laneReadSize);
  return 0;
}
