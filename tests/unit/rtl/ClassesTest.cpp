/*
 * Checks how the in-memory streams move one position shared by reads, writes, seeks and lent
 * views, and what happens at the end and beyond it.
 */
#include <gtest/gtest.h>

#include "rtl/Classes.h"
#include "support/Vectors.h"

TEST(MemoryStream, WritesReadsSeeksAndLends) {
  TMemoryStream stream;
  EXPECT_EQ(stream.Write("hello world", 11), 11);
  EXPECT_EQ(stream.Size(), 11);
  EXPECT_EQ(stream.Position(), 11);
  stream.SetPosition(6);
  // Zeroed so that the five bytes read, which bring no terminator, compare as a C string.
  char out[16] = {};
  EXPECT_EQ(stream.Read(out, 16), 5);
  EXPECT_STREQ(out, "world");
  EXPECT_EQ(stream.Read(out, 16), 0);
  // Counted from the end: 11 - 5 = 6, the start of "world" again.
  EXPECT_EQ(stream.Seek(-5, TSeekOrigin::soEnd), 6);
  const auto view = stream.Lend(3);
  EXPECT_EQ(std::string(view.begin(), view.end()), "wor");
  EXPECT_EQ(stream.Position(), 9);
  EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
}

TEST(MemoryStream, APositionBeyondTheEndReadsNothingAndWritingThereFillsTheGap) {
  TMemoryStream stream;
  stream.SetPosition(4);
  char out[4];
  EXPECT_EQ(stream.Read(out, 4), 0);
  EXPECT_TRUE(stream.Lend(4).empty());
  // Written at position 4 of an empty stream, so bytes 0 to 3 become zeros.
  stream.Write("x", 1);
  EXPECT_EQ(stream.Memory(), FromHex("0000000078"));
}

TEST(PointerStream, ReadsTheBytesItIsGivenAndAcceptsNoWrite) {
  const TBytes data = Bytes("abcdef");
  TPointerStream stream(data);
  EXPECT_EQ(stream.Size(), 6);
  EXPECT_EQ(stream.Write("x", 1), 0);
  stream.SetPosition(2);
  const auto view = stream.Lend(100);
  EXPECT_EQ(view.data(), data.data() + 2);  // in place, not a copy
  EXPECT_EQ(view.size(), 4u);
}
