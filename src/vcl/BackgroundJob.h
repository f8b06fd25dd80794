// Long work on a worker thread beside a window: one thread, a cancel request, the progress the work
// reports, a tick on the window's thread while it runs and the end handed to that thread. Every
// window's long work runs on it (the Check window, the Create dialog, the main form's modal jobs).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

// What the work shares with the window: its progress, written by the work, and the cancel request,
// set by the window.
struct TJobState {
  std::atomic<std::int64_t> FDone{0};
  std::atomic<std::int64_t> FTotal{0};
  std::atomic<bool> FCancel{false};
};

class TBackgroundJob : public QObject {
  Q_OBJECT

public:
  using TWork = std::function<void(TJobState& VState)>;
  // Called on the window's thread once the work has returned and its thread is joined, with what
  // the work threw (null when it returned).
  using TDone = std::function<void(const std::exception_ptr& AFailure)>;

  static constexpr int kTickMs = 100;

  explicit TBackgroundJob(QObject* AParent = nullptr);
  // Cancels the work and waits for it; the done callback is not called then.
  ~TBackgroundJob() override;
  TBackgroundJob(const TBackgroundJob&) = delete;
  TBackgroundJob& operator=(const TBackgroundJob&) = delete;

  // Runs AWork on a thread of its own with a fresh state; ATick (may be empty) is called on the
  // window's thread every kTickMs meanwhile, and ADone once at the end. Not while Running().
  void Start(TWork AWork, std::function<void()> ATick, TDone ADone);
  bool Running() const { return FThread.joinable(); }
  // Asks the work to stop; it ends as soon as it looks (ADone still comes).
  void Cancel() { FState.FCancel = true; }
  bool Cancelled() const { return FState.FCancel; }
  // Cancels and waits for the thread, as a window that closes does; ADone is not called.
  void Stop();

  const TJobState& State() const { return FState; }
  TJobState& State() { return FState; }
  // Since Start.
  double Seconds() const { return static_cast<double>(FElapsed.elapsed()) / 1000.0; }

private:
  // Posted by the worker to the window's thread by name (a queued call of a slot, no functor for
  // the event to own): ARun is the Start it ended, the worker's failure is in FFailure.
  Q_INVOKABLE void Ended(unsigned ARun);
  void Finish(const std::exception_ptr& AFailure);

  TJobState FState;
  std::thread FThread;
  QTimer FTick;
  QElapsedTimer FElapsed;
  std::function<void()> FOnTick;
  TDone FOnDone;
  unsigned FRun = 0;  // which Start a posted end belongs to: one that Stop() passed over is dropped
  // The worker's failure, written before it posts its end and read after the thread was joined.
  std::exception_ptr FFailure;
};
