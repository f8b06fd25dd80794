// Runs of files in the lanes (TLaneBatcher): one table of runs, each file's value checked against
// the single-stream digest of its bytes, with large files mapped in small windows (sixteen mapped
// at once, the windows moved as the lanes read on), files too large to balance left to the single
// stream, no more files open than there are lanes, the progress told as the lanes read, a file
// changed while it is read and a run cancelled halfway.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "hash/IdHashLanesPaths.h"
#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "report/AlgorithmLookup.h"
#include "report/FileReport.h"
#include "rtl/FileStream.h"
#include "rtl/SysUtils.h"
#include "sums/LaneBatcher.h"
#include "support/TestFiles.h"
#include "support/Vectors.h"

namespace {

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

// Files past 64 KiB are mapped, in windows of 128 KiB: the large files of a run are lent from
// sixteen mappings at once, each moved many times.
class TSmallWindows {
public:
  TSmallWindows() : FSaved(TFileStream::Mapping()) { TFileStream::SetMapping({64 * 1024, 128 * 1024}); }
  ~TSmallWindows() { TFileStream::SetMapping(FSaved); }
  TSmallWindows(const TSmallWindows&) = delete;
  TSmallWindows& operator=(const TSmallWindows&) = delete;

private:
  TFileStream::TMapping FSaved;
};

enum class TUpset { None, Changed, Cancelled };

struct TRun {
  const char* FName;
  std::vector<std::size_t> FSizes;
  // At the first bytes told: the largest file in the lanes appended to, or the run cancelled.
  TUpset FUpset = TUpset::None;
};

std::vector<std::size_t> Mixed() {
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < 16; ++i) sizes.push_back(300000 + i * 70001);  // 0.3 to 1.35 MB, mapped
  for (std::size_t i = 0; i < 40; ++i) sizes.push_back(i * 127);             // around the block edges
  sizes.push_back(2 << 20);  // over the old bound of the lanes, and over SHA-256's share of this run
  return sizes;
}

const TRun kRuns[] = {
    {"small and large, mapped and read", Mixed()},
    {"one file too large to balance", {8 << 20, 4096, 4097, 100, 0, 65536, 70000, 5, 6, 7, 8}},
    {"alone once the too large is left out", {1 << 20, 1000}},
    {"a few large files of one size, side by side", {3 << 20, 3 << 20, (3 << 20) + 1}},
    {"the largest changes while it is read", Mixed(), TUpset::Changed},
    {"cancelled at the first bytes", Mixed(), TUpset::Cancelled},
};

}  // namespace

TEST(LaneBatcher, EachFileGetsItsOwnDigestOrErrorAndTheLargeOnesKeepTheSingleStream) {
  const TSmallWindows windows;
  for (const std::string_view tag : {"MD5", "SHA256"}) {
    const std::size_t slot = *SlotForTag(tag);
    for (const TRun& run : kRuns) {
      SCOPED_TRACE(std::string(tag) + ": " + run.FName);
      const TTempDir dir;
      std::vector<std::string> paths;
      std::vector<std::int64_t> sizes;
      std::vector<TBytes> data;
      for (std::size_t i = 0; i < run.FSizes.size(); ++i) {
        data.push_back(RandomBytes(run.FSizes[i], i + 1));
        std::string name(1, 'f');  // not "f" + ...: GCC 12 warns falsely of an overlapping copy
        name += std::to_string(i);
        paths.push_back(dir.Write(name, data.back()));
        sizes.push_back(static_cast<std::int64_t>(run.FSizes[i]));
      }
      const std::vector<bool> balanced = TLaneBatcher::Balanced(slot, sizes);
      std::size_t largest = 0;  // of those balanced: the first file the lanes open
      for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (balanced[i] && sizes[i] > sizes[largest]) largest = i;
      }
      const bool lanes = std::count(balanced.begin(), balanced.end(), true) >= 2;

      std::atomic<bool> cancel = false;
      std::int64_t told = 0;
      std::size_t mostOpen = 0;
      const std::size_t openBefore = OpenDescriptors();
      const TLaneProgress progress = [&](std::int64_t ABytes) {
        if (told == 0 && run.FUpset == TUpset::Changed) std::ofstream(paths[largest], std::ios::app) << "more";
        if (told == 0 && run.FUpset == TUpset::Cancelled) cancel = true;
        told += ABytes;
        mostOpen = std::max(mostOpen, OpenDescriptors() - openBefore);
      };
      const std::vector<TLaneValue> values = TLaneBatcher::Hash(paths, sizes, slot, &cancel, progress);
      ASSERT_EQ(values.size(), paths.size());
      // The lanes' files, one a lane at most, and the directory listing that counts them.
      EXPECT_LE(mostOpen, kLaneCount + 1);

      std::int64_t counted = 0;
      std::size_t aborted = 0;
      for (std::size_t i = 0; i < values.size(); ++i) {
        const TLaneValue& value = values[i];
        counted += value.FCounted;
        if (run.FUpset == TUpset::Cancelled) {
          if (value.FError) {
            EXPECT_THROW(std::rethrow_exception(value.FError), EAbort) << i;
            ++aborted;
          }
          if (!value.FTaken || value.FError) continue;  // never started, or ended by the cancel
        } else {
          ASSERT_EQ(value.FTaken, lanes && balanced[i]) << "file " << i << ", " << sizes[i] << " bytes";
          if (!value.FTaken) continue;
          if (run.FUpset == TUpset::Changed && i == largest) {
            ASSERT_TRUE(value.FError);
            EXPECT_THROW(std::rethrow_exception(value.FError), EFileChangedError);
            continue;
          }
        }
        ASSERT_FALSE(value.FError) << i;
        std::unique_ptr<TIdHash> single;
        if (tag == "MD5") {
          single = std::make_unique<TIdHashMessageDigest5>();
        } else {
          single = std::make_unique<TIdHashSHA256>();
        }
        EXPECT_EQ(StringToUTF8(value.FValue), StringToUTF8(HexOfBytes(single->HashBytes(data[i])))) << i;
        EXPECT_EQ(value.FSize, sizes[i]);
        EXPECT_EQ(value.FCounted, sizes[i]);  // told as its lane read it
      }
      EXPECT_EQ(counted, told);
      if (run.FUpset == TUpset::Cancelled) {
        EXPECT_GT(aborted, 0u);
        // The files not started when the cancel came are left as they are: none opened after it.
        EXPECT_LE(std::count_if(values.begin(), values.end(), [](const TLaneValue& AValue) { return AValue.FTaken; }),
                  static_cast<std::ptrdiff_t>(kLaneCount));
      }
    }
  }
}

// The largest files leave the lanes only where the single stream after them is faster: one among
// many small files when it is more than about a ninth of the run (MD5) or a sixteenth (SHA-256),
// never a few large files of about one size (out of the lanes they would be hashed one after the
// other on one thread).
TEST(LaneBatcher, TheLargestFilesLeaveTheLanesOnlyWhereTheSingleStreamIsFaster) {
  constexpr std::int64_t kMB = 1000000;
  const auto many = [](std::size_t ACount, std::int64_t ASize, std::vector<std::int64_t> AOthers) {
    AOthers.insert(AOthers.end(), ACount, ASize);
    return AOthers;
  };
  struct TCase {
    std::string_view FTag;
    std::vector<std::int64_t> FSizes;
    std::vector<bool> FFirstBalanced;  // of the first sizes; every other one balances
  };
  const TCase cases[] = {
      {"MD5", many(1000, kMB, {100 * kMB}), {true}},
      {"MD5", many(1000, kMB, {200 * kMB}), {false}},
      {"MD5", many(1000, kMB, {300 * kMB, 20 * kMB}), {false, true}},
      // Left out, the 200 MB file would leave the 130 MB one as long in its lane, and cost its own.
      {"MD5", many(1000, kMB, {200 * kMB, 130 * kMB, 100 * kMB}), {true, true, true}},
      {"MD5", {40 * kMB, 41 * kMB, 39 * kMB, 40 * kMB}, {true, true, true, true}},
      {"SHA256", {40 * kMB, 41 * kMB, 39 * kMB, 40 * kMB}, {true, true, true, true}},
      {"SHA256", many(100, kMB, {10 * kMB}), {false}},
      {"SHA256", many(100, kMB, {5 * kMB}), {true}},
  };
  for (const TCase& test : cases) {
    const std::vector<bool> balanced = TLaneBatcher::Balanced(*SlotForTag(test.FTag), test.FSizes);
    ASSERT_EQ(balanced.size(), test.FSizes.size());
    for (std::size_t i = 0; i < balanced.size(); ++i) {
      const bool expected = i < test.FFirstBalanced.size() ? test.FFirstBalanced[i] : true;
      EXPECT_EQ(balanced[i], expected) << test.FTag << ", " << test.FSizes.size() << " files, file " << i;
    }
  }
}
