// What the engine's benchmark programs share: a whole buffer hashed through the public interface,
// on the path the engine chooses or on one named implementation of its step (AllDispatchers).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "hash/IdHash.h"
#include "hash/IdHashDispatchers.h"

using THashFactory = std::function<std::unique_ptr<TIdHash>()>;

// ASize bytes through HashBytes, one reused object.
inline void BenchOurs(benchmark::State& AState, const THashFactory& ACreate, std::int64_t ASize) {
  const auto& data = BenchData(ASize);
  const auto hash = ACreate();
  for (auto _ : AState) benchmark::DoNotOptimize(hash->HashBytes(data));
  SetBytesProcessed(AState, ASize);
}

// The dispatcher of the step AStep ("sha256", "xxh3"); a name no dispatcher has stops the program.
inline TDispatcherBase& DispatcherOf(std::string_view AStep) {
  TDispatcherBase* dispatcher = FindDispatcher(AStep);
  if (dispatcher == nullptr)
    throw std::invalid_argument("no dispatcher of AllDispatchers() is called " + std::string(AStep));
  return *dispatcher;
}

// The implementations of APaths that the processor has, best first.
inline std::vector<std::string> SupportedPathNames(const TDispatcherBase& APaths) {
  std::vector<std::string> names;
  for (const std::string_view name : APaths.Names()) {
    if (APaths.Supports(name)) names.emplace_back(name);
  }
  return names;
}

// Runs AMeasure on the implementation AName of APaths, chosen for this benchmark alone.
inline void OnPath(benchmark::State& AState, TDispatcherBase& APaths, const std::string& AName,
                   const std::function<void()>& AMeasure) {
  if (!APaths.Select(AName)) {
    AState.SkipWithError("not supported here");
    return;
  }
  AMeasure();
  APaths.SelectBest();
}

// BenchOurs on the implementation AName of APaths.
inline void BenchOnPath(benchmark::State& AState, TDispatcherBase& APaths, const std::string& AName,
                        const THashFactory& ACreate, std::int64_t ASize) {
  OnPath(AState, APaths, AName, [&] { BenchOurs(AState, ACreate, ASize); });
}

// "Path/ALabel/<implementation>/<size>" for every implementation of the step AStep that the
// processor has and every size of ASizes: ACreate's hash on that implementation alone.
inline void RegisterPathBenchmarks(std::string_view AStep, const std::string& ALabel, const THashFactory& ACreate,
                                   std::span<const std::int64_t> ASizes) {
  TDispatcherBase& paths = DispatcherOf(AStep);
  for (const std::string& name : SupportedPathNames(paths)) {
    for (const std::int64_t size : ASizes) {
      benchmark::RegisterBenchmark(
          ("Path/" + ALabel + "/" + name + SizeSuffix(size)).c_str(),
          [&paths, name, ACreate, size](benchmark::State& AState) { BenchOnPath(AState, paths, name, ACreate, size); });
    }
  }
}

// One line with the implementation every step of the engine runs on this machine.
inline void PrintSelectedPaths() {
  std::string line = "selected paths:";
  for (const TDispatcherBase* dispatcher : AllDispatchers()) {
    line += (line.back() == ':' ? " " : ", ") + std::string(dispatcher->Step()) + " " + std::string(dispatcher->Name());
  }
  std::printf("%s\n", line.c_str());
}
