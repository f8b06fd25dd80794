// Long work on a worker thread beside a window.
#include "BackgroundJob.h"

#include <utility>

TBackgroundJob::TBackgroundJob(QObject* AParent) : QObject(AParent) {
  connect(&FTick, &QTimer::timeout, this, [this] {
    if (FOnTick) FOnTick();
  });
}

TBackgroundJob::~TBackgroundJob() { Stop(); }

void TBackgroundJob::Start(TWork AWork, std::function<void()> ATick, TDone ADone) {
  if (Running()) return;
  FState.FDone = 0;
  FState.FTotal = 0;
  FState.FCancel = false;
  FOnTick = std::move(ATick);
  FOnDone = std::move(ADone);
  const unsigned run = ++FRun;
  FElapsed.start();
  FTick.start(kTickMs);
  FThread = std::thread([this, run, work = std::move(AWork)] {
    FFailure = nullptr;
    try {
      work(FState);
    } catch (...) {
      FFailure = std::current_exception();
    }
    // Delivered only while this object lives: a job destroyed meanwhile has joined the thread.
    QMetaObject::invokeMethod(this, "Ended", Qt::QueuedConnection, Q_ARG(unsigned, run));
  });
}

void TBackgroundJob::Ended(unsigned ARun) {
  if (ARun != FRun) return;
  if (FThread.joinable()) FThread.join();
  Finish(FFailure);
}

void TBackgroundJob::Stop() {
  FState.FCancel = true;
  if (FThread.joinable()) FThread.join();
  FTick.stop();
  ++FRun;  // its end, posted or not, is not delivered
}

void TBackgroundJob::Finish(const std::exception_ptr& AFailure) {
  if (FThread.joinable()) FThread.join();
  FTick.stop();
  if (FOnTick) FOnTick();  // the last progress, before the end
  const TDone done = std::move(FOnDone);
  FOnDone = {};
  if (done) done(AFailure);
}
