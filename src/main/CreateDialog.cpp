// The Create Checksum File dialog.
#include "CreateDialog.h"

#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "JobProgress.h"
#include "report/AlgorithmLookup.h"
#include "report/ReportAlgorithms.h"
#include "rtl/Processors.h"
#include "sums/ChecksumCreate.h"
#include "vcl/Forms.h"

namespace {

// Collects paths, an algorithm, a format and a destination, then writes one checksum file on a
// background job. UpdateDestination keeps proposing a file name until the user sets one.
// buCreateClick checks the input, lets FileToWrite resolve links and ask about replacing, copies
// the settings out of the widgets and starts the job. While it runs SetRunning locks the inputs
// and Tick shows progress; the end callback turns success or an exception into a message for Done,
// which unlocks the dialog and emits Finished.
TCreateChecksumDialog::TConfirm& ConfirmHook() {
  // Empty at first, which makes Confirm show its message box. It is shared by all dialogs of the
  // process.
  static TCreateChecksumDialog::TConfirm hook;
  return hook;
}

// Bytes and Named convert between Qt's strings and the byte names the file system and the checksum
// code use. Paths go through this pair, not through UTF-8 directly, so that they follow Qt's file
// name encoding.
std::string Bytes(const QString& AName) { return QFile::encodeName(AName).toStdString(); }
QString Named(const std::string& AName) { return QFile::decodeName(QByteArray::fromStdString(AName)); }

// Algorithm names as people know them: "SHA-256" from "SHA-256: ".
QString AlgorithmName(std::size_t ASlot) { return QString::fromStdU16String(std::u16string(DisplayName(ASlot))); }

}  // namespace

TCreateChecksumDialog::TCreateChecksumDialog(const QStringList& APaths, QWidget* AParent) : QDialog(AParent) {
  setWindowTitle(QStringLiteral("Create Checksum File"));
  setObjectName(QStringLiteral("CreateChecksumDialog"));
  // The dialog deletes itself when closed, so it has to be created with new, and a caller must not
  // keep using its pointer after that.
  setAttribute(Qt::WA_DeleteOnClose);

  lbPaths = new QListWidget(this);
  lbPaths->setObjectName(QStringLiteral("lbPaths"));
  lbPaths->addItems(APaths);
  buAddFiles = new QPushButton(QStringLiteral("Add &Files…"), this);
  buAddFolder = new QPushButton(QStringLiteral("Add Fol&der…"), this);
  // Buttons in a dialog are auto-default, so one with the focus would take the Enter key. This is
  // switched off for the others to leave Enter to Create.
  buAddFiles->setAutoDefault(false);
  buAddFolder->setAutoDefault(false);
  lbPaths->setSelectionMode(QAbstractItemView::ExtendedSelection);
  buRemove = new QPushButton(QStringLiteral("Re&move"), this);
  buRemove->setAutoDefault(false);
  buRemove->setEnabled(false);
  // One action for the list's context menu and its Delete key.
  auto* remove = new QAction(QStringLiteral("Remove"), lbPaths);
  remove->setShortcut(QKeySequence::Delete);
  // The shortcut works only while the list itself has the focus; with a wider context Delete would
  // also be taken from the destination field.
  remove->setShortcutContext(Qt::WidgetShortcut);
  lbPaths->addAction(remove);
  lbPaths->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(remove, &QAction::triggered, this, &TCreateChecksumDialog::buRemoveClick);
  connect(buRemove, &QPushButton::clicked, this, &TCreateChecksumDialog::buRemoveClick);
  connect(lbPaths, &QListWidget::itemSelectionChanged, this, [this, remove] {
    buRemove->setEnabled(!lbPaths->selectedItems().isEmpty());
    remove->setEnabled(buRemove->isEnabled());
  });
  // No selection signal has come yet, so the starting state is set by hand.
  remove->setEnabled(false);

  cbAlgorithm = new QComboBox(this);
  cbAlgorithm->setObjectName(QStringLiteral("cbAlgorithm"));
  // The slot is stored as item data because skipped algorithms can make row and slot numbers
  // differ. Read the choice with currentData(), not with currentIndex().
  for (std::size_t slot = 0; slot < ReportAlgorithms().size(); ++slot) {
    // cksum's own algorithms have no checksum-file line (they follow every other row).
    if (HasHexValues(ReportAlgorithms()[slot]))
      cbAlgorithm->addItem(AlgorithmName(slot), static_cast<qulonglong>(slot));
  }
  // Here a slot serves as a row number, which holds because the skipped algorithms come after the
  // others. The tag has to exist, since the result is dereferenced without a test.
  cbAlgorithm->setCurrentIndex(static_cast<int>(*SlotForTag("SHA256")));
  cbFormat = new QComboBox(this);
  cbFormat->setObjectName(QStringLiteral("cbFormat"));
  cbFormat->addItem(QStringLiteral("GNU (sha256sum)"), static_cast<int>(TCreateFormat::Gnu));
  cbFormat->addItem(QStringLiteral("BSD tag"), static_cast<int>(TCreateFormat::Bsd));
  cbFormat->addItem(QStringLiteral("SFV (CRC-32)"), static_cast<int>(TCreateFormat::Sfv));
  cbFormat->addItem(QStringLiteral("Listing"), static_cast<int>(TCreateFormat::Listing));
  eDestination = new QLineEdit(this);
  eDestination->setObjectName(QStringLiteral("eDestination"));
  buBrowse = new QPushButton(QStringLiteral("&Browse…"), this);
  buBrowse->setAutoDefault(false);
  pbProgress = new QProgressBar(this);
  pbProgress->setRange(0, kProgressSteps);
  pbProgress->setValue(0);
  lStatus = new QLabel(this);
  lStatus->setObjectName(QStringLiteral("lStatus"));
  lStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lStatus->setWordWrap(true);

  auto* buttons = new QDialogButtonBox(this);
  buCreate = buttons->addButton(QStringLiteral("&Create"), QDialogButtonBox::AcceptRole);
  buCancel = buttons->addButton(QDialogButtonBox::Cancel);
  buCreate->setDefault(true);
  buCreate->setAutoDefault(true);
  buCancel->setAutoDefault(false);

  auto* pathButtons = new QVBoxLayout;
  pathButtons->addWidget(buAddFiles);
  pathButtons->addWidget(buAddFolder);
  pathButtons->addWidget(buRemove);
  pathButtons->addStretch();
  auto* pathsRow = new QHBoxLayout;
  pathsRow->addWidget(lbPaths, 1);
  pathsRow->addLayout(pathButtons);
  auto* destinationRow = new QHBoxLayout;
  destinationRow->addWidget(eDestination, 1);
  destinationRow->addWidget(buBrowse);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Algorithm:"), cbAlgorithm);
  form->addRow(QStringLiteral("Fo&rmat:"), cbFormat);
  auto* destinationLabel = new QLabel(QStringLiteral("&Save as:"), this);
  destinationLabel->setBuddy(eDestination);
  form->addRow(destinationLabel, destinationRow);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Files and folders (folders with everything in them):"), this));
  layout->addLayout(pathsRow);
  layout->addLayout(form);
  layout->addWidget(pbProgress);
  layout->addWidget(lStatus);
  layout->addWidget(buttons);
  resize(560, 380);

  connect(buCreate, &QPushButton::clicked, this, &TCreateChecksumDialog::buCreateClick);
  connect(buCancel, &QPushButton::clicked, this, &TCreateChecksumDialog::reject);
  connect(cbAlgorithm, &QComboBox::currentIndexChanged, this, &TCreateChecksumDialog::UpdateDestination);
  // SFV has a fixed algorithm, so the algorithm box is locked for it. Its selection is kept and is
  // free to change again under another format.
  connect(cbFormat, &QComboBox::currentIndexChanged, this, [this] {
    cbAlgorithm->setEnabled(cbFormat->currentData().toInt() != static_cast<int>(TCreateFormat::Sfv));
    UpdateDestination();
  });
  // textEdited comes from typing only, not from setText, so the names proposed by
  // UpdateDestination do not count as the user's own.
  connect(eDestination, &QLineEdit::textEdited, this, [this] { FDestinationEdited = true; });
  // The picker's own overwrite question is turned off because FileToWrite asks when Create is
  // pressed; otherwise the user would be asked twice.
  connect(buBrowse, &QPushButton::clicked, this, [this] {
    const QString name =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save Checksum File As"), eDestination->text(), {}, nullptr,
                                     QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return;
    eDestination->setText(name);
    // setText does not emit textEdited, so a browsed name is marked as chosen by hand.
    FDestinationEdited = true;
  });
  connect(buAddFiles, &QPushButton::clicked, this, [this] {
    lbPaths->addItems(QFileDialog::getOpenFileNames(this, QStringLiteral("Add Files")));
    UpdateDestination();
  });
  connect(buAddFolder, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Add Folder"));
    // A cancelled folder picker returns an empty string, which would become an empty row. The file
    // picker above returns an empty list, which adds nothing.
    if (!folder.isEmpty()) lbPaths->addItem(folder);
    UpdateDestination();
  });
  UpdateDestination();
  buCreate->setFocus();
}

void TCreateChecksumDialog::buRemoveClick() {
  if (Running()) return;
  // Deleting a QListWidgetItem also takes it out of its list. selectedItems() returns a separate
  // list of pointers, so the loop is not disturbed by the removals.
  qDeleteAll(lbPaths->selectedItems());
  UpdateDestination();
}

TCreateChecksumDialog::~TCreateChecksumDialog() = default;  // the job stops and joins its thread

// Hands back the hook that was set before, so a caller can restore it afterwards. An empty
// function brings the message box back.
TCreateChecksumDialog::TConfirm TCreateChecksumDialog::SetConfirmHook(TConfirm AHook) {
  TConfirm previous = std::move(ConfirmHook());
  ConfirmHook() = std::move(AHook);
  return previous;
}

std::vector<std::string> TCreateChecksumDialog::Paths() const {
  std::vector<std::string> paths;
  paths.reserve(static_cast<std::size_t>(lbPaths->count()));
  for (int i = 0; i < lbPaths->count(); ++i) paths.push_back(Bytes(lbPaths->item(i)->text()));
  return paths;
}

void TCreateChecksumDialog::UpdateDestination() {
  // Once the user has typed or browsed a name, later changes of paths, algorithm or format leave
  // it alone for the life of the dialog.
  if (FDestinationEdited) return;
  const auto format = static_cast<TCreateFormat>(cbFormat->currentData().toInt());
  const auto slot = static_cast<std::size_t>(cbAlgorithm->currentData().toULongLong());
  eDestination->setText(Named(DefaultChecksumFileName(Paths(), slot, format)));
}

// Cancel is left out of the list because it has to stay usable during a run. Remove is handled
// apart, as it also depends on the selection.
void TCreateChecksumDialog::SetRunning(bool ARunning) {
  for (QWidget* control : std::initializer_list<QWidget*>{lbPaths, buAddFiles, buAddFolder, cbAlgorithm, cbFormat,
                                                          eDestination, buBrowse, buCreate})
    control->setEnabled(!ARunning);
  buRemove->setEnabled(!ARunning && !lbPaths->selectedItems().isEmpty());
  if (!ARunning) {
    // The loop above has just enabled the algorithm box whatever the format, so the SFV rule is
    // applied again.
    cbAlgorithm->setEnabled(cbFormat->currentData().toInt() != static_cast<int>(TCreateFormat::Sfv));
    buCreate->setFocus();
  } else {
    buCancel->setFocus();
  }
}

bool TCreateChecksumDialog::Confirm(const QString& AQuestion) {
  // No is the default button, so a hasty Enter keeps the existing file.
  return ConfirmHook() ? ConfirmHook()(AQuestion)
                       : QMessageBox::question(this, QStringLiteral("Replace Checksum File"), AQuestion,
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// Resolves the destination, refuses what is not a regular file and asks before replacing. Each
// refusal sets the status line, while an answer of No returns nothing without a message.
std::optional<QString> TCreateChecksumDialog::FileToWrite(const QString& ADestination) {
  // A symbolic link is written through, as a careful editor saves: the file it points to gets the
  // listing and the link stays. The question names both, a link that points nowhere too (its
  // target is created).
  QString file = QFileInfo(ADestination).absoluteFilePath();
  QString link;
  // Each turn follows one link, and link keeps the first. With a pointing to b and b to c, link
  // ends as a and file as c. Forty links are followed; if the result is still a link, the chain is
  // taken as a loop, which would otherwise never end.
  for (int hops = 0; QFileInfo(file).isSymLink(); ++hops) {
    if (hops == 40) {
      SetStatus(QStringLiteral("\"%1\" is a symbolic link that leads to itself.").arg(ADestination));
      return std::nullopt;
    }
    if (link.isEmpty()) link = file;
    file = QFileInfo(file).symLinkTarget();
  }
  // By the system's own word: the file put in its place would replace a device or a FIFO.
  struct stat st {};
  // A failed call counts as no existing file. The mode is read only after a successful call, hence
  // the test of exists before each use of st.
  const bool exists = ::stat(QFile::encodeName(file).constData(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    SetStatus(QStringLiteral("\"%1\" is a folder: name a file to save the checksum file as.").arg(ADestination));
    return std::nullopt;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    SetStatus(
        QStringLiteral("\"%1\" is not a regular file: name a file to save the checksum file as.").arg(ADestination));
    return std::nullopt;
  }
  // A link is asked about in either case, since the file written is not the one named. A plain
  // name is asked about only if it exists, so a new one goes through without a question.
  if (!link.isEmpty()) {
    const QString question =
        exists ? QStringLiteral("\"%1\" is a symbolic link to \"%2\". Replace \"%2\"?").arg(link, file)
               : QStringLiteral(
                     "\"%1\" is a symbolic link to \"%2\", which does not exist. "
                     "Create \"%2\"?")
                     .arg(link, file);
    if (!Confirm(question)) return std::nullopt;
  } else if (exists && !Confirm(QStringLiteral("\"%1\" exists. Replace it?").arg(file))) {
    return std::nullopt;
  }
  return file;
}

void TCreateChecksumDialog::buCreateClick() {
  if (Running()) return;
  const std::vector<std::string> paths = Paths();
  const QString destination = eDestination->text();
  // With both missing, the message about the paths comes first.
  if (paths.empty() || destination.isEmpty()) {
    SetStatus(paths.empty() ? QStringLiteral("Add the files or folders to list.")
                            : QStringLiteral("Name the checksum file."));
    return;
  }
  SetStatus({});  // what the last run said is no answer to this one
  const std::optional<QString> file = FileToWrite(destination);
  if (!file) return;
  TCreateOptions options;
  options.FSlot = static_cast<std::size_t>(cbAlgorithm->currentData().toULongLong());
  options.FFormat = static_cast<TCreateFormat>(cbFormat->currentData().toInt());
  // The resolved path is used, not the typed text, so a link is not itself replaced.
  options.FDestination = Bytes(*file);
  options.FVersion = QUORVEL_VERSION;
  options.FJobs = ProcessorCount();
  SetRunning(true);
  SetStatus(QStringLiteral("Finding the files…"));
  pbProgress->setValue(0);
  // The worker stores the file count here and the end callback reads it. Both outlive this
  // function, so they share ownership instead of referring to a local variable.
  auto listed = std::make_shared<std::size_t>(0);
  // Paths and options are captured by value, so the thread works on the settings as they were at
  // the click and does not touch the widgets.
  FJob.Start(
      [paths, options, listed](TJobState& VState) {
        // Captured values are const in this lambda, so a copy is made to add the pointers into the
        // job's state, through which the run is cancelled and its progress reported.
        TCreateOptions run = options;
        run.FCancel = &VState.FCancel;
        run.FDone = &VState.FDone;
        const std::vector<TCreateItem> items = FilesToList(paths, run.FDestination);
        // The total is summed before hashing begins: files of 300 and 700 bytes give 1000. Until
        // it is stored, Tick leaves the "Finding the files…" text in place.
        std::int64_t total = 0;
        for (const auto& item : items) total += item.FSize;
        VState.FTotal = total;
        *listed = CreateChecksumFile(items, run);
      },
      [this] { Tick(); },
      [this, listed, written = *file](const std::exception_ptr& AFailure) {
        if (!AFailure) {
          Done(true, QStringLiteral("Created \"%1\": %2 %3.")
                         .arg(written)
                         .arg(*listed)
                         .arg(*listed == 1 ? QStringLiteral("file") : QStringLiteral("files")));
          return;
        }
        // The exception is thrown again to tell its type. Handlers are tried in order, so EAbort
        // stands first and gets a fixed text; the two after it pass on the exception's own
        // message.
        try {
          std::rethrow_exception(AFailure);
        } catch (const EAbort&) {
          Done(false, QStringLiteral("Cancelled; no file was written."));
        } catch (const Exception& e) {
          Done(false, QString::fromStdU16String(e.Message()));
        } catch (const std::exception& e) {
          Done(false, QString::fromUtf8(e.what()));
        }
      });
}

void TCreateChecksumDialog::Tick() {
  const std::int64_t total = FJob.State().FTotal;
  // A total of zero means that the files are still being found or are all empty, and then there is
  // no share to show. After a cancel the "Cancelling…" text must not be overwritten.
  if (total <= 0 || FJob.Cancelled()) return;
  const std::int64_t done = FJob.State().FDone;
  pbProgress->setValue(ProgressSteps(done, total));
  SetStatus(ProgressText(done, total, FJob.Seconds()));
}

// NOLINTNEXTLINE(readability-make-member-function-const): it changes what the dialog shows
void TCreateChecksumDialog::SetStatus(const QString& AText) {
  // A longer word is cut to exactly this length: 29 characters from the front, the ellipsis and 30
  // from the end. A word of 60 stays whole. Without a cut, a long path with no spaces could not
  // wrap in the label.
  constexpr qsizetype kLongestWord = 60;
  QStringList words = AText.split(u' ');
  for (QString& word : words)
    if (word.size() > kLongestWord)
      word = word.left(kLongestWord / 2 - 1) + QChar(0x2026) + word.right(kLongestWord / 2);
  lStatus->setText(words.join(u' '));
  // The tooltip is set only if something was cut; otherwise an empty string removes the one from
  // an earlier message.
  lStatus->setToolTip(words.join(u' ') == AText ? QString() : AText);
}

void TCreateChecksumDialog::Done(bool AOk, const QString& AMessage) {
  // The last Tick may have come before the end, and a total of zero moves nothing, so success
  // fills the bar here. After a failure it stays where it stopped until the next run resets it.
  if (AOk) pbProgress->setValue(kProgressSteps);
  SetStatus(AMessage);
  SetRunning(false);
  // A failed run sets the caption back, since an earlier success may have left it at Close.
  buCancel->setText(AOk ? QStringLiteral("Close") : QStringLiteral("Cancel"));
  // This has to follow SetRunning, which has just given the focus to Create.
  if (AOk) buCancel->setFocus();
  // Sent last, so that receivers find the message, the buttons and the focus in their final state.
  emit Finished(AOk, AMessage);
}

void TCreateChecksumDialog::reject() {
  // Escape and Cancel stop a run; with none running they close the dialog.
  if (Running()) {
    // This only asks the job to stop. The dialog stays open so that the end callback can still
    // report through Done, and another Cancel then closes it.
    FJob.Cancel();
    SetStatus(QStringLiteral("Cancelling…"));
    return;
  }
  QDialog::reject();
}
