// The main window and its three commands.
#include "main.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

#include "CheckWindow.h"
#include "CompareFileDialog.h"
#include "CreateDialog.h"
#include "FilesWindow.h"
#include "report/ReportAlgorithms.h"
#include "rtl/Processors.h"
#include "sums/ChecksumFileName.h"
#include "sums/ChecksumSidecar.h"
// The generated form code names its parameter after the form, as the global Form1 is named.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_main.h"
#pragma GCC diagnostic pop
#include "vcl/Buttons.h"
#include "vcl/Clipbrd.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/ModalJob.h"
#include "vcl/StdCtrls.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* AParent) : TForm(AParent), FUi(std::make_unique<Ui::TForm1>()) {
  FUi->setupUi(this);
  eFileName = FUi->eFileName;
  BitBtn1 = FUi->BitBtn1;
  Memo1 = FUi->Memo1;
  buHash = FUi->buHash;
  buCopyClip = FUi->buCopyClip;
  // A dialog has no place among the form's widgets; all its settings are its defaults.
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  Loaded();
  // A checksum file dropped opens the Check window (one for each), as --check does; of the other
  // files, one goes on to the edit and several open the Files window, one row each.
  AcceptFileDrops(this, eFileName, [](const QStringList& AFiles) {
    QStringList others;
    for (const QString& file : AFiles) {
      if (IsChecksumFileName(QFile::encodeName(file).toStdString())) {
        OpenCheckWindow({file});
      } else {
        others << file;
      }
    }
    if (others.size() > 1) {
      OpenFilesWindow(others);
      return QStringList();
    }
    return others;
  });
  OpenDialog2 = new TOpenDialog(this);
  OpenDialog2->setObjectName(QStringLiteral("OpenDialog2"));
  OpenDialog2->SetTitle(QStringLiteral("Check Checksum File"));
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this, &TForm1::Memo1ContextPopup);
  // Ctrl+Shift+K: plain Ctrl+K deletes to the end of the line in the edit and in the memo.
  auto* check = new QAction(this);
  check->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
  check->setShortcutContext(Qt::WindowShortcut);
  addAction(check);
  connect(check, &QAction::triggered, this, &TForm1::miCheckChecksumFileClick);
}

TForm1::~TForm1() = default;

void TForm1::buHashClick() {
  const std::u16string fileName = eFileName->text().toStdU16String();
  const QString what =
      QStringLiteral("Hashing \"%1\"").arg(QString::fromStdU16String(EscapeControlCharacters(fileName)));
  std::vector<std::u16string> lines;
  // The passes run on a worker thread while the window repaints; what they raise is raised here.
  RunModalJob(this, what, [&](TJobState& VState) {
    TReportOptions options;
    options.FPasses = {[this](TStream& s, const TPassThreads&) { return GetCRC16(s); },
                       [this](TStream& s, const TPassThreads&) { return GetCRC32(s); },
                       [this](TStream& s, const TPassThreads&) { return GetMD2(s); },
                       [this](TStream& s, const TPassThreads&) { return GetMD4(s); },
                       [this](TStream& s, const TPassThreads&) { return GetMD5(s); },
                       [this](TStream& s, const TPassThreads&) { return GetSHA1(s); }};
    options.FOnProgress = [&VState](std::int64_t ADone, std::int64_t ATotal) {
      VState.FTotal = ATotal;
      VState.FDone = ADone;
    };
    options.FCancel = &VState.FCancel;
    lines = RunFileReport(fileName, HashValues, options);
  });
  // Only now, with every pass done, is the memo touched.
  Memo1->Lines.Clear();
  for (const auto& line : lines) Memo1->Lines.Add(QString::fromStdU16String(line));
  FLastReport = TLastReport{fileName, HashValues};
}

// NOLINTNEXTLINE(readability-make-member-function-const): it changes the edit
void TForm1::BitBtn1Click() {
  if (OpenDialog1->Execute()) eFileName->setText(OpenDialog1->FileName());
}

// NOLINTNEXTLINE(readability-make-member-function-const): it changes the clipboard
void TForm1::buCopyClipClick() { Clipboard().SetAsText(Memo1->Lines.Text()); }

// NOLINTNEXTLINE(readability-make-member-function-const): it opens the form's menu
void TForm1::Memo1ContextPopup(const QPoint& APos) {
  const std::unique_ptr<QMenu> menu(Memo1->createStandardContextMenu(APos));
  // The checksum-file commands, then "Compare with Clipboard" last, where it has always been.
  menu->addSeparator();
  QAction* check = menu->addAction(QStringLiteral("Check Checksum File…"));
  check->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
  connect(check, &QAction::triggered, this, &TForm1::miCheckChecksumFileClick, Qt::QueuedConnection);
  const QAction* create = menu->addAction(QStringLiteral("Create Checksum File…"));
  connect(create, &QAction::triggered, this, &TForm1::miCreateChecksumFileClick, Qt::QueuedConnection);
  const QAction* files = menu->addAction(QStringLiteral("Hash Files…"));
  connect(files, &QAction::triggered, this, &TForm1::miHashFilesClick, Qt::QueuedConnection);
  menu->addSeparator();
  const QAction* compare = menu->addAction(QStringLiteral("Compare with Clipboard"));
  // Run once the menu has closed, as a click runs after the button has handled it.
  connect(compare, &QAction::triggered, this, &TForm1::miCompareWithClipboardClick, Qt::QueuedConnection);
  const QAction* compareFile = menu->addAction(QStringLiteral("Compare with File…"));
  connect(compareFile, &QAction::triggered, this, &TForm1::miCompareWithFileClick, Qt::QueuedConnection);
  menu->exec(Memo1->viewport()->mapToGlobal(APos));
}

void TForm1::miCompareWithClipboardClick() {
  // A SHA-2 digest: that one digest of the last report's file, computed now as the report computes
  // its six, with the progress dialog and Cancel; its errors reach the central display.
  const auto compute = [this](std::size_t ASlot, const THashPass& APass) {
    const std::u16string fileName = FLastReport->FFileName;
    const QString what =
        QStringLiteral("Hashing \"%1\"").arg(QString::fromStdU16String(EscapeControlCharacters(fileName)));
    TReportValues values;
    RunModalJob(this, what, [&](TJobState& VState) {
      TReportOptions options;
      options.FPasses = {};
      options.FPasses[ASlot] = APass;
      // One pass: it may have every processor (BLAKE3 shares its tree among them).
      options.FConcurrentPasses = ProcessorCount();
      options.FOnProgress = [&VState](std::int64_t ADone, std::int64_t ATotal) {
        VState.FTotal = ATotal;
        VState.FDone = ADone;
      };
      options.FCancel = &VState.FCancel;
      RunFileReport(fileName, values, options);
    });
    return values[ASlot];
  };
  const TComparison comparison = CompareWithReport(Clipboard().AsText().toUtf8().toStdString(), FLastReport, compute);
  if (comparison.FMatch) {
    // The lines that match are selected where the memo still shows them; its text is not touched.
    int first = -1;
    int last = -1;
    for (const std::size_t slot : comparison.FSlots) {
      if (!kReportAlgorithms[slot].FInListing) continue;  // computed for the comparison: no line of the listing
      const QString line =
          QString::fromStdU16String(std::u16string(ReportAlgorithms()[slot].FLabel) + FLastReport->FValues[slot]);
      for (QTextBlock block = Memo1->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() != line) continue;
        first = first < 0 ? block.position() : std::min(first, block.position());
        last = std::max(last, block.position() + block.length() - 1);
        break;
      }
    }
    if (first >= 0) {
      QTextCursor selection(Memo1->document());
      selection.setPosition(first);
      selection.setPosition(last, QTextCursor::KeepAnchor);
      Memo1->setTextCursor(selection);
    }
  }
  // A mismatch and a match must not be mistaken at a glance.
  MessageDlg(QString::fromStdU16String(comparison.FMessage),
             comparison.FMatch ? TMsgDlgType::mtInformation : TMsgDlgType::mtWarning);
}

QWidget* TForm1::miCompareWithFileClick() {
  if (!FLastReport) {
    MessageDlg(QStringLiteral("Hash a file first: its six values are what the other file is compared with."),
               TMsgDlgType::mtInformation);
    return nullptr;
  }
  auto* dialog = new TCompareFileDialog(*FLastReport, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  return dialog;
}

bool TForm1::CheckChecksumFile() {
  const QString hashed = FLastReport ? QString::fromStdU16String(FLastReport->FFileName) : eFileName->text();
  OpenDialog2->SetFileName({});
  OpenDialog2->SetInitialDir({});
  if (!hashed.isEmpty()) {
    const QFileInfo file(hashed);
    OpenDialog2->SetInitialDir(file.absolutePath());
    const std::string listing = ChecksumFileListing(QFile::encodeName(file.absoluteFilePath()).toStdString());
    if (!listing.empty()) OpenDialog2->SetFileName(QFile::decodeName(QByteArray::fromStdString(listing)));
  }
  if (!OpenDialog2->Execute()) return false;
  OpenCheckWindow({OpenDialog2->FileName()});
  return true;
}

// NOLINTNEXTLINE(readability-make-member-function-const): it opens a dialog
void TForm1::miCreateChecksumFileClick() {
  const QString named = eFileName->text();
  OpenCreateDialog(named.isEmpty() ? QStringList() : QStringList{named});
}

// NOLINTNEXTLINE(readability-make-member-function-const): it opens a window
void TForm1::miHashFilesClick() {
  const QString named = eFileName->text();
  OpenFilesWindow(named.isEmpty() ? QStringList() : QStringList{named});
}

QWidget* TForm1::OpenFilesWindow(const QStringList& APaths) {
  auto* window = new TFilesWindow(APaths);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  return window;
}

QWidget* TForm1::OpenCheckWindow(const QStringList& AChecksumFiles) {
  auto* window = new TCheckWindow(AChecksumFiles);
  window->show();
  window->Start();
  return window;
}

QWidget* TForm1::OpenCreateDialog(const QStringList& APaths) {
  auto* dialog = new TCreateChecksumDialog(APaths);
  dialog->show();
  return dialog;
}

std::u16string TForm1::GetCRC16(TStream& AStream) { return PassOf<TIdHashCRC16>(AStream); }
std::u16string TForm1::GetCRC32(TStream& AStream) { return PassOf<TIdHashCRC32>(AStream); }
std::u16string TForm1::GetMD2(TStream& AStream) { return PassOf<TIdHashMessageDigest2>(AStream); }
std::u16string TForm1::GetMD4(TStream& AStream) { return PassOf<TIdHashMessageDigest4>(AStream); }
std::u16string TForm1::GetMD5(TStream& AStream) { return PassOf<TIdHashMessageDigest5>(AStream); }
std::u16string TForm1::GetSHA1(TStream& AStream) { return PassOf<TIdHashSHA1>(AStream); }
