// Long work off the user-interface thread, with a progress dialog and a way to cancel it.
#pragma once

#include <QString>

#include <functional>

#include "BackgroundJob.h"

class QWidget;

// Runs AJob on a TBackgroundJob and returns when it has finished, processing events meanwhile so
// that AForm keeps repainting. Mouse and keyboard input to AForm is swallowed while the job runs.
// When the job takes longer than kProgressDelayMs a progress dialog shows AText, the percentage
// done and a Cancel button, and takes the keyboard focus; Cancel or Escape sets FCancel. Closing
// AForm meanwhile sets FCancel too, and the form closes once the job has ended. Whatever AJob threw
// is thrown again here, on the caller's thread.
void RunModalJob(QWidget* AForm, const QString& AText, const std::function<void(TJobState& VState)>& AJob);

constexpr int kProgressDelayMs = 500;
