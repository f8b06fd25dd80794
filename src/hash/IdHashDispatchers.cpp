// The list of every dispatcher, and the note each one makes of itself.
#include "IdHashDispatchers.h"

#include <array>

#include "IdHashBLAKE2Paths.h"
#include "IdHashBLAKE3Paths.h"
#include "IdHashCRCPaths.h"
#include "IdHashCksumPaths.h"
#include "IdHashLanesPaths.h"
#include "IdHashMessageDigestPaths.h"
#include "IdHashSHA3Paths.h"
#include "IdHashSHAPaths.h"
#include "IdHashSM3Paths.h"
#include "IdHashXXHashPaths.h"

namespace {

// The dispatchers made so far, linked through their FNextConstructed: constant-initialised, so that
// a dispatcher made during another unit's start-up finds it ready. Dispatchers are made on whichever
// thread first runs their step.
constinit std::atomic<const TDispatcherBase*> GConstructed{nullptr};

}  // namespace

TDispatcherBase::TDispatcherBase(std::string_view AStep) : FStep(AStep) {
  FNextConstructed = GConstructed.load(std::memory_order_relaxed);
  while (!GConstructed.compare_exchange_weak(FNextConstructed, this, std::memory_order_release,
                                             std::memory_order_relaxed)) {
  }
}

std::vector<const TDispatcherBase*> ConstructedDispatchers() {
  std::vector<const TDispatcherBase*> made;
  for (const TDispatcherBase* d = GConstructed.load(std::memory_order_acquire); d != nullptr;
       d = d->NextConstructed()) {
    made.push_back(d);
  }
  return made;
}

std::span<TDispatcherBase* const> AllDispatchers() {
  // One line per dispatcher.
  static const auto kAll = std::to_array<TDispatcherBase*>({
      &CRC16Paths(),    &CRC32Paths(),      &CRC32CPaths(),   &MD2Paths(),    &MD4Paths(),     &MD5Paths(),
      &SHA1Paths(),     &SHA256Paths(),     &SHA512Paths(),   &SHA3Paths(),   &BLAKE2bPaths(), &BLAKE3Paths(),
      &SM3Paths(),      &XXH32Paths(),      &XXH64Paths(),    &XXH3Paths(),   &MD4LanePaths(), &MD5LanePaths(),
      &SHA1LanePaths(), &SHA256LanePaths(), &CksumCRCPaths(), &BSDSumPaths(), &SysVSumPaths(),
  });
  return kAll;
}

TDispatcherBase* FindDispatcher(std::string_view AStep) {
  for (TDispatcherBase* dispatcher : AllDispatchers()) {
    if (dispatcher->Step() == AStep) return dispatcher;
  }
  return nullptr;
}
