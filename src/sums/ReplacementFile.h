// A file written beside its destination and put in its place whole, or not at all. Where the file
// system allows it the file has no name until it is complete (O_TMPFILE), so that nothing is left
// even when the process is killed; elsewhere it is named ".NAME.quorvelhash-XXXXXX" and removed on
// every way out, SIGINT, SIGTERM and SIGHUP among them.
#pragma once

#include <string>
#include <string_view>

#include "rtl/SysUtils.h"

// The file could not be written; nothing was left behind and an existing file was not touched.
class ECreateError : public Exception {
public:
  using Exception::Exception;
};

class TReplacementFile {
public:
  // Opens the file in ADestination's folder; raises ECreateError ("Cannot create file ...").
  explicit TReplacementFile(const std::string& ADestination);
  // Removes the file unless it was committed.
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // Raises ECreateError ("Cannot write file ...").
  void Write(std::string_view AText);
  // Gives the file the mode the destination has (that of a new file when there is none), writes it
  // to the disk and puts it in the destination's place; raises ECreateError.
  void Commit();

  // Whether the file has a name while it is written (the file system has no O_TMPFILE).
  bool IsNamed() const { return !FUnnamed; }

  // Whether AFileName is the name that a file of this class has while it is written or linked in:
  // ".NAME.quorvelhash-" and six letters or digits. Folder walks pass such files over.
  static bool IsReplacementName(std::string_view AFileName);

private:
  [[noreturn]] void Fail(std::u16string_view AWhat, int AErrorCode) const;
  // Creates (AHandle < 0) or links AHandle in under a fresh temporary name; the system's error.
  int Name(int AHandle);

  std::string FDestination;
  std::string FBase;  // the destination's own name, as the temporary names begin
  int FFolder = -1;   // the destination's folder
  int FHandle = -1;
  bool FUnnamed = false;
  std::string FName;  // the temporary name, while the file has one
  int FArmed = -1;    // its entry among the names that a termination signal removes
  bool FCommitted = false;
};
