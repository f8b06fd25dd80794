// Files named, and with recursion those under the folders named (the command line's -r, the window's Create).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One file to hash, or a folder that could not be read (its message, without the program's name).
struct TWalkItem {
  std::string FName;
  std::string FError;
  bool FFound = false;  // found under a folder, not named: a regular file is all it may be
};

// Standard input, or a FIFO or character device named on the command line: what can be read only
// once, and so in the order named.
bool IsStreamName(const std::string& AName);
bool IsNamedStream(const TWalkItem& AItem);

// Gives the names one at a time, as they are found: memory holds the folders being walked, never
// the whole list. Under a folder: its regular files and the symbolic links to files (and those to
// nothing, whose opening tells), in byte order of their names, each subfolder walked where it
// falls in that order; symbolic links to folders are not followed, FIFOs, sockets and devices are
// passed over, and so are the temporary files of a checksum file being written
// (TReplacementFile::IsReplacementName). Named on the command line, everything is given as it is.
class TFileWalk {
public:
  TFileWalk(std::vector<std::string> AOperands, bool ARecursive);
  ~TFileWalk();
  TFileWalk(const TFileWalk&) = delete;
  TFileWalk& operator=(const TFileWalk&) = delete;

  std::optional<TWalkItem> Next();

  // A file found under a folder that is this one (its device and inode) is not given: the file that
  // standard output is writing, which would list itself half written.
  void LeaveOut(dev_t ADevice, ino_t AInode) { FLeftOut = {ADevice, AInode}; }

private:
  struct TFolder;
  bool IsLeftOut(const std::string& APath, ino_t AInode) const;
  std::optional<std::pair<dev_t, ino_t>> FLeftOut;
  std::vector<std::string> FOperands;
  std::size_t FNextOperand = 0;
  bool FRecursive;
  std::vector<std::unique_ptr<TFolder>> FFolders;  // the folders being walked, outermost first
};
