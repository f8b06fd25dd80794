// The implementations of each engine step (AllDispatchers) as the tests run them: every path the
// processor supports, one at a time.
#pragma once

#include <string>
#include <vector>

#include "hash/IdHashDispatch.h"

struct TPath {
  std::string FStep;  // the dispatcher's step: "crc16", "sha256", "xxh3" (AllDispatchers)
  std::string FName;  // "portable", or the instruction set of a fast path
  TDispatcherBase* FDispatcher = nullptr;
  bool FSupported = false;  // the processor has what it needs (whatever QUORVEL_HASH_PORTABLE says)
  bool FInUse = false;      // the one the engine runs now
};

// Every implementation of the step, best first; throws std::invalid_argument for a step that no
// dispatcher of AllDispatchers has.
std::vector<TPath> AllPaths(const std::string& AStep);
// Those of them that the processor supports: the ones the tests run.
std::vector<TPath> SupportedPaths(const std::string& AStep);

// Runs the engine on APath while it lives, then goes back to the best path.
class TScopedPath {
public:
  explicit TScopedPath(const TPath& APath);
  ~TScopedPath() { FPath.FDispatcher->SelectBest(); }
  TScopedPath(const TScopedPath&) = delete;
  TScopedPath& operator=(const TScopedPath&) = delete;

private:
  const TPath& FPath;
};
