// What --compare reads: each file of a folder once, and of two checksum files nothing but them; the
// lines themselves are checked beside diff -rq in tests/cli/export_test.py.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "report/AlgorithmLookup.h"
#include "sums/FolderCompare.h"
#include "support/TestFiles.h"

namespace {

constexpr std::string_view kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr std::string_view kAbcMd5 = "900150983cd24fb0d6963f7d28e17f72";

void WriteText(const std::string& APath, const std::string& AText) { std::ofstream(APath, std::ios::binary) << AText; }

TEST(FolderCompare, TwoListsAreComparedWithoutOpeningTheirFiles) {
  TTempDir dir;
  // "abc" is there, and differs from what the lists say: reading it would change the answer.
  WriteText(dir.File("abc"), "not abc");
  WriteText(dir.File("one.txt"), std::string(kAbcSha256) + "  abc\n" + std::string(kAbcMd5) + "  abc\n");
  WriteText(dir.File("two.txt"), "%%%% HASHDEEP-1.0\n%%%% size,md5,sha256,filename\n3," + std::string(kAbcMd5) + "," +
                                     std::string(kAbcSha256) + ",abc\n");
  std::vector<std::string> opened;
  const auto result = CompareTrees(dir.File("one.txt"), dir.File("two.txt"), std::nullopt, 4,
                                   [&](const std::string& APath) { opened.push_back(APath); });
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(result.FErrors.empty());
  EXPECT_TRUE(result.FLines.empty());
  EXPECT_EQ(result.ExitStatus(), 0);
}

TEST(FolderCompare, AFolderIsReadOnceByTheListsAlgorithm) {
  TTempDir dir;
  ASSERT_EQ(::mkdir(dir.File("F").c_str(), 0700), 0);
  WriteText(dir.File("F/abc"), "abc");
  WriteText(dir.File("F/new"), "abc");
  WriteText(dir.File("list.md5"), std::string(kAbcMd5) + "  abc\n");
  std::vector<std::string> opened;
  const auto result = CompareTrees(dir.File("list.md5"), dir.File("F"), std::nullopt, 4,
                                   [&](const std::string& APath) { opened.push_back(APath); });
  EXPECT_EQ(opened, (std::vector<std::string>{dir.File("F/abc"), dir.File("F/new")}));
  EXPECT_EQ(result.FLines,
            (std::vector<std::string>{"Only in " + dir.File("F") + ": new",
                                      dir.File("F/new") + ": same content as " + dir.File("list.md5") + "/abc"}));
  EXPECT_EQ(result.ExitStatus(), 1);
}

}  // namespace
