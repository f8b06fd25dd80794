// The weight of a pass's bytes in the report's progress.
#include "PassCost.h"

#include <array>

#include "ReportAlgorithms.h"

namespace {

// Each row's weight, looked up by name once: a report asks for it at every pass of every file.
std::array<std::int64_t, kAlgorithmCount> Costs() {
  std::array<std::int64_t, kAlgorithmCount> costs{};
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    int rate = kUnmeasuredMegabytesPerSecond;
    for (const TPassCost& cost : kPassCosts) {
      if (cost.FName == ReportAlgorithms()[slot].FName) rate = cost.FMegabytesPerSecond;
    }
    costs[slot] = std::int64_t{1'000'000} / rate;
  }
  return costs;
}

}  // namespace

std::int64_t PassCost(std::size_t ASlot) {
  static const std::array<std::int64_t, kAlgorithmCount> kCosts = Costs();
  return ASlot < kAlgorithmCount ? kCosts[ASlot] : std::int64_t{1'000'000} / kUnmeasuredMegabytesPerSecond;
}
