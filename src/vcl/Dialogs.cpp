// The open-file dialog.
#include "Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

namespace {

// Runs a modal choice of one existing file, or lets a hook shared by all dialogs answer instead.
// The confirmed name is kept and steers where the next run opens.
TOpenDialog::THook& ExecuteHook() {
  static TOpenDialog::THook hook;
  return hook;
}

}  // namespace

TOpenDialog::TOpenDialog(QWidget* AOwner) : QObject(AOwner), FOwner(AOwner) {}

bool TOpenDialog::Execute() {
  if (ExecuteHook()) return ExecuteHook()(*this);
  QFileDialog dialog(FOwner);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setSizeGripEnabled(true);
  if (!FTitle.isEmpty()) dialog.setWindowTitle(FTitle);
  // A remembered file outranks InitialDir, which counts only while there is none.
  if (FFileName.isEmpty() && !FInitialDir.isEmpty()) dialog.setDirectory(FInitialDir);
  if (!FFileName.isEmpty()) {
    dialog.setDirectory(QFileInfo(FFileName).absolutePath());
    dialog.selectFile(FFileName);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  // Reached on confirmation only, so cancelling keeps the earlier name.
  FFileName = dialog.selectedFiles().constFirst();
  return true;
}

TOpenDialog::THook TOpenDialog::SetExecuteHook(THook AHook) {
  THook previous = std::move(ExecuteHook());
  ExecuteHook() = std::move(AHook);
  return previous;
}
