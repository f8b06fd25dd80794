// The Check window checking the checksum files named, as the program runs it (offscreen unless a
// platform is chosen): the window is shown, the check started, and the process ends when the window
// says it has finished. Timed as a whole process beside quorvelhash-cli -c by window_check.py.
//   quorvel_bench_check_window CHECKSUM-FILE...
#include <cstdio>
#include <cstdlib>

#include <QStringList>

#include "CheckWindow.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TApplication application(argc, argv);
  QStringList lists;
  for (int i = 1; i < argc; ++i) lists << QString::fromLocal8Bit(argv[i]);
  if (lists.isEmpty()) {
    std::fputs("usage: quorvel_bench_check_window CHECKSUM-FILE...\n", stderr);
    return 2;
  }
  auto* window = new TCheckWindow(lists);
  int rows = 0;
  QObject::connect(window, &TCheckWindow::Finished, [&] {
    rows = window->Model()->rowCount();
    window->close();
  });
  window->show();
  window->Start();
  const int status = TApplication::exec();
  std::fprintf(stderr, "%d rows\n", rows);
  return status;
}
