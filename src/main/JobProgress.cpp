// The progress of a long run over many files.
#include "JobProgress.h"

#include <algorithm>

#include "report/TimeLeft.h"

namespace {

// Turns the byte counts and elapsed seconds of a run into a line of text and a bar position. Sizes
// are decimal, so 12500000 bytes read "12.5 MB", and a negative total means the size is not known
// yet.
QString Megabytes(double ABytes) {
  if (ABytes < 1e6) return QString::number(ABytes / 1e3, 'f', 1) + QStringLiteral(" kB");
  if (ABytes < 1e9) return QString::number(ABytes / 1e6, 'f', 1) + QStringLiteral(" MB");
  return QString::number(ABytes / 1e9, 'f', 2) + QStringLiteral(" GB");
}

}  // namespace

QString ProgressText(std::int64_t ADone, std::int64_t ATotal, double ASeconds) {
  QString text =
      Megabytes(static_cast<double>(ADone)) +
      (ATotal < 0 ? QStringLiteral(" read") : QStringLiteral(" of ") + Megabytes(static_cast<double>(ATotal)));
  // Early samples give no usable rate; ADone above 0 also keeps the rate from being zero when it
  // divides the bytes left.
  if (ASeconds >= 0.2 && ADone > 0) {
    const double rate = static_cast<double>(ADone) / ASeconds;
    text += QStringLiteral(", %1 MB/s").arg(QString::number(rate / 1e6, 'f', rate < 1e7 ? 1 : 0));
    if (ATotal > ADone)
      text += QStringLiteral(", about %1 left")
                  .arg(QString::fromStdString(DurationText(static_cast<double>(ATotal - ADone) / rate)));
  }
  return text;
}

int ProgressSteps(std::int64_t ADone, std::int64_t ATotal) {
  // Catches an unknown or empty total before the division. Otherwise the cast truncates: 1 of 3
  // bytes gives 333.
  if (ATotal <= 0) return 0;
  return static_cast<int>(std::clamp<double>(static_cast<double>(ADone) / static_cast<double>(ATotal), 0, 1) *
                          kProgressSteps);
}
