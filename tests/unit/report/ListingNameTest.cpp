// The "File name:" line's name: one spelling for each name, read back to the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/ListingName.h"
#include "rtl/SysUtils.h"

namespace {

std::string Written(const std::string& AName) { return StringToUTF8(ListingName(UTF8ToString(AName))); }

TEST(ListingName, EveryNameIsWrittenOnOneLineAndReadBackToItsBytes) {
  struct TCase {
    std::string FName;
    std::string FWritten;
  };
  for (const auto& [name, written] : std::vector<TCase>{
           {"plain name.txt", "plain name.txt"},
           {"x\nFile size: 5 bytes\n\nFile name: y", "x\\nFile size: 5 bytes\\n\\nFile name: y"},
           {"back\\slash", "back\\\\slash"},
           {"lit\\nerally", "lit\\\\nerally"},
           {"\\", "\\\\"},
           {"tab\there\r", "tab\\there\\r"},
           {" lead and trail ", " lead and trail "},
           {"caf\xE9 \x85", "caf\xE9 \\x85"},             // bytes that are not UTF-8
           {"\xC2\x85 \xE2\x80\xA8", "\\u0085 \\u2028"},  // characters that end lines elsewhere
           {std::string("nul\x01") + "\x7F", "nul\\x01\\x7F"},
       }) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Written(name), written);
    EXPECT_EQ(Written(name).find_first_of("\n\r"), std::string::npos);
    EXPECT_EQ(NameOfListing(written), name);
  }
}

// Listings written before names were escaped so stay readable: a text that is not exactly what
// ListingName writes is the name as it stands.
TEST(ListingName, ATextThatNoNameIsWrittenAsIsTakenAsItStands) {
  for (const std::string text : {"a\\b", "C:\\Temp\\x", "a\\x41", "a\\x4", "a\\u00e9", "end\\", "a\\\\\\q"}) {
    EXPECT_EQ(NameOfListing(text), text);
  }
}

}  // namespace
