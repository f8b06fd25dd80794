// Choosing among the implementations of one step (a CRC update, a block step): the best one the
// processor supports, chosen once. The portable implementation is always last and always present.
#pragma once

#include <atomic>
#include <span>
#include <string_view>

#include "IdCpuFeatures.h"

template <class TFunction>
struct TImplementation {
  std::string_view FName;
  TFunction* FFunction;
  bool (*FSupported)(const TCpuFeatures&);
};

inline bool AlwaysSupported(const TCpuFeatures& /*AFeatures*/) { return true; }

template <class TFunction>
class TDispatcher {
public:
  // AImplementations: best first, the portable one (AlwaysSupported) last.
  explicit TDispatcher(std::span<const TImplementation<TFunction>> AImplementations)
      : FImplementations(AImplementations), FCurrent(Best()) {}

  TFunction* Function() const { return FCurrent.load(std::memory_order_relaxed); }
  std::string_view Name() const {
    for (const auto& impl : FImplementations) {
      if (impl.FFunction == Function()) return impl.FName;
    }
    return {};
  }
  std::span<const TImplementation<TFunction>> Implementations() const { return FImplementations; }

  // For tests and benchmarks: runs the named implementation from now on. False when there is no
  // such implementation or the processor lacks what it needs.
  bool Select(std::string_view AName) {
    for (const auto& impl : FImplementations) {
      if (impl.FName == AName && impl.FSupported(DetectedCpuFeatures())) {
        FCurrent.store(impl.FFunction, std::memory_order_relaxed);
        return true;
      }
    }
    return false;
  }
  void SelectBest() { FCurrent.store(Best(), std::memory_order_relaxed); }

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
