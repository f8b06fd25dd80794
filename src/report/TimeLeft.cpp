// The time a run has left.
#include "TimeLeft.h"

#include <cmath>

// Extrapolates the remaining time in proportion to the work done so far, and words a number of
// seconds in at most two units.
std::optional<double> SecondsLeft(std::int64_t ADone, std::int64_t ATotal, double AElapsed) {
  if (ATotal <= 0 || ADone <= 0 || AElapsed < 1.0 || ADone * 100 < ATotal) return std::nullopt;
  if (ADone >= ATotal) return 0.0;
  return AElapsed * static_cast<double>(ATotal - ADone) / static_cast<double>(ADone);
}

std::string DurationText(double ASeconds) {
  // Rounded up before the unit is chosen: 59.2 becomes 60 and reads "1 min 0 s".
  const auto seconds = static_cast<std::int64_t>(std::ceil(ASeconds));
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds < 3600) return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min";
}
