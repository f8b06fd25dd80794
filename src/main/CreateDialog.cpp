// The Create Checksum File dialog.
#include "CreateDialog.h"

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

#include "JobProgress.h"
#include "report/AlgorithmLookup.h"
#include "report/ReportAlgorithms.h"
#include "sums/ChecksumCreate.h"
#include "vcl/Forms.h"

namespace {

TCreateChecksumDialog::TConfirm& ConfirmHook() {
  static TCreateChecksumDialog::TConfirm hook;
  return hook;
}

std::string Bytes(const QString& AName) { return QFile::encodeName(AName).toStdString(); }
QString Named(const std::string& AName) { return QFile::decodeName(QByteArray::fromStdString(AName)); }

// Algorithm names as people know them: "SHA-256" from "SHA-256: ".
QString AlgorithmName(std::size_t ASlot) { return QString::fromStdU16String(std::u16string(DisplayName(ASlot))); }

}  // namespace

TCreateChecksumDialog::TCreateChecksumDialog(const QStringList& APaths, QWidget* AParent) : QDialog(AParent) {
  setWindowTitle(QStringLiteral("Create Checksum File"));
  setObjectName(QStringLiteral("CreateChecksumDialog"));
  setAttribute(Qt::WA_DeleteOnClose);

  lbPaths = new QListWidget(this);
  lbPaths->setObjectName(QStringLiteral("lbPaths"));
  lbPaths->addItems(APaths);
  buAddFiles = new QPushButton(QStringLiteral("Add &Files…"), this);
  buAddFolder = new QPushButton(QStringLiteral("Add Fol&der…"), this);
  buAddFiles->setAutoDefault(false);
  buAddFolder->setAutoDefault(false);

  cbAlgorithm = new QComboBox(this);
  cbAlgorithm->setObjectName(QStringLiteral("cbAlgorithm"));
  for (std::size_t slot = 0; slot < ReportAlgorithms().size(); ++slot)
    cbAlgorithm->addItem(AlgorithmName(slot), static_cast<qulonglong>(slot));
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
  connect(cbFormat, &QComboBox::currentIndexChanged, this, [this] {
    cbAlgorithm->setEnabled(cbFormat->currentData().toInt() != static_cast<int>(TCreateFormat::Sfv));
    UpdateDestination();
  });
  connect(eDestination, &QLineEdit::textEdited, this, [this] { FDestinationEdited = true; });
  connect(buBrowse, &QPushButton::clicked, this, [this] {
    const QString name =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save Checksum File As"), eDestination->text(), {}, nullptr,
                                     QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return;
    eDestination->setText(name);
    FDestinationEdited = true;
  });
  connect(buAddFiles, &QPushButton::clicked, this, [this] {
    lbPaths->addItems(QFileDialog::getOpenFileNames(this, QStringLiteral("Add Files")));
    UpdateDestination();
  });
  connect(buAddFolder, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Add Folder"));
    if (!folder.isEmpty()) lbPaths->addItem(folder);
    UpdateDestination();
  });
  connect(&FTimer, &QTimer::timeout, this, &TCreateChecksumDialog::Tick);
  UpdateDestination();
  buCreate->setFocus();
}

TCreateChecksumDialog::~TCreateChecksumDialog() {
  FCancel = true;
  if (FWorker.joinable()) FWorker.join();
}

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
  if (FDestinationEdited) return;
  const auto format = static_cast<TCreateFormat>(cbFormat->currentData().toInt());
  const auto slot = static_cast<std::size_t>(cbAlgorithm->currentData().toULongLong());
  eDestination->setText(Named(DefaultChecksumFileName(Paths(), slot, format)));
}

void TCreateChecksumDialog::SetRunning(bool ARunning) {
  for (QWidget* control : std::initializer_list<QWidget*>{lbPaths, buAddFiles, buAddFolder, cbAlgorithm, cbFormat,
                                                          eDestination, buBrowse, buCreate})
    control->setEnabled(!ARunning);
  if (!ARunning) {
    cbAlgorithm->setEnabled(cbFormat->currentData().toInt() != static_cast<int>(TCreateFormat::Sfv));
    buCreate->setFocus();
  } else {
    buCancel->setFocus();
  }
}

void TCreateChecksumDialog::buCreateClick() {
  if (Running()) return;
  const std::vector<std::string> paths = Paths();
  const QString destination = eDestination->text();
  if (paths.empty() || destination.isEmpty()) {
    lStatus->setText(paths.empty() ? QStringLiteral("Add the files or folders to list.")
                                   : QStringLiteral("Name the checksum file."));
    return;
  }
  if (QFileInfo::exists(destination)) {
    const QString question =
        QStringLiteral("\"%1\" exists. Replace it?").arg(QFileInfo(destination).absoluteFilePath());
    const bool replace =
        ConfirmHook() ? ConfirmHook()(question)
                      : QMessageBox::question(this, QStringLiteral("Replace Checksum File"), question,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    if (!replace) return;
  }
  TCreateOptions options;
  options.FSlot = static_cast<std::size_t>(cbAlgorithm->currentData().toULongLong());
  options.FFormat = static_cast<TCreateFormat>(cbFormat->currentData().toInt());
  options.FDestination = Bytes(destination);
  options.FVersion = QUORVEL_VERSION;
  options.FJobs = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  options.FCancel = &FCancel;
  options.FDone = &FDone;
  FCancel = false;
  FDone = 0;
  FTotal = 0;
  SetRunning(true);
  lStatus->setText(QStringLiteral("Finding the files…"));
  pbProgress->setValue(0);
  FElapsed.start();
  FTimer.start(100);
  FWorker = std::thread([this, paths, options] {
    bool ok = false;
    QString message;
    try {
      const std::vector<TCreateItem> items = FilesToList(paths, options.FDestination);
      std::int64_t total = 0;
      for (const auto& item : items) total += item.FSize;
      FTotal = total;
      const std::size_t listed = CreateChecksumFile(items, options);
      ok = true;
      message = QStringLiteral("Created \"%1\": %2 %3.")
                    .arg(Named(options.FDestination))
                    .arg(listed)
                    .arg(listed == 1 ? QStringLiteral("file") : QStringLiteral("files"));
    } catch (const EAbort&) {
      message = QStringLiteral("Cancelled; no file was written.");
    } catch (const Exception& e) {
      message = QString::fromStdU16String(e.Message());
    } catch (const std::exception& e) {
      message = QString::fromUtf8(e.what());
    }
    QMetaObject::invokeMethod(this, "Done", Qt::QueuedConnection, Q_ARG(bool, ok), Q_ARG(QString, message));
  });
}

void TCreateChecksumDialog::Tick() {
  const std::int64_t total = FTotal;
  if (total <= 0) return;
  const std::int64_t done = FDone;
  pbProgress->setValue(ProgressSteps(done, total));
  lStatus->setText(ProgressText(done, total, static_cast<double>(FElapsed.elapsed()) / 1000.0));
}

void TCreateChecksumDialog::Done(bool AOk, const QString& AMessage) {
  if (FWorker.joinable()) FWorker.join();
  FTimer.stop();
  if (AOk) pbProgress->setValue(kProgressSteps);
  lStatus->setText(AMessage);
  SetRunning(false);
  buCancel->setText(AOk ? QStringLiteral("Close") : QStringLiteral("Cancel"));
  if (AOk) buCancel->setFocus();
  emit Finished(AOk, AMessage);
}

void TCreateChecksumDialog::reject() {
  // Escape and Cancel stop a run; with none running they close the dialog.
  if (Running()) {
    FCancel = true;
    lStatus->setText(QStringLiteral("Cancelling…"));
    return;
  }
  QDialog::reject();
}
