// The implementations of each engine step that this processor supports.
#include "support/Paths.h"

#include <stdexcept>

#include "hash/IdHashBLAKE2Paths.h"
#include "hash/IdHashBLAKE3Paths.h"
#include "hash/IdHashCRCPaths.h"
#include "hash/IdHashLanesPaths.h"
#include "hash/IdHashMessageDigestPaths.h"
#include "hash/IdHashSHA3Paths.h"
#include "hash/IdHashSHAPaths.h"
#include "hash/IdHashSM3Paths.h"
#include "hash/IdHashXXHashPaths.h"

namespace {

// Turns a step name into a list of TPath entries, one per implementation that the step's
// dispatcher holds, and lets a test hold the engine to one of them. AllPaths finds the dispatcher,
// PathsOf reads it, and SupportedPaths drops what this processor cannot run. The selection lives
// in the dispatcher, not in the list, so it is shared: when two TScopedPath objects for one step
// overlap, the first to be destroyed puts the best path back under the other.
template <class TFunction>
std::vector<TPath> PathsOf(const std::string& AStep, TDispatcher<TFunction>& ADispatcher) {
  // FSupported and FInUse are worked out once, while the list is built, so an entry does not
  // follow a later selection.
  std::vector<TPath> paths;
  for (const auto& impl : ADispatcher.Implementations()) {
    const std::string name(impl.FName);
    paths.push_back({AStep, name, [&ADispatcher, name] { return ADispatcher.Select(name); },
                     [&ADispatcher] { ADispatcher.SelectBest(); }, impl.FSupported(DetectedCpuFeatures()),
                     ADispatcher.Name() == impl.FName});
  }
  return paths;
}

}  // namespace

std::vector<TPath> AllPaths(const std::string& AStep) {
  if (AStep == "crc16") return PathsOf(AStep, CRC16Paths());
  if (AStep == "crc32") return PathsOf(AStep, CRC32Paths());
  if (AStep == "crc32c") return PathsOf(AStep, CRC32CPaths());
  if (AStep == "md2") return PathsOf(AStep, MD2Paths());
  if (AStep == "md4") return PathsOf(AStep, MD4Paths());
  if (AStep == "md5") return PathsOf(AStep, MD5Paths());
  if (AStep == "sha1") return PathsOf(AStep, SHA1Paths());
  if (AStep == "sha256") return PathsOf(AStep, SHA256Paths());
  if (AStep == "sha512") return PathsOf(AStep, SHA512Paths());
  if (AStep == "sha3") return PathsOf(AStep, SHA3Paths());
  if (AStep == "xxh32") return PathsOf(AStep, XXH32Paths());
  if (AStep == "xxh64") return PathsOf(AStep, XXH64Paths());
  if (AStep == "xxh3") return PathsOf(AStep, XXH3Paths());
  if (AStep == "blake3") return PathsOf(AStep, BLAKE3Paths());
  if (AStep == "blake2b") return PathsOf(AStep, BLAKE2bPaths());
  if (AStep == "sm3") return PathsOf(AStep, SM3Paths());
  if (AStep == "md4lanes") return PathsOf(AStep, MD4LanePaths());
  if (AStep == "md5lanes") return PathsOf(AStep, MD5LanePaths());
  if (AStep == "sha1lanes") return PathsOf(AStep, SHA1LanePaths());
  if (AStep == "sha256lanes") return PathsOf(AStep, SHA256LanePaths());
  throw std::invalid_argument("no such step: " + AStep);
}

std::vector<TPath> SupportedPaths(const std::string& AStep) {
  std::vector<TPath> paths = AllPaths(AStep);
  // Erasing keeps the order of what remains, so the list stays best first.
  std::erase_if(paths, [](const TPath& APath) { return !APath.FSupported; });
  return paths;
}

// FPath is a reference, so the TPath has to outlive this object. When the constructor throws, the
// destructor does not run.
TScopedPath::TScopedPath(const TPath& APath) : FPath(APath) {
  if (!FPath.FSelect()) throw std::runtime_error("cannot select " + FPath.FStep + "/" + FPath.FName);
}
