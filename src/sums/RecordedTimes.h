// A file's size and modification time recorded beside its checksum (--record-times), so that a
// failed check tells a file edited since it was listed from one whose content changed under the same
// size and time (rot on the disk, a fault of the copy). The record is a comment line before the
// entry, passed over by every tool that reads checksum files (coreutils, RHash, ourselves):
//
//   # size 1234 mtime 2026-12-19T15:30:00.123456789Z
//   0123...cdef  NAME
//
// The time is UTC with nanoseconds, as the file system keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TRecordedTimes {
  std::int64_t FSize = 0;
  std::int64_t FSeconds = 0;  // since 1970-01-01T00:00:00Z
  std::int64_t FNanoseconds = 0;
  bool operator==(const TRecordedTimes&) const = default;
};

// The comment line, with its line feed.
std::string RecordedTimesLine(const TRecordedTimes& ATimes);
// The record a line holds (without its line end), none for any other line.
std::optional<TRecordedTimes> ParseRecordedTimes(std::string_view ALine);
// APath's size and modification time now; none when it cannot be read.
std::optional<TRecordedTimes> FileTimes(const std::string& APath);
