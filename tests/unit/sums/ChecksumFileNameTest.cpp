// A checksum file told by its name: what a drop on the window opens in the Check window.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "sums/ChecksumFileName.h"
#include "support/Vectors.h"

TEST(ChecksumFileName, TellsChecksumFilesFromOthers) {
  const struct {
    const char* FName;
    bool FChecksums;
  } cases[] = {
      {"SHA256SUMS", true},
      {"/srv/debian/SHA512SUMS", true},
      {"MD5SUMS", true},
      {"B2SUMS", true},
      {"B3SUMS", true},
      {"SHA3-256SUMS", true},
      {"CHECKSUM", true},
      {"CHECKSUMS", true},
      {"debian.iso.sha256", true},
      {"photo.MD5", true},
      {"disc.sfv", true},
      {"x.b3", true},
      {"files.sha3-256", true},
      {"a.crc32", true},
      {"a.xxh128", true},
      {"debian.iso", false},
      {"sha256sums", false},
      {"notes.txt", false},
      {"SHA256SUMS.gpg", false},
      {"SHA256SUMS.sig", false},
      {".md5", false},
      {"/home/me/md5/file", false},
      {"sums", false},
      {"SUMS", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsChecksumFileName(c.FName), c.FChecksums) << c.FName;
}

// What the desktop's MIME types call a checksum file the window takes for one too.
TEST(ChecksumFileName, EveryGlobOfTheMimeTypesIsOne) {
  std::ifstream xml(DataPath("../../resources/org.example.quorvel.hash.xml"));
  ASSERT_TRUE(xml) << "the MIME types' file";
  std::stringstream text;
  text << xml.rdbuf();
  const std::string content = text.str();
  const std::regex glob("<glob pattern=\"\\*?([^\"]+)\"");
  int globs = 0;
  for (auto it = std::sregex_iterator(content.begin(), content.end(), glob); it != std::sregex_iterator(); ++it) {
    const std::string pattern = (*it)[1];
    EXPECT_TRUE(IsChecksumFileName(pattern.starts_with('.') ? "name" + pattern : pattern)) << pattern;
    ++globs;
  }
  EXPECT_GT(globs, 10);
}
