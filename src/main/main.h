// The main window: the file-name edit, the browse button, the report memo, "Hash" and "Copy Clip".
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "report/FileReport.h"
#include "sums/CompareReport.h"
#include "vcl/Forms.h"

class TBitBtn;
class TButton;
class TLabeledEdit;
class TMemo;
class TOpenDialog;
class TStream;

namespace Ui {
class TForm1;
}

class TForm1 : public TForm {
  Q_OBJECT

public:
  explicit TForm1(QWidget* AParent = nullptr);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The controls, found by their names in the form description.
  TLabeledEdit* eFileName;
  TBitBtn* BitBtn1;
  TMemo* Memo1;
  TButton* buHash;
  TButton* buCopyClip;
  TOpenDialog* OpenDialog1;
  // The file dialog of "Check Checksum File...".
  TOpenDialog* OpenDialog2;

  // The file dialog of "Check Checksum File...", then the Check window on the file chosen; false
  // when the dialog was cancelled.
  bool CheckChecksumFile();
  // The Check window on checksum files, and the Create dialog on files and folders: each its own
  // window, the form staying usable.
  static QWidget* OpenCheckWindow(const QStringList& AChecksumFiles);
  static QWidget* OpenCreateDialog(const QStringList& APaths);
  // The Files window on files and folders (none: an empty one), beside the form.
  static QWidget* OpenFilesWindow(const QStringList& APaths);

public slots:  // NOLINT(readability-redundant-access-specifiers): moc reads the slots section
  // Bound to the buttons by name in the form description.
  void buHashClick();
  void BitBtn1Click();
  void buCopyClipClick();
  // "Compare with Clipboard" in the memo's context menu.
  void miCompareWithClipboardClick();
  // "Compare with File…" (after it): the dialog that compares a second file with the last report
  // (returned, or none before any file was hashed).
  QWidget* miCompareWithFileClick();
  // "Check Checksum File..." (Ctrl+Shift+K wherever the focus is in the form): a file dialog in the
  // folder of the file last hashed, with a checksum file that lists it preselected; then the Check
  // window on the file chosen.
  void miCheckChecksumFileClick() { CheckChecksumFile(); }
  // "Create Checksum File...": the Create dialog, on the file named in the edit.
  void miCreateChecksumFileClick();
  // "Hash Files…": the Files window, on the file named in the edit.
  void miHashFilesClick();
  // The start with --check and no file: the file dialog, and the program ends when it is cancelled.
  void CheckChecksumFileOrQuit() {
    if (!CheckChecksumFile()) TApplication::quit();
  }

private:
  // The memo's own context menu, with the checksum-file commands and "Compare with Clipboard" (last)
  // added at its end.
  void Memo1ContextPopup(const QPoint& APos);

  std::u16string GetCRC16(TStream& AStream);
  std::u16string GetCRC32(TStream& AStream);
  std::u16string GetMD2(TStream& AStream);
  std::u16string GetMD4(TStream& AStream);
  std::u16string GetMD5(TStream& AStream);
  std::u16string GetSHA1(TStream& AStream);

  std::unique_ptr<Ui::TForm1> FUi;
  // The text of the last value computed for each algorithm, in report order.
  THashValues HashValues;
  // The last report listed whole; HashValues may hold a mix of two files after a failed command.
  std::optional<TLastReport> FLastReport;
};

extern TForm1* Form1;
