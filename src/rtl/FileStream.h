// TFileStream: a file opened by name for reading.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes.h"

// Which kinds of file an opening accepts. A regular file always opens; a folder never does.
enum class TFileKinds : unsigned {
  Regular = 0,
  BlockDevices = 1,  // read whole, with a size, like a regular file
  Fifos = 2,         // named pipes and pipes, read once from start to end
};
constexpr TFileKinds operator|(TFileKinds A, TFileKinds B) {
  return static_cast<TFileKinds>(static_cast<unsigned>(A) | static_cast<unsigned>(B));
}
constexpr bool Accepts(TFileKinds AKinds, TFileKinds AKind) {
  return (static_cast<unsigned>(AKinds) & static_cast<unsigned>(AKind)) != 0;
}
// What a hash reads: it needs the length first and may read the file more than once.
constexpr TFileKinds kHashedFileKinds = TFileKinds::BlockDevices;
// What a checksum file may be: read once, line by line (a FIFO as "<(cmd)" gives it).
constexpr TFileKinds kChecksumFileKinds = TFileKinds::Fifos;

// Opens a regular file, and the kinds AKinds names, for reading. Everything else that has a name (a
// folder, a socket, a character device, ...) is refused with EFOpenError, and opening never blocks.
// A FIFO is read sequentially: each read goes on from where the last one ended, whatever the
// position, and a read of the read-ahead buffer gives what one system call delivered.
// Reads go through a 256 KiB read-ahead buffer, so the many small reads of a hash cost one system
// call per buffer; the stream lends that buffer to callers that can use it in place. A stream
// released hands its buffer on to the next one opened on the same thread, so that hashing many small
// files does not clear and fault in a fresh buffer for each.
class TFileStream : public TStream {
public:
  static constexpr std::int64_t kReadAheadSize = std::int64_t{256} * 1024;

  explicit TFileStream(const std::u16string& AFileName, TFileKinds AKinds = kHashedFileKinds);
  // The process's standard input, read sequentially (whatever it is: a file, a pipe, a terminal);
  // its name in messages is "standard input". The descriptor is not closed.
  struct TStandardInput {};
  explicit TFileStream(TStandardInput);
  ~TFileStream() override;

  // A second stream over the same open file (not the name, which may meanwhile stand for another
  // file), with a position and read-ahead buffer of its own: for reading it from two threads.
  std::unique_ptr<TFileStream> Duplicate() const;

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  // The stream is read-only: it accepts no bytes.
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  // The length as the file system reports it now (for a block device, its capacity).
  std::int64_t Size() override;
  bool CanLend() const override { return true; }
  std::span<const std::uint8_t> Lend(std::int64_t AMaxCount) override;

  // The size and modification time of a regular file as they were when it was opened, without
  // asking the system again; none for a block device.
  struct TStatus {
    std::int64_t FSize = 0;
    std::int64_t FModifiedSeconds = 0;
    std::int64_t FModifiedNanoseconds = 0;
  };
  const std::optional<TStatus>& StatusAtOpen() const { return FStatusAtOpen; }

  const std::u16string& FileName() const { return FFileName; }
  // The name expanded to a full path, as error messages show it (worked out when first asked for).
  const std::u16string& FullName() const;
  int Handle() const { return FHandle; }

private:
  struct TDuplicate {};
  TFileStream(TDuplicate, const TFileStream& AOriginal);

  // Reads at the position straight into ABuffer, looping over short reads; 0 only at the end. With
  // AKeepPartial a failure after some bytes ends the read with those: reading ahead must not fail
  // for bytes past those the caller wants. The next read starts where it failed and raises then.
  std::int64_t ReadAt(std::int64_t AOffset, std::uint8_t* ABuffer, std::int64_t ACount, bool AKeepPartial = false);
  [[noreturn]] void RaiseReadError(int AErrorCode) const;
  bool FillReadAhead();

  std::u16string FFileName;
  mutable std::u16string FFullName;  // empty until FullName() is first called
  int FHandle = -1;
  bool FIsBlockDevice = false;
  bool FSequential = false;  // read with read(), not pread(): a FIFO or standard input
  bool FOwnsHandle = true;
  std::int64_t FPosition = 0;
  std::unique_ptr<std::uint8_t[]> FReadAhead;  // kReadAheadSize bytes; those of the file from FReadAheadStart on
  std::int64_t FReadAheadStart = 0;
  std::int64_t FReadAheadLength = 0;
  // Where a read last found the end: a read there is not asked of the system again (a file that
  // grows meanwhile shows in its size and modification time, which the report checks).
  std::int64_t FEndSeenAt = -1;
  std::optional<TStatus> FStatusAtOpen;
};
