// The Create Checksum File dialog: files and folders hashed with one algorithm into one checksum
// file, on a TBackgroundJob, with progress and Cancel.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vcl/BackgroundJob.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class TCreateChecksumDialog : public QDialog {
  Q_OBJECT

public:
  explicit TCreateChecksumDialog(const QStringList& APaths, QWidget* AParent = nullptr);
  ~TCreateChecksumDialog() override;
  TCreateChecksumDialog(const TCreateChecksumDialog&) = delete;
  TCreateChecksumDialog& operator=(const TCreateChecksumDialog&) = delete;

  QListWidget* lbPaths;
  QPushButton* buAddFiles;
  QPushButton* buAddFolder;
  QPushButton* buRemove;  // the selected entries; also the Delete key and the list's context menu
  QComboBox* cbAlgorithm;
  QComboBox* cbFormat;
  QLineEdit* eDestination;
  QPushButton* buBrowse;
  QProgressBar* pbProgress;
  QLabel* lStatus;
  QPushButton* buCreate;
  QPushButton* buCancel;

  bool Running() const { return FJob.Running(); }

  // Asks whether an existing destination may be replaced (tests answer in its place).
  using TConfirm = std::function<bool(const QString& AQuestion)>;
  static TConfirm SetConfirmHook(TConfirm AHook);

signals:
  // The run ended: AOk when the file was written.
  void Finished(bool AOk, const QString& AMessage);

public slots:  // NOLINT(readability-redundant-access-specifiers): moc reads the slots section
  void buCreateClick();
  void buRemoveClick();
  void reject() override;

private:
  std::vector<std::string> Paths() const;
  void UpdateDestination();
  // The file to write for the destination named, or none after telling why not or being told not
  // to replace it.
  std::optional<QString> FileToWrite(const QString& ADestination);
  bool Confirm(const QString& AQuestion);
  void Tick();
  void Done(bool AOk, const QString& AMessage);
  void SetRunning(bool ARunning);
  // The status line: a word too long for the dialog (a path of thousands of bytes) shown cut in its
  // middle, the whole text in the tooltip.
  void SetStatus(const QString& AText);

  bool FDestinationEdited = false;
  TBackgroundJob FJob;
};
