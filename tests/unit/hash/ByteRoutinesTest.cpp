/*
 * Pins the byte-level helpers under the hash classes: hex text, low-byte-first storing and reading
 * of integers, and moving bytes between buffers and streams. The cases centre on the edges of
 * counts and offsets, where -1 as a count means all that is left, a count that is too large is
 * capped, and a negative offset throws in the hex and read helpers.
 */
#include <gtest/gtest.h>

#include "hash/IdGlobal.h"
#include "hash/IdStreamVCL.h"
#include "rtl/Classes.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"

// The length comes before the index. From index 2 a length of 100 is cut to the one byte left, and
// an index at or past the end gives empty text, but a negative index throws.
TEST(HexOfBytes, RendersTheSelectedBytesHighNibbleFirst) {
  const TByteBuffer bytes = FromHex("01ABFF");
  struct TCase {
    std::int64_t FLength, FIndex;
    std::u16string FText;
  };
  const TCase cases[] = {
      {-1, 0, u"01ABFF"}, {2, 0, u"01AB"}, {-1, 1, u"ABFF"}, {100, 2, u"FF"}, {0, 0, u""}, {-1, 3, u""}, {-1, 9, u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HexOfBytes(bytes, c.FLength, c.FIndex), c.FText) << c.FLength << "," << c.FIndex;
  EXPECT_EQ(HexOfBytes({}, -1, 0), u"");
  EXPECT_THROW(HexOfBytes(bytes, -1, -1), EArgumentOutOfRangeException);
}

// The CRC tests depend on this fixed width of eight digits when they cut a 16-bit value out of the
// text.
TEST(HexOfLongWord, KeepsLeadingZeros) {
  EXPECT_EQ(HexOfLongWord(0xCBF43926u), u"CBF43926");
  EXPECT_EQ(HexOfLongWord(0x1234u), u"00001234");
  EXPECT_EQ(HexOfLongWord(0), u"00000000");
}

TEST(ByteRoutines, StoreAndReadLowByteFirst) {
  // The filler 0xEE shows a store that runs outside its place: the word takes bytes 1 and 2, the
  // long word bytes 3 to 6, and bytes 0 and 7 must keep the filler.
  TByteBuffer buffer(8, 0xEE);
  BytesOfWord(0x1234, buffer, 1);
  BytesOfLongWord(0xCBF43926u, buffer, 3);
  EXPECT_EQ(buffer, FromHex("EE34122639F4CBEE"));
  EXPECT_EQ(WordFromBytes(buffer, 1), 0x1234);
  EXPECT_EQ(LongWordFromBytes(buffer, 3), 0xCBF43926u);
  // The count of 3 covers bytes 0 to 2, so the 26 at index 3 survives.
  FillBytes(buffer, 3, 0x5A);
  EXPECT_EQ(buffer, FromHex("5A5A5A2639F4CBEE"));
}

TEST(ReadBytes, GrowsTheBufferToExactlyWhatTheReadNeedsAndNeverShrinksIt) {
  TMemoryStream stream;
  stream.Write("abcdef", 6);
  stream.SetPosition(0);

  TByteBuffer buffer;
  EXPECT_EQ(TIdStreamHelperVCL::ReadBytes(stream, buffer, 0, 0), 0);
  EXPECT_TRUE(buffer.empty());

  // Two bytes at offset 3 need a size of 5, and the gap before them is filled with zeros.
  EXPECT_EQ(TIdStreamHelperVCL::ReadBytes(stream, buffer, 2, 3), 2);
  EXPECT_EQ(buffer, FromHex("000000"
                            "6162"));

  // The four bytes left go to indexes 1 to 4. The bytes around them keep 0xFF, and so does the
  // size of ten.
  buffer.assign(10, 0xFF);
  EXPECT_EQ(TIdStreamHelperVCL::ReadBytes(stream, buffer, -1, 1), 4);  // the rest
  EXPECT_EQ(buffer, FromHex("FF63646566FFFFFFFFFF"));
  EXPECT_EQ(TIdStreamHelperVCL::ReadBytes(stream, buffer, -1, 0), 0);  // at the end
  EXPECT_EQ(buffer.size(), 10u);

  // Near the end the stream delivers fewer bytes than asked, but the buffer is still grown.
  stream.SetPosition(5);
  buffer.clear();
  // The size follows the count asked for, here 4, so only the returned count tells how many bytes
  // are data.
  EXPECT_EQ(ReadBytesFromStream(stream, buffer, 4, 0), 1);
  EXPECT_EQ(buffer.size(), 4u);
  EXPECT_THROW(TIdStreamHelperVCL::ReadBytes(stream, buffer, 1, -1), EArgumentOutOfRangeException);
}

TEST(ReadBytesFromStream, PassesOnlyTheLow32BitsOfTheCount) {
  TMemoryStream stream;
  // The third byte matters: a count passed on in full would read all three, not two.
  stream.Write("abc", 3);
  stream.SetPosition(0);
  TByteBuffer buffer;
  // 2^32 + 2: the low 32 bits ask for two bytes.
  EXPECT_EQ(ReadBytesFromStream(stream, buffer, (std::int64_t{1} << 32) + 2, 0), 2);
  EXPECT_EQ(buffer, Bytes("ab"));
}

TEST(StreamWrite, WritesFromTheOffsetAtMostTheCount) {
  const TByteBuffer bytes = Bytes("abcdef");
  struct TCase {
    std::int32_t FCount, FOffset;
    std::string FWritten;
  };
  // Offset 3 leaves three bytes, so a count of 99 writes three. An offset at the end or past it
  // writes nothing and does not throw.
  const TCase cases[] = {{-1, 0, "abcdef"}, {-1, 4, "ef"}, {2, 1, "bc"}, {99, 3, "def"},
                         {0, 0, ""},        {-1, 6, ""},   {3, 9, ""}};
  for (const auto& c : cases) {
    TMemoryStream stream;
    EXPECT_EQ(TIdStreamHelperVCL::Write(stream, bytes, c.FCount, c.FOffset),
              static_cast<std::int32_t>(c.FWritten.size()));
    EXPECT_EQ(stream.Memory(), Bytes(c.FWritten)) << c.FCount << "," << c.FOffset;
  }
  TMemoryStream stream;
  EXPECT_EQ(TIdStreamHelperVCL::Write(stream, {}, -1, 0), 0);
}
