// SHA-1 (FIPS 180-1).
#include "IdHashSHA.h"

#include <cstring>

#include "IdHashBlocks.h"
#include "IdHashSHAPaths.h"

namespace {

constexpr std::size_t kBlock = 64;
constexpr T5x4LongWordRecord kInitialState = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

}  // namespace

TIdHashSHA1::TIdHashSHA1() { FCBuffer.resize(kBlock); }

std::u16string TIdHashSHA1::RenderHex(const TByteBuffer& AHash) const { return WordsToHex(AHash, 5); }

void TIdHashSHA1::TransformBlock() { SHA1Paths().Function()(FCheckSum, FCBuffer.data(), 1); }

void TIdHashSHA1::TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount) {
  SHA1Paths().Function()(FCheckSum, ABlocks, ACount);
}

TByteBuffer TIdHashSHA1::ComputeNative(TStream& AStream, std::int64_t ASize) {
  FCheckSum = kInitialState;
  // Exactly the ASize bytes asked for, as for every other hash: a range ends where it ends.
  const TBlockFeed feed = FeedBlocks<kBlock>(AStream, ASize, FCBuffer,
                                             [this](const std::uint8_t* p, std::size_t n) { TransformBlocks(p, n); });
  std::size_t n = feed.FTail;
  FCBuffer[n] = 0x80;
  if (n >= 56) {
    std::memset(FCBuffer.data() + n + 1, 0, 63 - n);
    TransformBlock();
    std::memset(FCBuffer.data(), 0, 56);
  } else {
    std::memset(FCBuffer.data() + n + 1, 0, 55 - n);
  }
  // The length in bits, most significant byte first; 64 bits, so nothing overflows at 2^32 bytes.
  const std::uint64_t bits = static_cast<std::uint64_t>(feed.FDelivered) * 8u;
  for (std::size_t i = 0; i < 8; ++i) FCBuffer[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  TransformBlock();

  TByteBuffer result(20);
  for (std::size_t i = 0; i < 5; ++i) {
    for (std::size_t j = 0; j < 4; ++j) result[4 * i + j] = static_cast<std::uint8_t>(FCheckSum[i] >> (24 - 8 * j));
  }
  return result;
}
