// A file that takes its destination's place whole or not at all: unseen while it is written where
// the file system has unnamed files, and removed by SIGINT, SIGTERM and SIGHUP where it must have a
// name (a FUSE file system: bindfs); the old file intact on every way out.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sums/FileWalk.h"
#include "sums/ReplacementFile.h"
#include "support/TestFiles.h"

namespace {

// A folder of a file system without unnamed files: bindfs over a folder of ours. Needs root, FUSE
// and bindfs (scripts/deps installs it); Path() is empty where it cannot be had.
class TNamedOnlyFolder {
public:
  TNamedOnlyFolder() {
    if (::geteuid() != 0 || ::access("/usr/bin/bindfs", X_OK) != 0 || ::access("/dev/fuse", R_OK) != 0) return;
    if (std::system(("/usr/bin/bindfs '" + FBacking.Path() + "' '" + FMount.Path() + "'").c_str()) == 0) {
      FPath = FMount.Path();
    }
  }
  ~TNamedOnlyFolder() {
    if (!FPath.empty()) ::umount2(FPath.c_str(), MNT_DETACH);
  }
  TNamedOnlyFolder(const TNamedOnlyFolder&) = delete;
  TNamedOnlyFolder& operator=(const TNamedOnlyFolder&) = delete;
  const std::string& Path() const { return FPath; }

private:
  TTempDir FBacking;
  TTempDir FMount;
  std::string FPath;
};

// A child process that has written "new" into a replacement of AFolder/SUMS and waits; the parent
// gets its id once the text is written.
pid_t WritingChild(const std::string& AFolder, bool AExpectNamed) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    TReplacementFile file(AFolder + "/SUMS");
    if (file.IsNamed() != AExpectNamed) ::_exit(3);
    file.Write("new");
    (void)!::write(ready[1], "x", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  const bool written = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (!written) {
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

TEST(ReplacementFile, UnseenWhileWrittenEvenAKillLeavesNothing) {
  const TTempDir dir;
  dir.Write("SUMS", BytesOfText("old"));
  if (TReplacementFile(dir.File("SUMS")).IsNamed()) GTEST_SKIP() << "no unnamed files here";
  const pid_t child = WritingChild(dir.Path(), false);
  ASSERT_GT(child, 0);
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"SUMS"});
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"SUMS"});
  EXPECT_EQ(ReadWhole(dir.File("SUMS")), "old");
}

TEST(ReplacementFile, ATerminationSignalRemovesTheNamedFile) {
  const TNamedOnlyFolder folder;
  if (folder.Path().empty()) GTEST_SKIP() << "needs root, FUSE and bindfs";
  std::ofstream(folder.Path() + "/SUMS") << "old";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const pid_t child = WritingChild(folder.Path(), true);
    ASSERT_GT(child, 0);
    const std::vector<std::string> during = FolderEntries(folder.Path());
    ASSERT_EQ(during.size(), 2U);
    EXPECT_TRUE(TReplacementFile::IsReplacementName(during[0])) << during[0];
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"SUMS"});
    EXPECT_EQ(ReadWhole(folder.Path() + "/SUMS"), "old");
  }
}

// Both kinds: a new file gets the mode of a new file, a replaced one keeps the old file's mode,
// and no other name is left.
TEST(ReplacementFile, TakesTheDestinationsPlaceWithItsMode) {
  const TTempDir dir;
  const TNamedOnlyFolder named;
  for (const std::string& folder : {dir.Path(), named.Path()}) {
    if (folder.empty()) continue;
    SCOPED_TRACE(folder);
    const mode_t mask = ::umask(022);
    {
      TReplacementFile file(folder + "/NEW");
      file.Write("new");
      file.Commit();
    }
    std::ofstream(folder + "/OLD") << "old";
    ::chmod((folder + "/OLD").c_str(), 0640);
    {
      TReplacementFile file(folder + "/OLD");
      file.Write("replaced");
      file.Commit();
    }
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/NEW").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644U);
    ASSERT_EQ(::stat((folder + "/OLD").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    EXPECT_EQ(ReadWhole(folder + "/NEW"), "new");
    EXPECT_EQ(ReadWhole(folder + "/OLD"), "replaced");
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"NEW", "OLD"}));
  }
}

// What the system refuses (an immutable old file, a full or read-only file system) fails with the
// system's text; nothing is left and the old file is as it was.
TEST(ReplacementFile, AFailureLeavesTheOldFileAndNothingElse) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root (chattr, mount)";
  const TTempDir dir;
  dir.Write("SUMS", BytesOfText("old"));
  if (std::system(("chattr +i '" + dir.File("SUMS") + "' 2>/dev/null").c_str()) == 0) {
    TReplacementFile file(dir.File("SUMS"));
    file.Write("new");
    EXPECT_THROW(file.Commit(), ECreateError);
    std::system(("chattr -i '" + dir.File("SUMS") + "'").c_str());
  }
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"SUMS"});
  EXPECT_EQ(ReadWhole(dir.File("SUMS")), "old");

  const TTempDir small;
  if (::mount("tmpfs", small.Path().c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount";
  std::ofstream(small.File("SUMS")) << "old";
  try {
    TReplacementFile file(small.File("SUMS"));
    file.Write(std::string(std::size_t{1} << 20, 'x'));
    ADD_FAILURE() << "a full file system took a mebibyte";
  } catch (const ECreateError& e) {
    EXPECT_NE(StringToUTF8(e.Message()).find("No space left on device"), std::string::npos);
  }
  EXPECT_EQ(FolderEntries(small.Path()), std::vector<std::string>{"SUMS"});
  ::mount(nullptr, small.Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
  try {
    TReplacementFile file(small.File("SUMS"));
    ADD_FAILURE() << "a read-only file system took a file";
  } catch (const ECreateError& e) {
    EXPECT_NE(StringToUTF8(e.Message()).find("Read-only file system"), std::string::npos);
  }
  EXPECT_EQ(ReadWhole(small.File("SUMS")), "old");
  ::umount2(small.Path().c_str(), MNT_DETACH);
}

TEST(ReplacementFile, AFolderWalkPassesOverTheTemporaryFilesOfOurs) {
  const TTempDir dir;
  for (const char* name : {".SUMS.quorvelhash-Ab12Cd", ".x.quorvelhash-000000", ".SUMS.quorvelhash-Ab12C", ".hidden",
                           "SUMS.quorvelhash-Ab12Cd", "a"}) {
    dir.Write(name, BytesOfText(""));
  }
  TFileWalk walk({dir.Path()}, true);
  std::vector<std::string> found;
  while (const auto item = walk.Next()) found.push_back(std::filesystem::path(item->FName).filename());
  EXPECT_EQ(found, (std::vector<std::string>{".SUMS.quorvelhash-Ab12C", ".hidden", "SUMS.quorvelhash-Ab12Cd", "a"}));
}

}  // namespace
