// The Check window: the files listed in checksum files checked on a TBackgroundJob, one row per
// entry, with progress, Cancel, the messages about the checksum files themselves, a summary and
// Copy Results.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sums/ChecksumAudit.h"
#include "sums/ChecksumCheck.h"
#include "vcl/BackgroundJob.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTextEdit;

// What a row shows; the order is that of sorting by result, problems last.
// NotChecked: the check was cancelled before the entry was done. New and Moved: files of the
// folder that no entry lists (Find New Files); a Moved row's reason is the missing entry's name it
// has the content of.
enum class TRowResult : std::uint8_t { Ok, Failed, Missing, Unreadable, NotComputed, NotChecked, New, Moved };

// One entry's row as the check gives it, before the model packs it.
struct TCheckRow {
  std::string FName;       // as listed (the checksum file's bytes)
  std::string FAlgorithm;  // "SHA-256", or the name the line gives when this tool does not compute it
  TRowResult FResult = TRowResult::Ok;
  std::string FReason;  // Missing, Unreadable: why it could not be read
  // Ok and found by trying an algorithm other than the first of its length: that algorithm's tag,
  // which the command line's line names ("NAME: OK (MD4)").
  std::string FFoundAs;
  bool FOutside = false;  // the name leads out of the checksum file's folder (absolute, or up with ..)
};

// One row per entry, appended in batches as the entries are done. A million rows must fit where the
// command line needs a few megabytes: a row is 16 bytes and its name's bytes, the texts shown are
// made when a cell is painted, and the algorithm names are kept once each.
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

  TRowResult Result(int ARow) const { return FRows[static_cast<std::size_t>(ARow)].FResult; }
  std::string_view Name(int ARow) const;
  std::string_view Reason(int ARow) const;
  bool Outside(int ARow) const { return (FRows[static_cast<std::size_t>(ARow)].FFlags & kOutside) != 0; }
  // The command line's standard output line of a row ("NAME: OK"), "" for none.
  std::string OutLine(int ARow) const;

private:
  static constexpr std::uint8_t kOutside = 1;
  struct TPackedRow {
    std::uint64_t FText = 0;       // where the row's bytes begin in FText: the name, then the reason
    std::uint32_t FNameSize = 0;   // the reason runs from the name's end to the next row's bytes
    std::uint16_t FAlgorithm = 0;  // of FAlgorithms
    TRowResult FResult = TRowResult::Ok;
    std::uint8_t FFlags = 0;
  };
  static_assert(sizeof(TPackedRow) == 16);
  struct TAlgorithm {
    QString FShown;
    std::string FFoundAs;
  };
  std::uint16_t AlgorithmIndex(const std::string& AShown, const std::string& AFoundAs);

  std::deque<TPackedRow> FRows;  // grows without a copy of all it holds
  std::string FText;
  std::vector<TAlgorithm> FAlgorithms;
};

// Shows every row, or only the problems (and the names that lead outside the folder).
class TProblemsFilter : public QSortFilterProxyModel {
  Q_OBJECT

public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetOnlyProblems(bool AOnly);
  // Whether the row of the source model is in view.
  bool Shows(int ASourceRow) const { return filterAcceptsRow(ASourceRow, {}); }

protected:
  bool filterAcceptsRow(int ASourceRow, const QModelIndex& ASourceParent) const override;

private:
  bool FOnlyProblems = false;
};

// The banner above the table: the worst signature verdict of the checksum files checked.
enum class TSignatureBanner : std::uint8_t {
  Hidden,       // none of them is signed
  Good,         // green, with the signer
  NotVerified,  // amber: signed, but no key (or no gpgv) to verify it with
  Bad,          // red: bad, or by an expired or revoked key; its files were not checked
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
  bool Running() const { return FJob.Running(); }
  // What Copy Results puts on the clipboard: the command line's standard output lines, then its
  // warning lines without the program's name, each ended by CR LF; of the rows shown, in the order
  // shown (with "Only problems", what --quiet prints).
  QString ResultsText() const;
  // The messages about the checksum files, one a line, as the window shows them; errors in red.
  QStringList Messages() const;
  QStringList ErrorMessages() const;

  QTableView* tvResults;
  QCheckBox* cbOnlyProblems;
  QProgressBar* pbProgress;
  QLabel* lStatus;
  QTextEdit* teMessages;
  QLabel* lSummary;
  QPushButton* buCopyResults;
  QPushButton* buSaveResults;  // Save Results…: CSV or JSON Lines of every row (CheckResultsExport.h)
  QPushButton* buCancel;
  QPushButton* buClose;
  QLabel* lSignature;         // the signature banner
  QPushButton* buUseKeyFile;  // beside it: a signify or minisign key file added, and checked again

  QPushButton* buFindNewFiles;
  QPushButton* buAddNewFiles;
  // What the question before Add New Files was answered: whether to write, and whether the lines of
  // listed files that are gone go too (offered only when some are).
  struct TAddAnswer {
    bool FYes = false;
    bool FPrune = false;
  };
  // Asks before Add New Files writes (a Yes); the tests answer it themselves.
  std::function<TAddAnswer(const QString& AQuestion, bool AOfferPrune)> FConfirm;

  TCheckResultsModel* Model() const { return FModel; }
  TSignatureBanner Banner() const { return FBanner; }
  // A signify or minisign public key used from now on, and the check begun again.
  void UseKeyFile(const QString& AFile);
  // The check again, with the folder walked too: the files no entry lists as New and Moved rows.
  void FindNewFiles();
  // After a Yes: the new files added to each checksum file (as --update), then Find New Files again.
  void AddNewFiles();

signals:
  // The check ended (done or cancelled) and every row is in.
  void Finished();

public slots:  // NOLINT(readability-redundant-access-specifiers): moc reads the slots section
  void buCopyResultsClick();
  void buSaveResultsClick();
  void buCancelClick();
  void buUseKeyFileClick();
  void buFindNewFilesClick() { FindNewFiles(); }
  void buAddNewFilesClick() { AddNewFiles(); }

protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void dragEnterEvent(QDragEnterEvent* AEvent) override;
  void dropEvent(QDropEvent* AEvent) override;

private:
  // A message about a checksum file, and the row count when it came (Copy Results puts the command
  // line's lines among the rows' own in that order).
  struct TMessage {
    std::string FText;
    bool FError = false;
    bool FWindowOnly = false;  // the window's own warning, which the command line does not give
    int FAfterRows = 0;
  };
  void Drain();
  void Done();
  void AddMessage(const TMessage& AMessage);
  void ShowSignature(TSignatureBanner ABanner, const std::string& AText);

  QStringList FChecksumFiles;
  TCheckResultsModel* FModel;
  TProblemsFilter* FFilter;
  TBackgroundJob FJob;

  // Written by the job, taken by the window.
  mutable std::mutex FMutex;
  std::vector<TCheckRow> FPending;
  std::vector<TMessage> FPendingMessages;
  TCheckCounts FCounts;
  bool FAllListed = false;
  std::vector<std::pair<TSignatureBanner, std::string>> FPendingSignatures;

  std::vector<TMessage> FMessages;
  std::vector<std::string> FKeyFiles;  // Use Key File…
  TSignatureBanner FBanner = TSignatureBanner::Hidden;
  QStringList FSignatureLines;
  bool FAudit = false;        // the run walks the folders too (Find New Files)
  TAuditCounts FAuditCounts;  // of that run, over every checksum file (under FMutex)
};
