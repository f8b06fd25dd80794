// A checksum file told by its name: what a drop on the window opens in the Check window.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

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
  // A plain scan for <glob pattern="..."> (g++ 12's <regex> warns of uninitialised members under
  // the sanitizers).
  constexpr std::string_view kGlob = "<glob pattern=\"";
  int globs = 0;
  for (std::size_t at = content.find(kGlob); at != std::string::npos; at = content.find(kGlob, at)) {
    at += kGlob.size();
    std::string pattern = content.substr(at, content.find('"', at) - at);
    if (pattern.starts_with('*')) pattern.erase(0, 1);
    EXPECT_TRUE(IsChecksumFileName(pattern.starts_with('.') ? "name" + pattern : pattern)) << pattern;
    ++globs;
  }
  EXPECT_GT(globs, 10);
}
