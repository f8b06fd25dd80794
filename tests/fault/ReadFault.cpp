// A preloaded library that makes reads of one file fail part way, for testing that a read error
// is reported as an error and never taken for the end of the data:
//
//   LD_PRELOAD=libquorvel_readfault.so QUORVEL_FAULT_FILE=name QUORVEL_FAULT_AFTER=N program ...
//
// Every descriptor opened on a path that ends with QUORVEL_FAULT_FILE, and every duplicate of one,
// delivers its bytes before offset N as usual; a read that reaches offset N fails with EIO
// (QUORVEL_FAULT_ERRNO overrides the error number). QUORVEL_FAULT_DELAY_MS=M makes every read of
// such a descriptor first wait M milliseconds: a slow disk, on which passes that run at once are
// seen running at once. Such a descriptor cannot be mapped (mmap fails with ENODEV, as on a file
// system that cannot map), so a program that maps large files reads this one, and meets the fault.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int kMaxDescriptors = 4096;
std::atomic<bool> gFaulty[kMaxDescriptors];

bool Matches(const char* APath) {
  const char* suffix = std::getenv("QUORVEL_FAULT_FILE");
  if (APath == nullptr || suffix == nullptr || suffix[0] == '\0') return false;
  const std::size_t n = std::strlen(APath);
  const std::size_t m = std::strlen(suffix);
  return n >= m && std::strcmp(APath + n - m, suffix) == 0;
}

off_t FaultOffset() {
  const char* after = std::getenv("QUORVEL_FAULT_AFTER");
  return after != nullptr ? static_cast<off_t>(std::strtoll(after, nullptr, 10)) : 0;
}

int FaultErrno() {
  const char* code = std::getenv("QUORVEL_FAULT_ERRNO");
  return code != nullptr ? std::atoi(code) : EIO;
}

int Track(int AFd, const char* APath) {
  if (AFd >= 0 && AFd < kMaxDescriptors) gFaulty[AFd] = Matches(APath);
  return AFd;
}

bool IsFaulty(int AFd) { return AFd >= 0 && AFd < kMaxDescriptors && gFaulty[AFd]; }

int Duplicated(int AFrom, int ATo) {
  if (ATo >= 0 && ATo < kMaxDescriptors) gFaulty[ATo] = IsFaulty(AFrom);
  return ATo;
}

void Delay() {
  const char* delay = std::getenv("QUORVEL_FAULT_DELAY_MS");
  if (delay == nullptr) return;
  const long ms = std::atol(delay);
  timespec wait{ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// How many of ACount bytes at AOffset may be delivered; -1 with errno set when none may.
ssize_t Allowed(std::size_t ACount, off_t AOffset) {
  Delay();
  const off_t limit = FaultOffset();
  if (AOffset >= limit) {
    errno = FaultErrno();
    return -1;
  }
  const auto room = static_cast<std::size_t>(limit - AOffset);
  return static_cast<ssize_t>(ACount < room ? ACount : room);
}

template <class TFunction>
TFunction* Next(const char* AName) {
  return reinterpret_cast<TFunction*>(dlsym(RTLD_NEXT, AName));
}

mode_t ModeArgument(int AFlags, va_list AArgs) {
  return (AFlags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(AArgs, int)) : 0;
}

// The bodies shared by each call and its 64-bit twin; ASymbol names the one to forward to.
int ForwardOpen(const char* ASymbol, const char* APath, int AFlags, mode_t AMode) {
  return Track(Next<int(const char*, int, ...)>(ASymbol)(APath, AFlags, AMode), APath);
}

int ForwardOpenAt(const char* ASymbol, int ADir, const char* APath, int AFlags, mode_t AMode) {
  return Track(Next<int(int, const char*, int, ...)>(ASymbol)(ADir, APath, AFlags, AMode), APath);
}

// The third argument of fcntl is an int, a pointer or absent, depending on the command; it is
// passed on as it came, in the register that carries it either way.
int ForwardFcntl(const char* ASymbol, int AFd, int ACommand, void* AArgument) {
  const int result = Next<int(int, int, ...)>(ASymbol)(AFd, ACommand, AArgument);
  return (ACommand == F_DUPFD || ACommand == F_DUPFD_CLOEXEC) ? Duplicated(AFd, result) : result;
}

ssize_t ForwardPread(const char* ASymbol, int AFd, void* ABuffer, std::size_t ACount, off_t AOffset) {
  if (IsFaulty(AFd)) {
    const ssize_t allowed = Allowed(ACount, AOffset);
    if (allowed < 0) return -1;
    ACount = static_cast<std::size_t>(allowed);
  }
  return Next<ssize_t(int, void*, std::size_t, off_t)>(ASymbol)(AFd, ABuffer, ACount, AOffset);
}

}  // namespace

extern "C" {

int open(const char* APath, int AFlags, ...) {
  va_list args;
  va_start(args, AFlags);
  const mode_t mode = ModeArgument(AFlags, args);
  va_end(args);
  return ForwardOpen("open", APath, AFlags, mode);
}

int open64(const char* APath, int AFlags, ...) {
  va_list args;
  va_start(args, AFlags);
  const mode_t mode = ModeArgument(AFlags, args);
  va_end(args);
  return ForwardOpen("open64", APath, AFlags, mode);
}

int openat(int ADir, const char* APath, int AFlags, ...) {
  va_list args;
  va_start(args, AFlags);
  const mode_t mode = ModeArgument(AFlags, args);
  va_end(args);
  return ForwardOpenAt("openat", ADir, APath, AFlags, mode);
}

int openat64(int ADir, const char* APath, int AFlags, ...) {
  va_list args;
  va_start(args, AFlags);
  const mode_t mode = ModeArgument(AFlags, args);
  va_end(args);
  return ForwardOpenAt("openat64", ADir, APath, AFlags, mode);
}

int dup(int AFd) { return Duplicated(AFd, Next<int(int)>("dup")(AFd)); }

int dup2(int AFd, int ATo) { return Duplicated(AFd, Next<int(int, int)>("dup2")(AFd, ATo)); }

int dup3(int AFd, int ATo, int AFlags) { return Duplicated(AFd, Next<int(int, int, int)>("dup3")(AFd, ATo, AFlags)); }

int fcntl(int AFd, int ACommand, ...) {
  va_list args;
  va_start(args, ACommand);
  void* argument = va_arg(args, void*);
  va_end(args);
  return ForwardFcntl("fcntl", AFd, ACommand, argument);
}

int fcntl64(int AFd, int ACommand, ...) {
  va_list args;
  va_start(args, ACommand);
  void* argument = va_arg(args, void*);
  va_end(args);
  return ForwardFcntl("fcntl64", AFd, ACommand, argument);
}

int close(int AFd) {
  if (AFd >= 0 && AFd < kMaxDescriptors) gFaulty[AFd] = false;
  return Next<int(int)>("close")(AFd);
}

ssize_t pread(int AFd, void* ABuffer, std::size_t ACount, off_t AOffset) {
  return ForwardPread("pread", AFd, ABuffer, ACount, AOffset);
}

ssize_t pread64(int AFd, void* ABuffer, std::size_t ACount, off_t AOffset) {
  return ForwardPread("pread64", AFd, ABuffer, ACount, AOffset);
}

void* mmap(void* AAddress, std::size_t ALength, int AProtection, int AFlags, int AFd, off_t AOffset) {
  if ((AFlags & MAP_ANONYMOUS) == 0 && IsFaulty(AFd)) {
    errno = ENODEV;
    return MAP_FAILED;
  }
  return Next<void*(void*, std::size_t, int, int, int, off_t)>("mmap")(AAddress, ALength, AProtection, AFlags, AFd,
                                                                       AOffset);
}

void* mmap64(void* AAddress, std::size_t ALength, int AProtection, int AFlags, int AFd, off_t AOffset) {
  if ((AFlags & MAP_ANONYMOUS) == 0 && IsFaulty(AFd)) {
    errno = ENODEV;
    return MAP_FAILED;
  }
  return Next<void*(void*, std::size_t, int, int, int, off_t)>("mmap64")(AAddress, ALength, AProtection, AFlags, AFd,
                                                                         AOffset);
}

ssize_t read(int AFd, void* ABuffer, std::size_t ACount) {
  if (IsFaulty(AFd)) {
    const ssize_t allowed = Allowed(ACount, lseek(AFd, 0, SEEK_CUR));
    if (allowed < 0) return -1;
    ACount = static_cast<std::size_t>(allowed);
  }
  return Next<ssize_t(int, void*, std::size_t)>("read")(AFd, ABuffer, ACount);
}

}  // extern "C"
