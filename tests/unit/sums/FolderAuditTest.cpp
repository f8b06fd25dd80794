// The pieces under --audit and --update that the command-line table does not reach one by one: the
// record of size and time read back exactly, paths compared as keys, and what --exclude leaves out.
#include <gtest/gtest.h>

#include <filesystem>

#include "sums/ChecksumParser.h"
#include "sums/RecordedTimes.h"
#include "sums/UnlistedFiles.h"

TEST(RecordedTimesTest, WrittenAndReadBackToTheNanosecond) {
  // The zeros check the padding of the nanoseconds, 1 << 40 a size beyond 32 bits, 4102444800 (the
  // start of 2100) a time beyond signed 32-bit seconds, and 999999999 the largest fraction.
  for (const TRecordedTimes times : {TRecordedTimes{0, 0, 0}, TRecordedTimes{1234, 1797694200, 123456789},
                                     TRecordedTimes{std::int64_t{1} << 40, 4102444800, 999999999}}) {
    const std::string line = RecordedTimesLine(times);
    ASSERT_TRUE(line.ends_with('\n'));
    // The reader takes the line without its line feed, so the last character is cut off first.
    EXPECT_EQ(ParseRecordedTimes(std::string_view(line).substr(0, line.size() - 1)), times) << line;
  }
  EXPECT_EQ(RecordedTimesLine({1234, 1797694200, 123456789}), "# size 1234 mtime 2026-12-19T15:30:00.123456789Z\n");
}

TEST(RecordedTimesTest, AnyOtherCommentIsNoRecord) {
  // Apart from the plain comment, each line is close to a record: no nine-digit fraction, a
  // negative size, a size that is no number, no time, no space after the #, a space in place of
  // the T.
  for (const char* line :
       {"# size 12 mtime 2026-12-19T15:30:00Z", "# size -1 mtime 2026-12-19T15:30:00.000000000Z",
        "# size x mtime 2026-12-19T15:30:00.000000000Z", "# size 12", "# a comment",
        "#size 12 mtime 2026-12-19T15:30:00.000000000Z", "# size 12 mtime 2026-12-19 15:30:00.000000000Z"}) {
    EXPECT_FALSE(ParseRecordedTimes(line)) << line;
  }
}

// The record belongs to the entry right after it, and to no other.
TEST(RecordedTimesTest, TheParserGivesItToTheNextEntryOnly) {
  TChecksumParser parser("SHA256SUMS");
  std::vector<TSumEntry> entries;
  const std::string digest(64, 'a');
  for (const std::string& line :
       std::vector<std::string>{"# size 3 mtime 2026-12-19T15:30:00.000000001Z", digest + "  one", digest + "  two",
                                "# size 4 mtime 2026-12-19T15:30:00.000000002Z", "", digest + "  three"}) {
    parser.AddLine(line, entries);
  }
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_TRUE(entries[0].FRecorded);
  EXPECT_EQ(entries[0].FRecorded->FNanoseconds, 1);
  EXPECT_FALSE(entries[1].FRecorded);
  EXPECT_FALSE(entries[2].FRecorded);  // a blank line stood between
  // The record for size 4 is dropped at the blank line without being counted as malformed.
  EXPECT_EQ(parser.MalformedCount(), 0u);
}

TEST(UnlistedFilesTest, PathKeysAreAbsoluteAndLexicallyNormal) {
  const std::string here = std::filesystem::current_path().string();
  // Keys are made from the text alone: sub need not exist for sub/../a to become a. A trailing
  // slash goes, and .. at the root stays at the root.
  for (const auto& [path, key] : std::vector<std::pair<std::string, std::string>>{
           {"a", here + "/a"},
           {"./a", here + "/a"},
           {"sub/./b/", here + "/sub/b"},
           {"sub//b", here + "/sub/b"},
           {"sub/../a", here + "/a"},
           {"/x/y/../z", "/x/z"},
           {"/", "/"},
           {"/..", "/"},
       }) {
    EXPECT_EQ(PathKey(path), key) << path;
  }
}

TEST(UnlistedFilesTest, ExcludeMatchesThePathItsFoldersAndEachName) {
  const std::vector<std::string> globs = {"*.tmp", "cache", "build/*"};
  for (const auto& [path, excluded] : std::vector<std::pair<std::string, bool>>{
           {"a.tmp", true},
           {"sub/a.tmp", true},
           {"cache/x", true},
           {"sub/cache/x", true},
           {"build/out", true},
           {"build/deep/out", true},
           {"a.txt", false},
           {"cached/x", false},
           {"sub/build/out", false},
       }) {
    EXPECT_EQ(IsExcluded(path, globs), excluded) << path;
  }
  // With no globs nothing is left out.
  EXPECT_FALSE(IsExcluded("a.tmp", {}));
}
