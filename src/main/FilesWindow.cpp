// The Files window.
#include "FilesWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "JobProgress.h"
#include "hash/IdHashHMAC.h"
#include "report/AlgorithmLookup.h"
#include "report/Messages.h"
#include "rtl/Classes.h"
#include "rtl/Processors.h"
#include "rtl/SysUtils.h"
#include "sums/ChecksumCreate.h"
#include "sums/PastedChecksum.h"
#include "sums/ReplacementFile.h"
#include "vcl/Forms.h"

namespace {

// The setting names are what earlier saves are found by: LoadSettings and SaveSettings must use
// the same ones, and a renamed key leaves the saved value unread.
const QString kAlgorithmsKey = QStringLiteral("files/algorithms");
const QString kLowerCaseKey = QStringLiteral("files/lowercase");
const QString kSizeKey = QStringLiteral("files/size");
const QString kWidthsKey = QStringLiteral("files/columnwidths");
constexpr std::size_t kBatch = 2000;  // rows put into the model between two looks at the clock

// The copy formats besides the GNU lines of one algorithm (whose data is the slot).
constexpr int kCopyBsd = -1;
// Both values are negative so that they can't meet a slot number, which starts at 0. SelectedText
// and buSaveAsClick rely on this: format >= 0 means the GNU lines of that slot.
constexpr int kCopyListing = -2;

// A path as the bytes of the local file name encoding, which is how both the walk over the paths
// and the file written by SaveTo take it.
std::string Bytes(const QString& AName) { return QFile::encodeName(AName).toStdString(); }

// SlotForName's result is taken without a test, so each name written here has to be in the
// algorithm table.
std::vector<std::size_t> DefaultAlgorithms() {
  std::vector<std::size_t> chosen;
  for (const std::string_view name : {"md5", "sha1", "sha256"}) chosen.push_back(*SlotForName(name));
  return chosen;
}

QString Name(std::size_t ASlot) { return QString::fromStdU16String(std::u16string(DisplayName(ASlot))); }

}  // namespace

// The order matters. LoadSettings ticks boxes and sets column widths, so the widgets must exist.
// The model's signals are connected after it, and UpdateButtons is then called once by hand for
// the state so far. Paths come last, so that their hashing starts with the columns the settings
// chose.
TFilesWindow::TFilesWindow(const QStringList& APaths, QWidget* AParent) : QWidget(AParent) {
  setWindowTitle(QStringLiteral("Hash Files"));
  setAcceptDrops(true);
  BuildLayout();
  LoadSettings();
  connect(&FModel, &QAbstractItemModel::modelReset, this, &TFilesWindow::UpdateButtons);
  connect(&FModel, &QAbstractItemModel::rowsInserted, this, &TFilesWindow::UpdateButtons);
  connect(&FModel, &QAbstractItemModel::rowsRemoved, this, &TFilesWindow::UpdateButtons);
  UpdateButtons();
  if (!APaths.isEmpty()) AddPaths(APaths);
}

// Both jobs are stopped before any member goes, since their callbacks hold this and use the model
// and the widgets. Clearing a key that was typed also runs UpdateText through textChanged, which
// replaces the keyed values shown by plain ones.
TFilesWindow::~TFilesWindow() {
  FJob.Stop();
  FCheckJob.Stop();
  eKey->clear();
}

// A new object at each call. QSettings writes its pending changes when it is destroyed, so
// Settings()->setValue(...) is stored by the end of that statement.
std::unique_ptr<QSettings> TFilesWindow::Settings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QuorvelHash"),
                                     QStringLiteral("quorvelhash"));
}

// Creates the widgets and connects them, but reads no setting. Handlers connected early can name
// widgets created further down, so nothing in here should tick a box or change a text that has a
// handler already.
void TFilesWindow::BuildLayout() {
  auto* algorithms = new QGroupBox(QStringLiteral("Algorithms"), this);
  algorithms->setObjectName(QStringLiteral("gbAlgorithms"));
  gbAlgorithms = algorithms;
  auto* grid = new QGridLayout(algorithms);
  constexpr int kPerLine = 8;
  int shown = 0;
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    auto* box = new QCheckBox(Name(slot), algorithms);
    box->setObjectName(QStringLiteral("cb_") + QString::fromLatin1(ReportAlgorithms()[slot].FName));
    // Added before the test below, so that hidden boxes have their place too and
    // cbAlgorithms[slot] is the box of that slot. SetAlgorithms and AlgorithmToggled index it by
    // slot.
    cbAlgorithms.push_back(box);
    // cksum's own sums are decimal texts, not digests a line or a pasted value holds: not offered.
    if (!HasHexValues(ReportAlgorithms()[slot])) {
      box->hide();
      continue;
    }
    grid->addWidget(box, shown / kPerLine, shown % kPerLine);
    ++shown;
    connect(box, &QCheckBox::toggled, this, &TFilesWindow::AlgorithmToggled);
  }
  cbLowerCase = new QCheckBox(QStringLiteral("Lower-case hex"), algorithms);
  cbLowerCase->setObjectName(QStringLiteral("cbLowerCase"));
  grid->addWidget(cbLowerCase, shown / kPerLine + 1, 0, 1, 2);
  connect(cbLowerCase, &QCheckBox::toggled, this, [this](bool ALower) {
    FModel.SetLowerCase(ALower);
    UpdateText();
    // LoadSettings ticks this box too; what was just read is not written back.
    if (!FApplyingSettings) Settings()->setValue(kLowerCaseKey, ALower);
  });

  const auto button = [this](const QString& AText, const char* AName, void (TFilesWindow::*AClick)()) {
    auto* b = new QPushButton(AText, this);
    b->setObjectName(QString::fromLatin1(AName));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, AClick);
    return b;
  };
  buAddFiles = button(QStringLiteral("Add Files…"), "buAddFiles", &TFilesWindow::buAddFilesClick);
  buAddFolder = button(QStringLiteral("Add Folder…"), "buAddFolder", &TFilesWindow::buAddFolderClick);
  buRemove = button(QStringLiteral("Remove"), "buRemove", &TFilesWindow::buRemoveClick);
  buClear = button(QStringLiteral("Clear"), "buClear", &TFilesWindow::buClearClick);
  cbCopyFormat = new QComboBox(this);
  cbCopyFormat->setObjectName(QStringLiteral("cbCopyFormat"));
  cbCopyFormat->setToolTip(QStringLiteral("What Copy and Save As write"));
  buCopy = button(QStringLiteral("Copy"), "buCopy", &TFilesWindow::buCopyClick);
  buSaveAs = button(QStringLiteral("Save As…"), "buSaveAs", &TFilesWindow::buSaveAsClick);
  auto* commands = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{buAddFiles, buAddFolder, buRemove, buClear}) commands->addWidget(w);
  commands->addStretch();
  commands->addWidget(new QLabel(QStringLiteral("Lines:"), this));
  commands->addWidget(cbCopyFormat);
  commands->addWidget(buCopy);
  commands->addWidget(buSaveAs);

  eCheck = new QLineEdit(this);
  eCheck->setObjectName(QStringLiteral("eCheck"));
  eCheck->setPlaceholderText(QStringLiteral("Paste a digest or a checksum line to find the file it belongs to"));
  eCheck->setClearButtonEnabled(true);
  buPaste = button(QStringLiteral("Paste"), "buPaste", &TFilesWindow::buPasteClick);
  lCheck = new QLabel(this);
  lCheck->setObjectName(QStringLiteral("lCheck"));
  lCheck->setWordWrap(true);
  lCheck->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* check = new QHBoxLayout;
  check->addWidget(new QLabel(QStringLiteral("Check:"), this));
  check->addWidget(eCheck, 1);
  check->addWidget(buPaste);
  // A digest typed digit by digit is not compared at every digit.
  FCheckDelay = new QTimer(this);
  FCheckDelay->setSingleShot(true);
  FCheckDelay->setInterval(250);
  connect(FCheckDelay, &QTimer::timeout, this, &TFilesWindow::StartCheck);
  // Starting a running timer sets it back, so the check begins 250 ms after the last change.
  // Return begins it at once, and StartCheck stops the timer so that the same text isn't compared
  // a second time.
  connect(eCheck, &QLineEdit::textChanged, FCheckDelay, qOverload<>(&QTimer::start));
  connect(eCheck, &QLineEdit::returnPressed, this, &TFilesWindow::StartCheck);

  tvFiles = new QTableView(this);
  tvFiles->setObjectName(QStringLiteral("tvFiles"));
  tvFiles->setModel(&FModel);
  tvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  tvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tvFiles->setWordWrap(false);
  tvFiles->setAlternatingRowColors(true);
  // Fixed heights and widths: a view that measures 100,000 rows freezes the window.
  tvFiles->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  tvFiles->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  tvFiles->verticalHeader()->hide();
  tvFiles->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  tvFiles->horizontalHeader()->setStretchLastSection(true);
  // Ctrl+C and Delete are the window's commands on the table, not the view's own copy of a cell;
  // Ctrl+V there pastes into the check field.
  tvFiles->installEventFilter(this);
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(stop, &QShortcut::activated, this, &TFilesWindow::buStopClick);
  auto* save = new QShortcut(QKeySequence::Save, this);
  connect(save, &QShortcut::activated, this, &TFilesWindow::buSaveAsClick);
  // It is setModel that gives the view its selection model, so this has to come after it. Another
  // setModel would bring a new selection model without this connection.
  connect(tvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFilesWindow::UpdateButtons);

  mText = new QPlainTextEdit(this);
  mText->setObjectName(QStringLiteral("mText"));
  mText->setPlaceholderText(QStringLiteral("Type or paste text: its UTF-8 bytes are hashed as you type"));
  eKey = new QLineEdit(this);
  eKey->setObjectName(QStringLiteral("eKey"));
  eKey->setEchoMode(QLineEdit::Password);
  eKey->setPlaceholderText(QStringLiteral("HMAC key (optional; never stored)"));
  mTextValues = new QPlainTextEdit(this);
  mTextValues->setObjectName(QStringLiteral("mTextValues"));
  mTextValues->setReadOnly(true);
  QFont mono = mTextValues->font();
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  mTextValues->setFont(mono);
  connect(mText, &QPlainTextEdit::textChanged, this, &TFilesWindow::UpdateText);
  connect(eKey, &QLineEdit::textChanged, this, &TFilesWindow::UpdateText);
  auto* textPage = new QWidget(this);
  auto* textLayout = new QVBoxLayout(textPage);
  textLayout->addWidget(mText, 2);
  auto* keyLine = new QHBoxLayout;
  keyLine->addWidget(new QLabel(QStringLiteral("Key:"), textPage));
  keyLine->addWidget(eKey, 1);
  textLayout->addLayout(keyLine);
  textLayout->addWidget(mTextValues, 2);

  tcPages = new QTabWidget(this);
  tcPages->setObjectName(QStringLiteral("tcPages"));
  tcPages->addTab(tvFiles, QStringLiteral("Files"));
  tcPages->addTab(textPage, QStringLiteral("Text"));

  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  // The bar counts in int while the byte counts are 64-bit, so ProgressSteps scales them to this
  // range instead of the bar taking bytes.
  pbProgress->setRange(0, kProgressSteps);
  pbProgress->setTextVisible(false);
  lProgress = new QLabel(this);
  lProgress->setObjectName(QStringLiteral("lProgress"));
  buStop = button(QStringLiteral("Stop"), "buStop", &TFilesWindow::buStopClick);
  auto* progress = new QHBoxLayout;
  progress->addWidget(pbProgress, 1);
  progress->addWidget(lProgress, 2);
  progress->addWidget(buStop);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(algorithms);
  layout->addLayout(commands);
  layout->addLayout(check);
  layout->addWidget(lCheck);
  layout->addWidget(tcPages, 1);
  layout->addLayout(progress);
  resize(900, 560);
}

// Names that are not known any more are passed over. If no name is left, the default three are
// taken, so a window closed with every box unticked opens with md5, sha1 and sha256.
void TFilesWindow::LoadSettings() {
  const std::unique_ptr<QSettings> settings = Settings();
  std::vector<std::size_t> chosen;
  for (const QString& name : settings->value(kAlgorithmsKey).toStringList()) {
    if (const auto slot = SlotForName(name.toStdString())) chosen.push_back(*slot);
  }
  if (chosen.empty()) chosen = DefaultAlgorithms();
  // Ticking a box fires its handler. The flag keeps these handlers, and SetAlgorithms, from
  // storing again what is being read.
  FApplyingSettings = true;
  cbLowerCase->setChecked(settings->value(kLowerCaseKey, false).toBool());
  SetAlgorithms(chosen);
  FApplyingSettings = false;
  const QSize size = settings->value(kSizeKey).toSize();
  if (size.isValid()) resize(size);
  // After SetAlgorithms, which creates the columns and gives them their default widths. Widths are
  // kept by header text and not by position, so they stay with their algorithm when other columns
  // come or go. A header without an entry gives 0 and keeps the default.
  const QVariantMap widths = settings->value(kWidthsKey).toMap();
  for (int c = 0; c < FModel.columnCount(); ++c) {
    const QString header = FModel.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const int width = widths.value(header, 0).toInt();
    if (width > 0) tvFiles->setColumnWidth(c, width);
  }
}

void TFilesWindow::SaveSettings() const {
  const std::unique_ptr<QSettings> settings = Settings();
  QStringList names;
  for (const std::size_t slot : FModel.Slots()) names << QString::fromLatin1(ReportAlgorithms()[slot].FName);
  settings->setValue(kAlgorithmsKey, names);
  settings->setValue(kLowerCaseKey, cbLowerCase->isChecked());
  settings->setValue(kSizeKey, size());
  // Starts from the stored map and replaces only the columns now in the table, so an algorithm
  // that isn't chosen at the moment keeps the width it had.
  QVariantMap widths = settings->value(kWidthsKey).toMap();
  for (int c = 0; c < FModel.columnCount(); ++c)
    widths.insert(FModel.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), tvFiles->columnWidth(c));
  settings->setValue(kWidthsKey, widths);
}

// Every change of columns goes through here. The run is ended and drained first, because its
// values belong to the old columns. SetSlots then makes every row due again, and StartHashing at
// the end picks those rows up together with any paths that wait. ASlots may be in any order.
void TFilesWindow::SetAlgorithms(const std::vector<std::size_t>& ASlots) {
  StopHashing();
  // The former value is kept and put back, not simply set to false: when LoadSettings is the
  // caller the flag must stay on, and the test further down then skips the storing.
  const bool applying = FApplyingSettings;
  FApplyingSettings = true;  // the boxes follow the list given, in the table's order
  for (std::size_t slot = 0; slot < cbAlgorithms.size(); ++slot)
    cbAlgorithms[slot]->setChecked(HasHexValues(ReportAlgorithms()[slot]) &&
                                   std::find(ASlots.begin(), ASlots.end(), slot) != ASlots.end());
  FApplyingSettings = applying;
  // Read back from the boxes rather than copied from ASlots. The columns so come in the table's
  // order, each once, and a slot without hex values drops out because its box was never ticked.
  std::vector<std::size_t> chosen;
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot)
    if (cbAlgorithms[slot]->isChecked()) chosen.push_back(slot);
  FModel.SetSlots(chosen);
  tvFiles->setColumnWidth(TFilesModel::colName, 260);
  tvFiles->setColumnWidth(TFilesModel::colSize, 90);
  for (int c = TFilesModel::colFirstAlgorithm; c < FModel.columnCount(); ++c) {
    const std::size_t hex =
        ReportAlgorithms()[chosen[static_cast<std::size_t>(c - TFilesModel::colFirstAlgorithm)]].FHexLength;
    // Room for the hex digits and 16 pixels more, but for no more than 64 digits. With digits 8
    // pixels wide, 32 of them take 32 * 8 + 16 = 272 pixels, and both 64 and 128 digits take 528.
    tvFiles->setColumnWidth(
        c, static_cast<int>(std::min<std::size_t>(hex, 64)) * fontMetrics().horizontalAdvance(u'0') + 16);
  }
  FillCopyFormats();
  UpdateText();
  // Only a choice made by the user is stored, not one that LoadSettings has just read.
  if (!applying) {
    QStringList names;
    for (const std::size_t slot : chosen) names << QString::fromLatin1(ReportAlgorithms()[slot].FName);
    Settings()->setValue(kAlgorithmsKey, names);
  }
  StartHashing();
  // If a run has just started, StartCheck only reads the text and says that it waits; Finished
  // calls it again when the values are there.
  if (!eCheck->text().isEmpty()) StartCheck();
}

void TFilesWindow::AlgorithmToggled() {
  // SetAlgorithms sets the boxes one by one and each change arrives here. Without this return it
  // would be called again from inside its own loop, with a choice only half set.
  if (FApplyingSettings) return;
  std::vector<std::size_t> chosen;
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot)
    if (cbAlgorithms[slot]->isChecked()) chosen.push_back(slot);
  SetAlgorithms(chosen);
}

void TFilesWindow::FillCopyFormats() {
  // The choice is remembered by its data, not its index: the same format can stand at another
  // place once the columns have changed.
  const QVariant current = cbCopyFormat->currentData();
  cbCopyFormat->clear();
  for (const std::size_t slot : FModel.Slots())
    cbCopyFormat->addItem(QStringLiteral("GNU, %1").arg(Name(slot)), static_cast<int>(slot));
  cbCopyFormat->addItem(QStringLiteral("BSD tags, all"), kCopyBsd);
  cbCopyFormat->addItem(QStringLiteral("Listing"), kCopyListing);
  int index = cbCopyFormat->findData(current);
  // The strongest algorithm chosen by default: its lines are the ones sites publish.
  if (index < 0) index = std::max(0, static_cast<int>(FModel.Slots().size()) - 1);
  // If the former format is gone, three slots give index 2, the last GNU entry. With no slot at
  // all, max(0, -1) gives 0, which is then the entry for BSD tags.
  cbCopyFormat->setCurrentIndex(index);
}

// Can be called at any time. While a run is going or being drained, StartHashing returns at once
// and the paths stay in FWaiting, until Finished begins another run for them. A stop drops them.
void TFilesWindow::AddPaths(const QStringList& APaths) {
  FWaiting << APaths;
  StartHashing();
}

// Starts one run for two sources: rows in the table without a value, then the files found under
// the waiting paths. Without either it does nothing. FDraining bars a new run as well, because
// rows of the last one may still be on their way and the row count below has to be final.
void TFilesWindow::StartHashing() {
  if (FJob.Running() || FDraining) return;
  // This also makes stopped rows pending again, so adding a file after a stop resumes the ones
  // that were left.
  auto unfinished = std::make_shared<std::vector<TListItem>>(FModel.TakeUnfinished());
  std::vector<std::string> paths;
  for (const QString& path : std::as_const(FWaiting)) paths.push_back(Bytes(path));
  FWaiting.clear();
  if (unfinished->empty() && paths.empty()) return;
  FStopped = false;
  FFailedRun = false;
  FRunError.clear();
  // The row of the first file to be found. With 40 rows in the table (0 to 39) it is 40, and
  // Append puts the new items at the end in the order they were queued.
  FNextRow = static_cast<std::size_t>(FModel.rowCount());
  TListRun run;
  run.FSlots = FModel.Slots();
  run.FJobs = ProcessorCount();
  pbProgress->setValue(0);
  lProgress->setText(QStringLiteral("Finding the files…"));
  // The work doesn't capture this: it runs beside the window, and Qt's widgets and models may be
  // used only from the window's own thread. What it finds goes into the queue, its counts into
  // VState, and Drain carries the results over.
  FJob.Start(
      [queue = FQueue, unfinished, paths, run, first = FNextRow](TJobState& VState) {
        std::int64_t total = 0;
        // The sizes of the rows already there are known at once. Files from the walk are added one
        // by one as they are found, so the total shown can still grow during a run.
        for (const TListItem& item : *unfinished) total += item.FSize;
        VState.FTotal = total;
        TListRun own = run;
        // The captured run is const inside the lambda, and VState's addresses are known only here,
        // so a copy takes them.
        own.FCancel = &VState.FCancel;
        own.FDone = &VState.FDone;
        std::size_t next = 0;
        TListWalk walk(paths, first);
        HashListItems(
            [&]() -> std::optional<TListItem> {
              // Ends the supply of items after a cancel, so the walk through the folders stops as
              // well and not just the hashing.
              if (VState.FCancel) return std::nullopt;
              // These have their rows already. They skip the queue of found files, which would
              // append them a second time.
              if (next < unfinished->size()) return (*unfinished)[next++];
              std::optional<TListItem> item = walk.Next();
              if (!item) return std::nullopt;
              VState.FTotal += item->FSize;
              const std::lock_guard lock(queue->FLock);
              // Queued before it is returned for hashing, so a file's value can only enter the
              // queue after its row has. A copy is queued, since the item itself is still to be
              // returned.
              queue->FFound.push_back(*item);
              return item;
            },
            own,
            [&](THashedItem& AItem) {
              const std::lock_guard lock(queue->FLock);
              queue->FHashed.push_back(std::move(AItem));
            });
      },
      [this] { Tick(); },
      [this](const std::exception_ptr& AFailure) {
        if (AFailure) {
          try {
            std::rethrow_exception(AFailure);
          } catch (const EAbort&) {
            // An abort counts as a stop and not as an error: Finished then marks the pending rows
            // as stopped and shows no failure message.
            FStopped = true;
          } catch (const Exception& e) {
            FFailedRun = true;
            FRunError = QString::fromStdU16String(DisplayedMessage(e.Message()));
          } catch (const std::exception& e) {
            FFailedRun = true;
            FRunError = QString::fromUtf8(e.what());
          }
        }
        // Set before Finished, which may need several rounds to empty the queue. Until then
        // StartHashing must not begin a run, and the buttons stay as they are during one.
        FDraining = true;
        Finished();
      });
  UpdateButtons();
}

// Moves results from the queue into the model, for about ABudgetMs milliseconds or, when negative,
// without a limit. The clock is read only between batches, so a call can overrun by one batch.
// What is left stays in FFound and FHashed for the next call. Returns true when nothing is left
// there or in the queue; after false it has to be called again.
bool TFilesWindow::Drain(int ABudgetMs) {
  QElapsedTimer clock;
  clock.start();
  const auto taken = [&] { return ABudgetMs >= 0 && clock.elapsed() >= ABudgetMs; };
  {
    // Held only while vectors are swapped, so the hashing threads don't wait for the model and the
    // view to be updated.
    const std::lock_guard lock(FQueue->FLock);
    // Refilled only when used up. A swap before that would hand entries not yet in the model back
    // to the queue.
    if (FFoundNext == FFound.size()) {
      FFound.clear();
      FFoundNext = 0;
      std::swap(FFound, FQueue->FFound);
    }
    if (FHashedNext == FHashed.size()) {
      FHashed.clear();
      FHashedNext = 0;
      std::swap(FHashed, FQueue->FHashed);
    }
  }
  // The rows first: a value goes into a row that is already there.
  while (FFoundNext < FFound.size() && !taken()) {
    // With 5000 files found the batches end at 2000, 4000 and 5000.
    const std::size_t end = std::min(FFound.size(), FFoundNext + kBatch);
    std::vector<TListItem> batch(std::make_move_iterator(FFound.begin() + static_cast<std::ptrdiff_t>(FFoundNext)),
                                 std::make_move_iterator(FFound.begin() + static_cast<std::ptrdiff_t>(end)));
    FModel.Append(std::move(batch));
    FFoundNext = end;
  }
  while (FFoundNext == FFound.size() && FHashedNext < FHashed.size() && !taken()) {
    const std::size_t end = std::min(FHashed.size(), FHashedNext + kBatch);
    std::vector<THashedItem> batch(std::make_move_iterator(FHashed.begin() + static_cast<std::ptrdiff_t>(FHashedNext)),
                                   std::make_move_iterator(FHashed.begin() + static_cast<std::ptrdiff_t>(end)));
    FModel.Fill(std::move(batch));
    FHashedNext = end;
  }
  // Locked again because the work may have queued more since the swap above.
  const std::lock_guard lock(FQueue->FLock);
  return FFoundNext == FFound.size() && FHashedNext == FHashed.size() && FQueue->FFound.empty() &&
         FQueue->FHashed.empty();
}

// Runs while the job does. Drain's answer isn't needed here: a later tick goes on where this one
// left off, and Finished takes what remains after the job's end.
void TFilesWindow::Tick() {
  Drain(kDrainMs);
  const std::int64_t total = FJob.State().FTotal;
  const std::int64_t done = FJob.State().FDone;
  pbProgress->setValue(ProgressSteps(done, total));
  lProgress->setText(QStringLiteral("%1 of %2 files: %3")
                         .arg(FModel.DoneCount())
                         .arg(FModel.rowCount())
                         .arg(ProgressText(done, total, FJob.Seconds())));
}

// Goes by way of the event queue rather than a direct call or a loop, so that the window paints
// and takes input between two rounds. The call is by name, so Finished must stay known to Qt's
// meta-object system under that name.
void TFilesWindow::DrainLater() { QMetaObject::invokeMethod(this, "Finished", Qt::QueuedConnection); }

// The end of a run, entered from the job's completion and again through DrainLater until the queue
// is empty. Only then are pending rows judged, the totals shown, and either the next run or the
// waiting check begun.
void TFilesWindow::Finished() {
  if (!Drain(kDrainMs)) {
    DrainLater();
    return;
  }
  FDraining = false;
  // After the draining, so that values finished before the stop still reach their rows and only
  // the rest is marked. The waiting paths are dropped as well, or the test further down would
  // start another run right after the stop.
  if (FStopped) {
    FModel.StopPending();
    FWaiting.clear();
  }
  const double seconds = FJob.Seconds();
  const std::int64_t done = FJob.State().FDone;
  // A run that wasn't stopped fills the bar whatever its byte count, so one over empty files ends
  // full too.
  pbProgress->setValue(FStopped ? ProgressSteps(done, FJob.State().FTotal) : kProgressSteps);
  QString text = QStringLiteral("%1 of %2 files").arg(FModel.DoneCount()).arg(FModel.rowCount());
  text += FStopped ? QStringLiteral(", stopped: ") : QStringLiteral(": ");
  text += ProgressText(done, -1, seconds);
  // This relies on the word in ProgressText's result: " read" becomes, for instance, " read in 2.5
  // s". If that wording changes, the time silently disappears from the line.
  text.replace(QStringLiteral(" read"), QStringLiteral(" read in %1 s").arg(seconds, 0, 'f', 1));
  if (FFailedRun) text = FRunError;
  lProgress->setText(text);
  UpdateButtons();
  // HashingDone and the check are left to the run that finds no more paths waiting.
  if (!FWaiting.isEmpty()) {
    StartHashing();
    return;
  }
  emit HashingDone();
  if (!eCheck->text().trimmed().isEmpty()) StartCheck();
}

// Ends a run before returning, unlike buStopClick, which only asks for the end. Drain is repeated
// without a time limit until the queue is empty, so no result can arrive after the caller has
// changed the columns or emptied the table. It doesn't empty FWaiting; buClearClick does that
// itself.
void TFilesWindow::StopHashing() {
  if (!FJob.Running() && !FDraining) return;
  FJob.Stop();
  while (!Drain(-1)) {
  }
  FDraining = false;
}

void TFilesWindow::buStopClick() {
  if (FJob.Running()) {
    // Only a request: the window doesn't wait here. The job's completion brings the rest, with
    // Finished marking the rows that have no value.
    FJob.Cancel();
    lProgress->setText(QStringLiteral("Stopping…"));
  }
  if (FCheckJob.Running()) FCheckJob.Cancel();
}

void TFilesWindow::buAddFilesClick() {
  const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Add Files"));
  if (!files.isEmpty()) AddPaths(files);
}

void TFilesWindow::buAddFolderClick() {
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Add Folder"));
  if (!folder.isEmpty()) AddPaths({folder});
}

// In the order of the selection, which needn't be that of the table. Without a selection the
// result is empty, and Listed takes that as every row, so Copy then copies all.
std::vector<int> TFilesWindow::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : tvFiles->selectionModel()->selectedRows()) rows.push_back(index.row());
  return rows;
}

void TFilesWindow::buRemoveClick() {
  // Rows are where the running work puts its values: removing waits for the run's end.
  if (Running()) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  FModel.Remove(rows);
  // Rows below the removed ones have moved up, so row numbers held by an earlier check are out of
  // date. StartCheck ends that check and compares anew.
  if (!eCheck->text().trimmed().isEmpty()) StartCheck();
}

// Both jobs end before the rows go: late values would otherwise meet an emptied table, and a
// comparison would report rows that no longer exist.
void TFilesWindow::buClearClick() {
  StopHashing();
  FCheckJob.Stop();
  FWaiting.clear();
  FModel.Clear();
  pbProgress->setValue(0);
  lProgress->clear();
  if (!eCheck->text().trimmed().isEmpty()) StartCheck();
}

// Saving takes every row and names relative to the checksum file's folder; copying takes the
// selected rows and the names as given. The slot matters for the GNU lines, and 0 merely fills its
// place for the other two formats.
QString TFilesWindow::SelectedText(bool ASaving, const std::string& AChecksumFile) const {
  const std::vector<TListedFile> files = FModel.Listed(ASaving ? std::vector<int>{} : SelectedRows(), AChecksumFile);
  const int format = cbCopyFormat->currentData().toInt();
  const TListText text = format == kCopyBsd       ? TListText::Bsd
                         : format == kCopyListing ? TListText::Listing
                                                  : TListText::Gnu;
  return QString::fromStdString(ListText(files, text, format >= 0 ? static_cast<std::size_t>(format) : 0));
}

QString TFilesWindow::CopyText() const { return SelectedText(false, {}); }

// NOLINTNEXTLINE(readability-make-member-function-const): it changes the clipboard
void TFilesWindow::buCopyClick() {
  const QString text = CopyText();
  // The button is enabled as soon as there are rows, so it can be pressed before any of them has a
  // value.
  if (text.isEmpty()) {
    lProgress->setText(QStringLiteral("Nothing to copy: no file is hashed yet."));
    return;
  }
  QGuiApplication::clipboard()->setText(text);
}

bool TFilesWindow::SaveTo(const QString& AFile) {
  const std::string destination = Bytes(AFile);
  // Made before the file is opened, so with nothing to write an existing file stays untouched.
  const QString text = SelectedText(true, destination);
  if (text.isEmpty()) {
    ShowErrorMessage(QStringLiteral("Nothing to save: no file is hashed yet."));
    return false;
  }
  try {
    // The Create dialog's writer: whole or not at all, an existing file replaced only when complete.
    TReplacementFile file(destination);
    file.Write(text.toStdString());
    file.Commit();
  } catch (const Exception& e) {
    ShowErrorMessage(QString::fromStdU16String(e.Message()));
    return false;
  }
  // Rows that Listed passes over are not in the file, and the message says so: with 10 rows of
  // which it returns 8, "2 not hashed left out" is added.
  const int left = FModel.rowCount() - static_cast<int>(FModel.Listed({}).size());
  QString said = QStringLiteral("Saved \"%1\"").arg(AFile);
  if (left > 0) said += QStringLiteral("; %1 not hashed left out").arg(left);
  lProgress->setText(said + u'.');
  return true;
}

void TFilesWindow::buSaveAsClick() {
  // The save shortcut calls this directly, whatever the state of the button, so an empty table is
  // tested for here.
  if (FModel.rowCount() == 0) return;
  std::vector<std::string> paths;
  if (FModel.rowCount() > 0) paths.emplace_back(FModel.Name(0));
  const int format = cbCopyFormat->currentData().toInt();
  const std::size_t slot = format >= 0 ? static_cast<std::size_t>(format) : FModel.Slots().back();
  const QString proposed = QString::fromStdString(DefaultChecksumFileName(paths, slot, TCreateFormat::Gnu));
  const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save Checksum File"), proposed);
  if (!file.isEmpty()) SaveTo(file);
}

void TFilesWindow::buPasteClick() {
  eCheck->setText(QGuiApplication::clipboard()->text().trimmed());
  // Needed besides the timer: pasting the text already in the field changes nothing and sends no
  // signal. If the text did change, the timer has just been started, and StartCheck stops it.
  StartCheck();
}

// NOLINTNEXTLINE(readability-make-member-function-const): it changes what the window shows
void TFilesWindow::ShowCheck(const QString& AText, bool AMatch) {
  const QString color = AMatch ? QStringLiteral("#1a7f1a") : QStringLiteral("#c00000");
  lCheck->setStyleSheet(QStringLiteral("color: %1;").arg(color));
  eCheck->setStyleSheet(AMatch ? QString() : QStringLiteral("QLineEdit { color: %1; }").arg(color));
  lCheck->setText(AText);
}

// Begins the check anew each time: the timer, an earlier comparison, its ticks and the selection
// all go first, so that nothing of an older text stays. CheckDone follows a result or a failure,
// but not an empty field or a wait for hashing.
void TFilesWindow::StartCheck() {
  FCheckDelay->stop();
  FCheckJob.Stop();
  FModel.ClearMatches();
  tvFiles->clearSelection();  // what is selected after a check is what matched
  const std::string pasted = eCheck->text().toStdString();
  if (eCheck->text().trimmed().isEmpty()) {
    lCheck->clear();
    eCheck->setStyleSheet({});
    return;
  }
  const std::optional<TSumEntry> entry = ParseChecksumText(pasted);
  if (!entry || entry->FDigests.empty()) {
    ShowCheck(QStringLiteral("No digest found in what was pasted: give a digest in hex or a checksum line."), false);
    emit CheckDone(false);
    return;
  }
  // Tested after the text has been read, so an unreadable text is reported at once even during a
  // run. Finished comes back here when the values are ready.
  if (Running()) {
    ShowCheck(QStringLiteral("Waiting for the files to be hashed…"), true);
    return;
  }
  // The list is made here, on the window's thread, so the comparison never touches the model.
  // Shared pointers keep it and the matches alive for both the work, which fills the matches, and
  // the completion, which reads them.
  auto files = std::make_shared<std::vector<TListedFile>>(FModel.Listed({}));
  if (files->empty()) {
    ShowCheck(QStringLiteral("No file is hashed to compare with."), false);
    emit CheckDone(false);
    return;
  }
  ShowCheck(QStringLiteral("Comparing…"), true);
  auto matches = std::make_shared<std::vector<TListMatch>>();
  FCheckJob.Start([entry = *entry, files, matches](
                      TJobState& VState) { *matches = MatchListed(entry, *files, ProcessorCount(), &VState.FCancel); },
                  {},
                  [this, entry = *entry, files, matches](const std::exception_ptr& AFailure) {
                    const QString tried = QString::fromStdString(TriedAlgorithms(entry));
                    if (AFailure) {
                      ShowCheck(QStringLiteral("Stopped before every file was compared as %1.").arg(tried), false);
                      emit CheckDone(false);
                      return;
                    }
                    if (matches->empty()) {
                      ShowCheck(QStringLiteral("No file matches: tried %1 of %2 %3.")
                                    .arg(tried)
                                    .arg(files->size())
                                    .arg(files->size() == 1 ? QStringLiteral("file") : QStringLiteral("files")),
                                false);
                      emit CheckDone(false);
                      return;
                    }
                    // The row numbers are those of the list made when the check began. Files added
                    // since then stand at the end and leave these numbers as they were.
                    FModel.SetMatches(*matches);
                    QItemSelection selection;
                    for (const TListMatch& match : *matches) {
                      const int row = static_cast<int>(match.FRow);
                      selection.select(FModel.index(row, 0), FModel.index(row, FModel.columnCount() - 1));
                    }
                    // One call for the whole selection, so UpdateButtons runs on a single change
                    // and not once for every match.
                    tvFiles->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
                    tvFiles->scrollTo(FModel.index(static_cast<int>(matches->front().FRow), 0));
                    const TListMatch& first = matches->front();
                    const std::size_t slot = first.FSlots.front();
                    // The match may come from an algorithm that has no column; the message then
                    // says that its value was computed for the comparison.
                    const bool column =
                        std::find(FModel.Slots().begin(), FModel.Slots().end(), slot) != FModel.Slots().end();
                    // Both texts go into one arg call. With two calls, a file name that contains
                    // "%2" or the like would be taken for a place to fill. Control characters are
                    // escaped because a Linux file name may hold a line break.
                    QString text = QStringLiteral("Matches the %1 of \"%2\"")
                                       .arg(Name(slot), QString::fromStdU16String(EscapeControlCharacters(
                                                            UTF8ToString(FModel.Name(static_cast<int>(first.FRow))))));
                    // The first match is named and the others counted: three matches give "and of
                    // 2 more".
                    if (matches->size() > 1) text += QStringLiteral(" and of %1 more").arg(matches->size() - 1);
                    if (!column) text += QStringLiteral(" (computed for this comparison)");
                    ShowCheck(text + u'.', true);
                    emit CheckDone(true);
                  });
}

// Hashes the whole text again for every column's algorithm, directly on the window's thread, at
// each change of the text, the key, the columns or the letter case.
void TFilesWindow::UpdateText() {
  // The lower-case box is connected to a handler that calls this before BuildLayout creates the
  // two fields.
  if (mText == nullptr || mTextValues == nullptr) return;
  QByteArray bytes = mText->toPlainText().toUtf8();
  QByteArray key = eKey->text().toUtf8();
  // Only a view of the buffer above: bytes must neither change nor go before the loop has ended.
  // The same holds for key and keyBytes.
  const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size()));
  const std::span<const std::uint8_t> keyBytes(reinterpret_cast<const std::uint8_t*>(key.constData()),
                                               static_cast<std::size_t>(key.size()));
  QStringList lines;
  for (const std::size_t slot : FModel.Slots()) {
    const TReportAlgorithm& row = ReportAlgorithms()[slot];
    // A new stream for each algorithm, because a pass reads it through and the next has to start
    // at the first byte.
    TPointerStream stream(text);
    QString label = Name(slot);
    QString value;
    try {
      // An empty key means the plain hash, not a keyed hash with a key of no bytes.
      if (key.isEmpty()) {
        value = QString::fromStdU16String(row.FPass(stream, {}));
      } else if (const TKeyedAlgorithm* keyed = FindKeyedAlgorithm(row.FName)) {
        label = QString::fromStdU16String(std::u16string(keyed->FLabel));
        value = QString::fromStdU16String(KeyedHashAsHex(*keyed, keyBytes, stream));
      } else {
        value = QStringLiteral("(no keyed hash)");
      }
    } catch (const Exception& e) {
      value = QString::fromStdU16String(DisplayedMessage(e.Message()));
    }
    // A value beginning with a parenthesis is a note such as "(no keyed hash)" and not hex, so it
    // keeps its letters.
    if (cbLowerCase->isChecked() && !value.startsWith(u'(')) value = value.toLower();
    lines << label + QStringLiteral(": ") + value;
  }
  // The key's bytes are a secret: not left behind in a released buffer.
  key.fill('\0');
  mTextValues->setPlainText(lines.join(u'\n'));
}

QString TFilesWindow::TextValues() const { return mTextValues->toPlainText(); }

// Called when a run starts or ends, when rows come or go, and when the selection changes. Draining
// counts as running, since results are still being put into the rows.
void TFilesWindow::UpdateButtons() {
  const bool running = FJob.Running() || FDraining;
  buStop->setEnabled(running);
  for (QCheckBox* box : cbAlgorithms) box->setEnabled(!running);
  // buRemoveClick tests for a run again, because the Delete key reaches it without the button.
  buRemove->setEnabled(!running && tvFiles->selectionModel()->hasSelection());
  const bool any = FModel.rowCount() > 0;
  buClear->setEnabled(any);
  buCopy->setEnabled(any);
  buSaveAs->setEnabled(any);
}

// A show event is spontaneous when it comes from the window system, as when a minimised window
// returns. Together with FFirstShow this keeps the focus where the user left it after the first
// time.
void TFilesWindow::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  // The keys start in the table (Ctrl+C, Ctrl+V, Delete), not on the first algorithm's box.
  if (!AEvent->spontaneous() && FFirstShow) {
    FFirstShow = false;
    tvFiles->setFocus();
  }
}

// Closing a widget doesn't by itself destroy it, so the jobs and the key are dealt with here as
// well as in the destructor. Settings are saved first, while the columns and the size are as the
// user left them.
void TFilesWindow::closeEvent(QCloseEvent* AEvent) {
  SaveSettings();
  FJob.Stop();
  FCheckJob.Stop();
  eKey->clear();
  QWidget::closeEvent(AEvent);
}

// Qt asks with ShortcutOverride before it treats a key as a shortcut. Accepting that makes the key
// come back as an ordinary KeyPress, and the command runs only then, so once for each press.
// Returning true keeps the view from acting on it too.
bool TFilesWindow::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == tvFiles && (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::ShortcutOverride)) {
    auto* key = static_cast<QKeyEvent*>(AEvent);
    const bool copy = key->matches(QKeySequence::Copy);
    const bool paste = key->matches(QKeySequence::Paste);
    // The second test looks at the key alone, so Delete counts with a modifier held as well.
    const bool remove = key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Delete;
    if (copy || paste || remove) {
      key->accept();
      if (AEvent->type() == QEvent::ShortcutOverride) return true;
      if (copy) buCopyClick();
      if (paste) buPasteClick();
      if (remove) buRemoveClick();
      return true;
    }
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

void TFilesWindow::dragEnterEvent(QDragEnterEvent* AEvent) {
  if (AEvent->mimeData()->hasUrls()) AEvent->acceptProposedAction();
}

// Takes files and folders alike, since AddPaths accepts both. Addresses that aren't local are left
// out, and a drop with nothing else in it isn't accepted, although dragEnterEvent let it in.
void TFilesWindow::dropEvent(QDropEvent* AEvent) {
  QStringList paths;
  for (const QUrl& url : AEvent->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (paths.isEmpty()) return;
  AEvent->acceptProposedAction();
  AddPaths(paths);
}
