// A temporary folder for file tests, removed with everything in it.
#include "support/TestFiles.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Gives a test a fresh folder of its own and deletes it with its contents when the object dies.
// Write puts files in it, while ReadWhole and FolderEntries look at any path.
TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so FPath can be taken only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  FPath = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  // A test may have taken the folder's rights away, and remove_all needs them to empty it. The
  // error_code overloads report failures without throwing, as a destructor must not.
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(FPath, ignored);
}

std::string TTempDir::Write(const std::string& AName, const TBytes& AData) const {
  const std::string path = File(AName);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(AData.data()), static_cast<std::streamsize>(AData.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string ReadWhole(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> FolderEntries(const std::string& AFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(AFolder)) names.push_back(entry.path().filename());
  // directory_iterator gives entries in no set order.
  std::sort(names.begin(), names.end());
  return names;
}

TBytes BytesOfText(std::string_view AText) { return {AText.begin(), AText.end()}; }
