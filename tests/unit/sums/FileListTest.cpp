// The Files window's work without Qt: files hashed side by side handed on in their order, an error
// as a row's words, and a pasted digest matched against values the list holds or computes.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "report/AlgorithmLookup.h"
#include "report/ReportAlgorithms.h"
#include "rtl/Classes.h"
#include "sums/FileListHash.h"
#include "sums/LaneBatcher.h"
#include "sums/PastedChecksum.h"
#include "support/TestFiles.h"
#include "support/Vectors.h"

namespace {

constexpr std::string_view kAbcMd5 = "900150983CD24FB0D6963F7D28E17F72";
constexpr std::string_view kAbcSha256 = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

std::string Write(const TTempDir& ADir, const std::string& AName, std::string_view AText) {
  const std::string path = ADir.Path() + "/" + AName;
  std::ofstream(path, std::ios::binary) << AText;
  return path;
}

std::size_t Slot(std::string_view AName) { return *SlotForName(AName); }

}  // namespace

TEST(FileList, HashesSideBySideAndHandsOnInOrderWithErrorsAsWords) {
  const TTempDir dir;
  std::vector<TListItem> items;
  for (std::size_t i = 0; i < 40; ++i) items.push_back({i, Write(dir, std::to_string(i), "abc"), 3, {}});
  items[7].FName = dir.Path() + "/gone";
  items[9].FError = "Cannot open folder \"/x\". Permission denied";
  std::atomic<std::int64_t> done{0};
  TListRun run{{Slot("md5"), Slot("sha256")}, 8, nullptr, &done};
  std::size_t next = 0;
  std::vector<THashedItem> hashed;
  HashListItems(
      [&]() -> std::optional<TListItem> { return next < items.size() ? std::optional(items[next++]) : std::nullopt; },
      run, [&](THashedItem& AItem) { hashed.push_back(AItem); });
  std::string both(kAbcMd5);
  both += kAbcSha256;
  ASSERT_EQ(hashed.size(), items.size());
  for (std::size_t i = 0; i < hashed.size(); ++i) {
    ASSERT_EQ(hashed[i].FRow, i);
    if (i == 7 || i == 9) continue;
    EXPECT_EQ(hashed[i].FHex, both);
    EXPECT_EQ(hashed[i].FSize, 3);
  }
  EXPECT_EQ(hashed[7].FError,
            u"Cannot open file \"" + UTF8ToString(dir.Path()) + u"/gone\". No such file or directory.");
  EXPECT_EQ(hashed[9].FError, u"Cannot open folder \"/x\". Permission denied.");
  EXPECT_EQ(done, 3 * 40);

  std::atomic<bool> cancel{true};
  run.FCancel = &cancel;
  next = 0;
  EXPECT_THROW(HashListItems([&]() -> std::optional<TListItem> { return items[0]; }, run, [](THashedItem&) {}), EAbort);
}

// One column of an algorithm the lanes take: the runs' files are hashed side by side, each value
// the single stream's, in list order, with a missing file, a folder and a folder not walked among
// them failing alone, and every byte counted once; a cancelled run still ends with EAbort.
TEST(FileList, OneLaneColumnHashesTheFilesInTheLanesAndEachFailsAlone) {
  const TTempDir dir;
  std::vector<TListItem> items;
  std::vector<std::string> contents;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < 70; ++i) {
    const TBytes data = RandomBytes(i * 1000 + i % 3, i);
    contents.emplace_back(data.begin(), data.end());
    items.push_back({i, Write(dir, std::to_string(i), contents.back()), static_cast<std::int64_t>(data.size()), {}});
    total += items.back().FSize;
  }
  items[5].FName = dir.Path() + "/gone";
  items[11].FName = dir.Path();
  items[12].FError = "Cannot open folder \"/x\". Permission denied";
  for (const std::string_view algorithm : {"md4", "md5", "sha1", "sha256"}) {
    const std::size_t slot = Slot(algorithm);
    for (const int jobs : {1, 4}) {
      std::atomic<std::int64_t> done{0};
      const TListRun run{{slot}, jobs, nullptr, &done};
      const std::uint64_t takenBefore = TLaneBatcher::TakenSoFar();
      std::size_t next = 0;
      std::vector<THashedItem> hashed;
      HashListItems(
          [&]() -> std::optional<TListItem> {
            return next < items.size() ? std::optional(items[next++]) : std::nullopt;
          },
          run, [&](THashedItem& AItem) { hashed.push_back(AItem); });
      ASSERT_EQ(hashed.size(), items.size());
      for (std::size_t i = 0; i < hashed.size(); ++i) {
        ASSERT_EQ(hashed[i].FRow, i);
        if (i == 5 || i == 11 || i == 12) {
          EXPECT_FALSE(hashed[i].FError.empty()) << algorithm << " " << i;
          EXPECT_TRUE(hashed[i].FHex.empty());
          continue;
        }
        TMemoryStream stream;
        stream.Write(contents[i].data(), static_cast<std::int64_t>(contents[i].size()));
        EXPECT_EQ(hashed[i].FHex, StringToUTF8(ReportAlgorithms()[slot].FPass(stream, {}))) << algorithm << " " << i;
        EXPECT_EQ(hashed[i].FSize, items[i].FSize);
        EXPECT_TRUE(hashed[i].FError.empty());
      }
      EXPECT_EQ(hashed[5].FError,
                u"Cannot open file \"" + UTF8ToString(dir.Path()) + u"/gone\". No such file or directory.");
      EXPECT_EQ(hashed[12].FError, u"Cannot open folder \"/x\". Permission denied.");
      EXPECT_EQ(done, total);
      // One job: one run, every file that opens in the lanes; more: the runs the threads were
      // handed as the files came. Where the processor has no lanes faster than the single stream,
      // every file is read alone.
      if (TLaneBatcher::Takes(slot)) {
        const std::uint64_t taken = TLaneBatcher::TakenSoFar() - takenBefore;
        if (jobs == 1) {
          EXPECT_EQ(taken, items.size() - 3) << algorithm;
        } else {
          EXPECT_GT(taken, 0U) << algorithm;
        }
      }
    }
    std::atomic<bool> cancel{true};
    const TListRun cancelled{{slot}, 4, &cancel, nullptr};
    EXPECT_THROW(HashListItems([&]() -> std::optional<TListItem> { return items[0]; }, cancelled, [](THashedItem&) {}),
                 EAbort);
  }
}

// A SHA-256 pasted against MD5 values: computed for that comparison alone, in the matcher's order;
// a file gone since matches nothing and stops nothing.
TEST(FileList, MatchesWhatIsListedAndComputesWhatIsNot) {
  const TTempDir dir;
  const std::vector<TListedFile> files = {
      {0, dir.Path() + "/gone", 3, {{Slot("md5"), std::string(kAbcMd5)}}},
      {1, Write(dir, "other", "abd"), 3, {{Slot("md5"), "0CE8E5F8C11D6FB6E8EDC6D9E4CE4DE5"}}},
      {2, Write(dir, "abc", "abc"), 3, {{Slot("md5"), std::string(kAbcMd5)}}},
  };
  const auto sha = ParseChecksumText(std::string(kAbcSha256));
  ASSERT_TRUE(sha);
  const std::vector<TListMatch> bySha = MatchListed(*sha, files, 4, nullptr);
  ASSERT_EQ(bySha.size(), 1U);
  EXPECT_EQ(bySha[0].FRow, 2U);
  EXPECT_EQ(bySha[0].FSlots, std::vector<std::size_t>{Slot("sha256")});
  // The MD5 the list holds: no file is read (the gone one matches by its listed value).
  const std::vector<TListMatch> byMd5 = MatchListed(*ParseChecksumText(std::string(kAbcMd5)), files, 4, nullptr);
  ASSERT_EQ(byMd5.size(), 2U);
  EXPECT_EQ(byMd5[0].FRow, 0U);
  EXPECT_EQ(TriedAlgorithms(*ParseChecksumText(std::string(32, '0'))), "MD5, MD4, MD2 or XXH128");
}
