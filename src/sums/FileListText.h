// The Files window's rows as text: checksum lines to copy or save, and the main window's listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One hashed file: its name (bytes) as it is to be written, its size, and its values as
// (slot, upper-case hex) in the window's column order.
struct TListedFile {
  std::size_t FRow = 0;  // in the window's table
  std::string FName;
  std::int64_t FSize = 0;
  std::vector<std::pair<std::size_t, std::string>> FValues;
};

enum class TListText {
  Gnu,      // "hex  name" of one algorithm, as its *sum tool writes it
  Bsd,      // "TAG (name) = hex" of every algorithm, as cksum --tag writes it
  Listing,  // the main window's "File name:", "File size:" and one line per algorithm, blocks apart
};

// The lines of AFiles in AText's form; AGnuSlot is the algorithm of the GNU lines (a file without
// it has no line).
std::string ListText(const std::vector<TListedFile>& AFiles, TListText AText, std::size_t AGnuSlot = 0);
