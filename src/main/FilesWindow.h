// The Files window: many files hashed side by side with the algorithms chosen, a pasted digest
// checked against all of them, their checksum lines copied or saved, and typed text hashed (with
// an HMAC key when one is given). Its work runs on TBackgroundJob; the logic is in sums/.
#pragma once

#include <QWidget>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FilesModel.h"
#include "vcl/BackgroundJob.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QTabWidget;
class QTableView;
class QTimer;

class TFilesWindow : public QWidget {
  Q_OBJECT

public:
  // The files and folders of APaths are added and hashed at once.
  explicit TFilesWindow(const QStringList& APaths = {}, QWidget* AParent = nullptr);
  ~TFilesWindow() override;
  TFilesWindow(const TFilesWindow&) = delete;
  TFilesWindow& operator=(const TFilesWindow&) = delete;

  // Where the choices are kept: $XDG_CONFIG_HOME/QuorvelHash/quorvelhash.conf (the program's
  // organisation and application names, named here alone). Never a key.
  static std::unique_ptr<QSettings> Settings();

  // Files and folders (folders with every file under them, in -r's order) added as rows and hashed.
  void AddPaths(const QStringList& APaths);
  // The algorithms of the columns, by slot; every row is hashed anew.
  void SetAlgorithms(const std::vector<std::size_t>& ASlots);
  std::vector<std::size_t> Algorithms() const { return FModel.Slots(); }
  bool Running() const { return FJob.Running() || FDraining; }
  bool Checking() const { return FCheckJob.Running(); }
  TFilesModel& Model() { return FModel; }
  // What Copy copies: the selected rows, or every row when none is.
  QString CopyText() const;
  // Save As to AFile, in the copy format chosen; false with the reason shown when it fails.
  bool SaveTo(const QString& AFile);
  // The texts of the Text tab's values, one line per algorithm.
  QString TextValues() const;

  // The controls, named for the tests.
  QTableView* tvFiles;
  QTabWidget* tcPages;
  QPushButton* buAddFiles;
  QPushButton* buAddFolder;
  QPushButton* buRemove;
  QPushButton* buClear;
  QComboBox* cbCopyFormat;
  QPushButton* buCopy;
  QPushButton* buSaveAs;
  QWidget* gbAlgorithms;  // not while a run puts values into the columns
  QCheckBox* cbLowerCase;
  std::vector<QCheckBox*> cbAlgorithms;  // one per slot of the table
  QLineEdit* eCheck;
  QPushButton* buPaste;
  QLabel* lCheck;
  QProgressBar* pbProgress;
  QLabel* lProgress;
  QPushButton* buStop;
  QPlainTextEdit* mText;
  QLineEdit* eKey;
  QPlainTextEdit* mTextValues;

signals:
  // The hashing ran out of rows to do (also when stopped), and a check has its answer.
  void HashingDone();
  void CheckDone(bool AMatch);

public slots:  // NOLINT(readability-redundant-access-specifiers): moc reads the slots section
  void buAddFilesClick();
  void buAddFolderClick();
  void buRemoveClick();
  void buClearClick();
  void buCopyClick();
  void buSaveAsClick();
  void buPasteClick();
  void buStopClick();

protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void dragEnterEvent(QDragEnterEvent* AEvent) override;
  void dropEvent(QDropEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void BuildLayout();
  void LoadSettings();
  void SaveSettings() const;
  void AlgorithmToggled();
  void FillCopyFormats();
  // Hashes the rows not done, then the files under the paths waiting.
  void StartHashing();
  void StopHashing();
  void Tick();
  // Moves what the work found and finished into the model, for up to kDrainMs (all with -1); true
  // when the queue is empty.
  bool Drain(int ABudgetMs);
  void DrainLater();
  // Queued by name from DrainLater (a queued call of a method, no functor for the event to own).
  Q_INVOKABLE void Finished();
  void StartCheck();
  void ShowCheck(const QString& AText, bool AMatch);
  void UpdateText();
  void UpdateButtons();
  std::vector<int> SelectedRows() const;
  QString SelectedText(bool ASaving, const std::string& AChecksumFile) const;

  static constexpr int kDrainMs = 20;  // the event loop waits no longer than that for a batch

  TFilesModel FModel;
  TBackgroundJob FJob;
  TBackgroundJob FCheckJob;
  // What the work hands over to the window's thread.
  struct TQueue {
    std::mutex FLock;
    std::vector<TListItem> FFound;
    std::vector<THashedItem> FHashed;
  };
  std::shared_ptr<TQueue> FQueue = std::make_shared<TQueue>();
  QStringList FWaiting;      // paths added while a run was busy
  std::size_t FNextRow = 0;  // the row the next file found goes to
  bool FDraining = false;    // the run has ended, its last results are still going in
  bool FStopped = false;
  bool FFailedRun = false;
  QString FRunError;
  bool FApplyingSettings = false;
  bool FFirstShow = true;
  // Taken from the queue, not yet in the model (a batch too large for one turn of the loop).
  std::vector<TListItem> FFound;
  std::size_t FFoundNext = 0;
  std::vector<THashedItem> FHashed;
  std::size_t FHashedNext = 0;
  QTimer* FCheckDelay;
};
