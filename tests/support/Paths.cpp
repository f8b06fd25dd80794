// The implementations of each engine step, read from AllDispatchers.
#include "support/Paths.h"

#include <stdexcept>

#include "hash/IdHashDispatchers.h"

std::vector<TPath> AllPaths(const std::string& AStep) {
  TDispatcherBase* dispatcher = FindDispatcher(AStep);
  if (dispatcher == nullptr) throw std::invalid_argument("no dispatcher of AllDispatchers() is called " + AStep);
  std::vector<TPath> paths;
  for (const std::string_view name : dispatcher->Names()) {
    paths.push_back({AStep, std::string(name), dispatcher, dispatcher->Supports(name), dispatcher->Name() == name});
  }
  return paths;
}

std::vector<TPath> SupportedPaths(const std::string& AStep) {
  std::vector<TPath> paths = AllPaths(AStep);
  std::erase_if(paths, [](const TPath& APath) { return !APath.FSupported; });
  return paths;
}

TScopedPath::TScopedPath(const TPath& APath) : FPath(APath) {
  if (!FPath.FDispatcher->Select(FPath.FName)) {
    throw std::runtime_error("cannot select " + FPath.FStep + "/" + FPath.FName);
  }
}
