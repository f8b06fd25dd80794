// The open-file dialog.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// Shows the platform's modal open-file dialog: all files listed, resizable, the title the
// system's own. It remembers the file last confirmed and offers it the next time it opens.
class TOpenDialog : public QObject {
  Q_OBJECT

public:
  explicit TOpenDialog(QWidget* AOwner);

  // True when the user confirmed a file; FileName is then its full path.
  bool Execute();
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& AFileName) { FFileName = AFileName; }
  // The folder the dialog starts in when FileName is empty; empty: the system's choice.
  QString InitialDir() const { return FInitialDir; }
  void SetInitialDir(const QString& AFolder) { FInitialDir = AFolder; }
  // The dialog's title; empty: the system's own.
  QString Title() const { return FTitle; }
  void SetTitle(const QString& ATitle) { FTitle = ATitle; }

  // Replaces the dialog (tests answer in its place): the hook sees the dialog, may set FileName,
  // and returns what Execute returns. An empty hook restores the dialog. Returns the one replaced.
  using THook = std::function<bool(TOpenDialog& ADialog)>;
  static THook SetExecuteHook(THook AHook);

private:
  QWidget* FOwner;
  QString FFileName;
  QString FInitialDir;
  QString FTitle;
};
