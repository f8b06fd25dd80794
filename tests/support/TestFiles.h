// A temporary folder for file tests, removed with everything in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/Vectors.h"

class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return FPath; }
  std::string File(const std::string& AName) const { return FPath + "/" + AName; }
  // Writes AData to the named file and returns its full path.
  std::string Write(const std::string& AName, const TBytes& AData) const;

private:
  std::string FPath;
};

// A file's whole content as text; the names in a folder, sorted; text as bytes.
std::string ReadWhole(const std::string& APath);
std::vector<std::string> FolderEntries(const std::string& AFolder);
TBytes BytesOfText(std::string_view AText);
