// The time a run has left, judged from how far it got in the time it took: shared by the command
// line's progress line and the window's progress dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The seconds left when ADone of ATotal took AElapsed seconds; none until there is enough to go by
// (a second, and a hundredth of the work).
std::optional<double> SecondsLeft(std::int64_t ADone, std::int64_t ATotal, double AElapsed);
// "45 s", "3 min 20 s", "2 h 5 min".
std::string DurationText(double ASeconds);
