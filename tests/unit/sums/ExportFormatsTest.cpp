// The exports' escapes (RFC 4180's quoting, JSON strings of names that are not UTF-8) and hashdeep
// files read by the checksum parser: the cases where a wrong byte breaks the reader at the other end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/AlgorithmLookup.h"
#include "sums/ChecksumParser.h"
#include "sums/ExportFormats.h"
#include "sums/HashdeepFormat.h"

namespace {

TEST(ExportFormats, CsvQuotesOnlyWhatRfc4180Requires) {
  // The first half of each pair is the raw name, the second the field expected for it. A comma, a
  // quote, a line feed or a lone carriage return puts the field in quotes, and an inner quote is
  // doubled; spaces and bytes over 0x7F do not.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain name.txt", "plain name.txt"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"caf\xC3\xA9 \xE9", "caf\xC3\xA9 \xE9"},  // bytes as they are
  };
  for (const auto& [name, field] : cases) EXPECT_EQ(CsvField(name), field) << name;
  // The size stands bare, the digest ABCD comes out in lower case, and the record ends in CR LF,
  // not in a bare line feed.
  EXPECT_EQ(CsvRecord({"a,b", 3, {"ABCD"}}), "\"a,b\",3,abcd\r\n");
}

TEST(ExportFormats, JsonStringsAreValidUtf8WhateverTheName) {
  // Every byte that fits no valid sequence becomes its own U+FFFD (EF BF BD), so the surrogate ED
  // A0 80 gives three and the cut-off E2 82 gives two. The slash stays as it is, while 0x7F is
  // escaped like the control characters.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\n\r\t\x01\x7F", "\"\\n\\r\\t\\u0001\\u007f\""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"latin\xE9", "\"latin\xEF\xBF\xBD\""},
      {"\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                                  // an overlong NUL
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // a surrogate
      {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                                  // cut short
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // beyond U+10FFFF
  };
  for (const auto& [name, json] : cases) {
    EXPECT_EQ(JsonString(name), json) << name;
    EXPECT_TRUE(IsValidUtf8(JsonString(name))) << name;
  }
  // Two different broken names can give the same replaced text, so the raw bytes go along in
  // base64: 61 E9 is "Yek=". A name that is valid UTF-8, as in the next check, has no such field.
  EXPECT_EQ(JsonLine({"md5"}, {"a\xE9", 1, {"AB"}}),
            "{\"name\":\"a\xEF\xBF\xBD\",\"name_base64\":\"Yek=\",\"size\":1,\"md5\":\"ab\"}\n");
  EXPECT_EQ(JsonLine({"md5"}, {"a", 1, {"AB"}}), "{\"name\":\"a\",\"size\":1,\"md5\":\"ab\"}\n");
}

// Both are digests of the three bytes "abc", which is why the lines below give the size 3.
constexpr std::string_view kMd5 = "900150983cd24fb0d6963f7d28e17f72";
constexpr std::string_view kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Lines come without their line ends. The parser is the caller's, so a test can restrict it
// beforehand and ask for its malformed count afterwards.
std::vector<TSumEntry> Parse(const std::vector<std::string>& ALines, TChecksumParser& VParser) {
  std::vector<TSumEntry> entries;
  for (const auto& line : ALines) VParser.AddLine(line, entries);
  VParser.Finish(entries);
  return entries;
}

TEST(HashdeepFiles, EveryColumnOfALineIsOneEntry) {
  // Tiger's 192 bits make 48 hex digits, so this column is well formed and can't be what spoils a
  // line.
  const std::string tiger(48, 'a');
  TChecksumParser parser;
  const auto entries = Parse(
      {std::string(kHashdeepBanner), "%%%% size,md5,tiger,sha256,filename", "## Invoked from: /home/u",
       "## $ hashdeep -r .", "## ", "3," + std::string(kMd5) + "," + tiger + "," + std::string(kSha256) + ",/d/a,b.txt",
       "3," + std::string(kMd5) + ",/d/short",  // a column left out
       "x," + std::string(kMd5) + "," + tiger + "," + std::string(kSha256) + ",/d/c"},
      parser);
  // Of the three data lines one is left: /d/short has three fields where the header announces
  // five, and "x" is no size. The name is the last column and keeps its own comma.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].FFormat, TSumFormat::Hashdeep);
  EXPECT_EQ(entries[0].FName, "/d/a,b.txt");
  EXPECT_EQ(entries[0].FSize, 3);
  // Lines count from one, with the banner, the header and the three ## lines included.
  EXPECT_EQ(entries[0].FLine, 6u);
  // The tiger column is stepped over without a digest, yet sha256 after it still lands in its
  // right place.
  ASSERT_EQ(entries[0].FDigests.size(), 2u);
  EXPECT_EQ(entries[0].FDigests[0].FSlots, std::vector<std::size_t>{*SlotForName("md5")});
  EXPECT_EQ(entries[0].FDigests[1].FSlots, std::vector<std::size_t>{*SlotForName("sha256")});
  EXPECT_EQ(parser.MalformedCount(), 2u);
}

TEST(HashdeepFiles, WithoutTheHeaderItsLinesAreNoChecksumLines) {
  TChecksumParser parser;
  // The data line comes before any header, so nothing says what its columns are; the header after
  // it is refused for its crc32. Each adds one to the count.
  EXPECT_TRUE(Parse({"3," + std::string(kMd5) + ",a", "%%%% size,md5,crc32,filename"}, parser).empty());
  EXPECT_EQ(parser.MalformedCount(), 2u);  // crc32 is no algorithm of hashdeep's
}

TEST(HashdeepFiles, OneAlgorithmChosenKeepsItsColumnOnly) {
  TChecksumParser parser;
  // The choice is made before the first line is parsed; the md5 column is then read past, not
  // counted as malformed.
  parser.OnlyAlgorithm(*SlotForName("sha256"));
  const auto entries =
      Parse({"%%%% size,md5,sha256,filename", "3," + std::string(kMd5) + "," + std::string(kSha256) + ",a"}, parser);
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(entries[0].FDigests.size(), 1u);
  EXPECT_EQ(entries[0].FDigests[0].FSlots, std::vector<std::size_t>{*SlotForName("sha256")});
}

TEST(HashdeepFiles, WrittenLinesReadBack) {
  const std::vector<std::size_t> slots = {*SlotForName("md5"), *SlotForName("sha256")};
  const std::string header = HashdeepHeader(slots, "/home/u", "quorvelhash-cli --format hashdeep x");
  EXPECT_EQ(header,
            "%%%% HASHDEEP-1.0\n%%%% size,md5,sha256,filename\n## Invoked from: /home/u\n"
            "## $ quorvelhash-cli --format hashdeep x\n## \n");
  // One line holds one file, so a name with a line feed can't be written and gives no value.
  EXPECT_FALSE(HashdeepLine(1, {"AB"}, "new\nline").has_value());
  std::vector<std::string> lines;
  // This relies on the header ending in a line feed: otherwise find would give npos, end + 1 would
  // wrap to 0 and the loop would start over.
  for (std::size_t start = 0; start < header.size();) {
    const std::size_t end = header.find('\n', start);
    lines.push_back(header.substr(start, end - start));
    start = end + 1;
  }
  std::string line = *HashdeepLine(3, {std::string(kMd5), std::string(kSha256)}, "x, y");
  // The written line ends in a line feed, which the parser is not to see.
  line.pop_back();
  lines.push_back(line);
  TChecksumParser parser;
  const auto entries = Parse(lines, parser);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].FName, "x, y");
  EXPECT_EQ(parser.MalformedCount(), 0u);
}

}  // namespace
