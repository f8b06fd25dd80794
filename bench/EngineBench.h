// What the engine's benchmark programs share: a whole buffer hashed through the public interface,
// on the path the engine chooses or on one named implementation of its block step.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "hash/IdHash.h"
#include "hash/IdHashDispatch.h"

using THashFactory = std::function<std::unique_ptr<TIdHash>()>;

// ASize bytes through HashBytes, one reused object.
inline void BenchOurs(benchmark::State& AState, const THashFactory& ACreate, std::int64_t ASize) {
  const auto& data = BenchData(ASize);
  const auto hash = ACreate();
  for (auto _ : AState) benchmark::DoNotOptimize(hash->HashBytes(data));
  SetBytesProcessed(AState, ASize);
}

// The same on the implementation AName of APaths, chosen for this benchmark alone.
template <class TFunction>
void BenchOnPath(benchmark::State& AState, TDispatcher<TFunction>& APaths, const std::string& AName,
                 const THashFactory& ACreate, std::int64_t ASize) {
  if (!APaths.Select(AName)) {
    AState.SkipWithError("not supported here");
    return;
  }
  BenchOurs(AState, ACreate, ASize);
  APaths.SelectBest();
}
