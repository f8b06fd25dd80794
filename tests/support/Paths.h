// The implementations of each engine step that this processor supports, so that every test can
// run on every path.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TPath {
  std::string FStep;  // "crc16", "crc32", "md2", "sha256", "sha3", "xxh3", "blake3", "sm3", ...: see Paths.cpp
  std::string FName;  // "portable", or the instruction set of a fast path
  std::function<bool()> FSelect;
  std::function<void()> FReset;
  bool FSupported = false;  // the processor has what it needs (whatever QUORVEL_HASH_PORTABLE says)
  bool FInUse = false;      // the one the engine runs now
};

// Every implementation of the step, best first.
std::vector<TPath> AllPaths(const std::string& AStep);
// Those of them that the processor supports: the ones the tests run.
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
