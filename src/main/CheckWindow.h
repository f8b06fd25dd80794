// The Check window: the files listed in checksum files checked on a worker thread, one row per
// entry, with progress, Cancel, a summary and Copy Results.
#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sums/ChecksumCheck.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

// What a row shows; the order is that of sorting by result, problems last.
enum class TRowResult : std::uint8_t { Ok, Failed, Missing, Unreadable, NotComputed };

struct TCheckRow {
  QString FName;       // as listed
  QString FAlgorithm;  // "SHA-256", or the name the line gives when this tool does not compute it
  TRowResult FResult = TRowResult::Ok;
  QString FReason;  // why it could not be read
};

// One row per entry, appended in batches as the entries are done.
class TCheckResultsModel : public QAbstractTableModel {
  Q_OBJECT

public:
  enum TColumn { colName, colAlgorithm, colResult, colCount };
  static constexpr int kResultRole = Qt::UserRole;  // the TRowResult, also the sort key of the result

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& AParent = {}) const override;
  int columnCount(const QModelIndex& AParent = {}) const override;
  QVariant data(const QModelIndex& AIndex, int ARole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

  void Append(std::vector<TCheckRow>&& ARows);
  void Clear();
  const TCheckRow& Row(int AIndex) const { return FRows[static_cast<std::size_t>(AIndex)]; }

private:
  std::vector<TCheckRow> FRows;
};

// Shows every row, or only the problems.
class TProblemsFilter : public QSortFilterProxyModel {
  Q_OBJECT

public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetOnlyProblems(bool AOnly);

protected:
  bool filterAcceptsRow(int ASourceRow, const QModelIndex& ASourceParent) const override;

private:
  bool FOnlyProblems = false;
};

class TCheckWindow : public QWidget {
  Q_OBJECT

public:
  explicit TCheckWindow(QStringList AChecksumFiles, QWidget* AParent = nullptr);
  ~TCheckWindow() override;
  TCheckWindow(const TCheckWindow&) = delete;
  TCheckWindow& operator=(const TCheckWindow&) = delete;

  // Begins checking the checksum files given.
  void Start();
  bool Running() const { return FWorker.joinable(); }
  // What Copy Results puts on the clipboard: the command line's standard output lines, then its
  // warning lines without the program's name, each ended by CR LF.
  QString ResultsText() const;

  QTableView* tvResults;
  QCheckBox* cbOnlyProblems;
  QProgressBar* pbProgress;
  QLabel* lStatus;
  QLabel* lSummary;
  QPushButton* buCopyResults;
  QPushButton* buCancel;
  QPushButton* buClose;

  TCheckResultsModel* Model() const { return FModel; }

signals:
  // The check ended (done or cancelled) and every row is in.
  void Finished();

public slots:  // NOLINT(readability-redundant-access-specifiers): moc reads the slots section
  void buCopyResultsClick();
  void buCancelClick();

protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void dragEnterEvent(QDragEnterEvent* AEvent) override;
  void dropEvent(QDropEvent* AEvent) override;

private:
  void Drain();
  // The worker has ended; posted by it to the window's thread.
  Q_INVOKABLE void Done(bool ACancelled);
  void ShowSummary();

  QStringList FChecksumFiles;
  TCheckResultsModel* FModel;
  TProblemsFilter* FFilter;
  std::thread FWorker;
  std::atomic<bool> FCancel{false};
  std::atomic<std::int64_t> FDone{0};
  std::atomic<std::int64_t> FTotal{-1};  // -1: not known yet
  QTimer FTimer;
  QElapsedTimer FElapsed;
  bool FCancelled = false;

  // Written by the worker, taken by the window.
  mutable std::mutex FMutex;
  std::vector<TCheckRow> FPending;
  std::unique_ptr<TResultsText> FResults;
  TCheckCounts FCounts;
};
