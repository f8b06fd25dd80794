#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "rtl/FileStream.h"
#include "support/TestFiles.h"
#include "support/Vectors.h"

namespace {

std::u16string U(const std::string& AText) { return UTF8ToString(AText); }

// The message of the EFOpenError that opening AName raises, or "opened" when it opens.
std::string OpenError(const std::string& AName, TFileKinds AKinds = kWholeFiles) {
  try {
    TFileStream stream(U(AName), AKinds);
    return "opened";
  } catch (const EFOpenError& e) {
    return Narrow(e.Message());
  }
}

std::string Quoted(const std::string& APath, const std::string& AReason) {
  return "Cannot open file \"" + APath + "\". " + AReason;
}

}  // namespace

TEST(FileStream, ReadsTheWholeFileThroughReadsOfAnySize) {
  TTempDir dir;
  const TBytes data = RandomBytes(3 * TFileStream::kReadAheadSize + 12345, 7);
  TFileStream stream(U(dir.Write("data.bin", data)));
  EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(data.size()));

  std::mt19937 rng(1);
  TBytes back;
  for (;;) {
    // Small reads, reads larger than the read-ahead buffer, and lent views, mixed.
    const std::int64_t want = std::uniform_int_distribution<std::int64_t>(1, 2 * TFileStream::kReadAheadSize)(rng);
    if (rng() % 3 == 0) {
      const auto view = stream.Lend(want);
      if (view.empty()) break;
      back.insert(back.end(), view.begin(), view.end());
    } else {
      TBytes chunk(static_cast<std::size_t>(want));
      const std::int64_t got = stream.Read(chunk.data(), want);
      if (got == 0) break;
      ASSERT_TRUE(got == want || stream.Position() == stream.Size());
      back.insert(back.end(), chunk.begin(), chunk.begin() + got);
    }
  }
  EXPECT_EQ(back, data);

  stream.SetPosition(5);
  std::uint8_t b = 0;
  EXPECT_EQ(stream.Read(&b, 1), 1);
  EXPECT_EQ(b, data[5]);
  EXPECT_EQ(stream.Write("x", 1), 0);
}

// A stream whose status the caller checks after reading ends where a read came short at the size
// at opening (no read is made to see the end there): every byte is read at each size around the
// read-ahead's edges, and a file that grew after opening is still read past its old size.
TEST(FileStream, AFileWhoseStatusIsCheckedAfterIsReadToItsEnd) {
  TTempDir dir;
  constexpr std::int64_t kAhead = TFileStream::kReadAheadSize;
  struct TCase {
    std::int64_t FSize;
    std::int64_t FGrowsBy;
  };
  for (const auto& [size, growsBy] : {TCase{0, 0}, TCase{1, 0}, TCase{4096, 0}, TCase{kAhead, 0}, TCase{kAhead + 1, 0},
                                      TCase{4096, 10}, TCase{0, 3}, TCase{kAhead, 7}}) {
    SCOPED_TRACE(std::to_string(size) + " bytes, grown by " + std::to_string(growsBy));
    const std::string path = dir.Write("data.bin", RandomBytes(static_cast<std::size_t>(size), 3));
    TFileStream stream(U(path), kWholeFiles | fkStatusCheckedAfter);
    const TBytes grown = RandomBytes(static_cast<std::size_t>(growsBy), 4);
    if (growsBy > 0) {
      FILE* file = std::fopen(path.c_str(), "ab");
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(std::fwrite(grown.data(), 1, grown.size(), file), grown.size());
      std::fclose(file);
    }
    TBytes back;
    for (auto view = stream.Lend(kAhead); !view.empty(); view = stream.Lend(kAhead))
      back.insert(back.end(), view.begin(), view.end());
    TBytes expected = RandomBytes(static_cast<std::size_t>(size), 3);
    expected.insert(expected.end(), grown.begin(), grown.end());
    EXPECT_EQ(back, expected);
  }
}

// One after the other on one thread the streams share a read-ahead buffer: none sees the bytes of
// the one before, and the size and time at open are the file's.
TEST(FileStream, StreamsOneAfterTheOtherReadOnlyTheirOwnFile) {
  TTempDir dir;
  const TBytes longer = RandomBytes(TFileStream::kReadAheadSize - 1, 8);
  const TBytes shorter = RandomBytes(100, 9);
  for (const TBytes* data : {&longer, &shorter, &longer}) {
    TFileStream stream(U(dir.Write("file" + std::to_string(data->size()), *data)));
    TBytes back(data->size() + 10);
    EXPECT_EQ(stream.Read(back.data(), static_cast<std::int64_t>(back.size())),
              static_cast<std::int64_t>(data->size()));
    back.resize(data->size());
    EXPECT_EQ(back, *data);
    ASSERT_TRUE(stream.StatusAtOpen().has_value());
    EXPECT_EQ(stream.StatusAtOpen()->FSize, static_cast<std::int64_t>(data->size()));
  }
}

TEST(FileStream, SizeIsSixtyFourBitPastFourGiB) {
  TTempDir dir;
  const std::string path = dir.File("sparse.bin");
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  const off_t size = 5LL << 30;
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ASSERT_EQ(::pwrite(fd, "end", 3, size - 3), 3);
  ::close(fd);

  TFileStream stream(U(path));
  EXPECT_EQ(stream.Size(), 5368709120);
  stream.Seek(-4, TSeekOrigin::soEnd);
  char tail[8] = {};
  EXPECT_EQ(stream.Read(tail, 8), 4);
  EXPECT_EQ(std::string(tail, 4), std::string("\0end", 4));
}

TEST(FileStream, RefusesWhatIsNotARegularFileOrBlockDeviceWithTheSystemsText) {
  TTempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = dir.File("sock");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), dir.File("dangling").c_str()), 0);

  struct TCase {
    std::string FName, FMessage;
  };
  const TCase cases[] = {
      {dir.File("missing.txt"), Quoted(dir.File("missing.txt"), "No such file or directory")},
      {"", Quoted("", "No such file or directory")},
      {dir.Path(), Quoted(dir.Path(), "Is a directory")},
      {fifo, Quoted(fifo, "Is a named pipe (FIFO), not a regular file")},  // and does not block
      {socketPath, Quoted(socketPath, "Is a socket, not a regular file")},
      {"/dev/null", Quoted("/dev/null", "Is a character device, not a regular file")},
      {"/dev/zero", Quoted("/dev/zero", "Is a character device, not a regular file")},
      {dir.File("dangling"), Quoted(dir.File("dangling"), "No such file or directory")},
      {dir.File("missing.txt") + "/x", Quoted(dir.File("missing.txt") + "/x", "No such file or directory")},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenError(c.FName), c.FMessage) << c.FName;
  ::close(sock);
}

// A checksum file may come through a FIFO: read once, as its writer delivers it; a character device
// is still refused.
TEST(FileStream, ReadsAFifoWhenItsKindIsAccepted) {
  TTempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(::write(fd, "0123456789abcdef\n", 17), 17);
    ::close(fd);
  });
  {
    // The writer opens once a reader is there, and is done before the reading starts.
    TFileStream stream(U(fifo), kChecksumFiles);
    writer.join();
    std::string text(17 * 300 + 1, '\0');
    EXPECT_EQ(stream.Read(text.data(), static_cast<std::int64_t>(text.size())), 17 * 300);
    EXPECT_EQ(stream.Read(text.data(), 1), 0);
  }
  try {
    TFileStream stream(u"/dev/zero", kChecksumFiles);
    ADD_FAILURE() << "opened /dev/zero";
  } catch (const EFOpenError& e) {
    EXPECT_NE(StringToUTF8(e.Message()).find("Is a character device"), std::string::npos);
  }
}

// The command line's checksum file: a FIFO whose writer comes later is waited for, as sha256sum -c
// waits; the window's opening (kChecksumFiles) reads it as empty instead. /dev/zero stays refused.
TEST(FileStream, AWaitedChecksumFileWaitsForAFifosLateWriter) {
  TTempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    EXPECT_EQ(::write(fd, "late\n", 5), 5);
    ::close(fd);
  });
  TFileStream stream(U(fifo), kWaitedChecksumFiles);
  EXPECT_TRUE(stream.IsStream());
  std::string text(6, '\0');
  EXPECT_EQ(stream.Read(text.data(), 6), 5);
  writer.join();
  EXPECT_EQ(text.substr(0, 5), "late\n");
  EXPECT_NE(OpenError("/dev/zero", kWaitedChecksumFiles).find("Is a character device"), std::string::npos);
}

TEST(FileStream, ARelativeNameIsShownAsAFullPath) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(OpenError("no/./such/../file .txt"),
            Quoted(std::string(cwd) + "/no/file .txt", "No such file or directory"));
}

TEST(FileStream, OpensNamesWithBlanksQuotesAndBytesThatAreNotUTF8) {
  TTempDir dir;
  for (const std::string name : {" leading blank", "\"quoted\"", "caf\xC3\xA9", "latin1 \xE9\xFF"}) {
    const std::string path = dir.Write(name, Bytes("abc"));
    TFileStream stream(U(path));
    EXPECT_EQ(stream.Size(), 3) << name;
    EXPECT_EQ(StringToUTF8(stream.FileName()), path);
  }
}

TEST(FileStream, AFailedReadRaisesEReadErrorInsteadOfEndingTheData) {
  // /proc/self/mem is a regular file whose reads fail with EIO where nothing is mapped, such as
  // at address 0: a real descriptor on which read() fails.
  TFileStream stream(u"/proc/self/mem");
  char buffer[16];
  try {
    stream.Read(buffer, sizeof buffer);
    FAIL() << "the read did not fail";
  } catch (const EReadError& e) {
    EXPECT_EQ(Narrow(e.Message()), "Cannot read file \"/proc/self/mem\". Input/output error");
  }
  EXPECT_THROW(stream.Lend(16), EReadError);
}

TEST(FileStream, OpensABlockDeviceWithItsCapacityAsSize) {
  // A loop device over a file of ours; needs root and losetup, so it is skipped elsewhere.
  if (::geteuid() != 0 || ::access("/usr/sbin/losetup", X_OK) != 0) GTEST_SKIP() << "needs root and losetup";
  TTempDir dir;
  const TBytes data = RandomBytes(1 << 20, 3);
  const std::string image = dir.Write("disk.img", data);
  FILE* pipe = ::popen(("/usr/sbin/losetup --find --show --read-only " + image + " 2>/dev/null").c_str(), "r");
  char device[64] = {};
  const bool attached = pipe != nullptr && std::fgets(device, sizeof device, pipe) != nullptr;
  if (pipe != nullptr) ::pclose(pipe);
  if (!attached) GTEST_SKIP() << "no free loop device";
  std::string name(device);
  name.erase(name.find_last_not_of('\n') + 1);
  {
    TFileStream stream(U(name));
    EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(data.size()));
    TBytes back(data.size());
    EXPECT_EQ(stream.Read(back.data(), static_cast<std::int64_t>(back.size())), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(back, data);
  }
  EXPECT_EQ(std::system(("/usr/sbin/losetup -d " + name).c_str()), 0);
}

TEST(FileStream, TheKindsAcceptedAreAnArgumentOfTheOpening) {
  TTempDir dir;
  const std::string file = dir.Write("file", Bytes("abc"));
  const std::string socketPath = dir.File("sock");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  struct TCase {
    std::string FName;
    TFileKinds FKinds;
    std::string FResult;
  };
  const TCase cases[] = {
      {file, fkRegular, "opened"},
      {"/dev/null", kFilesAndStreams, "opened"},
      {"/dev/null", fkRegular, Quoted("/dev/null", "Is a character device, not a regular file")},
      {dir.Path(), kFilesAndStreams, Quoted(dir.Path(), "Is a directory")},
      {socketPath, kFilesAndStreams, Quoted(socketPath, "Is a socket, not a regular file")},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenError(c.FName, c.FKinds), c.FResult) << c.FName;
  ::close(sock);
}

TEST(FileStream, AFifoAcceptedAsAStreamIsReadOnceToItsEndWithItsSizeKnownThere) {
  TTempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const TBytes data = RandomBytes(3 * TFileStream::kReadAheadSize + 999, 5);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for the reader, as the reader waits for it
    for (std::size_t done = 0; done < data.size();) {
      const ssize_t n = ::write(fd, data.data() + done, std::min<std::size_t>(data.size() - done, 10000));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  TFileStream stream(U(fifo), kFilesAndStreams);
  EXPECT_TRUE(stream.IsStream());
  EXPECT_EQ(stream.Position(), 0);
  stream.SetPosition(0);  // where it stands: allowed
  TBytes back;
  for (std::int64_t want = 1;; want = want * 3 + 1) {
    const auto view = stream.Lend(want);
    if (view.empty()) break;
    back.insert(back.end(), view.begin(), view.end());
  }
  writer.join();
  EXPECT_EQ(back, data);
  EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(data.size()));
  EXPECT_THROW(stream.SetPosition(0), EStreamError);
  EXPECT_THROW(stream.Duplicate(), EStreamError);
}
