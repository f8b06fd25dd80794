// Differential fuzzing: the fuzzer's bytes choose the data, the sizes of the reads the stream
// delivers (or lends), the stream range and the implementation of each step; every algorithm of
// the report is computed through the engine and compared with an independent result. Any difference
// aborts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <string>
#include <vector>

#include "hash/IdHashDispatchers.h"
#include "rtl/Classes.h"
#include "support/AlgorithmOracles.h"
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
  return 0;
}
