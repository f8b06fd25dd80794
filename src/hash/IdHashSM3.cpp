// SM3 (GB/T 32905): 64-byte blocks, a 64-bit length, a 32-byte digest.
#include "IdHashSM3.h"

#include "IdHashBlocks.h"
#include "IdHashSM3Paths.h"

namespace {

constexpr std::size_t kBlock = 64;
constexpr TSM3State kInitialState = {0x7380166Fu, 0x4914B2B9u, 0x172442D7u, 0xDA8A0600u,
                                     0xA96F30BCu, 0x163138AAu, 0xE38DEE4Du, 0xB0FB0E4Eu};

}  // namespace

TIdHashSM3::TIdHashSM3() { FCBuffer.resize(kBlock); }

std::u16string TIdHashSM3::RenderHex(const TByteBuffer& AHash) const { return WordsToHex(AHash, 8); }

TByteBuffer TIdHashSM3::ComputeNative(TStream& AStream, std::int64_t ASize) {
  // Starting over from the initial value keeps an earlier message's state out of this digest.
  FState = kInitialState;
  // Fetched once, so the whole blocks and the padded end of one message run through the same
  // function.
  TSM3Blocks* const step = SM3Paths().Function();
  const auto blocks = [this, step](const std::uint8_t* p, std::size_t n) { step(FState, p, n); };
  // FeedBlocks is an argument, so it has run through the stream before FinishMessage starts on the
  // padding.
  FinishMessage<kBlock, 8, TLengthOrder::MostSignificantFirst>(
      FCBuffer, FeedBlocks<kBlock>(AStream, ASize, FCBuffer, blocks), blocks);
  TByteBuffer result(32);
  // Words go out high byte first: i = 5 takes FState[1] >> 16, the second byte of word 1.
  for (std::size_t i = 0; i < 32; ++i) result[i] = static_cast<std::uint8_t>(FState[i / 4] >> (24 - 8 * (i % 4)));
  return result;
}
