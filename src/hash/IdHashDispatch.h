// Choosing among the implementations of one step (a CRC update, a block step): the best one the
// processor supports, chosen once. The portable implementation is always last and always present.
// Every dispatcher is listed in AllDispatchers() (IdHashDispatchers.h), for the tests and benchmarks
// that run each implementation.
#pragma once

#include <algorithm>
#include <atomic>
#include <span>
#include <string_view>
#include <vector>

#include "IdCpuFeatures.h"

template <class TFunction>
struct TImplementation {
  std::string_view FName;
  TFunction* FFunction;
  bool (*FSupported)(const TCpuFeatures&);
};

inline bool AlwaysSupported(const TCpuFeatures& /*AFeatures*/) { return true; }

// A dispatcher seen without the type of its step: what a test or a benchmark needs to run each of
// its implementations. Each one notes itself when it is made (ConstructedDispatchers), so that a
// test can find one that AllDispatchers() leaves out.
class TDispatcherBase {
public:
  virtual ~TDispatcherBase() = default;
  TDispatcherBase(const TDispatcherBase&) = delete;
  TDispatcherBase& operator=(const TDispatcherBase&) = delete;

  // The step's name, in lower case: "crc32", "sha256", "xxh3".
  std::string_view Step() const { return FStep; }
  // Every implementation, best first: "vpclmul", "pclmul", "portable".
  virtual std::vector<std::string_view> Names() const = 0;
  // Whether the processor has what the implementation AName needs, whatever QUORVEL_HASH_PORTABLE
  // says (false for a name it does not have).
  virtual bool Supports(std::string_view AName) const = 0;
  // The implementation the engine runs now.
  virtual std::string_view Name() const = 0;
  // For tests and benchmarks: runs the named implementation from now on. False when there is no
  // such implementation or the processor lacks what it needs.
  virtual bool Select(std::string_view AName) = 0;
  // Back to the one chosen at start (the portable one under QUORVEL_HASH_PORTABLE).
  virtual void SelectBest() = 0;

  // The next dispatcher made before this one (ConstructedDispatchers).
  const TDispatcherBase* NextConstructed() const { return FNextConstructed; }

protected:
  explicit TDispatcherBase(std::string_view AStep);

private:
  std::string_view FStep;
  const TDispatcherBase* FNextConstructed = nullptr;
};

// Every dispatcher made so far in this process, the last made first. A dispatcher is made the first
// time its step runs or AllDispatchers() is called.
std::vector<const TDispatcherBase*> ConstructedDispatchers();

template <class TFunction>
class TDispatcher final : public TDispatcherBase {
public:
  // AStep: the step's name (Step()); AImplementations: best first, the portable one
  // (AlwaysSupported) last.
  TDispatcher(std::string_view AStep, std::span<const TImplementation<TFunction>> AImplementations)
      : TDispatcherBase(AStep), FImplementations(AImplementations), FCurrent(Best()) {}

  TFunction* Function() const { return FCurrent.load(std::memory_order_relaxed); }
  std::span<const TImplementation<TFunction>> Implementations() const { return FImplementations; }

  std::vector<std::string_view> Names() const override {
    std::vector<std::string_view> names;
    for (const auto& impl : FImplementations) names.push_back(impl.FName);
    return names;
  }
  bool Supports(std::string_view AName) const override {
    return std::ranges::any_of(FImplementations, [AName](const TImplementation<TFunction>& AImpl) {
      return AImpl.FName == AName && AImpl.FSupported(DetectedCpuFeatures());
    });
  }
  std::string_view Name() const override {
    for (const auto& impl : FImplementations) {
      if (impl.FFunction == Function()) return impl.FName;
    }
    return {};
  }
  bool Select(std::string_view AName) override {
    const auto impl = std::ranges::find_if(FImplementations, [AName](const TImplementation<TFunction>& AImpl) {
      return AImpl.FName == AName && AImpl.FSupported(DetectedCpuFeatures());
    });
    if (impl == FImplementations.end()) return false;
    FCurrent.store(impl->FFunction, std::memory_order_relaxed);
    return true;
  }
  void SelectBest() override { FCurrent.store(Best(), std::memory_order_relaxed); }

private:
  TFunction* Best() const {
    for (const auto& impl : FImplementations) {
      if (impl.FSupported(CpuFeatures())) return impl.FFunction;
    }
    return FImplementations.back().FFunction;
  }

  std::span<const TImplementation<TFunction>> FImplementations;
  std::atomic<TFunction*> FCurrent;
};
