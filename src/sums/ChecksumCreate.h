// Writing one checksum file for files and folders, without Qt: the files are found, hashed with one
// algorithm and written in one of the formats; the file appears whole or not at all.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ReplacementFile.h"
#include "rtl/SysUtils.h"

enum class TCreateFormat { Gnu, Bsd, Sfv, Listing };

// A file to list: its path as found and its size when it was found (for the progress).
struct TCreateItem {
  std::string FPath;
  std::int64_t FSize = 0;
};

// The name the checksum file gets by default: in the first path named when it is a folder,
// otherwise in the first file's folder; "SHA256SUMS", "SHA512SUMS", "SHA1SUMS", "MD5SUMS" (and
// "<TAG>SUMS" for the other algorithms) by the algorithm, "<folder or file name>.sfv" for SFV.
std::string DefaultChecksumFileName(const std::vector<std::string>& APaths, std::size_t ASlot, TCreateFormat AFormat);

// The regular files under APaths in the command line's recursive order (a file named is taken as
// it is), leaving out the checksum file ADestination itself. Folders that cannot be read raise
// ECreateError.
std::vector<TCreateItem> FilesToList(const std::vector<std::string>& APaths, const std::string& ADestination);

// APath as it is written in a checksum file at ADestination: relative to the destination's folder.
std::string NameRelativeTo(const std::string& APath, const std::string& ADestination);

struct TCreateOptions {
  std::size_t FSlot = 0;  // the algorithm; SFV always uses CRC-32
  TCreateFormat FFormat = TCreateFormat::Gnu;
  std::string FDestination;
  std::string FVersion;  // in the SFV header
  int FJobs = 1;         // files hashed at once
  const std::atomic<bool>* FCancel = nullptr;
  std::atomic<std::int64_t>* FDone = nullptr;  // bytes hashed so far, over all files
};

// Hashes AItems and writes the checksum file as a TReplacementFile: it takes the destination's place
// once it is complete. Raises EAbort on cancel and ECreateError (or the error of the file that could
// not be hashed) on failure (ECreateError is that of the file the run could not write: nothing was
// left behind and an existing file was not touched). Returns the number of files listed.
std::size_t CreateChecksumFile(const std::vector<TCreateItem>& AItems, const TCreateOptions& AOptions);
