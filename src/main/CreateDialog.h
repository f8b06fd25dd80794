// The Create Checksum File dialog: files and folders hashed with one algorithm into one checksum
// file, on a worker thread, with progress and Cancel.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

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
  QComboBox* cbAlgorithm;
  QComboBox* cbFormat;
  QLineEdit* eDestination;
  QPushButton* buBrowse;
  QProgressBar* pbProgress;
  QLabel* lStatus;
  QPushButton* buCreate;
  QPushButton* buCancel;

  bool Running() const { return FWorker.joinable(); }

  // Asks whether an existing destination may be replaced (tests answer in its place).
  using TConfirm = std::function<bool(const QString& AQuestion)>;
  static TConfirm SetConfirmHook(TConfirm AHook);

signals:
  // The run ended: AOk when the file was written.
  void Finished(bool AOk, const QString& AMessage);

public slots:  // NOLINT(readability-redundant-access-specifiers): moc reads the slots section
  void buCreateClick();
  void reject() override;

private:
  std::vector<std::string> Paths() const;
  void UpdateDestination();
  void Tick();
  // The worker has ended; posted by it to the dialog's thread.
  Q_INVOKABLE void Done(bool AOk, const QString& AMessage);
  void SetRunning(bool ARunning);

  bool FDestinationEdited = false;
  std::thread FWorker;
  std::atomic<bool> FCancel{false};
  std::atomic<std::int64_t> FDone{0};
  std::atomic<std::int64_t> FTotal{0};
  QTimer FTimer;
  QElapsedTimer FElapsed;
};
