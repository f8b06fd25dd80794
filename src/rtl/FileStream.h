// TFileStream: a file opened by name for reading.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes.h"
#include "MappedWindow.h"

// The kinds of file an opening accepts; what it does not accept is refused with EFOpenError.
enum TFileKind : unsigned {
  fkRegular = 1,      // a regular file
  fkBlockDevice = 2,  // a block device, read whole like a regular file
  // FIFOs, pipes and character devices: read once from start to end as a stream, whose length is
  // known only at its end. Opening a FIFO waits for a writer, as any reader of it does.
  fkStream = 4,
  // A FIFO or pipe alone (no character device), read once as a stream; opening it does not wait:
  // without a writer it reads as empty. For checksum files, which are read once, line by line.
  fkFifoNoWait = 8,
  // A FIFO or pipe alone (no character device), read once as a stream; opening a FIFO waits for its
  // writer, as any reader of it does. For checksum files on the command line, as sha256sum -c reads them.
  fkFifo = 16,
  // Not a kind but a way of reading: a regular file is read through the buffer even past
  // kMapThreshold. For checksum files, read once line by line, which gain nothing from a mapping
  // and would keep its pages as the process's memory.
  fkNeverMapped = 32,
  // Not a kind but a promise of the caller: it compares the file's status after reading it with
  // StatusAtOpen(), its device and inode included (as the report does), and so learns that the
  // name was replaced between the look before opening and the opening. A small regular file is
  // then not asked its status again once opened: with many small files each system call counts.
  // A read that comes short exactly at the size it had then is its end, not asked again: a file
  // that grew shows in the status after.
  fkStatusCheckedAfter = 64,
};
using TFileKinds = unsigned;
// What can be hashed whole, several times over and with a length known first: the window, and
// every opening that does not ask for more.
constexpr TFileKinds kWholeFiles = fkRegular | fkBlockDevice;
// The files a user names on the command line, as coreutils takes them.
constexpr TFileKinds kFilesAndStreams = fkRegular | fkBlockDevice | fkStream;
// A checksum file: a regular file, or a pipe as "<(cmd)" gives it; /dev/zero would never end. The
// window does not wait for a FIFO's writer; the command line does.
constexpr TFileKinds kChecksumFiles = fkRegular | fkFifoNoWait | fkNeverMapped;
constexpr TFileKinds kWaitedChecksumFiles = fkRegular | fkFifo | fkNeverMapped;

// Opens a file of the kinds accepted for reading. Everything else that has a name (a folder, a
// socket, and a FIFO or character device unless streams are accepted) is refused with EFOpenError,
// and a refusal never blocks.
// Reads go through a 256 KiB read-ahead buffer, so the many small reads of a hash cost one system
// call per buffer; the stream lends that buffer to callers that can use it in place. A stream
// released hands its buffer on to the next one opened on the same thread, so that hashing many small
// files does not clear and fault in a fresh buffer for each.
// A regular file of kMapThreshold bytes or more is lent from a mapping instead: the page cache
// itself, with no copy, in windows of kMapWindow bytes mapped one after the other. With 64-bit
// addresses a window holds 16 GiB, so that most files are mapped once, whole, and the views lent
// from them stay valid (KeepsLentViews): the threads of a tree hash one while the next is lent,
// with no wait for each other and no unmapping in between. With 32-bit addresses, windows of
// 128 MiB, so that a large file does not take the address space. A file that cannot be mapped is
// read. A mapped file that shrinks while it is read raises EReadError, as a read that fails does
// (see TMappedWindow).
class TFileStream : public TStream {
public:
  static constexpr std::int64_t kReadAheadSize = std::int64_t{256} * 1024;
  static constexpr std::int64_t kMapThreshold = std::int64_t{4} << 20;
  static constexpr std::int64_t kMapWindow = sizeof(void*) >= 8 ? std::int64_t{16} << 30 : std::int64_t{128} << 20;

  // Where mapping starts and how large a window is, for the streams opened from now on (a
  // threshold past every size reads every file): for the tests of both ways and of the window's
  // edges.
  struct TMapping {
    std::int64_t FThreshold = kMapThreshold;
    std::int64_t FWindow = kMapWindow;
  };
  static void SetMapping(const TMapping& AMapping);
  static TMapping Mapping();

  // ALooked, when given, is what a look at AFileName (stat) found just before, taken by a caller
  // that looked already (to size the file): it serves as the look before opening, refused kinds
  // refused by it unopened, so that the name is not asked again. With fkStatusCheckedAfter a file
  // that changed since that look is reported by the status after reading.
  explicit TFileStream(const std::u16string& AFileName, TFileKinds AKinds = kWholeFiles,
                       const struct stat* ALooked = nullptr);
  ~TFileStream() override;

  // Standard input as a stream (whatever it is, it is read from where it stands), named "-"; its
  // descriptor stays open when the stream is released.
  static std::unique_ptr<TFileStream> StandardInput();

  // Read once from start to end (a FIFO, a pipe, a character device, standard input): no seek but
  // to the position, no duplicate, and a size that is known only once the end was read.
  bool IsStream() const { return FIsStream; }

  // A second stream over the same open file (not the name, which may meanwhile stand for another
  // file), with a position and read-ahead buffer of its own: for reading it from two threads.
  std::unique_ptr<TFileStream> Duplicate() const;

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  // The stream is read-only: it accepts no bytes.
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  // The length as the file system reports it now (for a block device, its capacity); for a stream,
  // the bytes read once its end was read, and until then the largest size there is.
  std::int64_t Size() override;
  bool CanLend() const override { return true; }
  std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override;
  // True when the last view came from a window that maps the whole file, which never moves.
  bool KeepsLentViews() const override { return FLastViewKept; }
  void CheckLentViews() override { CheckWindow(); }

  // The size and modification time of a regular file as they were when it was opened, without
  // asking the system again; none for a block device.
  struct TStatus {
    std::int64_t FSize = 0;
    std::int64_t FModifiedSeconds = 0;
    std::int64_t FModifiedNanoseconds = 0;
    std::uint64_t FDevice = 0;
    std::uint64_t FInode = 0;
  };
  const std::optional<TStatus>& StatusAtOpen() const { return FStatusAtOpen; }

  const std::u16string& FileName() const { return FFileName; }
  // The name expanded to a full path, as error messages show it (worked out when first asked for).
  const std::u16string& FullName() const;
  int Handle() const { return FHandle; }
  // Whether the bytes at the position are lent from a mapping (tried at the first read there).
  bool IsMapped() const { return FPosition < FMapLimit; }

private:
  struct TDuplicate {};
  TFileStream(TDuplicate, const TFileStream& AOriginal);
  TFileStream() = default;

  // Reads at the position straight into ABuffer, looping over short reads; 0 only at the end. With
  // AKeepPartial a failure after some bytes ends the read with those: reading ahead must not fail
  // for bytes past those the caller wants. The next read starts where it failed and raises then.
  std::int64_t ReadAt(std::int64_t AOffset, std::uint8_t* ABuffer, std::int64_t ACount, bool AKeepPartial = false);
  [[noreturn]] void RaiseReadError(int AErrorCode) const;
  [[noreturn]] void RaiseShorter() const;
  bool FillReadAhead();
  // A view of the mapping at the position, the window moved there first; empty when the system
  // refuses to map the file, which is read from then on.
  std::span<const std::uint8_t> LendMapped(std::int64_t AMaxCount);
  // Raises EReadError when a touch of the window met a bus error.
  void CheckWindow() const;

  std::u16string FFileName;
  mutable std::u16string FFullName;  // empty until FullName() is first called
  int FHandle = -1;
  bool FIsBlockDevice = false;
  bool FIsStream = false;
  bool FOwnsHandle = true;
  std::int64_t FPosition = 0;
  std::unique_ptr<std::uint8_t[]> FReadAhead;  // kReadAheadSize bytes; those of the file from FReadAheadStart on
  std::int64_t FReadAheadStart = 0;
  std::int64_t FReadAheadLength = 0;
  // Where a read last found the end: a read there is not asked of the system again (a file that
  // grows meanwhile shows in its size and modification time, which the report checks).
  std::int64_t FEndSeenAt = -1;
  // fkStatusCheckedAfter: a short read that ends at this size (the size at opening) ends the file.
  std::int64_t FEndAtShortRead = -1;
  std::optional<TStatus> FStatusAtOpen;
  // The bytes before FMapLimit are lent from FWindow; none when the file is read.
  std::int64_t FMapLimit = 0;
  std::int64_t FMapWindow = kMapWindow;
  TMappedWindow FWindow;
  bool FLastViewKept = false;
};
