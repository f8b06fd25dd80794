// The Check window checking the checksum files named, as the program runs it (offscreen unless a
// platform is chosen): the window is shown and the check started RUNS times over, one after the
// other; each run's time from Start to the window's Finished goes to standard error, the median to
// standard output (seconds). The process ends when the last run has finished. Timed beside
// quorvelhash-cli -c by window_check.py.
//   quorvel_bench_check_window [--runs RUNS] CHECKSUM-FILE...
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CheckWindow.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TApplication application(argc, argv);
  QStringList lists;
  int runs = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      lists << QString::fromLocal8Bit(argv[i]);
    }
  }
  if (lists.isEmpty()) {
    std::fputs("usage: quorvel_bench_check_window [--runs RUNS] CHECKSUM-FILE...\n", stderr);
    return 2;
  }
  auto* window = new TCheckWindow(lists);
  std::vector<double> seconds;
  QElapsedTimer timer;
  QObject::connect(window, &TCheckWindow::Finished, [&] {
    seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    std::fprintf(stderr, "run %zu: %d rows in %.3f s\n", seconds.size(), window->Model()->rowCount(), seconds.back());
    if (static_cast<int>(seconds.size()) == runs) {
      window->close();
      return;
    }
    // The next run once this one's Finished has been handled.
    QTimer::singleShot(0, window, [&] {
      timer.start();
      window->Start();
    });
  });
  window->show();
  timer.start();
  window->Start();
  const int status = TApplication::exec();
  std::sort(seconds.begin(), seconds.end());
  if (!seconds.empty()) std::printf("%.6f\n", seconds[seconds.size() / 2]);
  return status;
}
