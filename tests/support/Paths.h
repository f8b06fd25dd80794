// The implementations of each engine step that this processor supports, so that every test can
// run on every path.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TPath {
  std::string FStep;  // "crc16", "crc32", "md2", "md4", "md5", "sha1", "sha256", "sha512"
  std::string FName;  // "portable", or the instruction set of a fast path
  std::function<bool()> FSelect;
  std::function<void()> FReset;
};

std::vector<TPath> SupportedPaths(const std::string& AStep);

// Runs the engine on APath while it lives, then goes back to the best path.
class TScopedPath {
public:
  explicit TScopedPath(const TPath& APath);
  ~TScopedPath() { FPath.FReset(); }
  TScopedPath(const TScopedPath&) = delete;
  TScopedPath& operator=(const TScopedPath&) = delete;

private:
  const TPath& FPath;
};
