// The Check window.
#include "CheckWindow.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "JobProgress.h"
#include "report/AlgorithmLookup.h"
#include "report/Messages.h"
#include "report/ReportAlgorithms.h"
#include "sums/ChecksumCheck.h"
#include "vcl/Clipbrd.h"

namespace {

QString Utf8(const std::string& AText) { return QString::fromUtf8(AText.data(), static_cast<qsizetype>(AText.size())); }

// Names are the checksum file's bytes: shown with their control characters written out.
QString Shown(const std::string& AName) {
  return QString::fromStdU16String(EscapeControlCharacters(UTF8ToString(AName)));
}

QString AlgorithmName(std::size_t ASlot) { return QString::fromStdU16String(std::u16string(DisplayName(ASlot))); }

// A green tick and a red cross, drawn so that they look the same under every style.
QIcon Mark(bool AOk) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(
      QPen(AOk ? QColor(0x1e, 0x90, 0x32) : QColor(0xd0, 0x20, 0x20), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  if (AOk) {
    painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
  } else {
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
  }
  return {pixmap};
}

QString ResultText(const TCheckRow& ARow) {
  switch (ARow.FResult) {
    case TRowResult::Ok:
      return QStringLiteral("OK");
    case TRowResult::Failed:
      return QStringLiteral("FAILED");
    case TRowResult::Missing:
      return QStringLiteral("missing");
    case TRowResult::Unreadable:
      return QStringLiteral("could not be read: ") + ARow.FReason;
    case TRowResult::NotComputed:
      return QStringLiteral("algorithm not computed by this tool");
  }
  return {};
}

QString Title(const QStringList& AFiles) {
  QString name = AFiles.isEmpty() ? QString() : QFileInfo(AFiles.constFirst()).fileName();
  if (AFiles.size() > 1) name += QStringLiteral(" and %1 more").arg(AFiles.size() - 1);
  return QStringLiteral("Check Checksums — ") + name;
}

// The row of one outcome; none for the end of a checksum file, a cancelled or a skipped entry.
std::optional<TCheckRow> RowOf(const TCheckOutcome& AOutcome) {
  const TSumEntry& entry = AOutcome.FItem.FEntry;
  TCheckRow row;
  row.FName = Shown(entry.FName);
  if (!entry.FDigests.empty() && !entry.FDigests.front().FSlots.empty())
    row.FAlgorithm = AlgorithmName(entry.FDigests.front().FSlots.front());
  const TEntryVerdict& verdict = AOutcome.FVerdict;
  if (verdict.FStatus == TCheckStatus::Ok && !verdict.FSlots.empty()) {
    QStringList names;
    for (const std::size_t slot : verdict.FSlots)
      if (!names.contains(AlgorithmName(slot))) names << AlgorithmName(slot);
    row.FAlgorithm = names.join(QStringLiteral(", "));
  }
  switch (verdict.FStatus) {
    case TCheckStatus::Ok:
      row.FResult = TRowResult::Ok;
      break;
    case TCheckStatus::Failed:
      row.FResult = TRowResult::Failed;
      break;
    case TCheckStatus::Missing:
      row.FResult = TRowResult::Missing;
      break;
    case TCheckStatus::Unreadable:
      row.FResult = TRowResult::Unreadable;
      row.FReason = Utf8(verdict.FReason);
      break;
    case TCheckStatus::NotComputed:
      row.FResult = TRowResult::NotComputed;
      row.FAlgorithm = Shown(entry.FUnknownAlgorithm);
      break;
    case TCheckStatus::Skipped:
    case TCheckStatus::Cancelled:
      return std::nullopt;
  }
  return row;
}

// The bytes of the files listed, for the progress: the entries read once before the check.
std::int64_t ListedBytes(const std::vector<std::string>& ALists, const std::atomic<bool>& ACancel) {
  std::int64_t total = 0;
  TCheckEntrySource source(ALists);
  while (const auto item = source.Next()) {
    if (ACancel) break;
    if (item->FKind != TCheckItem::TKind::Entry) continue;
    const std::string path =
        ResolveListedName(item->FEntry.FName, item->FListFolder, NameExists, TNameLookup::ListFolderOnly);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += static_cast<std::int64_t>(st.st_size);
  }
  return total;
}

}  // namespace

// The model.

int TCheckResultsModel::rowCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TCheckResultsModel::columnCount(const QModelIndex& AParent) const { return AParent.isValid() ? 0 : colCount; }

QVariant TCheckResultsModel::data(const QModelIndex& AIndex, int ARole) const {
  if (!AIndex.isValid() || AIndex.row() >= rowCount()) return {};
  const TCheckRow& row = Row(AIndex.row());
  if (ARole == kResultRole) return static_cast<int>(row.FResult);
  switch (AIndex.column()) {
    case colName:
      if (ARole == Qt::DisplayRole || ARole == Qt::ToolTipRole) return row.FName;
      break;
    case colAlgorithm:
      if (ARole == Qt::DisplayRole) return row.FAlgorithm;
      break;
    case colResult:
      if (ARole == Qt::DisplayRole) return ResultText(row);
      if (ARole == Qt::ToolTipRole && row.FResult == TRowResult::Unreadable) return row.FReason;
      if (ARole == Qt::DecorationRole) {
        static const QIcon ok = Mark(true);
        static const QIcon failed = Mark(false);
        if (row.FResult == TRowResult::Ok) return ok;
        if (row.FResult == TRowResult::Failed) return failed;
      }
      break;
    default:
      break;
  }
  return {};
}

QVariant TCheckResultsModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole) return {};
  switch (ASection) {
    case colName:
      return QStringLiteral("Name");
    case colAlgorithm:
      return QStringLiteral("Algorithm");
    case colResult:
      return QStringLiteral("Result");
    default:
      return {};
  }
}

void TCheckResultsModel::Append(std::vector<TCheckRow>&& ARows) {
  if (ARows.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(ARows.size()) - 1);
  FRows.insert(FRows.end(), std::make_move_iterator(ARows.begin()), std::make_move_iterator(ARows.end()));
  endInsertRows();
}

void TCheckResultsModel::Clear() {
  beginResetModel();
  FRows.clear();
  endResetModel();
}

void TProblemsFilter::SetOnlyProblems(bool AOnly) {
  FOnlyProblems = AOnly;
  invalidateFilter();
}

bool TProblemsFilter::filterAcceptsRow(int ASourceRow, const QModelIndex& ASourceParent) const {
  if (!FOnlyProblems) return true;
  const QModelIndex index = sourceModel()->index(ASourceRow, 0, ASourceParent);
  return sourceModel()->data(index, TCheckResultsModel::kResultRole).toInt() != static_cast<int>(TRowResult::Ok);
}

// The window.

TCheckWindow::TCheckWindow(QStringList AChecksumFiles, QWidget* AParent)
    : QWidget(AParent, Qt::Window), FChecksumFiles(std::move(AChecksumFiles)) {
  setObjectName(QStringLiteral("CheckWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Title(FChecksumFiles));
  setAcceptDrops(true);

  FModel = new TCheckResultsModel(this);
  FFilter = new TProblemsFilter(this);
  FFilter->setSourceModel(FModel);
  FFilter->setSortRole(Qt::DisplayRole);
  tvResults = new QTableView(this);
  tvResults->setObjectName(QStringLiteral("tvResults"));
  tvResults->setModel(FFilter);
  tvResults->setSortingEnabled(true);
  tvResults->sortByColumn(-1, Qt::AscendingOrder);  // the order of the lines until a header is clicked
  tvResults->setSelectionBehavior(QAbstractItemView::SelectRows);
  tvResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvResults->setWordWrap(false);
  tvResults->verticalHeader()->hide();
  // Rows of one height: the view need not measure 100,000 of them.
  tvResults->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  tvResults->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  tvResults->horizontalHeader()->setSectionResizeMode(TCheckResultsModel::colName, QHeaderView::Stretch);
  tvResults->horizontalHeader()->setSectionResizeMode(TCheckResultsModel::colAlgorithm, QHeaderView::Interactive);
  tvResults->horizontalHeader()->setSectionResizeMode(TCheckResultsModel::colResult, QHeaderView::Interactive);
  tvResults->setColumnWidth(TCheckResultsModel::colAlgorithm, 90);
  tvResults->setColumnWidth(TCheckResultsModel::colResult, 240);

  cbOnlyProblems = new QCheckBox(QStringLiteral("Only &problems"), this);
  pbProgress = new QProgressBar(this);
  pbProgress->setRange(0, kProgressSteps);
  pbProgress->setValue(0);
  lStatus = new QLabel(this);
  lStatus->setObjectName(QStringLiteral("lStatus"));
  lSummary = new QLabel(this);
  lSummary->setObjectName(QStringLiteral("lSummary"));
  lSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  buCopyResults = new QPushButton(QStringLiteral("Copy &Results"), this);
  buCopyResults->setToolTip(QStringLiteral("Ctrl+C"));
  buCancel = new QPushButton(QStringLiteral("Cancel"), this);
  buClose = new QPushButton(QStringLiteral("Close"), this);
  for (QPushButton* button : {buCopyResults, buCancel, buClose}) button->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cbOnlyProblems);
  buttons->addStretch();
  buttons->addWidget(buCopyResults);
  buttons->addWidget(buCancel);
  buttons->addWidget(buClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tvResults, 1);
  layout->addWidget(pbProgress);
  layout->addWidget(lStatus);
  layout->addWidget(lSummary);
  layout->addLayout(buttons);
  resize(720, 480);

  connect(cbOnlyProblems, &QCheckBox::toggled, FFilter, &TProblemsFilter::SetOnlyProblems);
  connect(buCopyResults, &QPushButton::clicked, this, &TCheckWindow::buCopyResultsClick);
  connect(buCancel, &QPushButton::clicked, this, &TCheckWindow::buCancelClick);
  connect(buClose, &QPushButton::clicked, this, &QWidget::close);
  auto* copy = new QShortcut(QKeySequence::Copy, this);
  copy->setContext(Qt::WindowShortcut);
  connect(copy, &QShortcut::activated, this, &TCheckWindow::buCopyResultsClick);
  connect(&FTimer, &QTimer::timeout, this, &TCheckWindow::Drain);
}

TCheckWindow::~TCheckWindow() {
  FCancel = true;
  if (FWorker.joinable()) FWorker.join();
}

void TCheckWindow::Start() {
  if (Running()) return;
  FModel->Clear();
  {
    const std::lock_guard guard(FMutex);
    FPending.clear();
    FResults = std::make_unique<TResultsText>();
    FCounts = {};
  }
  FCancel = false;
  FCancelled = false;
  FDone = 0;
  FTotal = -1;
  setWindowTitle(Title(FChecksumFiles));
  pbProgress->setRange(0, 0);  // busy until the bytes to read are known
  lStatus->setText(QStringLiteral("Reading the checksum files…"));
  lSummary->clear();
  buCancel->setEnabled(true);
  buCancel->setFocus();
  std::vector<std::string> lists;
  for (const QString& file : FChecksumFiles) lists.push_back(QFile::encodeName(file).toStdString());
  FElapsed.start();
  FTimer.start(100);
  FWorker = std::thread([this, lists] {
    // The bytes to read are counted beside the check, which need not wait for them.
    std::thread counter([this, lists] { FTotal = ListedBytes(lists, FCancel); });
    TCheckOptions options;
    options.FLookup = TNameLookup::ListFolderOnly;
    TCheckControl control;
    control.FCancel = &FCancel;
    control.FOnBytes = [this](std::int64_t ABytes) { FDone += ABytes; };
    TCheckTally tally;
    const int jobs = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    RunCheck(lists, options, jobs, control, tally, [&](const TCheckOutcome& AOutcome) {
      std::optional<TCheckRow> row =
          AOutcome.FItem.FKind == TCheckItem::TKind::ListEnd ? std::nullopt : RowOf(AOutcome);
      const std::lock_guard guard(FMutex);
      FResults->Add(AOutcome);
      if (row) FPending.push_back(std::move(*row));
      FCounts = tally.Total();
    });
    counter.join();
    QMetaObject::invokeMethod(this, "Done", Qt::QueuedConnection, Q_ARG(bool, FCancel));
  });
}

void TCheckWindow::Drain() {
  std::vector<TCheckRow> rows;
  TCheckCounts counts;
  {
    const std::lock_guard guard(FMutex);
    rows.swap(FPending);
    counts = FCounts;
  }
  const std::string summary = SummaryText(counts);
  FModel->Append(std::move(rows));
  lSummary->setText(Utf8(summary));
  const std::int64_t total = FTotal;
  if (total < 0) return;
  const std::int64_t done = std::min<std::int64_t>(FDone, total);
  pbProgress->setRange(0, kProgressSteps);
  pbProgress->setValue(ProgressSteps(done, total));
  lStatus->setText(ProgressText(done, total, static_cast<double>(FElapsed.elapsed()) / 1000.0));
}

void TCheckWindow::Done(bool ACancelled) {
  if (FWorker.joinable()) FWorker.join();
  FTimer.stop();
  Drain();
  FCancelled = ACancelled;
  pbProgress->setRange(0, kProgressSteps);
  const std::int64_t total = std::max<std::int64_t>(FTotal, 0);
  if (!ACancelled) pbProgress->setValue(kProgressSteps);
  const double seconds = static_cast<double>(FElapsed.elapsed()) / 1000.0;
  lStatus->setText(ACancelled  ? QStringLiteral("Cancelled: the rows above were done, the others not checked.")
                   : total > 0 ? QStringLiteral("Done in %1 s: %2.")
                                     .arg(QString::number(seconds, 'f', 1), ProgressText(total, total, seconds))
                               : QStringLiteral("Done in %1 s.").arg(QString::number(seconds, 'f', 1)));
  buCancel->setEnabled(false);
  buClose->setFocus();
  emit Finished();
}

QString TCheckWindow::ResultsText() const {
  const std::lock_guard guard(FMutex);
  return FResults ? Utf8(FResults->Text("\r\n")) : QString();
}

// NOLINTNEXTLINE(readability-make-member-function-const): it changes the clipboard
void TCheckWindow::buCopyResultsClick() { Clipboard().SetAsText(ResultsText()); }

void TCheckWindow::buCancelClick() {
  if (!Running()) return;
  FCancel = true;
  lStatus->setText(QStringLiteral("Cancelling…"));
}

void TCheckWindow::closeEvent(QCloseEvent* AEvent) {
  FCancel = true;
  if (FWorker.joinable()) FWorker.join();
  QWidget::closeEvent(AEvent);
}

void TCheckWindow::keyPressEvent(QKeyEvent* AEvent) {
  if (AEvent->key() == Qt::Key_Escape) {
    // Escape stops a check; with none running it closes the window.
    if (Running()) {
      buCancelClick();
    } else {
      close();
    }
    return;
  }
  QWidget::keyPressEvent(AEvent);
}

void TCheckWindow::dragEnterEvent(QDragEnterEvent* AEvent) {
  if (AEvent->mimeData()->hasUrls()) AEvent->acceptProposedAction();
}

void TCheckWindow::dropEvent(QDropEvent* AEvent) {
  QStringList files;
  for (const QUrl& url : AEvent->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  if (files.isEmpty()) return;
  AEvent->acceptProposedAction();
  if (Running()) {
    auto* window = new TCheckWindow(files);
    window->show();
    window->Start();
    return;
  }
  FChecksumFiles = files;
  Start();
}
