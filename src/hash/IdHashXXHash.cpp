// The xxHash family: XXH32, XXH64, XXH3 and XXH128, seed 0.
#include "IdHashXXHash.h"

#include <algorithm>
#include <span>
#include <utility>

#include "IdHashXXHashPaths.h"
#include "rtl/Classes.h"

using namespace xxh;

namespace {

// Streams that cannot lend their memory are read through a buffer of this size.
constexpr std::int64_t kReadBufferSize = std::int64_t{64} * 1024;

// Passes the next ASize bytes of AStream (none when ASize is 0 or less) to AUpdate in pieces of
// any size, in order, lent where the stream can lend them. A stream that ends early ends the input
// there; a failing read raises and passes through.
template <class TUpdate>
void FeedStream(TStream& AStream, std::int64_t ASize, TUpdate&& AUpdate) {
  std::int64_t remaining = ASize;
  if (remaining <= 0) return;
  if (AStream.CanLend()) {
    while (remaining > 0) {
      const auto view = AStream.Lend(remaining);
      if (view.empty()) break;
      AUpdate(view.data(), view.size());
      remaining -= static_cast<std::int64_t>(view.size());
    }
    return;
  }
  TByteBuffer buffer(static_cast<std::size_t>(std::min(remaining, kReadBufferSize)));
  while (remaining > 0) {
    const std::int64_t count = std::min(remaining, static_cast<std::int64_t>(buffer.size()));
    const std::int64_t read = ReadBytesFromStream(AStream, buffer, count, 0);
    if (read < 1) break;
    AUpdate(buffer.data(), static_cast<std::size_t>(read));
    remaining -= read;
  }
}

// The value's bytes, most significant first.
template <class TWord>
void PutBigEndian(TWord AValue, TByteBuffer& VBuffer, std::size_t AIndex) {
  for (std::size_t i = 0; i < sizeof(TWord); ++i) {
    VBuffer[AIndex + i] = static_cast<std::uint8_t>(AValue >> (8 * (sizeof(TWord) - 1 - i)));
  }
}

// The full 128-bit product of two 64-bit values.
__extension__ using TUInt128 = unsigned __int128;

struct TPair64 {
  std::uint64_t FLow;
  std::uint64_t FHigh;
};

inline TPair64 Multiply128(std::uint64_t A, std::uint64_t B) {
  const TUInt128 product = static_cast<TUInt128>(A) * B;
  return {static_cast<std::uint64_t>(product), static_cast<std::uint64_t>(product >> 64)};
}

inline std::uint64_t MultiplyFold(std::uint64_t A, std::uint64_t B) {
  const TPair64 product = Multiply128(A, B);
  return product.FLow ^ product.FHigh;
}

// --- XXH32 and XXH64: four lanes, stripes of four words ---

// The four accumulators and the bytes of a stripe not yet complete.
template <class TWord>
struct TFourLanes {
  static constexpr std::size_t kStripeBytes = 4 * sizeof(TWord);

  std::array<TWord, 4> FAcc;
  std::array<std::uint8_t, kStripeBytes> FPending{};
  std::size_t FPendingCount = 0;
  std::uint64_t FTotal = 0;

  template <class TStripes>
  void Update(const std::uint8_t* AData, std::size_t ACount, TStripes* AStripes) {
    FTotal += ACount;
    if (FPendingCount > 0) {
      const std::size_t take = std::min(ACount, kStripeBytes - FPendingCount);
      std::memcpy(FPending.data() + FPendingCount, AData, take);
      FPendingCount += take;
      AData += take;
      ACount -= take;
      if (FPendingCount < kStripeBytes) return;
      AStripes(FAcc, FPending.data(), 1);
      FPendingCount = 0;
    }
    const std::size_t whole = ACount / kStripeBytes;
    if (whole > 0) AStripes(FAcc, AData, whole);
    FPendingCount = ACount - whole * kStripeBytes;
    if (FPendingCount > 0) std::memcpy(FPending.data(), AData + whole * kStripeBytes, FPendingCount);
  }
};

std::uint32_t XXH32Of(TStream& AStream, std::int64_t ASize) {
  TFourLanes<std::uint32_t> lanes{{kPrime32_1 + kPrime32_2, kPrime32_2, 0, 0u - kPrime32_1}};
  TXXH32Stripes* stripes = XXH32Paths().Function();
  FeedStream(AStream, ASize, [&](const std::uint8_t* p, std::size_t n) { lanes.Update(p, n, stripes); });

  // Inputs shorter than one stripe never touch the four lanes: one accumulator starts from a prime.
  std::uint32_t acc = lanes.FTotal >= 16 ? std::rotl(lanes.FAcc[0], 1) + std::rotl(lanes.FAcc[1], 7) +
                                               std::rotl(lanes.FAcc[2], 12) + std::rotl(lanes.FAcc[3], 18)
                                         : kPrime32_5;
  acc += static_cast<std::uint32_t>(lanes.FTotal);  // the low 32 bits of the length
  const std::uint8_t* p = lanes.FPending.data();
  std::size_t n = lanes.FPendingCount;
  for (; n >= 4; n -= 4, p += 4) acc = std::rotl(acc + Read32(p) * kPrime32_3, 17) * kPrime32_4;
  for (; n >= 1; --n, ++p) acc = std::rotl(acc + *p * kPrime32_5, 11) * kPrime32_1;
  acc ^= acc >> 15;
  acc *= kPrime32_2;
  acc ^= acc >> 13;
  acc *= kPrime32_3;
  acc ^= acc >> 16;
  return acc;
}

inline std::uint64_t Round64(std::uint64_t AAcc, std::uint64_t ALane) {
  return std::rotl(AAcc + ALane * kPrime64_2, 31) * kPrime64_1;
}

inline std::uint64_t Avalanche64(std::uint64_t A) {
  A ^= A >> 33;
  A *= kPrime64_2;
  A ^= A >> 29;
  A *= kPrime64_3;
  A ^= A >> 32;
  return A;
}

std::uint64_t XXH64Of(TStream& AStream, std::int64_t ASize) {
  TFourLanes<std::uint64_t> lanes{{kPrime64_1 + kPrime64_2, kPrime64_2, 0, 0u - kPrime64_1}};
  TXXH64Stripes* stripes = XXH64Paths().Function();
  FeedStream(AStream, ASize, [&](const std::uint8_t* p, std::size_t n) { lanes.Update(p, n, stripes); });

  std::uint64_t acc = kPrime64_5;
  if (lanes.FTotal >= 32) {
    const auto& v = lanes.FAcc;
    acc = std::rotl(v[0], 1) + std::rotl(v[1], 7) + std::rotl(v[2], 12) + std::rotl(v[3], 18);
    for (const std::uint64_t lane : v) acc = (acc ^ Round64(0, lane)) * kPrime64_1 + kPrime64_4;
  }
  acc += lanes.FTotal;
  const std::uint8_t* p = lanes.FPending.data();
  std::size_t n = lanes.FPendingCount;
  for (; n >= 8; n -= 8, p += 8) acc = std::rotl(acc ^ Round64(0, Read64(p)), 27) * kPrime64_1 + kPrime64_4;
  if (n >= 4) {
    acc = std::rotl(acc ^ (Read32(p) * kPrime64_1), 23) * kPrime64_2 + kPrime64_3;
    n -= 4;
    p += 4;
  }
  for (; n >= 1; --n, ++p) acc = std::rotl(acc ^ (*p * kPrime64_5), 11) * kPrime64_1;
  return Avalanche64(acc);
}

// --- XXH3 and XXH128 ---

inline std::uint64_t Avalanche3(std::uint64_t A) {
  A ^= A >> 37;
  A *= kPrimeMx1;
  A ^= A >> 32;
  return A;
}

// Sixteen input bytes against sixteen secret bytes, folded to 64 bits.
inline std::uint64_t Mix16(const std::uint8_t* AInput, std::size_t ASecretOffset) {
  return MultiplyFold(Read64(AInput) ^ Secret64(ASecretOffset), Read64(AInput + 8) ^ Secret64(ASecretOffset + 8));
}

std::uint64_t XXH3Short(const std::uint8_t* AInput, std::size_t ALength) {
  const std::uint64_t length = ALength;
  if (ALength == 0) return Avalanche64(Secret64(56) ^ Secret64(64));
  if (ALength <= 3) {
    const std::uint32_t combined = std::uint32_t{AInput[ALength - 1]} | static_cast<std::uint32_t>(ALength << 8) |
                                   std::uint32_t{AInput[0]} << 16 | std::uint32_t{AInput[ALength >> 1]} << 24;
    const std::uint64_t key = Read32(kSecret.data()) ^ Read32(kSecret.data() + 4);
    return Avalanche64(key ^ combined);
  }
  if (ALength <= 8) {
    const std::uint64_t combined = Read32(AInput + ALength - 4) | std::uint64_t{Read32(AInput)} << 32;
    std::uint64_t value = (Secret64(8) ^ Secret64(16)) ^ combined;
    value ^= std::rotl(value, 49) ^ std::rotl(value, 24);
    value *= kPrimeMx2;
    value ^= (value >> 35) + length;
    value *= kPrimeMx2;
    return value ^ (value >> 28);
  }
  if (ALength <= 16) {
    const std::uint64_t low = (Secret64(24) ^ Secret64(32)) ^ Read64(AInput);
    const std::uint64_t high = (Secret64(40) ^ Secret64(48)) ^ Read64(AInput + ALength - 8);
    return Avalanche3(length + __builtin_bswap64(low) + high + MultiplyFold(low, high));
  }
  std::uint64_t acc = length * kPrime64_1;
  if (ALength <= 128) {
    // Pairs of 16-byte pieces from both ends inwards, until they meet.
    for (std::size_t i = 0; i <= (ALength - 1) / 32; ++i) {
      acc += Mix16(AInput + 16 * i, 32 * i);
      acc += Mix16(AInput + ALength - 16 * i - 16, 32 * i + 16);
    }
    return Avalanche3(acc);
  }
  for (std::size_t i = 0; i < 8; ++i) acc += Mix16(AInput + 16 * i, 16 * i);
  acc = Avalanche3(acc);
  for (std::size_t i = 8; i < ALength / 16; ++i) acc += Mix16(AInput + 16 * i, 16 * (i - 8) + 3);
  acc += Mix16(AInput + ALength - 16, 119);
  return Avalanche3(acc);
}

// XXH128's medium inputs: two accumulators, each taking one piece and the plain sum of the other.
inline void MixTwo(TPair64& VAcc, const std::uint8_t* AFirst, const std::uint8_t* ASecond, std::size_t ASecretOffset) {
  VAcc.FLow += Mix16(AFirst, ASecretOffset);
  VAcc.FHigh += Mix16(ASecond, ASecretOffset + 16);
  VAcc.FLow ^= Read64(ASecond) + Read64(ASecond + 8);
  VAcc.FHigh ^= Read64(AFirst) + Read64(AFirst + 8);
}

TPair64 XXH128Short(const std::uint8_t* AInput, std::size_t ALength) {
  const std::uint64_t length = ALength;
  if (ALength == 0) return {Avalanche64(Secret64(64) ^ Secret64(72)), Avalanche64(Secret64(80) ^ Secret64(88))};
  if (ALength <= 3) {
    const std::uint32_t combined = std::uint32_t{AInput[ALength - 1]} | static_cast<std::uint32_t>(ALength << 8) |
                                   std::uint32_t{AInput[0]} << 16 | std::uint32_t{AInput[ALength >> 1]} << 24;
    const std::uint64_t keyLow = Read32(kSecret.data()) ^ Read32(kSecret.data() + 4);
    const std::uint64_t keyHigh = Read32(kSecret.data() + 8) ^ Read32(kSecret.data() + 12);
    return {Avalanche64(keyLow ^ combined), Avalanche64(keyHigh ^ std::rotl(__builtin_bswap32(combined), 13))};
  }
  if (ALength <= 8) {
    const std::uint64_t combined = Read32(AInput) | std::uint64_t{Read32(AInput + ALength - 4)} << 32;
    const std::uint64_t value = (Secret64(16) ^ Secret64(24)) ^ combined;
    const TPair64 product = Multiply128(value, kPrime64_1 + (length << 2));
    const std::uint64_t high = product.FHigh + (product.FLow << 1);
    std::uint64_t low = product.FLow ^ (high >> 3);
    low ^= low >> 35;
    low *= kPrimeMx2;
    low ^= low >> 28;
    return {low, Avalanche3(high)};
  }
  if (ALength <= 16) {
    const std::uint64_t first = Read64(AInput);
    const std::uint64_t last = Read64(AInput + ALength - 8);
    const std::uint64_t value1 = (Secret64(32) ^ Secret64(40)) ^ first ^ last;
    const std::uint64_t value2 = (Secret64(48) ^ Secret64(56)) ^ last;
    const TPair64 product = Multiply128(value1, kPrime64_1);
    std::uint64_t low = product.FLow + ((length - 1) << 54);
    std::uint64_t high = product.FHigh + (value2 & 0xFFFFFFFF00000000u) + (value2 & 0xFFFFFFFFu) * kPrime32_2;
    low ^= __builtin_bswap64(high);
    // {low, high} times a 64-bit prime, modulo 2^128.
    const TPair64 product2 = Multiply128(low, kPrime64_2);
    low = product2.FLow;
    high = product2.FHigh + high * kPrime64_2;
    return {Avalanche3(low), Avalanche3(high)};
  }
  TPair64 acc{length * kPrime64_1, 0};
  if (ALength <= 128) {
    for (std::size_t i = (ALength - 1) / 32 + 1; i-- > 0;) {
      MixTwo(acc, AInput + 16 * i, AInput + ALength - 16 * i - 16, 32 * i);
    }
  } else {
    for (std::size_t i = 0; i < 4; ++i) MixTwo(acc, AInput + 32 * i, AInput + 32 * i + 16, 32 * i);
    acc = {Avalanche3(acc.FLow), Avalanche3(acc.FHigh)};
    for (std::size_t i = 4; i < ALength / 32; ++i) {
      MixTwo(acc, AInput + 32 * i, AInput + 32 * i + 16, 32 * (i - 4) + 3);
    }
    MixTwo(acc, AInput + ALength - 16, AInput + ALength - 32, 103);
  }
  const std::uint64_t low = acc.FLow + acc.FHigh;
  const std::uint64_t high = acc.FLow * kPrime64_1 + acc.FHigh * kPrime64_4 + length * kPrime64_2;
  return {Avalanche3(low), 0 - Avalanche3(high)};
}

// The accumulators of a long input merged into 64 bits with 64 bytes of the secret.
std::uint64_t FinalMerge(const TXXH3Acc& AAcc, std::uint64_t AStart, std::size_t ASecretOffset) {
  std::uint64_t result = AStart;
  for (std::size_t i = 0; i < 4; ++i) {
    result += MultiplyFold(AAcc.FLanes[2 * i] ^ Secret64(ASecretOffset + 16 * i),
                           AAcc.FLanes[2 * i + 1] ^ Secret64(ASecretOffset + 16 * i + 8));
  }
  return Avalanche3(result);
}

// XXH3's input, taken in pieces of any size. Up to 240 bytes are kept whole for the short and
// medium computations. Past that, stripes are accumulated as soon as a byte is known to follow
// them: the stripe that ends the input is not a stripe of its block but the input's last 64 bytes,
// taken with a secret of its own, so the last bytes always stay behind, with the 64 before them.
class TXXH3Input {
public:
  void Update(const std::uint8_t* AData, std::size_t ACount) {
    FTotal += ACount;
    while (ACount > 0) {
      if (FBuffered == 0 && ACount > kBuffer) {
        // Straight from the input, every stripe but the ones that hold its last byte.
        const std::size_t stripes = (ACount - 1) / kStripe;
        FStripeInBlock = FStripes(FAcc, AData, stripes, FStripeInBlock);
        const std::size_t used = stripes * kStripe;
        std::memcpy(FArea.data(), AData + used - kStripe, kStripe);
        AData += used;
        ACount -= used;
      }
      const std::size_t take = std::min(ACount, kBuffer - FBuffered);
      std::memcpy(FArea.data() + kStripe + FBuffered, AData, take);
      FBuffered += take;
      AData += take;
      ACount -= take;
      if (FBuffered == kBuffer && ACount > 0) {
        FStripeInBlock = FStripes(FAcc, FArea.data() + kStripe, kBuffer / kStripe, FStripeInBlock);
        std::memcpy(FArea.data(), FArea.data() + kBuffer, kStripe);
        FBuffered = 0;
      }
    }
  }

  std::uint64_t Total() const { return FTotal; }
  bool IsLong() const { return FTotal > kMidSizeMax; }
  // The whole input, when it is not long.
  const std::uint8_t* Whole() const { return FArea.data() + kStripe; }

  // The accumulators after the input's last stripes, for a long input.
  TXXH3Acc Finish() const {
    TXXH3Acc acc = FAcc;
    FStripes(acc, FArea.data() + kStripe, (FBuffered - 1) / kStripe, FStripeInBlock);
    AccumulateStripe(acc, FArea.data() + FBuffered, kSecret.data() + kLastStripeOffset);
    return acc;
  }

private:
  // Room for the medium inputs, in whole stripes.
  static constexpr std::size_t kBuffer = 256;
  static_assert(kBuffer > kMidSizeMax && kBuffer % kStripe == 0);

  TXXH3Acc FAcc = kXXH3InitialAcc;
  // The 64 input bytes before the buffered ones, then the buffered ones.
  alignas(64) std::array<std::uint8_t, kStripe + kBuffer> FArea{};
  TXXH3Stripes* FStripes = XXH3Paths().Function();
  std::size_t FStripeInBlock = 0;
  std::uint64_t FTotal = 0;
  std::size_t FBuffered = 0;
};

}  // namespace

std::u16string TIdHashXXHash::RenderHex(const TByteBuffer& AHash) const { return HexOfBytes(AHash, -1, 0); }

TByteBuffer TIdHashXXH32::ComputeHash(TStream& AStream, std::int64_t ASize) {
  TByteBuffer result(4);
  PutBigEndian(XXH32Of(AStream, ASize), result, 0);
  return result;
}

TByteBuffer TIdHashXXH64::ComputeHash(TStream& AStream, std::int64_t ASize) {
  TByteBuffer result(8);
  PutBigEndian(XXH64Of(AStream, ASize), result, 0);
  return result;
}

TByteBuffer TIdHashXXH3::ComputeHash(TStream& AStream, std::int64_t ASize) {
  TXXH3Input input;
  FeedStream(AStream, ASize, [&input](const std::uint8_t* p, std::size_t n) { input.Update(p, n); });
  const std::uint64_t value = input.IsLong() ? FinalMerge(input.Finish(), input.Total() * kPrime64_1, kMergeLowOffset)
                                             : XXH3Short(input.Whole(), static_cast<std::size_t>(input.Total()));
  TByteBuffer result(8);
  PutBigEndian(value, result, 0);
  return result;
}

TByteBuffer TIdHashXXH128::ComputeHash(TStream& AStream, std::int64_t ASize) {
  TXXH3Input input;
  FeedStream(AStream, ASize, [&input](const std::uint8_t* p, std::size_t n) { input.Update(p, n); });
  TPair64 value{};
  if (input.IsLong()) {
    const TXXH3Acc acc = input.Finish();
    value = {FinalMerge(acc, input.Total() * kPrime64_1, kMergeLowOffset),
             FinalMerge(acc, ~(input.Total() * kPrime64_2), kMergeHighOffset)};
  } else {
    value = XXH128Short(input.Whole(), static_cast<std::size_t>(input.Total()));
  }
  TByteBuffer result(16);
  PutBigEndian(value.FHigh, result, 0);
  PutBigEndian(value.FLow, result, 8);
  return result;
}
