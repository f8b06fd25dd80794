// BLAKE2b (RFC 7693), unkeyed or keyed, with a digest of 1 to 64 bytes.
#include "IdHashBLAKE2.h"

#include <cstring>
#include <string>

#include "IdHashBLAKE2Constants.h"
#include "IdHashBLAKE2Paths.h"
#include "IdHashBlocks.h"
#include "rtl/SysUtils.h"

TIdHashBLAKE2b::TIdHashBLAKE2b(std::size_t ADigestSize) : FDigestSize(ADigestSize) {
  if (ADigestSize < 1 || ADigestSize > 64) {
    throw EArgumentOutOfRangeException(u"BLAKE2b digest size out of range (1 to 64 bytes): " +
                                       UTF8ToString(std::to_string(ADigestSize)));
  }
  FCBuffer.resize(blake2b::kBlock);
}

TIdHashBLAKE2b::TIdHashBLAKE2b(std::size_t ADigestSize, std::span<const std::uint8_t> AKey)
    : TIdHashBLAKE2b(ADigestSize) {
  if (AKey.size() > kMaxKeySize) throw EArgumentOutOfRangeException(u"BLAKE2b key too long (at most 64 bytes)");
  FKey = TSecretBytes(AKey);
}

TIdHashBLAKE2b::~TIdHashBLAKE2b() {
  // With a key, the last block and the chaining value are derived from it.
  if (!FKey.empty()) {
    SecureClear(FCBuffer);
    SecureClear(&FState, sizeof(FState));
  }
}

std::u16string TIdHashBLAKE2b::RenderHex(const TByteBuffer& AHash) const { return HexOfBytes(AHash, -1, 0); }

TByteBuffer TIdHashBLAKE2b::ComputeNative(TStream& AStream, std::int64_t ASize) {
  // The parameter block folded into h[0]: digest length, key length, fanout 1, depth 1.
  FState = TBLAKE2bState{};
  FState.FH = blake2b::kIV;
  FState.FH[0] ^= 0x01010000u ^ (FKey.size() << 8) ^ FDigestSize;
  TBLAKE2bBlocks* const step = BLAKE2bPaths().Function();
  // A key is padded with zeros to a block of its own, compressed first; it is the final block when
  // no message byte follows (an empty message, or a stream that delivers nothing after all,
  // whatever its size said): then it is compressed again from the state before it, as the final one.
  const TBLAKE2bState beforeKey = FState;
  const auto compressKey = [&](bool AFinal) {
    TSecretBytes block(blake2b::kBlock);
    std::memcpy(block.data(), FKey.data(), FKey.size());
    step(FState, block.data(), 1, AFinal, AFinal ? blake2b::kBlock : 0);
  };
  if (!FKey.empty()) compressKey(false);
  const TBlockFeed feed = FeedBlocks<blake2b::kBlock, true>(
      AStream, ASize, FCBuffer, [this, step](const std::uint8_t* p, std::size_t n) { step(FState, p, n, false, 0); });
  if (!FKey.empty() && feed.FDelivered == 0) {
    FState = beforeKey;
    compressKey(true);
    return Digest();
  }
  // The last block, whole or not (empty for an empty message), padded with zeros and compressed
  // as the final one.
  std::memset(FCBuffer.data() + feed.FTail, 0, blake2b::kBlock - feed.FTail);
  step(FState, FCBuffer.data(), 1, true, feed.FTail);
  return Digest();
}

TByteBuffer TIdHashBLAKE2b::Digest() const {
  TByteBuffer result(FDigestSize);
  for (std::size_t i = 0; i < FDigestSize; ++i)
    result[i] = static_cast<std::uint8_t>(FState.FH[i / 8] >> (8 * (i % 8)));
  return result;
}
