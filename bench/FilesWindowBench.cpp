// The Files window hashing the files and folders named, as the program runs it (offscreen unless a
// platform is chosen): a window is made, the paths added, and the time from AddPaths to its
// HashingDone signal (every row done) measured, RUNS times over in fresh windows. With --check HEX,
// the time from pasting HEX into the check field (its Return) to the answer is measured instead, in
// a window whose rows are done. Each run's time goes to standard error, the median to standard
// output (seconds). The algorithms are the window's remembered ones ($XDG_CONFIG_HOME). Timed beside
// quorvelhash-cli and sha256sum by window_files.py.
//   quorvel_bench_files_window [--runs RUNS] [--check HEX] PATH...
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FilesWindow.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TApplication application(argc, argv);
  QStringList paths;
  QString check;
  int runs = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--check") == 0 && i + 1 < argc) {
      check = QString::fromLatin1(argv[++i]);
    } else {
      paths << QString::fromLocal8Bit(argv[i]);
    }
  }
  if (paths.isEmpty()) {
    std::fputs("usage: quorvel_bench_files_window [--runs RUNS] [--check HEX] PATH...\n", stderr);
    return 2;
  }
  std::vector<double> seconds;
  std::unique_ptr<TFilesWindow> window;
  for (int run = 0; run < runs; ++run) {
    QElapsedTimer timer;
    if (!window || check.isEmpty()) {
      window = std::make_unique<TFilesWindow>();
      window->show();
      QSignalSpy done(window.get(), &TFilesWindow::HashingDone);
      timer.start();
      window->AddPaths(paths);
      if (!done.wait(600000)) return 1;
    }
    if (!check.isEmpty()) {
      QSignalSpy answered(window.get(), &TFilesWindow::CheckDone);
      window->eCheck->setText(check);
      timer.start();
      emit window->eCheck->returnPressed();
      if (!answered.wait(600000)) return 1;
      if (!answered.constFirst().constFirst().toBool()) std::fputs("the digest matched no file\n", stderr);
    }
    seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    std::fprintf(stderr, "run %zu: %d rows in %.3f s\n", seconds.size(), window->Model().rowCount(), seconds.back());
  }
  window.reset();
  std::sort(seconds.begin(), seconds.end());
  std::printf("%.6f\n", seconds[seconds.size() / 2]);
  return 0;
}
