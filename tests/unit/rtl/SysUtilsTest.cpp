/*
 * Checks the conversion between UTF-8 and UTF-16 text, the cleaning of file names and the texts of
 * errors, each by comparing results with fixed strings; the expected full paths are built on the
 * process's current folder.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "rtl/SysUtils.h"

TEST(TextConversion, RoundTripsUTF8AndKeepsInvalidBytes) {
  // The last case must not decode to 0xD800: that unit is replaced on the way back, so its three
  // bytes would be lost.
  const std::string cases[] = {"",
                               "plain",
                               "caf\xC3\xA9",
                               "\xF0\x9F\x98\x80 emoji",
                               "bad \xFF byte",
                               "truncated \xE2\x82",
                               "overlong \xC0\xAF",
                               "surrogate \xED\xA0\x80"};
  for (const auto& text : cases) EXPECT_EQ(StringToUTF8(UTF8ToString(text)), text) << text;
  EXPECT_EQ(UTF8ToString("caf\xC3\xA9"), u"caf\u00E9");
  // An invalid byte becomes 0xDC00 plus its value, here 0xDC00 + 0xFF = 0xDCFF, so the way back
  // can restore it.
  EXPECT_EQ(UTF8ToString("\xFF"), std::u16string(1, char16_t{0xDCFF}));
  // A lone surrogate that stands for no byte is replaced.
  EXPECT_EQ(StringToUTF8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
}

TEST(ExpandFileName, JoinsTheCurrentFolderAndCleansDotsAsText) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  const std::u16string here = UTF8ToString(cwd);
  EXPECT_EQ(ExpandFileName(u""), u"");
  EXPECT_EQ(ExpandFileName(u"abc.txt"), here + u"/abc.txt");
  EXPECT_EQ(ExpandFileName(u"/a/./b//c/../d"), u"/a/b/d");
  // The first ".." removes "a"; the second finds nothing left to remove and stays at the root.
  EXPECT_EQ(ExpandFileName(u"/a/../../b"), u"/b");
  EXPECT_EQ(ExpandFileName(u"/"), u"/");
  EXPECT_EQ(ExpandFileName(u"/tmp/dir/"), u"/tmp/dir/");
  EXPECT_EQ(ExpandFileName(u" \"quoted name\""), here + u"/ \"quoted name\"");
}

TEST(SysErrorMessage, DropsTrailingPeriodsBlanksAndControls) {
  EXPECT_EQ(SysErrorMessage(ENOENT), u"No such file or directory");
  // Periods and blanks alternate here, so one pass for each kind would leave some behind.
  EXPECT_EQ(TrimTrailingBlanksAndPeriods(u"Text. .\r\n\t"), u"Text");
  EXPECT_EQ(TrimTrailingBlanksAndPeriods(u"..."), u"");
}

TEST(Exception, GivesItsMessageAsUTF8ThroughWhat) {
  const Exception e(u"Cannot open file \"/tmp/caf\u00E9\"");
  EXPECT_EQ(e.Message(), u"Cannot open file \"/tmp/caf\u00E9\"");
  EXPECT_STREQ(e.what(), "Cannot open file \"/tmp/caf\xC3\xA9\"");
}
