// Differential fuzzing: the fuzzer's bytes choose the data, the sizes of the reads the stream
// delivers (or lends), the stream range and the implementation of each step; all six algorithms
// are computed through the engine and compared with independent results. Any difference aborts.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <string>
#include <vector>

#include "hash/IdHashCRC.h"
#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "rtl/Classes.h"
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

// A straightforward MD2 after RFC 1319 (with the corrected checksum step), independent of the
// engine's: byte by byte, no tables beyond the standard's substitution.
// clang-format off
constexpr std::array<std::uint8_t, 256> kPiSubst = {
   41,  46,  67, 201, 162, 216, 124,   1,  61,  54,  84, 161, 236, 240,   6,  19,
   98, 167,   5, 243, 192, 199, 115, 140, 152, 147,  43, 217, 188,  76, 130, 202,
   30, 155,  87,  60, 253, 212, 224,  22, 103,  66, 111,  24, 138,  23, 229,  18,
  190,  78, 196, 214, 218, 158, 222,  73, 160, 251, 245, 142, 187,  47, 238, 122,
  169, 104, 121, 145,  21, 178,   7,  63, 148, 194,  16, 137,  11,  34,  95,  33,
  128, 127,  93, 154,  90, 144,  50,  39,  53,  62, 204, 231, 191, 247, 151,   3,
  255,  25,  48, 179,  72, 165, 181, 209, 215,  94, 146,  42, 172,  86, 170, 198,
   79, 184,  56, 210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116,   4, 241,
   69, 157, 112,  89, 100, 113, 135,  32, 134,  91, 207, 101, 230,  45, 168,   2,
   27,  96,  37, 173, 174, 176, 185, 246,  28,  70,  97, 105,  52,  64, 126,  15,
   85,  71, 163,  35, 221,  81, 175,  58, 195,  92, 249, 206, 186, 197, 234,  38,
   44,  83,  13, 110, 133,  40, 132,   9, 211, 223, 205, 244,  65, 129,  77,  82,
  106, 220,  55, 200, 108, 193, 171, 250,  36, 225, 123,   8,  12, 189, 177,  74,
  120, 136, 149, 139, 227,  99, 232, 109, 233, 203, 213, 254,  59,   0,  29,  57,
  242, 239, 183,  14, 102,  88, 208, 228, 166, 119, 114, 248, 235, 117,  75,  10,
   49,  68,  80, 180, 143, 237,  31,  26, 219, 153, 141,  51, 159,  17, 131,  20,
};
// clang-format on

std::string ReferenceMD2(TBytes AMessage) {
  const std::size_t pad = 16 - AMessage.size() % 16;
  AMessage.insert(AMessage.end(), pad, static_cast<std::uint8_t>(pad));
  std::array<std::uint8_t, 16> checksum{};
  std::uint8_t last = 0;
  for (std::size_t block = 0; block < AMessage.size(); block += 16) {
    for (std::size_t j = 0; j < 16; ++j) {
      checksum[j] ^= kPiSubst[AMessage[block + j] ^ last];
      last = checksum[j];
    }
  }
  AMessage.insert(AMessage.end(), checksum.begin(), checksum.end());
  std::array<std::uint8_t, 48> x{};
  for (std::size_t block = 0; block < AMessage.size(); block += 16) {
    for (std::size_t j = 0; j < 16; ++j) {
      x[16 + j] = AMessage[block + j];
      x[32 + j] = static_cast<std::uint8_t>(x[16 + j] ^ x[j]);
    }
    unsigned t = 0;
    for (unsigned round = 0; round < 18; ++round) {
      for (auto& byte : x) t = byte ^= kPiSubst[t];
      t = (t + round) & 0xFF;
    }
  }
  return ToHex(std::span(x.data(), 16));
}

std::string Hex16(std::uint16_t AValue) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", AValue);
  return text;
}

std::string Hex32(std::uint32_t AValue) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", AValue);
  return text;
}

void Check(bool AOk, const char* AWhat, const std::string& AGot, const std::string& AWant) {
  if (AOk) return;
  std::fprintf(stderr, "%s differs: engine %s, reference %s\n", AWhat, AGot.c_str(), AWant.c_str());
  std::abort();
}

const std::array<std::string, 6> kSteps = {"crc16", "crc32", "md2", "md4", "md5", "sha1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  FuzzedDataProvider input(AData, ASize);
  const bool lend = input.ConsumeBool();
  std::vector<std::int64_t> schedule(input.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (auto& n : schedule) n = input.ConsumeIntegralInRange<std::int64_t>(1, 300);
  auto startPos = input.ConsumeIntegralInRange<std::int64_t>(-1, 4200);
  auto size = input.ConsumeIntegralInRange<std::int64_t>(-1, 4200);
  std::array<std::uint8_t, 6> pathChoice{};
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
  paths.reserve(kSteps.size());  // the scoped paths refer into it
  std::vector<std::unique_ptr<TScopedPath>> chosen;
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    paths.push_back(SupportedPaths(kSteps[i]));
    chosen.push_back(std::make_unique<TScopedPath>(paths[i][pathChoice[i] % paths[i].size()]));
  }

  const auto run = [&](TIdHash& AHash) {
    TScheduledStream stream(data, schedule, lend);
    const std::string hex = Narrow(AHash.HashStreamAsHex(stream, startPos, size));
    const std::int64_t end = count > 0 ? from + count : from;
    Check(stream.Position() == end, "final position", std::to_string(stream.Position()), std::to_string(end));
    return hex;
  };
  TIdHashCRC16 crc16;
  TIdHashCRC32 crc32;
  TIdHashMessageDigest2 md2;
  TIdHashMessageDigest4 md4;
  TIdHashMessageDigest5 md5;
  TIdHashSHA1 sha1;
  std::string got;
  std::string want;
  got = run(crc16), want = Hex16(oracle::Crc16Arc(range)), Check(got == want, "CRC-16", got, want);
  got = run(crc32), want = Hex32(oracle::Crc32(range)), Check(got == want, "CRC-32", got, want);
  got = run(md2), want = ReferenceMD2(range), Check(got == want, "MD2", got, want);
  got = run(md4), want = oracle::Digest("MD4", range), Check(got == want, "MD4", got, want);
  got = run(md5), want = oracle::Digest("MD5", range), Check(got == want, "MD5", got, want);
  got = run(sha1), want = oracle::Digest("SHA1", range), Check(got == want, "SHA-1", got, want);
  return 0;
}
