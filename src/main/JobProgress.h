// The progress of a long run over many files, as the Check window and the Create dialog show it.
#pragma once

#include <QString>

#include <cstdint>

// "12.5 MB of 40.0 MB, 310 MB/s, about 1 s left"; the throughput and the time left once there is
// something to go by. With ATotal -1 (not known yet): "12.5 MB read, 310 MB/s".
QString ProgressText(std::int64_t ADone, std::int64_t ATotal, double ASeconds);

// The value of a progress bar whose maximum is kProgressSteps.
constexpr int kProgressSteps = 1000;
int ProgressSteps(std::int64_t ADone, std::int64_t ATotal);
