// The message-digest family: its block-buffer base, MD2 (RFC 1319), MD4 (RFC 1320) and MD5
// (RFC 1321).
#include "IdHashMessageDigest.h"

#include <cstring>
#include <typeinfo>

#include "IdHashBlocks.h"
#include "IdHashMessageDigestPaths.h"

// --- TIdHashMessageDigest ---

void TIdHashMessageDigest::ResetState() { FillBytes(FCBuffer, FCBuffer.size(), 0); }

void TIdHashMessageDigest::TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount) {
  for (std::size_t i = 0; i < ACount; ++i) {
    const std::uint8_t* block = ABlocks + i * FCBuffer.size();
    if (block != FCBuffer.data()) std::memcpy(FCBuffer.data(), block, FCBuffer.size());
    TransformBlock();
  }
}

namespace {

// The in-place block steps below run only for the exact class: a descendant may have replaced
// TransformBlock, and then its own step must see every block.
template <class TClass>
bool IsExactly(const TIdHashMessageDigest& AHash) {
  return typeid(AHash) == typeid(TClass);
}

}  // namespace

// --- MD2 ---

namespace {

constexpr std::size_t kMD2Block = 16;

}  // namespace

TIdHashMessageDigest2::TIdHashMessageDigest2() { FCBuffer.resize(kMD2Block); }

std::u16string TIdHashMessageDigest2::RenderHex(const TByteBuffer& AHash) const { return WordsToHex(AHash, 4); }

void TIdHashMessageDigest2::ResetState() {
  TIdHashMessageDigest::ResetState();
  FCheckSum.fill(0);
  FX.fill(0);
}

void TIdHashMessageDigest2::TransformBlock() { MD2Paths().Function()(FX, FCheckSum, FCBuffer.data(), 1); }

void TIdHashMessageDigest2::TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount) {
  if (!IsExactly<TIdHashMessageDigest2>(*this)) return TIdHashMessageDigest::TransformBlocks(ABlocks, ACount);
  MD2Paths().Function()(FX, FCheckSum, ABlocks, ACount);
}

TByteBuffer TIdHashMessageDigest2::ComputeNative(TStream& AStream, std::int64_t ASize) {
  ResetState();
  const TBlockFeed feed = FeedBlocks<kMD2Block>(
      AStream, ASize, FCBuffer, [this](const std::uint8_t* p, std::size_t n) { TransformBlocks(p, n); });
  // Padding is always added: 16 - n bytes of the value 16 - n, a whole block when n is 0.
  const auto pad = static_cast<std::uint8_t>(16 - feed.FTail);
  std::memset(FCBuffer.data() + feed.FTail, pad, pad);
  TransformBlock();
  std::memcpy(FCBuffer.data(), FCheckSum.data(), FCheckSum.size());
  TransformBlock();

  // Four words, each assembled from FX low byte first and stored low byte first: the bytes of FX
  // as they stand.
  TByteBuffer result(16);
  std::memcpy(result.data(), FX.data(), 16);
  return result;
}

// --- MD4 and MD5 ---

namespace {

constexpr std::size_t kMD4Block = 64;
constexpr T4x4LongWordRecord kInitialState = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

}  // namespace

TIdHashMessageDigest4::TIdHashMessageDigest4() { FCBuffer.resize(kMD4Block); }

std::u16string TIdHashMessageDigest4::RenderHex(const TByteBuffer& AHash) const { return WordsToHex(AHash, 4); }

void TIdHashMessageDigest4::TransformBlock() { MD4Paths().Function()(FState, FCBuffer.data(), 1); }

void TIdHashMessageDigest4::TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount) {
  if (!IsExactly<TIdHashMessageDigest4>(*this)) return TIdHashMessageDigest::TransformBlocks(ABlocks, ACount);
  MD4Paths().Function()(FState, ABlocks, ACount);
}

TByteBuffer TIdHashMessageDigest4::ComputeNative(TStream& AStream, std::int64_t ASize) {
  FState = kInitialState;
  const TBlockFeed feed = FeedBlocks<kMD4Block>(
      AStream, ASize, FCBuffer, [this](const std::uint8_t* p, std::size_t n) { TransformBlocks(p, n); });
  // The marker byte 0x80, zeros, and the length in bits in the last 8 bytes, low byte first.
  FinishMessage<kMD4Block, 8, TLengthOrder::LeastSignificantFirst>(
      FCBuffer, feed, [this](const std::uint8_t* p, std::size_t n) { TransformBlocks(p, n); });

  TByteBuffer result(16);
  for (std::size_t i = 0; i < 16; ++i) result[i] = static_cast<std::uint8_t>(FState[i / 4] >> (8 * (i % 4)));
  return result;
}

void TIdHashMessageDigest5::TransformBlock() { MD5Paths().Function()(FState, FCBuffer.data(), 1); }

void TIdHashMessageDigest5::TransformBlocks(const std::uint8_t* ABlocks, std::size_t ACount) {
  // Not MD4's in-place step: the base's copies each block for the descendant's TransformBlock.
  if (!IsExactly<TIdHashMessageDigest5>(*this)) {
    return TIdHashMessageDigest::TransformBlocks(ABlocks, ACount);  // NOLINT(bugprone-parent-virtual-call)
  }
  MD5Paths().Function()(FState, ABlocks, ACount);
}
