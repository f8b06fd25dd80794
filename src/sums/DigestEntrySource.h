// Files compared with one digest, as --expect compares them: an entry source for RunCheck.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ChecksumCheck.h"
#include "FileWalk.h"

// The files named, and with recursion those under the folders named (as TFileWalk gives them), each
// an entry of ADigest under its name as given. A folder that could not be read is an entry whose
// file could not be given (FUnreadable); standard input and FIFOs named are read in their order.
class TDigestEntrySource : public TEntrySource {
public:
  TDigestEntrySource(std::vector<std::string> AFiles, bool ARecursive, TSumDigest ADigest);

  std::optional<TCheckItem> Next() override;

private:
  TFileWalk FWalk;
  TSumDigest FDigest;
  std::size_t FCount = 0;
};
