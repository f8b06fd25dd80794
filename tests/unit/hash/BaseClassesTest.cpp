/*
 * Checks the plumbing that the hash base classes share, with small probe subclasses in place of
 * real algorithms. A run goes through HashStart and then HashByte, so the recording probe shows
 * which bytes of a stream or string arrived, and the constant probe shows how a result is stored
 * and printed. One probe object can take several inputs in a row, because HashStart sets its
 * running value afresh. The last test pins the static availability answers, which need no object.
 */
#include <gtest/gtest.h>

#include "hash/IdHash.h"
#include "hash/IdHashCRC.h"
#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "rtl/Classes.h"
#include "rtl/Encoding.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"

namespace {

// A 32-bit family member that supplies only the per-byte steps and records what it was fed.
class TRecordingHash : public TIdHash32 {
public:
  void HashStart(std::uint32_t& VRunningHash) override {
    // A start value other than zero lets a test tell an empty input, which gives 0x0F, from a
    // value that was never set.
    VRunningHash = 0x0F;
    // Without this, a second run on the same object would append to the bytes of the first and the
    // comparisons of FSeen would fail.
    FSeen.clear();
  }
  void HashByte(std::uint32_t& VRunningHash, std::uint8_t AByte) override {
    // A plain sum does not depend on the order of the bytes, so a swapped order shows in FSeen and
    // not in the value.
    VRunningHash += AByte;
    FSeen.push_back(AByte);
  }
  TBytes FSeen;
};

// A 16-bit member whose value does not depend on the data: it shows the byte order of results.
class TConstant16 : public TIdHash16 {
public:
  explicit TConstant16(std::uint16_t AValue) : FValue(AValue) {}
  void HashStart(std::uint16_t& VRunningHash) override { VRunningHash = FValue; }
  void HashByte(std::uint16_t& /*VRunningHash*/, std::uint8_t /*AByte*/) override {}
  std::uint16_t FValue;
};

// Opens the hex rendering to the tests: WordsToHex by the using declaration, RenderHex through
// Render. ComputeHash returns an empty buffer, as the tests never hash with this class.
class THexProbe : public TIdHashIntF {
public:
  using TIdHash::WordsToHex;
  std::u16string Render(const TByteBuffer& AHash) const { return RenderHex(AHash); }

protected:
  TByteBuffer ComputeHash(TStream& /*AStream*/, std::int64_t /*ASize*/) override { return {}; }
};

// Each byte equals its own offset, so a recorded run names the positions it was read from.
TBytes Twenty() {
  TBytes bytes(20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// The range is half open, so Slice(data, 10, 15) holds the bytes 10 to 14 and equal bounds give
// nothing. Both bounds must lie within the data, with AFrom not past ATo.
TBytes Slice(const TBytes& AData, std::size_t AFrom, std::size_t ATo) {
  return {AData.begin() + static_cast<std::ptrdiff_t>(AFrom), AData.begin() + static_cast<std::ptrdiff_t>(ATo)};
}

}  // namespace

TEST(HashStreamRange, HashesExactlyTheSelectedBytesAndLeavesThePositionAfterThem) {
  const TBytes data = Twenty();
  // A negative FStartPos starts at the current position and a negative FSize runs to the end.
  // FFrom and FTo are the slice expected: start 10 with size 5 gives 10 to 15, and size 1000 is
  // cut to 10 to 20. A start of 25 hashes nothing, yet the position stays at 25 and is not pulled
  // back to 20.
  struct TCase {
    std::int64_t FInitialPosition, FStartPos, FSize;
    std::size_t FFrom, FTo;
    std::int64_t FFinalPosition;
  };
  const TCase cases[] = {
      {7, 0, -1, 0, 20, 20},      // whatever the position was
      {0, 10, 5, 10, 15, 15},     // a range inside
      {0, 10, 1000, 10, 20, 20},  // capped by the end
      {0, 3, 0, 3, 3, 3},         // nothing
      {0, 25, -1, 0, 0, 25},      // beyond the end: nothing
      {12, -1, -1, 12, 20, 20},   // from the current position
      {12, -1, 4, 12, 16, 16},
  };
  for (const bool lend : {false, true}) {
    for (const auto& c : cases) {
      // Reads deliver at most three bytes, so a range of five needs at least two of them and its
      // end has to be kept across reads.
      TChoppyStream stream(data, 5, 3, lend);
      stream.SetPosition(c.FInitialPosition);
      TRecordingHash hash;
      hash.HashStream(stream, c.FStartPos, c.FSize);
      EXPECT_EQ(hash.FSeen, Slice(data, c.FFrom, c.FTo)) << c.FStartPos << "," << c.FSize << " lend " << lend;
      EXPECT_EQ(stream.Position(), c.FFinalPosition);
    }
  }
}

TEST(HashStream, OneArgumentFormHashesFromThePositionToTheEnd) {
  const TBytes data = Twenty();
  TMemoryStream stream;
  stream.Write(data.data(), 20);
  // Writing left the position at 20, so it is moved back to leave the twelve bytes from 8 to 19 to
  // hash.
  stream.SetPosition(8);
  TRecordingHash hash;
  EXPECT_EQ(hash.HashValue(stream), 0x0Fu + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 + 17 + 18 + 19);
  EXPECT_EQ(hash.FSeen, Slice(data, 8, 20));
  EXPECT_EQ(stream.Position(), 20);
  // Now at the end: the value after HashStart and HashEnd alone.
  EXPECT_EQ(hash.HashValue(stream), 0x0Fu);
  EXPECT_TRUE(hash.FSeen.empty());
}

TEST(HashString, HashesTheBytesOfTheEncodingAsciiWhenNoneIsGiven) {
  TRecordingHash hash;
  hash.HashString(u"");
  EXPECT_TRUE(hash.FSeen.empty());
  hash.HashString(u"a\u00E9");
  // U+00E9 has no ASCII code and becomes one question mark. The same character takes two bytes in
  // UTF-8, C3 A9, and two in UTF-16 with the low byte first, E9 00.
  EXPECT_EQ(hash.FSeen, Bytes("a?"));
  hash.HashString(u"a\u00E9", TEncoding::UTF8());
  EXPECT_EQ(hash.FSeen, FromHex("61C3A9"));
  hash.HashString(u"a\u00E9", TEncoding::Unicode());
  EXPECT_EQ(hash.FSeen, FromHex("6100E900"));
  EXPECT_EQ(hash.HashValue(u"ab"), 0x0Fu + 'a' + 'b');
  // 0x0F + 0x61 + 0x62 is 0xD2, padded to the eight digits of a 32-bit value.
  EXPECT_EQ(hash.HashBytesAsHex(Bytes("ab")), u"000000D2");
}

TEST(Rendering, SixteenAndThirtyTwoBitValuesPrintMostSignificantFirstWithLeadingZeros) {
  TConstant16 small(0x000F);
  EXPECT_EQ(small.HashBytesAsHex({}), u"000F");
  TConstant16 value(0x1234);
  EXPECT_EQ(value.HashBytes({}), FromHex("3412"));  // stored low byte first
  EXPECT_EQ(value.HashValue(TByteBuffer{}), 0x1234);
  TMemoryStream stream;
  EXPECT_EQ(value.HashStreamAsHex(stream), u"1234");
  EXPECT_EQ(TIdHashCRC32().HashBytesAsHex({}), u"00000000");
}

TEST(Rendering, DigestsPrintTheirBytesInOrder) {
  const THexProbe probe;
  const TByteBuffer sixteen = FromHex("000102030405060708090A0B0C0D0EFF");
  // The count is in words of four bytes: five words would need 20 bytes and the buffer has 16,
  // while two words stop after the first eight.
  EXPECT_EQ(THexProbe::WordsToHex(sixteen, 5), u"000102030405060708090A0B0C0D0EFF");  // a short buffer: all of it
  EXPECT_EQ(THexProbe::WordsToHex(sixteen, 2), u"0001020304050607");
  EXPECT_EQ(probe.Render(FromHex("01ABFF")), u"01ABFF");
}

TEST(Availability, OnlyTheBuiltInFamiliesReportAvailable) {
  EXPECT_TRUE(TIdHash::IsAvailable());
  EXPECT_TRUE(TIdHash16::IsAvailable());
  EXPECT_TRUE(TIdHash32::IsAvailable());
  EXPECT_TRUE(TIdHashCRC16::IsAvailable());
  EXPECT_TRUE(TIdHashCRC32::IsAvailable());
  // The block digests always compute, but report only whether an external provider serves them.
  EXPECT_FALSE(TIdHashIntF::IsAvailable());
  EXPECT_FALSE(TIdHashNativeAndIntF::IsAvailable());
  EXPECT_FALSE(TIdHashMessageDigest2::IsAvailable());
  EXPECT_FALSE(TIdHashMessageDigest4::IsAvailable());
  EXPECT_FALSE(TIdHashMessageDigest5::IsAvailable());
  EXPECT_FALSE(TIdHashSHA1::IsAvailable());
  EXPECT_FALSE(TIdHashIntF::IsIntfAvailable());
  EXPECT_FALSE(TIdHashNativeAndIntF::IsIntfAvailable());
  EXPECT_FALSE(TIdHashMessageDigest2::IsIntfAvailable());
  EXPECT_FALSE(TIdHashMessageDigest4::IsIntfAvailable());
  EXPECT_FALSE(TIdHashMessageDigest5::IsIntfAvailable());
  EXPECT_FALSE(TIdHashSHA1::IsIntfAvailable());
}
