// What --compare reads: each file of a folder once, and of two checksum files nothing but them; the
// lines themselves are checked beside diff -rq in tests/cli/export_test.py.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "report/AlgorithmLookup.h"
#include "report/ReportAlgorithms.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "sums/FolderCompare.h"
#include "sums/LaneBatcher.h"
#include "support/TestFiles.h"
#include "support/Vectors.h"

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

// A folder of many small files, of an algorithm the lanes take: the runs go through the lanes, and
// what they make is the single stream's, file by file: a list of those values differs from the
// folder in the one file whose line is wrong alone, and a FIFO among them is passed over, never
// opened (a reading would wait for a writer).
TEST(FolderCompare, AFolderOfSmallFilesIsHashedInTheLanesAsByTheSingleStream) {
  for (const std::string_view algorithm : {"md5", "sha256"}) {
    TTempDir dir;
    ASSERT_EQ(::mkdir(dir.File("F").c_str(), 0700), 0);
    const std::size_t slot = *SlotForName(algorithm);
    std::string list;
    for (std::size_t i = 0; i < 40; ++i) {
      const std::string name = std::string("f").append(std::to_string(100 + i));
      const TBytes data = RandomBytes(i * 1500, i);
      std::ofstream(dir.File("F/" + name), std::ios::binary)
          .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
      TMemoryStream stream;
      stream.Write(data.data(), static_cast<std::int64_t>(data.size()));
      std::string hex = StringToUTF8(ReportAlgorithms()[slot].FPass(stream, {}));
      if (i == 17) hex.assign(hex.size(), '0');
      list += hex + "  " + name + "\n";
    }
    ASSERT_EQ(::mkfifo(dir.File("F/fifo").c_str(), 0600), 0);
    WriteText(dir.File("list"), list);
    for (const int jobs : {1, 4}) {
      const std::uint64_t takenBefore = TLaneBatcher::TakenSoFar();
      const auto result = CompareTrees(dir.File("list"), dir.File("F"), slot, jobs);
      EXPECT_EQ(result.FLines,
                (std::vector<std::string>{"Files " + dir.File("list/f117") + " and " + dir.File("F/f117") + " differ"}))
          << algorithm << " " << jobs;
      EXPECT_EQ(result.FErrors, (std::vector<std::string>{})) << algorithm << " " << jobs;
      if (TLaneBatcher::Takes(slot) && jobs == 1) {
        EXPECT_EQ(TLaneBatcher::TakenSoFar() - takenBefore, 40U) << algorithm;
      }
    }
  }
}

}  // namespace
