// The main window and its three commands.
#include "main.h"

#include "report/ReportAlgorithms.h"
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
  AcceptFileDrops(this, eFileName);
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
    options.FPasses = {[this](TStream& s) { return GetCRC16(s); }, [this](TStream& s) { return GetCRC32(s); },
                       [this](TStream& s) { return GetMD2(s); },   [this](TStream& s) { return GetMD4(s); },
                       [this](TStream& s) { return GetMD5(s); },   [this](TStream& s) { return GetSHA1(s); }};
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
}

// NOLINTNEXTLINE(readability-make-member-function-const): it changes the edit
void TForm1::BitBtn1Click() {
  if (OpenDialog1->Execute()) eFileName->setText(OpenDialog1->FileName());
}

// NOLINTNEXTLINE(readability-make-member-function-const): it changes the clipboard
void TForm1::buCopyClipClick() { Clipboard().SetAsText(Memo1->Lines.Text()); }

std::u16string TForm1::GetCRC16(TStream& AStream) { return HashCRC16(AStream); }
std::u16string TForm1::GetCRC32(TStream& AStream) { return HashCRC32(AStream); }
std::u16string TForm1::GetMD2(TStream& AStream) { return HashMD2(AStream); }
std::u16string TForm1::GetMD4(TStream& AStream) { return HashMD4(AStream); }
std::u16string TForm1::GetMD5(TStream& AStream) { return HashMD5(AStream); }
std::u16string TForm1::GetSHA1(TStream& AStream) { return HashSHA1(AStream); }
