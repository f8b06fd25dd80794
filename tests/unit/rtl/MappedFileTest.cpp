// TFileStream on a mapping: the same bytes as the read path at every edge of the threshold and the
// windows, a file truncated under its mapping as a read error (never a crash), and what is never
// mapped or cannot be.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rtl/FileStream.h"
#include "support/TestFiles.h"
#include "support/Vectors.h"

namespace {

std::u16string U(const std::string& AText) { return UTF8ToString(AText); }

constexpr std::int64_t kThreshold = 64 * 1024;
constexpr std::int64_t kWindow = 128 * 1024;

// Small thresholds and windows for the streams opened while it lives, so that their edges fall
// inside files of a few hundred KiB.
class TSmallMapping {
public:
  explicit TSmallMapping(std::int64_t AThreshold = kThreshold) : FSaved(TFileStream::Mapping()) {
    TFileStream::SetMapping({AThreshold, kWindow});
  }
  ~TSmallMapping() { TFileStream::SetMapping(FSaved); }
  TSmallMapping(const TSmallMapping&) = delete;
  TSmallMapping& operator=(const TSmallMapping&) = delete;

private:
  TFileStream::TMapping FSaved;
};

// The whole stream through reads and lent views of random sizes, mixed, as far as each one goes.
TBytes ReadMixed(TFileStream& AStream, unsigned ASeed) {
  std::mt19937 rng(ASeed);
  TBytes back;
  for (;;) {
    const std::int64_t want = std::uniform_int_distribution<std::int64_t>(1, 3 * kWindow / 2)(rng);
    if (rng() % 2 == 0) {
      const auto view = AStream.Lend(want);
      if (view.empty()) break;
      back.insert(back.end(), view.begin(), view.end());
    } else {
      TBytes chunk(static_cast<std::size_t>(want));
      const std::int64_t got = AStream.Read(chunk.data(), want);
      if (got == 0) break;
      back.insert(back.end(), chunk.begin(), chunk.begin() + got);
    }
  }
  return back;
}

}  // namespace

// Sizes around the threshold and the window edges, read from the start and from positions inside,
// on a mapping and on reads: the same bytes, and the mapping is used exactly past the threshold.
TEST(MappedFile, GivesTheSameBytesAsReadsAroundTheThresholdAndTheWindowEdges) {
  TTempDir dir;
  const TSmallMapping mapping;
  for (const std::int64_t size : {kThreshold - 1, kThreshold, kThreshold + 1, kWindow - 1, kWindow, kWindow + 1,
                                  2 * kWindow + 4095, 3 * kWindow + 12345}) {
    SCOPED_TRACE(size);
    const TBytes data = RandomBytes(static_cast<std::size_t>(size), static_cast<unsigned>(size));
    const std::string path = dir.Write("data.bin", data);
    TFileStream mapped(U(path));
    for (unsigned seed = 1; seed <= 3; ++seed) {
      mapped.SetPosition(0);
      EXPECT_EQ(mapped.IsMapped(), size >= kThreshold);
      EXPECT_EQ(ReadMixed(mapped, seed), data) << "seed " << seed;
    }
    // A view across a window's edge comes whole: the window moves to it.
    if (size > kWindow + 100) {
      mapped.SetPosition(kWindow - 100);
      EXPECT_EQ(mapped.Lend(200).size(), 200U);
    }
    for (const std::int64_t from : {std::int64_t{0}, kWindow - 1, size - 1}) {
      if (from >= size) continue;
      const auto duplicate = mapped.Duplicate();
      duplicate->SetPosition(from);
      EXPECT_EQ(ReadMixed(*duplicate, 9), TBytes(data.begin() + from, data.end())) << "from " << from;
    }
    const TSmallMapping reads(std::numeric_limits<std::int64_t>::max());
    TFileStream read(U(path));
    EXPECT_FALSE(read.IsMapped());
    EXPECT_EQ(ReadMixed(read, 1), data);
  }
}

// The file is cut short under a view that was lent: the touches of the lost pages, from several
// threads, go on without a crash, and the stream raises EReadError at its next read, every time.
// The same for a read whose copy meets the lost pages.
TEST(MappedFile, AFileTruncatedWhileItsMappingIsReadRaisesAReadErrorNotACrash) {
  TTempDir dir;
  const TSmallMapping mapping;
  const TBytes data = RandomBytes(4 * kWindow, 3);
  const std::string path = dir.Write("data.bin", data);
  const std::string message = "Cannot read file \"" + path + "\". It became shorter while it was being read";

  TFileStream lent(U(path));
  const auto view = lent.Lend(kWindow);
  ASSERT_EQ(view.size(), static_cast<std::size_t>(kWindow));
  ASSERT_EQ(::truncate(path.c_str(), 10000), 0);
  std::vector<std::thread> touches;
  std::atomic<unsigned> sum = 0;
  for (std::size_t t = 0; t < 4; ++t) {
    touches.emplace_back([&, t] {
      unsigned local = 0;
      for (std::size_t i = t * 4096; i < view.size(); i += 4 * 4096) local += view[i];
      sum += local;
    });
  }
  for (auto& thread : touches) thread.join();
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      lent.Lend(10);
      ADD_FAILURE() << "the lost pages were taken for the file";
    } catch (const EReadError& e) {
      EXPECT_EQ(Narrow(e.Message()), message);
    }
  }
  std::uint8_t byte = 0;
  EXPECT_THROW(lent.Read(&byte, 1), EReadError);

  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  dir.Write("data.bin", data);
  TFileStream read(U(path));
  TBytes buffer(static_cast<std::size_t>(2 * kWindow));
  EXPECT_EQ(read.Read(buffer.data(), 1000), 1000);  // the window is mapped
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  try {
    read.Read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
    ADD_FAILURE() << "a read of the lost pages delivered them";
  } catch (const EReadError& e) {
    EXPECT_EQ(Narrow(e.Message()), message);
  }

  // Cut inside the last page, whose bytes past the new end read as zeros without a fault: the last
  // view is refused.
  dir.Write("data.bin", data);
  TFileStream tail(U(path));
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(data.size() - 10)), 0);
  tail.SetPosition(static_cast<std::int64_t>(data.size()) - 100);
  EXPECT_THROW(tail.Lend(100), EReadError);
}

// The handler takes only the faults of our windows: a bus error on another mapping still ends the
// program, with the signal.
TEST(MappedFileDeathTest, ABusErrorOutsideOurWindowsStillEndsTheProgram) {
  TTempDir dir;
  const TSmallMapping mapping;
  const std::string path = dir.Write("data.bin", RandomBytes(4 * kWindow, 4));
  TFileStream ours(U(path));
  ASSERT_FALSE(ours.Lend(10).empty());  // our handler is in place
  EXPECT_EXIT(
      {
        const int handle = ::open(path.c_str(), O_RDONLY);
        auto* other = static_cast<volatile std::uint8_t*>(::mmap(nullptr, 65536, PROT_READ, MAP_SHARED, handle, 0));
        (void)::truncate(path.c_str(), 0);
        (void)other[8192];
        std::exit(0);
      },
      // Killed by the signal; under the address sanitizer, its report of it and a failure.
      [](int AStatus) { return !(WIFEXITED(AStatus) && WEXITSTATUS(AStatus) == 0); }, "");
}

// A file system that cannot map (sysfs refuses) is read; streams (a FIFO, a character device) are
// never mapped, whatever their size would say.
TEST(MappedFile, WhatCannotBeMappedIsRead) {
  const TSmallMapping mapping(0);
  const std::string sysfs = "/sys/kernel/mm/transparent_hugepage/enabled";
  if (::access(sysfs.c_str(), R_OK) == 0) {
    char text[4096];
    const int handle = ::open(sysfs.c_str(), O_RDONLY);
    const ssize_t length = ::read(handle, text, sizeof text);
    ::close(handle);
    TFileStream stream(U(sysfs));
    EXPECT_TRUE(stream.IsMapped());  // tried at the first read
    char buffer[4096];
    const std::int64_t got = stream.Read(buffer, sizeof buffer);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), std::string(text, static_cast<std::size_t>(length)));
    EXPECT_FALSE(stream.IsMapped());
  }

  TFileStream zero(u"/dev/zero", kFilesAndStreams);
  EXPECT_FALSE(zero.IsMapped());
  EXPECT_EQ(zero.Lend(100).size(), 100U);
  EXPECT_FALSE(zero.IsMapped());

  TTempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo) << std::string(kWindow, 'x'); });
  TFileStream stream(U(fifo), kFilesAndStreams);
  EXPECT_FALSE(stream.IsMapped());
  TBytes all(static_cast<std::size_t>(2 * kWindow));
  std::int64_t got = 0;
  for (std::int64_t n = 0; (n = stream.Read(all.data() + got, kWindow)) > 0;) got += n;
  writer.join();
  EXPECT_EQ(got, kWindow);
  EXPECT_FALSE(stream.IsMapped());
}
