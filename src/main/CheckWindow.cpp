// The Check window.
#include "CheckWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include "CheckResultsExport.h"
#include "JobProgress.h"
#include "report/AlgorithmLookup.h"
#include "report/Messages.h"
#include "report/ReportAlgorithms.h"
#include "rtl/Processors.h"
#include "sums/ChecksumCheck.h"
#include "sums/ChecksumUpdate.h"
#include "sums/NameEscape.h"
#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"

namespace {

// Checks checksum files on a background job and shows the outcomes as table rows, with messages,
// signature verdicts and a summary around the table. The job turns outcomes into rows and leaves
// them, under one mutex, in pending lists; Drain() takes those lists and feeds the model and the
// widgets, and Done() settles the final state. The model packs the text of its rows into one
// string, and a filter between it and the table can hide the rows without problems. A run begins
// by clearing what the last one left, so it is started only when no job is running.
QString Utf8(const std::string& AText) { return QString::fromUtf8(AText.data(), static_cast<qsizetype>(AText.size())); }

// Names are the checksum file's bytes: shown with their control characters written out.
QString Shown(const std::string& AName) {
  return QString::fromStdU16String(EscapeControlCharacters(UTF8ToString(AName)));
}

QString AlgorithmName(std::size_t ASlot) { return QString::fromStdU16String(std::u16string(DisplayName(ASlot))); }

// A green tick and a red cross, drawn so that they look the same under every style.
QIcon Mark(bool AOk) {
  QPixmap pixmap(16, 16);
  // A new pixmap holds undefined pixels, so it is made transparent before anything is drawn on it.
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

// A file that could not be read (missing, unreadable): a red ring crossed by a bar, as "no entry";
// an entry not checked: a grey dash.
QIcon AbsentMark(bool ANotChecked) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (ANotChecked) {
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 2.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 8), QPointF(12, 8));
  } else {
    painter.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2.0));
    painter.drawEllipse(QPointF(8, 8), 5.5, 5.5);
    painter.drawLine(QPointF(4.2, 11.8), QPointF(11.8, 4.2));
  }
  return {pixmap};
}

QString Title(const QStringList& AFiles) {
  QString name = AFiles.isEmpty() ? QString() : QFileInfo(AFiles.constFirst()).fileName();
  // Three files give the first one's name followed by "and 2 more".
  if (AFiles.size() > 1) name += QStringLiteral(" and %1 more").arg(AFiles.size() - 1);
  return QStringLiteral("Check Checksums — ") + name;
}

// Whether a listed name leads out of its checksum file's folder: absolute, or climbing above it
// with "..". A downloaded checksum file has no business naming /etc/shadow.
bool LeavesFolder(std::string_view AName) {
  if (AName.starts_with('/')) return true;
  // How far below the folder the name has come so far. "a/../b" goes 1, 0, 1 and stays inside;
  // "a/../../b" goes 1, 0, -1 and has left at the second "..", whatever follows it.
  int depth = 0;
  std::size_t at = 0;
  while (at <= AName.size()) {
    // find() gives npos when no slash is left; min() turns that into the end of the name, so the
    // last part is handled like the others, and the step past it ends the loop.
    const std::size_t slash = std::min(AName.find('/', at), AName.size());
    const std::string_view part = AName.substr(at, slash - at);
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      // Empty parts, as in "a//b", and "." stay in the same folder and are not counted.
      ++depth;
    }
    at = slash + 1;
  }
  return false;
}

// Also as a name written on Windows is tried, with its backslashes as slashes.
bool NameLeavesFolder(const std::string& AName) {
  std::string slashed = AName;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // Neither reading covers the other: "..\x" leaves only once its backslash is a slash, and
  // "a\b/../../x" leaves only as written, where "a\b" is one folder and not two.
  return LeavesFolder(AName) || LeavesFolder(slashed);
}

// The row of one outcome; none for the end of a checksum file or a skipped entry.
std::optional<TCheckRow> RowOf(const TCheckOutcome& AOutcome) {
  const TSumEntry& entry = AOutcome.FItem.FEntry;
  TCheckRow row;
  row.FName = entry.FName;
  row.FOutside = NameLeavesFolder(entry.FName);
  // The first slot of the entry's first digest names the algorithm, so that rows that failed, are
  // missing or were not checked have one to show. An Ok verdict with slots of its own replaces it
  // below.
  if (!entry.FDigests.empty() && !entry.FDigests.front().FSlots.empty())
    row.FAlgorithm = AlgorithmName(entry.FDigests.front().FSlots.front()).toStdString();
  const TEntryVerdict& verdict = AOutcome.FVerdict;
  if (verdict.FStatus == TCheckStatus::Ok && !verdict.FSlots.empty()) {
    QStringList names;
    // Slots that display alike are named once, in the order they are first met.
    for (const std::size_t slot : verdict.FSlots)
      if (!names.contains(AlgorithmName(slot))) names << AlgorithmName(slot);
    row.FAlgorithm = names.join(QStringLiteral(", ")).toStdString();
    // The tag is kept only for an algorithm found by trying; OutLine() puts it in brackets after
    // "OK".
    if (verdict.FFoundByTrying) row.FFoundAs = ReportAlgorithms()[verdict.FSlots.front()].FTag;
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
      row.FReason = verdict.FReason;
      break;
    case TCheckStatus::Unreadable:
      row.FResult = TRowResult::Unreadable;
      row.FReason = verdict.FReason;
      break;
    case TCheckStatus::NotComputed:
      row.FResult = TRowResult::NotComputed;
      // This name comes from the checksum file itself, so its control characters are written out
      // before it is shown.
      row.FAlgorithm = StringToUTF8(EscapeControlCharacters(UTF8ToString(entry.FUnknownAlgorithm)));
      break;
    case TCheckStatus::Cancelled:
      // A row, so that the summary's "not checked" names the files it counts.
      row.FResult = TRowResult::NotChecked;
      break;
    case TCheckStatus::Skipped:
      return std::nullopt;
  }
  return row;
}

// The row of a file that no entry lists (Find New Files); none for a folder that could not be walked.
std::optional<TCheckRow> RowOfFinding(const TAuditFinding& AFinding) {
  // Without a row, the caller in Start() reports the finding's FError as a message instead.
  if (AFinding.FKind == TAuditFinding::TKind::WalkError) return std::nullopt;
  TCheckRow row;
  row.FName = AFinding.FName;
  row.FResult = AFinding.FKind == TAuditFinding::TKind::Moved ? TRowResult::Moved : TRowResult::New;
  // For a moved file this is the name it was listed under. The model keeps it as the row's reason,
  // and data() and OutLine() read the old name from there.
  row.FReason = AFinding.FFrom;
  QStringList names;  // a moved file was found by the algorithm of the entry it moved from
  for (const std::size_t slot : AFinding.FSlots)
    if (!names.contains(AlgorithmName(slot))) names << AlgorithmName(slot);
  row.FAlgorithm = names.join(QStringLiteral(", ")).toStdString();
  return row;
}

QString Counted(std::size_t ACount, const QString& AOne, const QString& AMany) {
  return QStringLiteral("%1 %2").arg(ACount).arg(ACount == 1 ? AOne : AMany);
}

QString HtmlLine(const std::string& AText, bool AError) {
  // Messages can carry names from a checksum file. They are escaped so that a "<" in one cannot
  // start a tag in the text pane.
  const QString text = Utf8(AText).toHtmlEscaped();
  return AError ? QStringLiteral("<span style=\"color:#c00000\">%1</span>").arg(text) : text;
}

}  // namespace

// The model.

int TCheckResultsModel::rowCount(const QModelIndex& AParent) const {
  // A valid parent asks for the children of a row, and a flat table has none.
  return AParent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TCheckResultsModel::columnCount(const QModelIndex& AParent) const { return AParent.isValid() ? 0 : colCount; }

// FText holds each row's name directly followed by its reason, row after row, and a row stores
// only where its name starts and how long it is. The view returned points into FText, so it must
// not be kept across Append() or Clear().
std::string_view TCheckResultsModel::Name(int ARow) const {
  const TPackedRow& row = FRows[static_cast<std::size_t>(ARow)];
  return std::string_view(FText).substr(row.FText, row.FNameSize);
}

// The length of a reason is not stored: it runs from the end of the name to the start of the next
// row, or to the end of FText for the last row. With a name of 5 bytes at 10 and the next row at
// 22, the reason is the 7 bytes from 15. This works only while the rows stay in the order in which
// their text was added.
std::string_view TCheckResultsModel::Reason(int ARow) const {
  const auto index = static_cast<std::size_t>(ARow);
  const std::size_t from = FRows[index].FText + FRows[index].FNameSize;
  const std::size_t end = index + 1 < FRows.size() ? FRows[index + 1].FText : FText.size();
  return std::string_view(FText).substr(from, end - from);
}

// An empty result means that the row has no line on standard output, and ResultsText() leaves it
// out.
std::string TCheckResultsModel::OutLine(int ARow) const {
  // As CheckEntry words the command line's line.
  const TPackedRow& row = FRows[static_cast<std::size_t>(ARow)];
  const std::string name = ReportedName(Name(ARow));
  switch (row.FResult) {
    case TRowResult::Ok: {
      const std::string& foundAs = FAlgorithms[row.FAlgorithm].FFoundAs;
      return name + ": OK" + (foundAs.empty() ? std::string() : " (" + foundAs + ")");
    }
    case TRowResult::Failed:
      return name + ": FAILED";
    case TRowResult::Missing:
    case TRowResult::Unreadable:
      // Both results read the same here; the reason, which ResultsText() writes after these lines,
      // says more.
      return name + ": FAILED open or read";
    case TRowResult::NotComputed:
    case TRowResult::NotChecked:  // the command line has no line for either
      break;
    case TRowResult::New:
      return name + ": NEW";
    case TRowResult::Moved:
      return name + ": MOVED from " + ReportedName(Reason(ARow));
  }
  return {};
}

// Serves the table's cells, the sorting of the filter and the export, which takes its algorithm
// and result texts from the display role. A role that a column has nothing for ends in an empty
// QVariant at the bottom.
QVariant TCheckResultsModel::data(const QModelIndex& AIndex, int ARole) const {
  if (!AIndex.isValid() || AIndex.row() >= rowCount()) return {};
  const int at = AIndex.row();
  const TPackedRow& row = FRows[static_cast<std::size_t>(at)];
  // Answered before the column is looked at, so that any cell of a row gives the row's result as a
  // number.
  if (ARole == kResultRole) return static_cast<int>(row.FResult);
  switch (AIndex.column()) {
    case colName:
      if (ARole == Qt::DisplayRole) return Shown(std::string(Name(at)));
      if (ARole == Qt::ToolTipRole) {
        const QString name = Shown(std::string(Name(at)));
        if ((row.FFlags & kOutside) == 0) return name;
        return name + QStringLiteral("\nThis name leads outside the checksum file's folder.");
      }
      if (ARole == Qt::DecorationRole && (row.FFlags & kOutside) != 0) {
        static const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return warning;
      }
      break;
    case colAlgorithm:
      if (ARole == Qt::DisplayRole) return FAlgorithms[row.FAlgorithm].FShown;
      break;
    case colResult:
      if (ARole == Qt::DisplayRole) {
        QString text;
        switch (row.FResult) {
          case TRowResult::Ok:
            text = QStringLiteral("OK");
            break;
          case TRowResult::Failed:
            text = QStringLiteral("FAILED");
            break;
          case TRowResult::Missing:
            text = QStringLiteral("missing");
            break;
          case TRowResult::Unreadable:
            text = QStringLiteral("could not be read: ") + Utf8(std::string(Reason(at)));
            break;
          case TRowResult::NotComputed:
            text = QStringLiteral("algorithm not computed by this tool");
            break;
          case TRowResult::NotChecked:
            text = QStringLiteral("not checked (cancelled)");
            break;
          case TRowResult::New:
            text = QStringLiteral("NEW: not listed");
            break;
          case TRowResult::Moved:
            text = QStringLiteral("MOVED from ") + Shown(std::string(Reason(at)));
            break;
        }
        // Added whatever the result is. As the export takes this column's display text, the note
        // also reaches a saved file.
        if ((row.FFlags & kOutside) != 0) text += QStringLiteral(" (outside its folder)");
        return text;
      }
      // A long reason may not fit the column, so the tooltip gives it in full.
      if (ARole == Qt::ToolTipRole && row.FResult == TRowResult::Unreadable) return Utf8(std::string(Reason(at)));
      if (ARole == Qt::DecorationRole) {
        // The icons are static, so they are made on the first call and shared from then on: a view
        // asks for the decoration again whenever it paints a cell.
        static const QIcon ok = Mark(true);
        static const QIcon failed = Mark(false);
        static const QIcon absent = AbsentMark(false);
        static const QIcon notChecked = AbsentMark(true);
        static const QIcon added = QApplication::style()->standardIcon(QStyle::SP_FileDialogNewFolder);
        static const QIcon moved = QApplication::style()->standardIcon(QStyle::SP_ArrowForward);
        switch (row.FResult) {
          case TRowResult::Ok:
            return ok;
          case TRowResult::Failed:
            return failed;
          case TRowResult::Missing:
          case TRowResult::Unreadable:
            return absent;
          case TRowResult::NotChecked:
            return notChecked;
          case TRowResult::New:
            return added;
          case TRowResult::Moved:
            return moved;
          case TRowResult::NotComputed:
            break;
        }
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

// Rows share their algorithm texts through this list and store only a 16-bit index into it. An
// entry is the pair of both texts, so one algorithm takes two places when some rows have it as
// named and others as found by trying.
std::uint16_t TCheckResultsModel::AlgorithmIndex(const std::string& AShown, const std::string& AFoundAs) {
  // Few distinct texts in a run: a look through them beats a map.
  const QString shown = Utf8(AShown);
  // The condition compares before it decrements, so the loop still reaches index 0 although i is
  // unsigned. Going from the newest entry back finds at once a text that repeats the one added
  // last.
  for (std::size_t i = FAlgorithms.size(); i-- > 0;)
    if (FAlgorithms[i].FShown == shown && FAlgorithms[i].FFoundAs == AFoundAs) return static_cast<std::uint16_t>(i);
  if (FAlgorithms.size() == 0xFFFF) return 0;  // a list of 65,535 unknown names: the rest show the first
  FAlgorithms.push_back({shown, AFoundAs});
  return static_cast<std::uint16_t>(FAlgorithms.size() - 1);
}

// The views are told the range before the rows go in: with 10 rows present and 3 to add it is 10
// to 12. An empty batch has to return first, as its last row would come before its first; Drain()
// passes one whenever no new rows are waiting.
void TCheckResultsModel::Append(std::vector<TCheckRow>&& ARows) {
  if (ARows.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(ARows.size()) - 1);
  for (const TCheckRow& row : ARows) {
    TPackedRow packed;
    // Taken before the name is added to FText, so this is the offset at which the name will begin.
    packed.FText = FText.size();
    packed.FNameSize = static_cast<std::uint32_t>(row.FName.size());
    packed.FAlgorithm = AlgorithmIndex(row.FAlgorithm, row.FFoundAs);
    packed.FResult = row.FResult;
    packed.FFlags = row.FOutside ? kOutside : 0;
    // Name, then reason, with nothing between them: Name() and Reason() cut the text by this
    // layout.
    FText += row.FName;
    FText += row.FReason;
    FRows.push_back(packed);
  }
  endInsertRows();
}

void TCheckResultsModel::Clear() {
  // Within a reset the filter and the table drop what they knew of the old rows, so that rows,
  // text and algorithms can be emptied together. The algorithms may go only with the rows, whose
  // indexes point at them.
  beginResetModel();
  FRows = {};
  FText = {};
  FAlgorithms.clear();
  endResetModel();
}

void TProblemsFilter::SetOnlyProblems(bool AOnly) {
  FOnlyProblems = AOnly;
  // Makes the filter put its rows to filterAcceptsRow() again; without it the table would keep the
  // old choice.
  invalidateFilter();
}

bool TProblemsFilter::filterAcceptsRow(int ASourceRow, const QModelIndex& ASourceParent) const {
  if (!FOnlyProblems) return true;
  // The cast holds because the window's constructor gives the filter a TCheckResultsModel as its
  // source; a source of another type would break it.
  const auto* model = static_cast<const TCheckResultsModel*>(sourceModel());
  // A row that is OK but leads outside its folder counts as a problem too and stays in the list.
  return !ASourceParent.isValid() && (model->Result(ASourceRow) != TRowResult::Ok || model->Outside(ASourceRow));
}
// The window.

TCheckWindow::TCheckWindow(QStringList AChecksumFiles, QWidget* AParent)
    : QWidget(AParent, Qt::Window), FChecksumFiles(std::move(AChecksumFiles)) {
  setObjectName(QStringLiteral("CheckWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Title(FChecksumFiles));
  setAcceptDrops(true);

  FModel = new TCheckResultsModel(this);
  // The filter stands between the model and the table, so a row number of the table is the
  // filter's and has to go through mapToSource() before it is used on the model.
  FFilter = new TProblemsFilter(this);
  FFilter->setSourceModel(FModel);
  // Sorting goes by the text a column shows, so results are ordered by their words and not by
  // their TRowResult values.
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
  // A fixed number of steps: QProgressBar counts in int, while the byte counts are 64-bit.
  // ProgressSteps() converts the one to the other.
  pbProgress->setRange(0, kProgressSteps);
  pbProgress->setValue(0);
  lStatus = new QLabel(this);
  lStatus->setObjectName(QStringLiteral("lStatus"));
  // The messages about the checksum files themselves: one that could not be read, that held
  // nothing to check, a signature not verified. Shown only when there is one.
  teMessages = new QTextEdit(this);
  teMessages->setObjectName(QStringLiteral("teMessages"));
  teMessages->setReadOnly(true);
  teMessages->setLineWrapMode(QTextEdit::WidgetWidth);
  teMessages->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  teMessages->setMaximumHeight(fontMetrics().height() * 5 + 8);
  teMessages->setTabChangesFocus(true);
  teMessages->hide();
  lSummary = new QLabel(this);
  lSummary->setObjectName(QStringLiteral("lSummary"));
  lSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  buCopyResults = new QPushButton(QStringLiteral("Copy &Results"), this);
  buCopyResults->setToolTip(QStringLiteral("Ctrl+C"));
  buCancel = new QPushButton(QStringLiteral("Cancel"), this);
  buClose = new QPushButton(QStringLiteral("Close"), this);
  for (QPushButton* button : {buCopyResults, buCancel, buClose}) button->setAutoDefault(false);
  buSaveResults = new QPushButton(QStringLiteral("&Save Results…"), this);
  buSaveResults->setAutoDefault(false);
  buFindNewFiles = new QPushButton(QStringLiteral("Find &New Files"), this);
  buFindNewFiles->setToolTip(QStringLiteral("Check again and list the files of the folder that no line lists"));
  buAddNewFiles = new QPushButton(QStringLiteral("&Add New Files…"), this);
  buAddNewFiles->setToolTip(QStringLiteral("Add a line for each file of the folder that no line lists"));
  for (QPushButton* button : {buFindNewFiles, buAddNewFiles}) button->setAutoDefault(false);
  // AddNewFiles() asks its question through this function and gets two answers back: whether to go
  // on, and whether to remove lines as well.
  FConfirm = [this](const QString& AQuestion, bool AOfferPrune) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Add New Files"), AQuestion,
                    QMessageBox::Yes | QMessageBox::No, this);
    // Off unless asked for, as --update without --prune: a line of a file that is gone for now
    // (an unmounted disk) is not lost by accident.
    QCheckBox prune(QStringLiteral("Also &remove the lines of listed files that are gone"));
    if (AOfferPrune) box.setCheckBox(&prune);
    const bool yes = box.exec() == QMessageBox::Yes;
    // The tick counts only together with Yes, and only when the box was offered.
    const bool pruned = yes && AOfferPrune && prune.isChecked();
    box.setCheckBox(nullptr);  // the box does not own the stack's check box
    return TAddAnswer{yes, pruned};
  };

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cbOnlyProblems);
  buttons->addStretch();
  buttons->addWidget(buFindNewFiles);
  buttons->addWidget(buAddNewFiles);
  buttons->addWidget(buCopyResults);
  buttons->addWidget(buSaveResults);
  buttons->addWidget(buCancel);
  buttons->addWidget(buClose);
  // The signature banner: shown once a checksum file's signature was checked.
  lSignature = new QLabel(this);
  lSignature->setObjectName(QStringLiteral("lSignature"));
  lSignature->setWordWrap(true);
  lSignature->setTextInteractionFlags(Qt::TextSelectableByMouse);
  buUseKeyFile = new QPushButton(QStringLiteral("Use &Key File…"), this);
  buUseKeyFile->setToolTip(QStringLiteral("A signify or minisign public key to verify the signature with"));
  buUseKeyFile->setAutoDefault(false);
  auto* banner = new QHBoxLayout;
  banner->addWidget(lSignature, 1);
  banner->addWidget(buUseKeyFile);
  lSignature->hide();
  buUseKeyFile->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(banner);
  layout->addWidget(tvResults, 1);
  layout->addWidget(pbProgress);
  layout->addWidget(lStatus);
  layout->addWidget(teMessages);
  layout->addWidget(lSummary);
  layout->addLayout(buttons);
  resize(720, 480);

  connect(cbOnlyProblems, &QCheckBox::toggled, FFilter, &TProblemsFilter::SetOnlyProblems);
  connect(buCopyResults, &QPushButton::clicked, this, &TCheckWindow::buCopyResultsClick);
  connect(buSaveResults, &QPushButton::clicked, this, &TCheckWindow::buSaveResultsClick);
  connect(buCancel, &QPushButton::clicked, this, &TCheckWindow::buCancelClick);
  connect(buUseKeyFile, &QPushButton::clicked, this, &TCheckWindow::buUseKeyFileClick);
  connect(buClose, &QPushButton::clicked, this, &QWidget::close);
  connect(buFindNewFiles, &QPushButton::clicked, this, &TCheckWindow::buFindNewFilesClick);
  connect(buAddNewFiles, &QPushButton::clicked, this, &TCheckWindow::buAddNewFilesClick);
  auto* copy = new QShortcut(QKeySequence::Copy, this);
  copy->setContext(Qt::WindowShortcut);
  connect(copy, &QShortcut::activated, this, &TCheckWindow::buCopyResultsClick);
}

TCheckWindow::~TCheckWindow() = default;  // the job stops and joins its thread

// Empties what the last run left, in the widgets as in the lists shared with the job, then checks
// FChecksumFiles in the background with the key files and the audit choice as they are at this
// moment. While a job runs it does nothing.
void TCheckWindow::Start() {
  if (Running()) return;
  FModel->Clear();
  FMessages.clear();
  teMessages->clear();
  teMessages->hide();
  {
    // These are the members that the job's thread and the window share; they are read and written
    // with FMutex held.
    const std::lock_guard guard(FMutex);
    FPending.clear();
    FPendingMessages.clear();
    FCounts = {};
    FAllListed = false;
    FPendingSignatures.clear();
    FAuditCounts = {};
  }
  FBanner = TSignatureBanner::Hidden;
  FSignatureLines.clear();
  lSignature->hide();
  buUseKeyFile->hide();
  for (QPushButton* button : {buFindNewFiles, buAddNewFiles}) button->setEnabled(false);
  setWindowTitle(Title(FChecksumFiles));
  pbProgress->setRange(0, 0);  // busy until the bytes to read are known
  lStatus->setText(QStringLiteral("Reading the checksum files…"));
  lSummary->clear();
  lSummary->setStyleSheet({});
  buCancel->setEnabled(true);
  buCancel->setFocus();
  buUseKeyFile->setEnabled(false);
  std::vector<std::string> lists;
  // The names are turned into the bytes the file system uses, and the job gets its own list of
  // them.
  for (const QString& file : FChecksumFiles) lists.push_back(QFile::encodeName(file).toStdString());
  TSignatureCheck signature;
  signature.FOptions.FKeyFiles = FKeyFiles;
  // The first function is the work on the job's thread. It captures copies of the lists, the
  // signature options and the audit choice, so that a later change to the window's members cannot
  // reach it. Drain() and Done() touch widgets, which Qt allows only in the GUI thread, so the job
  // has to call them there.
  FJob.Start(
      [this, lists, signature, audit = FAudit](TJobState& VState) {
        // Each checksum file is read once, and the size of every entry's file counted as the entry
        // is read: a stream could not be read a second time.
        TCheckOptions options;
        options.FLookup = TNameLookup::ListFolderOnly;
        options.FSignature = signature;
        TCheckControl control;
        control.FCancel = &VState.FCancel;
        control.FOnBytes = [&VState](std::int64_t ABytes) { VState.FDone += ABytes; };
        control.FOnListed = [&VState](std::int64_t ABytes) { VState.FTotal += ABytes; };
        control.FOnMoreWork = [&VState](std::int64_t ABytes) { VState.FTotal += ABytes; };
        control.FOnAllListed = [this] {
          const std::lock_guard guard(FMutex);
          FAllListed = true;
        };
        TCheckTally tally;
        // The rows handed over so far. Each message stores this count, which lets ResultsText()
        // place it after the rows that came before it.
        int rows = 0;
        std::size_t outside = 0;  // of the current checksum file
        const auto onOutcome = [&](const TCheckOutcome& AOutcome) {
          if (audit) {  // RunAudit counts in a tally of its own: the window's counts made here
            if (AOutcome.FItem.FKind == TCheckItem::TKind::ListEnd) {
              tally.EndList(*AOutcome.FItem.FListEnd, options);
            } else {
              tally.Add(AOutcome.FVerdict);
            }
          }
          // The row is made before the lock is taken, so that Drain() does not have to wait for
          // it.
          std::optional<TCheckRow> row =
              AOutcome.FItem.FKind == TCheckItem::TKind::ListEnd ? std::nullopt : RowOf(AOutcome);
          const std::lock_guard guard(FMutex);
          if (row) {
            outside += row->FOutside ? 1 : 0;
            FPending.push_back(std::move(*row));
            ++rows;
          }
          if (AOutcome.FItem.FKind == TCheckItem::TKind::ListEnd) {
            const auto& verdict = AOutcome.FItem.FListEnd->FSignature;
            // The signature's verdict arrives as one of the error lines, and this text is composed
            // again to recognise it among them. That line is an error only when the verdict means
            // that nothing is checked; the other lines are errors unless they begin with "WARNING:
            // ".
            const std::string verdictLine =
                verdict ? AOutcome.FItem.FListEnd->FShown + ": " + verdict->Text() : std::string();
            for (const std::string& line : AOutcome.FListEnd.FErr) {
              const bool error = line == verdictLine ? verdict->ChecksNothing() : !line.starts_with("WARNING: ");
              FPendingMessages.push_back({line, error, false, rows});
            }
            if (verdict && verdict->FStatus != TSignatureStatus::None) {
              // ChecksNothing() is asked first, so a verdict that stops the check gives the Bad
              // banner whatever its status is. Of the rest, a good signature gives Good and all
              // others NotVerified.
              FPendingSignatures.emplace_back(verdict->ChecksNothing() ? TSignatureBanner::Bad
                                              : verdict->FStatus == TSignatureStatus::Good
                                                  ? TSignatureBanner::Good
                                                  : TSignatureBanner::NotVerified,
                                              verdictLine);
            }
            if (outside > 0) {
              const std::string shown = AOutcome.FItem.FListEnd->FShown;
              // The true marks the message as one for the window only, so ResultsText() leaves it
              // out of the copied text.
              FPendingMessages.push_back(
                  {"WARNING: " + std::to_string(outside) + (outside == 1 ? " name" : " names") + " in " + shown +
                       (outside == 1 ? " leads" : " lead") +
                       " outside its folder (an absolute name, or one that climbs out with ..): marked in the list",
                   false, true, rows});
            }
            outside = 0;
          }
          // A copy made inside the lock, so that Drain() and Done() never see counts that are half
          // written.
          FCounts = tally.Total();
        };
        if (!audit) {
          // RunCheck() is handed the tally to count in, which is why onOutcome adds to it only in
          // an audit: doing both would count an entry twice.
          RunCheck(lists, options, ProcessorCount(), control, tally, onOutcome);
          return;
        }
        // Find New Files: each checksum file checked and its folder walked, the counts of the
        // check as the audit reports them (a missing file that moved is not counted as missing).
        for (const std::string& list : lists) {
          TAuditCounts counts;
          RunAudit(list, options, {}, ProcessorCount(), control, counts, onOutcome, [&](const TAuditFinding& AFinding) {
            const std::lock_guard guard(FMutex);
            if (auto row = RowOfFinding(AFinding)) {
              FPending.push_back(std::move(*row));
              ++rows;
            } else {
              FPendingMessages.push_back({AFinding.FError, true, false, rows});
            }
          });
          const std::lock_guard guard(FMutex);
          // Summed over the checksum files, as counts starts from nothing for each of them.
          FAuditCounts.FNew += counts.FNew;
          FAuditCounts.FMissing += counts.FMissing;
          FAuditCounts.FMoved += counts.FMoved;
          FAuditCounts.FWalkErrors += counts.FWalkErrors;
        }
      },
      [this] { Drain(); }, [this](const std::exception_ptr&) { Done(); });
}

// Keeps the message for ResultsText() and shows it in the pane, which stays hidden until the first
// one comes.
void TCheckWindow::AddMessage(const TMessage& AMessage) {
  FMessages.push_back(AMessage);
  teMessages->append(HtmlLine(AMessage.FText, AMessage.FError));
  teMessages->show();
}

// The banner takes the worst verdict's colour and lists each checksum file's verdict.
void TCheckWindow::ShowSignature(TSignatureBanner ABanner, const std::string& AText) {
  // max() relies on the enumerators being ordered from Hidden through Good and NotVerified to Bad:
  // a good signature after a bad one leaves the banner red.
  FBanner = std::max(FBanner, ABanner);
  FSignatureLines.append(Utf8(AText));
  lSignature->setText(FSignatureLines.join(QLatin1Char('\n')));
  switch (FBanner) {
    case TSignatureBanner::Good:
      lSignature->setStyleSheet(QStringLiteral("background:#e3f4e3; color:#1b5e20; padding:6px"));
      break;
    case TSignatureBanner::NotVerified:
      lSignature->setStyleSheet(QStringLiteral("background:#fff1c7; color:#6d4c00; padding:6px"));
      break;
    case TSignatureBanner::Bad:
      lSignature->setStyleSheet(QStringLiteral("background:#fbe0e0; color:#b00000; padding:6px"));
      break;
    case TSignatureBanner::Hidden:
      break;
  }
  lSignature->show();
  buUseKeyFile->show();
}

void TCheckWindow::UseKeyFile(const QString& AFile) {
  if (Running()) return;
  // The key file joins those chosen before. Start() does not clear FKeyFiles, so the whole check
  // runs again with all of them.
  FKeyFiles.push_back(QFile::encodeName(AFile).toStdString());
  Start();
}

void TCheckWindow::buUseKeyFileClick() {
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Use Key File"), {},
                                                    QStringLiteral("Public keys (*.pub);;All files (*)"));
  if (!file.isEmpty()) UseKeyFile(file);
}

// Takes over what the job's thread has left since the last call. The lists are swapped out under
// the lock and shown after it is released, so the thread is not held up while the widgets update.
void TCheckWindow::Drain() {
  std::vector<TCheckRow> rows;
  std::vector<TMessage> messages;
  std::vector<std::pair<TSignatureBanner, std::string>> signatures;
  TCheckCounts counts;
  bool allListed = false;
  {
    const std::lock_guard guard(FMutex);
    rows.swap(FPending);
    messages.swap(FPendingMessages);
    signatures.swap(FPendingSignatures);
    counts = FCounts;
    allListed = FAllListed;
  }
  FModel->Append(std::move(rows));
  for (const TMessage& message : messages) AddMessage(message);
  for (const auto& [banner, text] : signatures) ShowSignature(banner, text);
  lSummary->setText(Utf8(SummaryText(counts)));
  const std::int64_t total = FJob.State().FTotal;
  // The job goes on counting between the two reads, so the bytes done, read second, are held to
  // the total read before them.
  const std::int64_t done = std::min<std::int64_t>(FJob.State().FDone, total);
  if (!allListed) {
    // The total grows as the checksum files are read: a bar against it would tell nothing.
    if (done > 0) lStatus->setText(ProgressText(done, -1, FJob.Seconds()));
    return;
  }
  pbProgress->setRange(0, kProgressSteps);
  pbProgress->setValue(ProgressSteps(done, total));
  lStatus->setText(ProgressText(done, total, FJob.Seconds()));
}

// Runs when the job has ended, by itself or cancelled: gives the buttons back, writes the final
// texts and emits Finished() last, when the window is settled.
void TCheckWindow::Done() {
  const bool cancelled = FJob.Cancelled();
  TCheckCounts counts;
  TAuditCounts audit;
  {
    const std::lock_guard guard(FMutex);
    counts = FCounts;
    audit = FAuditCounts;
  }
  for (QPushButton* button : {buFindNewFiles, buAddNewFiles}) button->setEnabled(true);
  // Only the entries whose file was tried; those not computed or not checked do not count here.
  const std::size_t entries = counts.FOk + counts.FFailed + counts.FUnreadable;
  // Start() set the bar to its busy state, and Drain() ends that only once everything is listed. A
  // run that stops earlier would stay busy without this.
  pbProgress->setRange(0, kProgressSteps);
  const std::int64_t total = FJob.State().FTotal;
  // A full bar says the files were read: not when nothing was.
  pbProgress->setValue(!cancelled && entries > 0 ? kProgressSteps : ProgressSteps(FJob.State().FDone, total));
  const double seconds = FJob.Seconds();
  const QString time = QString::number(seconds, 'f', 1);
  // Tested first, so a cancelled run says so even when a checksum file had failed before.
  if (cancelled) {
    lStatus->setText(QStringLiteral("Cancelled: the rows marked \"not checked\" were not."));
  } else if (counts.FListsFailed > 0) {
    lStatus->setText(QStringLiteral("Finished in %1 s, with errors: see the messages below.").arg(time));
  } else {
    lStatus->setText(total > 0 ? QStringLiteral("Done in %1 s: %2.").arg(time, ProgressText(total, total, seconds))
                               : QStringLiteral("Done in %1 s.").arg(time));
  }
  // A summary never reads as success when a checksum file could not be checked.
  QString summary = Utf8(SummaryText(counts));
  if (counts.FListsFailed > 0) {
    // One failed checksum file and no entries give "1 checksum file could not be read or held
    // nothing to check"; with entries, the usual counts follow after a semicolon.
    summary = Counted(counts.FListsFailed, QStringLiteral("checksum file"), QStringLiteral("checksum files")) +
              QStringLiteral(" could not be read or held nothing to check") +
              (entries > 0 ? QStringLiteral("; ") + summary : QString());
  }
  if (FAudit) {
    summary += QStringLiteral(", %1 new, %2 missing, %3 moved").arg(audit.FNew).arg(audit.FMissing).arg(audit.FMoved);
  }
  lSummary->setText(summary);
  // The audit counts are zero after a plain check, so one test serves both kinds of run. Folders
  // that could not be walked turn the summary red although its text does not count them.
  const bool problems = counts.FListsFailed > 0 || counts.FFailed > 0 || counts.FUnreadable > 0 ||
                        audit.FNew + audit.FMissing + audit.FMoved + audit.FWalkErrors > 0;
  lSummary->setStyleSheet(problems ? QStringLiteral("color:#c00000") : QString());
  buCancel->setEnabled(false);
  buUseKeyFile->setEnabled(true);
  // Cancel took the focus at the start and is now disabled, so the focus moves on to Close.
  buClose->setFocus();
  emit Finished();
}

QString TCheckWindow::ResultsText() const {
  // The command line's standard output lines, then its standard error lines: the rows' reasons and
  // the checksum files' messages in the order they came.
  // The rows as the table shows them: "Only problems" leaves the others out, as --quiet does, and
  // a sorted table gives its order.
  std::string text;
  const int rows = FModel->rowCount();
  for (int shown = 0; shown < FFilter->rowCount(); ++shown) {
    // The table's row is mapped back to the model's, which is the one OutLine() takes.
    const std::string line = FModel->OutLine(FFilter->mapToSource(FFilter->index(shown, 0)).row());
    if (!line.empty()) text += line + "\r\n";
  }
  std::size_t next = 0;
  // Writes the messages due by the time ARows rows had come, going on from where the last call
  // stopped. A message with FAfterRows 3 is written at row 3, after the reasons of rows 0 to 2.
  // This needs FMessages in rising order of FAfterRows, as one that is not yet due stops the loop.
  const auto messagesUpTo = [&](int ARows) {
    for (; next < FMessages.size() && FMessages[next].FAfterRows <= ARows; ++next)
      if (!FMessages[next].FWindowOnly) text += FMessages[next].FText + "\r\n";
  };
  for (int row = 0; row < rows; ++row) {
    // Comes before the filter's test, so that a hidden row does not hold back the messages due
    // here.
    messagesUpTo(row);
    if (!FFilter->Shows(row)) continue;
    const std::string_view reason = FModel->Reason(row);
    // The reason of a moved row is its old name, which its line above already gives.
    if (!reason.empty() && FModel->Result(row) != TRowResult::Moved) text.append(reason).append("\r\n");
  }
  // What came after the last row, or every message when there are no rows.
  messagesUpTo(rows);
  return Utf8(text);
}

QStringList TCheckWindow::Messages() const {
  QStringList lines;
  for (const TMessage& message : FMessages) lines << Utf8(message.FText);
  return lines;
}

QStringList TCheckWindow::ErrorMessages() const {
  QStringList lines;
  for (const TMessage& message : FMessages)
    if (message.FError) lines << Utf8(message.FText);
  return lines;
}

// NOLINTNEXTLINE(readability-make-member-function-const): it changes the clipboard
void TCheckWindow::FindNewFiles() {
  if (Running()) return;
  // Start() copies this flag into its job, so it has to be set first.
  FAudit = true;
  Start();
}

// Asks through FConfirm, then lets one job work through the checksum files in turn. Its end
// function starts a second job, the check with the folder walk, and the buttons disabled here come
// back when Done() runs for that one.
void TCheckWindow::AddNewFiles() {
  if (Running()) return;
  const QString files =
      FChecksumFiles.size() == 1 ? QFileInfo(FChecksumFiles.front()).fileName() : QStringLiteral("each checksum file");
  bool gone = false;  // a missing file, or the old name of one that moved
  // Removing lines is offered only when the table has such a row, so the offer rests on the
  // results of the last run.
  for (int row = 0; row < FModel->rowCount() && !gone; ++row)
    gone = FModel->Result(row) == TRowResult::Missing || FModel->Result(row) == TRowResult::Moved;
  const TAddAnswer answer = FConfirm(QStringLiteral("Add a line to %1 for every file of its folder that it does "
                                                    "not list? The lines already there stay as they are.")
                                         .arg(files),
                                     gone);
  if (!answer.FYes) return;
  std::vector<std::string> lists;
  for (const QString& file : FChecksumFiles) lists.push_back(QFile::encodeName(file).toStdString());
  for (QPushButton* button : {buFindNewFiles, buAddNewFiles}) button->setEnabled(false);
  buCancel->setEnabled(true);
  pbProgress->setRange(0, 0);
  lStatus->setText(QStringLiteral("Adding the new files…"));
  FJob.Start(
      [this, lists, prune = answer.FPrune](TJobState& VState) {
        for (const std::string& list : lists) {
          TUpdateOptions update;
          update.FPrune = prune;
          update.FJobs = ProcessorCount();
          update.FCancel = &VState.FCancel;
          // Filled without the lock; the shared list gets them together once this checksum file is
          // done.
          std::vector<TMessage> messages;
          // Caught for each checksum file by itself: one that cannot be updated becomes an error
          // message, and the loop goes on with the next.
          try {
            UpdateChecksumFile(list, update, [&](const std::string& AOut, const std::string& AErr) {
              // What was added is for the window only, while errors also go into the copied text.
              // Both carry a row count of 0, so they come before the reasons of the rows.
              if (!AOut.empty()) messages.push_back({AOut, false, true, 0});
              if (!AErr.empty()) messages.push_back({AErr, true, false, 0});
            });
          } catch (const Exception& e) {
            messages.push_back({StringToUTF8(e.Message()), true, false, 0});
          }
          const std::lock_guard guard(FMutex);
          for (auto& message : messages) FPendingMessages.push_back(std::move(message));
        }
      },
      [] {},
      [this](const std::exception_ptr&) {
        // This job has an empty function where Start() passes Drain(), so its messages are still
        // waiting here. They must be taken before the next run, which clears the pending list.
        std::vector<TMessage> messages;
        {
          const std::lock_guard guard(FMutex);
          messages.swap(FPendingMessages);
        }
        std::vector<TMessage> kept = messages;
        // The check again, so that the table shows the checksum file as it now is; what was added
        // or could not be is kept among its messages.
        FindNewFiles();
        for (const TMessage& message : kept) AddMessage(message);
      });
}

// NOLINTNEXTLINE(readability-make-member-function-const): it changes the clipboard
void TCheckWindow::buCopyResultsClick() { Clipboard().SetAsText(ResultsText()); }

void TCheckWindow::buSaveResultsClick() {
  const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Save Results"), {},
                                                    QStringLiteral("CSV (*.csv);;JSON Lines (*.json *.jsonl)"));
  if (name.isEmpty()) return;
  const QString error = SaveCheckResults(*FModel, name);
  if (!error.isEmpty()) ShowErrorMessage(error);
}

void TCheckWindow::buCancelClick() {
  if (!Running()) return;
  // This only asks. The worker sees the request through the FCancel pointer it was given, and the
  // window is settled once the job has ended.
  FJob.Cancel();
  lStatus->setText(QStringLiteral("Cancelling…"));
}

void TCheckWindow::closeEvent(QCloseEvent* AEvent) {
  // The job's functions hold a pointer to this window, and closing deletes it, so the job is
  // stopped first.
  FJob.Stop();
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
  // Qt sends no drop to a widget that has not accepted the drag on entry.
  if (AEvent->mimeData()->hasUrls()) AEvent->acceptProposedAction();
}

void TCheckWindow::dropEvent(QDropEvent* AEvent) {
  QStringList files;
  for (const QUrl& url : AEvent->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  // With no local file among the addresses the drop is not accepted, and the list stays as it was.
  if (files.isEmpty()) return;
  AEvent->acceptProposedAction();
  if (Running()) {
    // A running check is left alone: the dropped files get a window of their own, which has no
    // parent and is freed by WA_DeleteOnClose when it is closed.
    auto* window = new TCheckWindow(files);
    window->show();
    window->Start();
    return;
  }
  // With no job running, the dropped files replace the old ones in this window, and Start() renews
  // the title to match.
  FChecksumFiles = files;
  Start();
}
