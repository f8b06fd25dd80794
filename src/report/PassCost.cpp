// The weight of a pass's bytes in the report's progress.
#include "PassCost.h"

#include "ReportAlgorithms.h"

std::int64_t PassCost(std::size_t ASlot) {
  int rate = kUnmeasuredMegabytesPerSecond;
  if (ASlot < kAlgorithmCount) {
    for (const TPassCost& cost : kPassCosts) {
      if (cost.FName == ReportAlgorithms()[ASlot].FName) rate = cost.FMegabytesPerSecond;
    }
  }
  return std::int64_t{1'000'000} / rate;
}
