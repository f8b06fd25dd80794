// Long work off the user-interface thread.
#include "ModalJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "report/TimeLeft.h"

namespace {

constexpr int kProgressSteps = 1000;

bool IsUserInput(QEvent::Type AType) {
  switch (AType) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

// The dialog's text: what runs, and under it the time left once there is enough to go by (a line
// from the start, so that the dialog does not grow when the estimate appears).
QString LabelText(const QString& AText, const TJobState& AState, const QElapsedTimer& AClock) {
  const auto left = SecondsLeft(AState.FDone, AState.FTotal, static_cast<double>(AClock.elapsed()) / 1000.0);
  return AText + QStringLiteral("\n") +
         (left ? QStringLiteral("About %1 left").arg(QString::fromStdString(DurationText(*left)))
               : QStringLiteral("Estimating the time left…"));
}

// Keeps the form from taking input while the job runs, and turns closing it into a cancel.
class TFormGuard : public QObject {
public:
  TFormGuard(QWidget* AForm, TJobState& VState) : FForm(AForm), FState(VState) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~TFormGuard() override { QCoreApplication::instance()->removeEventFilter(this); }
  TFormGuard(const TFormGuard&) = delete;
  TFormGuard& operator=(const TFormGuard&) = delete;

  bool CloseRequested() const { return FCloseRequested; }

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AWatched == FForm && AEvent->type() == QEvent::Close) {
      FCloseRequested = true;
      FState.FCancel = true;
      AEvent->ignore();
      return true;
    }
    return AWatched->isWidgetType() && IsUserInput(AEvent->type()) &&
           static_cast<QWidget*>(AWatched)->window() == FForm;
  }

private:
  QWidget* FForm;
  TJobState& FState;
  bool FCloseRequested = false;
};

}  // namespace

void RunModalJob(QWidget* AForm, const QString& AText, const std::function<void(TJobState& VState)>& AJob) {
  TBackgroundJob job;
  std::exception_ptr failure;
  bool finished = false;
  QEventLoop loop;
  TFormGuard guard(AForm, job.State());

  // Not modal in Qt's sense, so that the form can still be asked to close (which cancels); the
  // guard keeps the form's controls from taking input, and the dialog stays above the form.
  std::unique_ptr<QProgressDialog> dialog;
  QElapsedTimer clock;
  clock.start();
  const auto showProgress = [&] {
    if (finished || dialog) return;
    dialog = std::make_unique<QProgressDialog>(LabelText(AText, job.State(), clock), QStringLiteral("Cancel"), 0,
                                               kProgressSteps, AForm);
    dialog->setWindowTitle(AForm->windowTitle());
    // Wide enough for the whole title beside the window manager's buttons, which a dialog sized to
    // its label alone cut short.
    const int titleWidth = dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) * 3 / 2 + 160;
    dialog->setMinimumWidth(std::max(dialog->sizeHint().width(), titleWidth));
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    QObject::connect(dialog.get(), &QProgressDialog::canceled, [&job] { job.Cancel(); });
    // Escape rejects the dialog.
    QObject::connect(dialog.get(), &QDialog::rejected, [&job] { job.Cancel(); });
    dialog->show();
    // The keyboard goes to the dialog, so that Escape cancels, also where no window manager gives
    // the focus to a new window (the request waits until the window is on the screen).
    dialog->raise();
    dialog->activateWindow();
  };
  QTimer delay;
  delay.setSingleShot(true);
  QObject::connect(&delay, &QTimer::timeout, showProgress);
  delay.start(kProgressDelayMs);

  job.Start(
      [&](TJobState& VState) {
        try {
          AJob(VState);
        } catch (...) {
          failure = std::current_exception();  // kept also when the loop ends before the job's end arrives
        }
      },
      [&] {
        const std::int64_t total = job.State().FTotal;
        if (dialog && total > 0 && !job.Cancelled()) {
          dialog->setValue(static_cast<int>(job.State().FDone * kProgressSteps / total));
          dialog->setLabelText(LabelText(AText, job.State(), clock));
        }
      },
      [&](const std::exception_ptr& /*AFailure: none, the work catches its own*/) {
        finished = true;
        loop.quit();
      });
  loop.exec();
  // The loop also ends when the application is told to quit: the job is cancelled then, and ends
  // within a few milliseconds.
  if (!finished) job.Stop();
  dialog.reset();
  if (guard.CloseRequested()) QMetaObject::invokeMethod(AForm, "close", Qt::QueuedConnection);
  if (failure) std::rethrow_exception(failure);
}
