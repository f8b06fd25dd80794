// Where a name read from a checksum file is found.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Whether something by that name is there (a dangling symbolic link is: opening it reports it).
using TNameExists = std::function<bool(const std::string& APath)>;
bool NameExists(const std::string& APath);

// The folder part of a checksum file's name, "" for a name without one ("MD5SUMS") and for
// standard input ("-").
std::string ListFolder(std::string_view AListName);

// Where names are looked for.
enum class TNameLookup {
  CurrentThenListFolder,  // the current folder, then the checksum file's folder, as coreutils looks
  ListFolderOnly,         // the checksum file's folder alone (the window has no current folder of meaning)
  AsGiven,                // the name exactly as it is: a file named on the command line (--expect)
};

// The path to open for AName, listed in a checksum file in AListFolder: first from the current
// folder, as coreutils takes it, then from that folder (a checksum file checked from elsewhere still
// finds the files beside it); a name with backslashes that is found neither way is tried again with
// slashes (a file written on Windows). When nothing is found, the first path tried, whose opening
// then tells what is wrong. An absolute name is taken as it is. With TNameLookup::ListFolderOnly
// only the checksum file's folder is tried; with TNameLookup::AsGiven the name is the path.
std::string ResolveListedName(std::string_view AName, std::string_view AListFolder,
                              const TNameExists& AExists = NameExists,
                              TNameLookup ALookup = TNameLookup::CurrentThenListFolder);
