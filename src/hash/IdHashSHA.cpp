// The SHA family: SHA-1 (FIPS 180-1) and SHA-2 (FIPS 180-4).
#include "IdHashSHA.h"

#include <cstring>

#include "IdHashBlocks.h"
#include "IdHashSHAPaths.h"

namespace {

// Turns a stream into a SHA-1 or SHA-2 digest and renders digests as hex. Each ComputeNative loads
// the start values into FCheckSum, has FeedBlocks and FinishMessage drive TransformBlocks over the
// message, and writes the state out as big-endian bytes. TransformBlocks hands the blocks to the
// function its Paths object supplies, which works on FCheckSum. State and block buffer are
// members, so one object can run only one computation at a time. SHA-224 and SHA-384 reuse the
// SHA-256 and SHA-512 code with other start values and a shorter digest.
constexpr std::size_t kBlock = 64;
constexpr T5x4LongWordRecord kInitialState = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

}  // namespace

TIdHashSHA1::TIdHashSHA1() { FCBuffer.resize(kBlock); }

std::u16string TIdHashSHA1::RenderHex(const TByteBuffer& AHash) const { return WordsToHex(AHash, 5); }

void TIdHashSHA1::TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount) {
  SHA1Paths().Function()(FCheckSum, ABlocks, ACount);
}

TByteBuffer TIdHashSHA1::ComputeNative(TStream& AStream, std::int64_t ASize) {
  // The state still holds the last message's result, so without this reset a second hash would
  // continue from the first.
  FCheckSum = kInitialState;
  // Exactly the ASize bytes asked for, as for every other hash: a range ends where it ends.
  const auto blocks = [this](const std::uint8_t* p, std::size_t n) { TransformBlocks(p, n); };
  // FeedBlocks is an argument here, so the stream is consumed before FinishMessage hashes the
  // closing bytes.
  FinishMessage<kBlock, 8, TLengthOrder::MostSignificantFirst>(
      FCBuffer, FeedBlocks<kBlock>(AStream, ASize, FCBuffer, blocks), blocks);

  TByteBuffer result(20);
  for (std::size_t i = 0; i < 5; ++i) {
    // The shifts run 24, 16, 8, 0: a word 0x67452301 comes out as 67 45 23 01.
    for (std::size_t j = 0; j < 4; ++j) result[4 * i + j] = static_cast<std::uint8_t>(FCheckSum[i] >> (24 - 8 * j));
  }
  return result;
}

// --- SHA-2 ---

namespace {

// clang-format off
constexpr T8x4LongWordRecord kSHA224Initial = {0xC1059ED8u, 0x367CD507u, 0x3070DD17u, 0xF70E5939u,
                                               0xFFC00B31u, 0x68581511u, 0x64F98FA7u, 0xBEFA4FA4u};
constexpr T8x4LongWordRecord kSHA256Initial = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                                               0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};
constexpr T8x8UInt64Record kSHA384Initial = {0xCBBB9D5DC1059ED8u, 0x629A292A367CD507u, 0x9159015A3070DD17u,
                                             0x152FECD8F70E5939u, 0x67332667FFC00B31u, 0x8EB44A8768581511u,
                                             0xDB0C2E0D64F98FA7u, 0x47B5481DBEFA4FA4u};
constexpr T8x8UInt64Record kSHA512Initial = {0x6A09E667F3BCC908u, 0xBB67AE8584CAA73Bu, 0x3C6EF372FE94F82Bu,
                                             0xA54FF53A5F1D36F1u, 0x510E527FADE682D1u, 0x9B05688C2B3E6C1Fu,
                                             0x1F83D9ABFB41BD6Bu, 0x5BE0CD19137E2179u};
// clang-format on

// The first ASize bytes of the state's words, each most significant byte first.
template <class TState>
TByteBuffer BigEndianDigest(const TState& AState, std::size_t ASize) {
  constexpr std::size_t kWordSize = sizeof(typename TState::value_type);
  // ASize must not exceed the state's size in bytes, or the loop reads past its last word.
  TByteBuffer result(ASize);
  for (std::size_t i = 0; i < ASize; ++i) {
    // With 4-byte words, i = 5 picks word 1 and shifts by 8 * (4 - 1 - 1) = 16, its second-highest
    // byte.
    result[i] = static_cast<std::uint8_t>(AState[i / kWordSize] >> (8 * (kWordSize - 1 - i % kWordSize)));
  }
  return result;
}

}  // namespace

TIdHashSHA256::TIdHashSHA256() : TIdHashSHA256(kSHA256Initial, 32) {}

// The start values are kept apart from FCheckSum, which hashing overwrites, so that each
// computation can begin from them again.
TIdHashSHA256::TIdHashSHA256(const T8x4LongWordRecord& AInitialState, std::size_t ADigestSize)
    : FInitialState(AInitialState), FDigestSize(ADigestSize) {
  FCBuffer.resize(64);
}

TIdHashSHA224::TIdHashSHA224() : TIdHashSHA256(kSHA224Initial, 28) {}

std::u16string TIdHashSHA256::RenderHex(const TByteBuffer& AHash) const {
  return WordsToHex(AHash, static_cast<std::int32_t>(FDigestSize / 4));
}

void TIdHashSHA256::TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount) {
  SHA256Paths().Function()(FCheckSum, ABlocks, ACount);
}

TByteBuffer TIdHashSHA256::ComputeNative(TStream& AStream, std::int64_t ASize) {
  FCheckSum = FInitialState;
  const auto blocks = [this](const std::uint8_t* p, std::size_t n) { TransformBlocks(p, n); };
  FinishMessage<64, 8, TLengthOrder::MostSignificantFirst>(FCBuffer, FeedBlocks<64>(AStream, ASize, FCBuffer, blocks),
                                                           blocks);
  return BigEndianDigest(FCheckSum, FDigestSize);
}

TIdHashSHA512::TIdHashSHA512() : TIdHashSHA512(kSHA512Initial, 64) {}

TIdHashSHA512::TIdHashSHA512(const T8x8UInt64Record& AInitialState, std::size_t ADigestSize)
    : FInitialState(AInitialState), FDigestSize(ADigestSize) {
  // Must match the block size of 128 that ComputeNative passes to its templates.
  FCBuffer.resize(128);
}

TIdHashSHA384::TIdHashSHA384() : TIdHashSHA512(kSHA384Initial, 48) {}

std::u16string TIdHashSHA512::RenderHex(const TByteBuffer& AHash) const {
  // Counts 4-byte groups although the state's words have 8 bytes: SHA-384 gives 48 / 4 = 12.
  return WordsToHex(AHash, static_cast<std::int32_t>(FDigestSize / 4));
}

void TIdHashSHA512::TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount) {
  SHA512Paths().Function()(FCheckSum, ABlocks, ACount);
}

TByteBuffer TIdHashSHA512::ComputeNative(TStream& AStream, std::int64_t ASize) {
  FCheckSum = FInitialState;
  const auto blocks = [this](const std::uint8_t* p, std::size_t n) { TransformBlocks(p, n); };
  FinishMessage<128, 16, TLengthOrder::MostSignificantFirst>(FCBuffer,
                                                             FeedBlocks<128>(AStream, ASize, FCBuffer, blocks), blocks);
  // For SHA-384 the 48 bytes are the first six words; the last two are dropped.
  return BigEndianDigest(FCheckSum, FDigestSize);
}
