// TFileStream: a file opened by name for reading.
#include "FileStream.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Why a file of this kind is refused. A hash of a whole file reads it several times from the start
// and needs its length first, which pipes, sockets and character devices cannot give.
std::u16string RefusalText(mode_t AMode) {
  if (S_ISDIR(AMode)) return SysErrorMessage(EISDIR);
  if (S_ISFIFO(AMode)) return u"Is a named pipe (FIFO), not a regular file";
  if (S_ISSOCK(AMode)) return u"Is a socket, not a regular file";
  if (S_ISCHR(AMode)) return u"Is a character device, not a regular file";
  if (S_ISBLK(AMode)) return u"Is a block device, not a regular file";
  return u"Is not a regular file";
}

bool IsStreamKind(mode_t AMode) { return S_ISFIFO(AMode) || S_ISCHR(AMode); }

bool IsAccepted(mode_t AMode, TFileKinds AKinds) {
  if (S_ISREG(AMode)) return (AKinds & fkRegular) != 0;
  if (S_ISBLK(AMode)) return (AKinds & fkBlockDevice) != 0;
  if (S_ISFIFO(AMode) && (AKinds & (fkFifoNoWait | fkFifo)) != 0) return true;
  if (IsStreamKind(AMode)) return (AKinds & fkStream) != 0;
  return false;
}

// The read-ahead buffers of the last streams released on this thread, for the next ones: up to
// sixteen, as many as files hashed side by side in vector lanes keep open at once (one spare
// alone had the heap grow and shrink by a system call for every file of such a run).
constexpr std::size_t kSpareReadAheads = 16;
thread_local std::vector<std::unique_ptr<std::uint8_t[]>> tSpareReadAheads;

// Mappings start at a multiple of the page size.
const std::int64_t gPageSize = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;

// QUORVEL_NO_MMAP=1 reads every file through the buffer: for measuring what a run has read from
// /proc/PID/io, which counts read() and not the pages of a mapping.
std::int64_t InitialMapThreshold() {
  const char* value = std::getenv("QUORVEL_NO_MMAP");
  return value != nullptr && value[0] != '\0' && value[0] != '0' ? std::numeric_limits<std::int64_t>::max()
                                                                 : TFileStream::kMapThreshold;
}

std::atomic<std::int64_t> gMapThreshold = InitialMapThreshold();
std::atomic<std::int64_t> gMapWindow = TFileStream::kMapWindow;

}  // namespace

TFileStream::TFileStream(const std::u16string& AFileName, TFileKinds AKinds, const struct stat* ALooked)
    : FFileName(AFileName) {
  const auto fail = [this](const std::u16string& AReason) -> void {
    throw EFOpenError(u"Cannot open file \"" + FullName() + u"\". " + AReason);
  };
  const std::string path = StringToUTF8(AFileName);
  if (path.find('\0') != std::string::npos) fail(SysErrorMessage(EINVAL));

  // Look before opening, so that opening a device that is refused never has side effects; then
  // check the opened descriptor again, in case the name was replaced in between. O_NONBLOCK keeps a
  // FIFO that took the place of a file from blocking the open; a FIFO accepted as a stream waits
  // for its writer.
  struct stat st {};
  if (ALooked != nullptr) {
    st = *ALooked;
  } else if (::stat(path.c_str(), &st) != 0) {
    fail(SysErrorMessage(errno));
  }
  if (!IsAccepted(st.st_mode, AKinds)) fail(RefusalText(st.st_mode));
  const bool waits =
      (IsStreamKind(st.st_mode) && (AKinds & fkStream) != 0) || (S_ISFIFO(st.st_mode) && (AKinds & fkFifo) != 0);
  const int blocking = waits ? 0 : O_NONBLOCK;
  do {
    FHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | blocking);
  } while (FHandle < 0 && errno == EINTR);
  if (FHandle < 0) fail(SysErrorMessage(errno));
  // A small regular file whose caller checks its status after reading: the look before is its
  // status at opening, and a name replaced in between shows then as another inode.
  const bool lookedEnough = (AKinds & fkStatusCheckedAfter) != 0 && S_ISREG(st.st_mode) && st.st_size <= kReadAheadSize;
  if (!lookedEnough && (::fstat(FHandle, &st) != 0 || !IsAccepted(st.st_mode, AKinds))) {
    const std::u16string reason = IsAccepted(st.st_mode, AKinds) ? SysErrorMessage(errno) : RefusalText(st.st_mode);
    ::close(FHandle);
    FHandle = -1;
    fail(reason);
  }
  if (IsStreamKind(st.st_mode)) {
    FIsStream = true;
    if (blocking != 0) ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
    return;
  }
  // O_NONBLOCK means nothing to a regular file; each system call saved counts when many small files
  // are hashed, and so does the advice for a file that one read-ahead buffer holds whole.
  FIsBlockDevice = S_ISBLK(st.st_mode);
  if (!FIsBlockDevice) {
    FStatusAtOpen = TStatus{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, static_cast<std::uint64_t>(st.st_dev),
                            static_cast<std::uint64_t>(st.st_ino)};
    if ((AKinds & fkStatusCheckedAfter) != 0 && S_ISREG(st.st_mode)) FEndAtShortRead = st.st_size;
  }
  // A device keeps its reads: its mapping would not fault as a file that shrinks does. A file
  // that grows is read past the size it had here.
  if (!FIsBlockDevice && (AKinds & fkNeverMapped) == 0 && st.st_size >= gMapThreshold.load(std::memory_order_relaxed)) {
    FMapLimit = st.st_size;
    FMapWindow = gMapWindow.load(std::memory_order_relaxed);
  }
  if (FIsBlockDevice) ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
  if (FIsBlockDevice || st.st_size > kReadAheadSize) ::posix_fadvise(FHandle, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TFileStream::TFileStream(TDuplicate /*tag*/, const TFileStream& AOriginal)
    : FFileName(AOriginal.FFileName),
      FHandle(::fcntl(AOriginal.FHandle, F_DUPFD_CLOEXEC, 0)),
      FIsBlockDevice(AOriginal.FIsBlockDevice),
      FMapLimit(AOriginal.FMapLimit),
      FMapWindow(AOriginal.FMapWindow) {
  if (FHandle < 0) throw EFOpenError(u"Cannot open file \"" + FullName() + u"\". " + SysErrorMessage(errno));
}

std::unique_ptr<TFileStream> TFileStream::StandardInput() {
  std::unique_ptr<TFileStream> stream(new TFileStream());
  stream->FFileName = u"-";
  stream->FFullName = u"standard input";
  stream->FHandle = STDIN_FILENO;
  stream->FOwnsHandle = false;
  stream->FIsStream = true;
  // A pipe that holds more lets the writer run ahead with fewer switches between the two; the
  // system may refuse, and nothing depends on it.
  ::fcntl(STDIN_FILENO, F_SETPIPE_SZ, static_cast<int>(kReadAheadSize) * 4);
  return stream;
}

const std::u16string& TFileStream::FullName() const {
  if (FFullName.empty()) FFullName = ExpandFileName(FFileName);
  return FFullName;
}

std::unique_ptr<TFileStream> TFileStream::Duplicate() const {
  if (FIsStream) throw EStreamError(u"Cannot read \"" + FullName() + u"\" twice: it is a stream");
  return std::unique_ptr<TFileStream>(new TFileStream(TDuplicate{}, *this));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0 && FOwnsHandle) ::close(FHandle);
  if (FReadAhead && tSpareReadAheads.size() < kSpareReadAheads) tSpareReadAheads.push_back(std::move(FReadAhead));
}

void TFileStream::SetMapping(const TMapping& AMapping) {
  gMapThreshold.store(AMapping.FThreshold, std::memory_order_relaxed);
  gMapWindow.store(AMapping.FWindow, std::memory_order_relaxed);
}

TFileStream::TMapping TFileStream::Mapping() {
  return {gMapThreshold.load(std::memory_order_relaxed), gMapWindow.load(std::memory_order_relaxed)};
}

void TFileStream::CheckWindow() const {
  if (!FWindow.Faulted()) return;
  // A bus error means the pages are not there: the file is now shorter than the window, or its
  // storage failed to deliver them.
  struct stat st {};
  if (::fstat(FHandle, &st) == 0 && st.st_size < FWindow.Offset() + FWindow.Length()) RaiseShorter();
  RaiseReadError(EIO);
}

void TFileStream::RaiseShorter() const {
  throw EReadError(u"Cannot read file \"" + FullName() + u"\". It became shorter while it was being read");
}

void TFileStream::RaiseReadError(int AErrorCode) const {
  throw EReadError(u"Cannot read file \"" + FullName() + u"\". " + SysErrorMessage(AErrorCode));
}

std::int64_t TFileStream::ReadAt(std::int64_t AOffset, std::uint8_t* ABuffer, std::int64_t ACount, bool AKeepPartial) {
  std::int64_t done = 0;
  while (done < ACount) {
    // A stream is only ever read at its position, which is where its descriptor stands.
    const auto count = static_cast<std::size_t>(ACount - done);
    const ssize_t n =
        FIsStream ? ::read(FHandle, ABuffer + done, count) : ::pread(FHandle, ABuffer + done, count, AOffset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (AKeepPartial && done > 0) break;
      RaiseReadError(errno);
    }
    if (n == 0) {
      FEndSeenAt = AOffset + done;
      break;
    }
    done += n;
    // A regular file gives fewer bytes than asked only at its end: there, at the size it had when
    // opened, no second read is made to see the end (a file that grew meanwhile has another size in
    // the status after; one whose content runs past its size, as /proc's, comes short elsewhere).
    if (static_cast<std::size_t>(n) < count && AOffset + done == FEndAtShortRead) {
      FEndSeenAt = AOffset + done;
      break;
    }
  }
  return done;
}

bool TFileStream::FillReadAhead() {
  if (FPosition == FEndSeenAt) return false;
  if (!FReadAhead && !tSpareReadAheads.empty()) {
    FReadAhead = std::move(tSpareReadAheads.back());
    tSpareReadAheads.pop_back();
  }
  if (!FReadAhead)
    FReadAhead = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(kReadAheadSize));
  FReadAheadStart = FPosition;
  FReadAheadLength = 0;  // left empty should the read raise
  FReadAheadLength = ReadAt(FPosition, FReadAhead.get(), kReadAheadSize, true);
  return FReadAheadLength > 0;
}

std::span<const std::uint8_t> TFileStream::LendMapped(std::int64_t AMaxCount) {
  CheckWindow();  // the last view lent, whose touches may have faulted
  // The window moves to the position when it cannot give all that is asked for and more is there:
  // views are not cut short at its edges (a view too short to share among threads is copied).
  const std::int64_t wanted = std::min(AMaxCount, FMapLimit - FPosition);
  if (!FWindow.Covers(FPosition) || FWindow.Offset() + FWindow.Length() - FPosition < wanted) {
    // Large windows start at a multiple of 2 MiB, where the system maps the page cache's large
    // pages whole (one fault and one page-table entry for 2 MiB) if it holds them so.
    const std::int64_t align = FMapWindow >= (std::int64_t{16} << 20) ? std::int64_t{2} << 20 : gPageSize;
    const std::int64_t start = FPosition - FPosition % align;
    if (!FWindow.Map(FHandle, start, std::min(FMapWindow, FMapLimit - start))) {
      FMapLimit = 0;
      return {};
    }
  }
  const auto view = FWindow.From(FPosition).first(
      static_cast<std::size_t>(std::min<std::int64_t>(AMaxCount, FWindow.Offset() + FWindow.Length() - FPosition)));
  FPosition += static_cast<std::int64_t>(view.size());
  FLastViewKept = FWindow.Offset() == 0 && FWindow.Length() >= FMapLimit;
  // The last page past a new end reads as zeros, without a fault: the size is asked once more.
  if (struct stat st{}; FPosition == FMapLimit && ::fstat(FHandle, &st) == 0 && st.st_size < FMapLimit) {
    RaiseShorter();
  }
  return view;
}

std::span<const std::uint8_t> TFileStream::Lend(std::int64_t AMaxCount) {
  if (AMaxCount <= 0) return {};
  if (FPosition < FMapLimit) {
    if (const auto view = LendMapped(AMaxCount); !view.empty()) return view;
  }
  FLastViewKept = false;
  CheckWindow();
  const bool inside = FPosition >= FReadAheadStart && FPosition < FReadAheadStart + FReadAheadLength;
  if (!inside && !FillReadAhead()) return {};
  const std::int64_t offset = FPosition - FReadAheadStart;
  const std::int64_t count = std::min(AMaxCount, FReadAheadLength - offset);
  FPosition += count;
  return {FReadAhead.get() + offset, static_cast<std::size_t>(count)};
}

std::int64_t TFileStream::Read(void* ABuffer, std::int64_t ACount) {
  CheckWindow();
  auto* out = static_cast<std::uint8_t*>(ABuffer);
  std::int64_t done = 0;
  while (done < ACount) {
    const bool inside = FPosition >= FReadAheadStart && FPosition < FReadAheadStart + FReadAheadLength;
    if (!inside && FPosition == FEndSeenAt) break;
    if (!inside && FPosition < FMapLimit) {
      // From the mapping: the copy the caller asked for, and no system call.
      const auto view = Lend(ACount - done);
      if (view.empty()) break;
      std::memcpy(out + done, view.data(), view.size());
      done += static_cast<std::int64_t>(view.size());
      CheckWindow();
      continue;
    }
    if (!inside && ACount - done >= kReadAheadSize) {
      // A large read goes straight into the caller's buffer.
      const std::int64_t n = ReadAt(FPosition, out + done, ACount - done);
      FPosition += n;
      done += n;
      break;
    }
    const auto view = Lend(ACount - done);
    if (view.empty()) break;
    std::memcpy(out + done, view.data(), view.size());
    done += static_cast<std::int64_t>(view.size());
  }
  return done;
}

std::int64_t TFileStream::Write(const void* /*ABuffer*/, std::int64_t /*ACount*/) { return 0; }

std::int64_t TFileStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  if (FIsStream) {
    const bool here =
        AOrigin == TSeekOrigin::soBeginning ? AOffset == FPosition : AOrigin == TSeekOrigin::soCurrent && AOffset == 0;
    if (!here) {
      throw EStreamError(u"Cannot seek in \"" + FullName() + u"\": it is a stream");
    }
    return FPosition;
  }
  const std::int64_t size = AOrigin == TSeekOrigin::soEnd ? Size() : 0;
  FPosition = SeekTarget(AOffset, AOrigin, FPosition, size);
  return FPosition;
}

std::int64_t TFileStream::Size() {
  if (FIsStream) return FEndSeenAt >= 0 ? FEndSeenAt : std::numeric_limits<std::int64_t>::max();
  if (FIsBlockDevice) {
    std::uint64_t bytes = 0;
    if (::ioctl(FHandle, BLKGETSIZE64, &bytes) != 0) RaiseReadError(errno);
    return static_cast<std::int64_t>(bytes);
  }
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) RaiseReadError(errno);
  return st.st_size;
}
