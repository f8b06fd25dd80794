// The SHA-3 family (FIPS 202): sponges over Keccak-f[1600].
#include "IdHashSHA3.h"

#include <cstring>

#include "IdHashBlocks.h"
#include "IdHashSHA3Paths.h"

TIdHashSHA3::TIdHashSHA3(std::size_t ADigestSize) : FDigestSize(ADigestSize) { FCBuffer.resize(200 - 2 * ADigestSize); }

TIdHashSHA3_224::TIdHashSHA3_224() : TIdHashSHA3(28) {}
TIdHashSHA3_256::TIdHashSHA3_256() : TIdHashSHA3(32) {}
TIdHashSHA3_384::TIdHashSHA3_384() : TIdHashSHA3(48) {}
TIdHashSHA3_512::TIdHashSHA3_512() : TIdHashSHA3(64) {}

std::u16string TIdHashSHA3::RenderHex(const TByteBuffer& AHash) const {
  return WordsToHex(AHash, static_cast<std::int32_t>(FDigestSize / 4));
}

template <std::size_t kRate>
TByteBuffer TIdHashSHA3::Sponge(TStream& AStream, std::int64_t ASize) {
  FState = {};
  const auto blocks = [this](const std::uint8_t* p, std::size_t n) { SHA3Paths().Function()(FState, p, n, kRate); };
  const TBlockFeed feed = FeedBlocks<kRate>(AStream, ASize, FCBuffer, blocks);
  // The domain bits 01 and the first bit of the padding 10*1, read from bit 0 of each byte on
  // (0x06); the padding's last bit is the top bit of the block's last byte. Both fall in one byte
  // when the message leaves exactly one byte of the block free (0x86).
  const std::size_t n = feed.FTail;
  std::memset(FCBuffer.data() + n, 0, kRate - n);
  FCBuffer[n] = 0x06;
  FCBuffer[kRate - 1] |= 0x80;
  blocks(FCBuffer.data(), 1);
  // The rate exceeds every digest size, so one squeeze gives the whole digest: the lanes' bytes,
  // low byte first.
  TByteBuffer result(FDigestSize);
  for (std::size_t i = 0; i < FDigestSize; ++i) result[i] = static_cast<std::uint8_t>(FState[i / 8] >> (8 * (i % 8)));
  return result;
}

TByteBuffer TIdHashSHA3::ComputeNative(TStream& AStream, std::int64_t ASize) {
  switch (FCBuffer.size()) {
    case 144:
      return Sponge<144>(AStream, ASize);
    case 136:
      return Sponge<136>(AStream, ASize);
    case 104:
      return Sponge<104>(AStream, ASize);
    default:
      return Sponge<72>(AStream, ASize);
  }
}
