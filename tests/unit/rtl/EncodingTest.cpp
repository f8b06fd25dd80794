/*
 * Pins the exact bytes each encoding gives for UTF-16 text.
 */
#include <gtest/gtest.h>

#include "rtl/Encoding.h"
#include "support/Vectors.h"

TEST(Encoding, ASCIIReplacesEverythingAbove7BitsWithOneQuestionMark) {
  EXPECT_EQ(TEncoding::ASCII()->GetBytes(u"abc"), Bytes("abc"));
  // The emoji is two UTF-16 units but yields one mark, so three in all.
  EXPECT_EQ(TEncoding::ASCII()->GetBytes(u"\u00E9\u20AC\U0001F600x"), Bytes("???x"));
  EXPECT_TRUE(TEncoding::ASCII()->GetBytes(u"").empty());
}

TEST(Encoding, UTF8AndUTF16WriteNoByteOrderMark) {
  EXPECT_EQ(TEncoding::UTF8()->GetBytes(u"\u00E9\U0001F600"), FromHex("C3A9F09F9880"));
  // A lone surrogate has no UTF-8 form and becomes U+FFFD.
  EXPECT_EQ(TEncoding::UTF8()->GetBytes(std::u16string(1, char16_t{0xDC80})), FromHex("EFBFBD"));
  EXPECT_EQ(TEncoding::Unicode()->GetBytes(u"A\u20AC"), FromHex("4100AC20"));
}
