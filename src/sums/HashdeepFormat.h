// hashdeep's file format, written and read: the "%%%% HASHDEEP-1.0" banner, the header that names
// the columns ("%%%% size,md5,sha256,filename"), "## " comment lines, then one line a file:
// "SIZE,HEX,...,NAME" with lower-case digests and the name as it is (the last column: it may hold
// commas, never a line break).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChecksumEntry.h"

constexpr std::string_view kHashdeepBanner = "%%%% HASHDEEP-1.0";

// The digest columns of a header, in order: each with the slot of its algorithm, none for one this
// tool does not compute (tiger, whirlpool: their column is read past).
struct THashdeepColumns {
  std::vector<std::optional<std::size_t>> FSlots;
  std::vector<std::string> FNames;  // as the header writes them
};

// The algorithms hashdeep has (md5, sha1, sha256, tiger, whirlpool): the slot of one of them that
// this tool computes, or none.
std::optional<std::size_t> HashdeepSlot(std::string_view AName);
bool IsHashdeepName(std::string_view AName);

// "%%%% size,COLUMN...,filename": its digest columns, or none when ALine is no such header.
std::optional<THashdeepColumns> ReadHashdeepHeader(std::string_view ALine);
// A file's line under AColumns: an entry of TSumFormat::Hashdeep with the size and every digest
// this tool computes, or none when the line is not one.
std::optional<TSumEntry> ReadHashdeepLine(std::string_view ALine, const THashdeepColumns& AColumns);

// The banner, the header of ASlots' columns and the comments hashdeep writes: "## Invoked from:
// AFolder", "## $ ACommand", "## ". Each line ends in LF.
std::string HashdeepHeader(const std::vector<std::size_t>& ASlots, std::string_view AFolder, std::string_view ACommand);
// A file's line (AHexes in the header's order); none when the name holds a line break, which the
// format cannot hold.
std::optional<std::string> HashdeepLine(std::int64_t ASize, const std::vector<std::string>& AHexes,
                                        std::string_view AName);
