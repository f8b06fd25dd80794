// A file written beside its destination and put in its place whole, or not at all.
#include "ReplacementFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "report/Messages.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMark = ".quorvelhash-";
constexpr std::size_t kRandomLength = 6;
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The names a termination signal removes: kept where a signal handler may read them without a
// lock or an allocation. An entry is free, being filled, or armed.
enum : int { kFree, kFilling, kArmed };
struct TArmedName {
  std::atomic<int> FState{kFree};
  int FFolder = -1;
  std::array<char, NAME_MAX + 1> FName{};
};
std::array<TArmedName, 8> gArmed;

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, kSignals.size()> gPrevious{};

// Removes every armed name, then lets the signal do what it did before (end the program).
void RemoveArmedNames(int ASignal) {
  const int saved = errno;
  for (auto& armed : gArmed) {
    if (armed.FState.load() == kArmed) ::unlinkat(armed.FFolder, armed.FName.data(), 0);
  }
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] == ASignal) ::sigaction(ASignal, &gPrevious[i], nullptr);
  }
  errno = saved;
  ::raise(ASignal);  // delivered as the handler returns
}

// Once: the handler for the termination signals that are not ignored (nohup keeps SIGHUP ignored).
void InstallRemoval() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      ::sigaction(kSignals[i], nullptr, &gPrevious[i]);
      if (gPrevious[i].sa_handler == SIG_IGN && (gPrevious[i].sa_flags & SA_SIGINFO) == 0) continue;
      struct sigaction action {};
      action.sa_handler = RemoveArmedNames;
      sigemptyset(&action.sa_mask);
      for (const int other : kSignals) sigaddset(&action.sa_mask, other);
      ::sigaction(kSignals[i], &action, nullptr);
    }
  });
}

// The entry of AName, or -1 when all are taken (the name is then removed only on the usual ways out).
int Arm(int AFolder, const std::string& AName) {
  InstallRemoval();
  if (AName.size() >= NAME_MAX + 1) return -1;
  for (std::size_t i = 0; i < gArmed.size(); ++i) {
    int expected = kFree;
    if (!gArmed[i].FState.compare_exchange_strong(expected, kFilling)) continue;
    gArmed[i].FFolder = AFolder;
    std::memcpy(gArmed[i].FName.data(), AName.c_str(), AName.size() + 1);
    gArmed[i].FState.store(kArmed);
    return static_cast<int>(i);
  }
  return -1;
}

void Disarm(int& VEntry) {
  if (VEntry >= 0) gArmed[static_cast<std::size_t>(VEntry)].FState.store(kFree);
  VEntry = -1;
}

std::string RandomLetters() {
  std::array<unsigned char, kRandomLength> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) != static_cast<ssize_t>(bytes.size())) {
    static std::atomic<unsigned> counter{0};
    const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761U + counter++ * 40503U;
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string letters;
  for (const unsigned char b : bytes) letters.push_back(kLetters[b % kLetters.size()]);
  return letters;
}

// Links an unnamed file in: through its descriptor where the system allows it, else through /proc.
int LinkIn(int AHandle, int AFolder, const char* AName) {
  if (::linkat(AHandle, "", AFolder, AName, AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return -1;
  const std::string path = "/proc/self/fd/" + std::to_string(AHandle);
  return ::linkat(AT_FDCWD, path.c_str(), AFolder, AName, AT_SYMLINK_FOLLOW);
}

}  // namespace

TReplacementFile::TReplacementFile(const std::string& ADestination) : FDestination(ADestination) {
  const fs::path destination(ADestination);
  const std::string folder = destination.parent_path().string();
  FBase = destination.filename().string();
  // The temporary name stays within a name's length however long the destination's is.
  FBase.resize(std::min(FBase.size(), std::size_t{NAME_MAX} - 1 - kMark.size() - kRandomLength));
  FFolder = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (FFolder < 0) Fail(u"Cannot create file", errno);
  FHandle = ::openat(FFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  FUnnamed = FHandle >= 0;
  // Not every file system has unnamed files (FUSE, NFS, older kernels); a named one is as good but
  // for a kill that cannot be caught.
  if (!FUnnamed && Name(-1) != 0) Fail(u"Cannot create file", errno);
}

TReplacementFile::~TReplacementFile() {
  if (FHandle >= 0) ::close(FHandle);
  if (!FName.empty() && !FCommitted) ::unlinkat(FFolder, FName.c_str(), 0);
  Disarm(FArmed);
  if (FFolder >= 0) ::close(FFolder);
}

int TReplacementFile::Name(int AHandle) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + FBase + std::string(kMark) + RandomLetters();
    const int result = AHandle < 0 ? ::openat(FFolder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600)
                                   : LinkIn(AHandle, FFolder, name.c_str());
    if (result < 0 && errno == EEXIST) continue;
    if (result < 0) return -1;
    if (AHandle < 0) FHandle = result;
    FName = name;
    FArmed = Arm(FFolder, name);
    return 0;
  }
  errno = EEXIST;
  return -1;
}

void TReplacementFile::Fail(std::u16string_view AWhat, int AErrorCode) const {
  throw ECreateError(DisplayedMessage(std::u16string(AWhat) + u" \"" + ExpandFileName(UTF8ToString(FDestination)) +
                                      u"\". " + SysErrorMessage(AErrorCode)));
}

void TReplacementFile::Write(std::string_view AText) {
  std::size_t written = 0;
  while (written < AText.size()) {
    const ssize_t n = ::write(FHandle, AText.data() + written, AText.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(u"Cannot write file", errno);
    written += static_cast<std::size_t>(n);
  }
}

void TReplacementFile::Commit() {
  struct stat st {};
  mode_t mode = 0;
  const bool exists = ::lstat(FDestination.c_str(), &st) == 0;
  if (exists && ::stat(FDestination.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(FHandle, mode);
  if (::fsync(FHandle) != 0 && errno != EINVAL) Fail(u"Cannot write file", errno);
  if (FUnnamed) {
    // A new file is linked straight in, which never replaces one that appeared meanwhile; an
    // existing one is replaced at once by a rename from a name of its own.
    if (!exists && LinkIn(FHandle, AT_FDCWD, FDestination.c_str()) == 0) {
      FCommitted = true;
    } else if (exists || errno == EEXIST) {
      if (Name(FHandle) != 0) Fail(u"Cannot write file", errno);
    } else {
      Fail(u"Cannot write file", errno);
    }
  }
  const int handle = FHandle;
  FHandle = -1;
  if (::close(handle) != 0) {
    const int error = errno;
    if (FCommitted) ::unlink(FDestination.c_str());  // linked in as a new file: taken back
    FCommitted = false;
    Fail(u"Cannot write file", error);
  }
  if (FCommitted) return;
  if (::renameat(FFolder, FName.c_str(), AT_FDCWD, FDestination.c_str()) != 0) Fail(u"Cannot write file", errno);
  FCommitted = true;
  Disarm(FArmed);
}

bool TReplacementFile::IsReplacementName(std::string_view AFileName) {
  if (!AFileName.starts_with('.') || AFileName.size() < 1 + kMark.size() + kRandomLength) return false;
  const std::string_view tail = AFileName.substr(AFileName.size() - kMark.size() - kRandomLength);
  return tail.starts_with(kMark) && tail.substr(kMark.size()).find_first_not_of(kLetters) == std::string_view::npos;
}
