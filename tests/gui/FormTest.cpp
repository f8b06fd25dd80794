// The window driven through its controls, offscreen.
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <memory>

#include "main/CheckWindow.h"
#include "main/main.h"
#include "vcl/Buttons.h"
#include "vcl/Clipbrd.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace {

// The memo expected for a file named abc.txt holding the three bytes abc. The name stands as it
// was typed, not as a full path, and the digests are in upper case.
const QStringList kAbcLines = {"File name: abc.txt",
                               "File size: 3 bytes",
                               "CRC16: 9738",
                               "CRC32: 352441C2",
                               "MD2: DA853B0D3F88D99B30283A69E6DED6BB",
                               "MD4: A448017AAF21D8525FC10AE87AA6729D",
                               "MD5: 900150983CD24FB0D6963F7D28E17F72",
                               "SHA-1: A9993E364706816ABA3E25717850C26C9CD0D89D"};

// The join puts a break only between lines, so the last one is added by hand: {"a", "b"} gives
// "a\r\nb\r\n".
QString WithLineBreaks(const QStringList& ALines) { return ALines.join("\r\n") + "\r\n"; }

// Whether this process holds a descriptor open on APath.
bool HoldsOpen(const QString& APath) {
  // Each entry here is a link to what the descriptor has open. The comparison is of plain text, so
  // APath must be absolute and written as the kernel reports it.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor can be gone between listing and reading. With an error code the call returns an
    // empty path, which matches no real file, instead of throwing.
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path(), ignored).string() == APath.toStdString()) return true;
  }
  return false;
}

}  // namespace

// Each test function gets a new form from init() and loses it in cleanup(), while the folder and
// whatever earlier tests wrote into it stay for the whole run. Hashing runs inside Click(), which
// returns only when the command has ended, so tests that act during hashing set up a timer first
// and let it fire from the event loop the command keeps turning.
class TFormTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<TForm1> FForm;
  // Shared by all tests of the class: a file left by one is still there for the next, so names
  // that matter are written anew.
  QTemporaryDir FDir;
  QString FPreviousDir;
  QList<QPair<QString, QString>> FErrors;  // text and caption of each error shown

  // A click as the user makes it; the handler runs when the click's posted event is delivered.
  void Click(QAbstractButton* AButton) {
    // The mouse click alone only posts the event that runs the handler. Delivering this button's
    // posted events at once lets the caller check the outcome on the next line.
    QTest::mouseClick(AButton, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(AButton, 0);
  }
  void Type(QWidget* AWidget, const QString& AText) {
    AWidget->setFocus();
    QTest::keyClicks(AWidget, AText);
  }
  QString WriteFile(const QString& AName, const QByteArray& AData) {
    QFile file(FDir.filePath(AName));
    // WriteOnly empties a file that already exists, so a name can be used again with other
    // content. A failure ends the program, because a QVERIFY here would leave only this helper and
    // let the test go on.
    if (!file.open(QIODevice::WriteOnly) || file.write(AData) != AData.size())
      qFatal("cannot write %s", qPrintable(AName));
    return file.fileName();
  }
  QString SparseFile(const QString& AName, qint64 ASize) {
    const QString path = WriteFile(AName, {});
    // Growing the empty file leaves a hole that reads as zeros and takes next to no disk space, so
    // large inputs are quick to make.
    if (::truncate(path.toUtf8().constData(), ASize) != 0) qFatal("cannot size %s", qPrintable(AName));
    return path;
  }

private slots:
  // Runs before every test function and every data row. The error display is in place before the
  // form exists, so no error can open a real box and hold up the run.
  void init() {
    QVERIFY(FDir.isValid());
    FPreviousDir = QDir::currentPath();
    // Lets tests type bare names such as abc.txt and have them found in the temporary folder.
    QDir::setCurrent(FDir.path());
    FErrors.clear();
    SetErrorDisplay([this](const QString& AText, const QString& ACaption) { FErrors.append({AText, ACaption}); });
    FForm = std::make_unique<TForm1>();
    FForm->show();
    FocusFirstControl(FForm.get());
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
  }

  // Runs after a failed test too. The dialog hook must go here, since tests set lambdas that refer
  // to their own local variables, and a failed check leaves the test before it could clear them
  // itself.
  void cleanup() {
    FForm.reset();
    SetErrorDisplay({});
    TOpenDialog::SetExecuteHook({});
    QDir::setCurrent(FPreviousDir);
  }

  void startsEmptyWithTheFocusInTheEditAndTabsThroughTheControlsInOrder() {
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Quorvel's Hash tool - " QUORVEL_HOMEPAGE " [v 1.0]"));
    QCOMPARE(FForm->eFileName->EditLabel()->text(), QStringLiteral("Select File"));
    QCOMPARE(FForm->buHash->text(), QStringLiteral("Hash"));
    QCOMPARE(FForm->buCopyClip->text(), QStringLiteral("Copy Clip"));
    QVERIFY(FForm->BitBtn1->text().isEmpty());
    QVERIFY(!FForm->BitBtn1->icon().isNull());
    QVERIFY(FForm->eFileName->text().isEmpty());
    QVERIFY(FForm->Memo1->Lines.Text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), FForm->eFileName);

    // The focus starts in the edit, so the list begins with the control after it and ends with the
    // edit: five Tabs make a full round.
    const QList<QWidget*> order = {FForm->BitBtn1, FForm->Memo1, FForm->buHash, FForm->buCopyClip, FForm->eFileName};
    for (QWidget* next : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    QVERIFY(FForm->Memo1->Lines.Text().isEmpty());  // Tab left the memo without typing into it
  }

  void placesTheControlsAtTheDesignScaledByTheTextHeightAndKeepsThemOnMaximise() {
    QCOMPARE(FForm->logicalDpiY(), 96);
    // The design is drawn for text 13 pixels high. Adding 6 before dividing by 13 rounds to the
    // nearest pixel: at height 16, 24 becomes (384 + 6) / 13 = 30, and at height 13 each value
    // stays as it is.
    const int h = QFontMetrics(FForm->font()).height();
    const auto s = [h](int v) { return (v * h + 6) / 13; };
    const auto scaled = [&](int x, int y, int w, int hh) { return QRect(s(x), s(y), s(w), s(hh)); };
    const QList<QPair<QWidget*, QRect>> layout = {
        {FForm->eFileName, scaled(24, 24, 442, 21)},   {FForm->BitBtn1, scaled(472, 22, 33, 25)},
        {FForm->Memo1, scaled(24, 64, 385, 153)},      {FForm->buHash, scaled(430, 96, 75, 25)},
        {FForm->buCopyClip, scaled(430, 160, 75, 25)},
    };
    // Used twice with the same rectangles, so the second call proves that maximising moved and
    // stretched nothing.
    const auto check = [&] {
      for (const auto& [widget, rect] : layout) QCOMPARE(widget->geometry(), rect);
      const QLabel* label = FForm->eFileName->EditLabel();
      QCOMPARE(label->x(), s(24));
      // QRect's bottom() is the last row inside the rectangle, hence the 1. At text height 13 the
      // label ends at row 20, and 20 + 1 + 3 gives 24, the top of the edit.
      QCOMPARE(label->geometry().bottom() + 1 + s(3), s(24));
    };
    check();
    QCOMPARE(FForm->size(), QSize(s(521), s(232)));
    FForm->showMaximized();
    // The new size may arrive only after some turns of the event loop, so the test waits for it
    // before checking the layout again.
    QTRY_VERIFY(FForm->width() > s(521));
    check();
  }

  void browsingFillsTheEditOnlyWhenAFileIsConfirmedAndOffersTheLastOne() {
    Type(FForm->eFileName, "typed");
    QStringList offered;
    bool confirm = false;
    // Takes the place of the dialog on screen: its result says whether the user confirmed. The
    // name is noted before it is changed, so the list shows what each dialog offered on opening.
    TOpenDialog::SetExecuteHook([&](TOpenDialog& ADialog) {
      offered << ADialog.FileName();
      if (confirm) ADialog.SetFileName("/chosen/file one.bin");
      return confirm;
    });
    Click(FForm->BitBtn1);
    QCOMPARE(FForm->eFileName->text(), QStringLiteral("typed"));
    confirm = true;
    Click(FForm->BitBtn1);
    QCOMPARE(FForm->eFileName->text(), QStringLiteral("/chosen/file one.bin"));
    confirm = false;
    FForm->eFileName->setText("typed again");
    Click(FForm->BitBtn1);
    QCOMPARE(FForm->eFileName->text(), QStringLiteral("typed again"));
    // The first dialog was cancelled, so the second still offers nothing. The third offers the
    // file confirmed in the second, not the "typed again" that stands in the edit.
    QCOMPARE(offered, QStringList({"", "", "/chosen/file one.bin"}));
    QVERIFY(FForm->Memo1->Lines.Text().isEmpty());
  }

  void hashingListsTheEightLinesOnceWithALineBreakAfterEach() {
    WriteFile("abc.txt", "abc");
    Type(FForm->eFileName, "abc.txt");
    // Text already in the memo must be replaced by the listing, not kept above it; the second
    // click below shows the same for an earlier listing.
    Type(FForm->Memo1, "typed text");
    Click(FForm->buHash);
    QCOMPARE(FForm->Memo1->Lines.Text(), WithLineBreaks(kAbcLines));
    Click(FForm->buHash);
    QCOMPARE(FForm->Memo1->Lines.Text(), WithLineBreaks(kAbcLines));
    // The break after the last line must not count as a ninth, empty line.
    QCOMPARE(FForm->Memo1->Lines.Count(), 8);

    // With no input both CRCs stay at zero, while the digests are the fixed values those
    // algorithms define for an empty message.
    WriteFile("empty", "");
    FForm->eFileName->setText("empty");
    Click(FForm->buHash);
    QCOMPARE(
        FForm->Memo1->Lines.Text(),
        WithLineBreaks({"File name: empty", "File size: 0 bytes", "CRC16: 0000", "CRC32: 00000000",
                        "MD2: 8350E5A3E24C153DF2275C9F80692773", "MD4: 31D6CFE0D16AE931B73C59D7E0C089C0",
                        "MD5: D41D8CD98F00B204E9800998ECF8427E", "SHA-1: DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"}));
    QVERIFY(FErrors.isEmpty());
  }

  void errorsAreShownByTheCentralDisplayAndTheMemoKeepsItsText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // A relative name is reported with its full path, so the expected messages are built from the
    // test folder.
    const QString here = FDir.path();
    QTest::newRow("missing") << "missing.txt"
                             << "Cannot open file \"" + here + "/missing.txt\". No such file or directory.";
    // An empty name is not completed with the folder; otherwise this would be reported as a
    // directory, like the row below.
    QTest::newRow("empty name") << ""
                                << "Cannot open file \"\". No such file or directory.";
    QTest::newRow("folder") << "."
                            << "Cannot open file \"" + here + "\". Is a directory.";
    // Quotation marks count as part of the name. The file abc.txt does exist, so stripping them
    // would make this row succeed.
    QTest::newRow("quoted") << "\"abc.txt\""
                            << "Cannot open file \"" + here + "/\"abc.txt\"\". No such file or directory.";
    // A plain open for reading would wait on a FIFO until some program writes to it, so this row
    // would hang if the kind of file were not checked in time.
    QTest::newRow("FIFO") << "pipe"
                          << "Cannot open file \"" + here + "/pipe\". Is a named pipe (FIFO), not a regular file.";
    QTest::newRow("character device") << "/dev/null"
                                      << "Cannot open file \"/dev/null\". Is a character device, not a regular file.";
  }
  void errorsAreShownByTheCentralDisplayAndTheMemoKeepsItsText() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    // The folder outlives the row, so after the first row the pipe is already there and mkfifo
    // fails; its result is not needed.
    WriteFile("abc.txt", "abc");
    ::mkfifo("pipe", 0600);
    FForm->eFileName->setText("abc.txt");
    Click(FForm->buHash);
    // Makes the memo differ from a fresh listing, so a failed command that cleared it or hashed
    // the old file again would be noticed.
    FForm->Memo1->appendPlainText("typed after");
    const QString before = FForm->Memo1->Lines.Text();

    FForm->eFileName->setText(name);
    Click(FForm->buHash);
    QCOMPARE(FErrors.size(), 1);
    QCOMPARE(FErrors[0].first, message);
    QCOMPARE(FErrors[0].second, QStringLiteral("quorvel_gui_tests"));
    QCOMPARE(FForm->Memo1->Lines.Text(), before);
  }

  void copyPutsTheMemoTextOnTheClipboardAsItStands() {
    WriteFile("abc.txt", "abc");
    FForm->eFileName->setText("abc.txt");
    Click(FForm->buHash);
    Click(FForm->buCopyClip);
    QCOMPARE(Clipboard().AsText(), WithLineBreaks(kAbcLines));

    FForm->Memo1->Lines.Clear();
    Type(FForm->Memo1, "typed");
    QTest::keyClick(FForm->Memo1, Qt::Key_Return);
    // U+00A0 is a no-break space. QTextDocument's toPlainText() turns it into an ordinary space,
    // so the check below fails if the copy is taken that way.
    QTest::keyClicks(FForm->Memo1, QStringLiteral("a\u00A0b"));
    Click(FForm->buCopyClip);
    // Return becomes CR LF, and no break is added after the last line because none was typed
    // there.
    QCOMPARE(Clipboard().AsText(), QStringLiteral("typed\r\na\u00A0b"));

    FForm->Memo1->Lines.Clear();
    Click(FForm->buCopyClip);
    // Copying an empty memo empties the clipboard instead of leaving the old text on it, and it is
    // not an error.
    QCOMPARE(Clipboard().AsText(), QString());
    QVERIFY(FErrors.isEmpty());
  }

  // A match and a mismatch cannot be mistaken at a glance: information icon against warning icon.
  void compareWithClipboardShowsAMismatchWithTheWarningIcon() {
    QList<TMsgDlgType> shown;
    SetMessageDisplay([&](const QString&, const QString&, TMsgDlgType AType) { shown.append(AType); });
    WriteFile("abc.txt", "abc");
    FForm->eFileName->setText("abc.txt");
    Click(FForm->buHash);
    // The MD5 of abc in lower case, though the listing shows it in upper case: case must not
    // matter. The second digest differs only in its last digit, 3 for 2.
    Clipboard().SetAsText("900150983cd24fb0d6963f7d28e17f72");
    FForm->miCompareWithClipboardClick();
    Clipboard().SetAsText("900150983cd24fb0d6963f7d28e17f73");
    FForm->miCompareWithClipboardClick();
    // Cleared before the comparison, which leaves the function on failure: the lambda refers to
    // the local list, and cleanup() does not reset this display.
    SetMessageDisplay({});
    QCOMPARE(shown, (QList<TMsgDlgType>{TMsgDlgType::mtInformation, TMsgDlgType::mtWarning}));
  }

  // Ctrl+Shift+K reaches the form wherever the focus is (plain Ctrl+K belongs to the text fields);
  // its dialog starts in the last hashed file's folder with the checksum file beside it chosen.
  void ctrlShiftKOffersTheChecksumFileBesideTheLastHashedFile() {
    WriteFile("image.iso", "abc");
    WriteFile("SHA256SUMS", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  image.iso\n");
    FForm->eFileName->setText("image.iso");
    Click(FForm->buHash);
    QStringList offered;
    TOpenDialog::SetExecuteHook([&](TOpenDialog& ADialog) {
      offered << ADialog.FileName();
      // Acts as a cancelled dialog, so only the name offered is tested and no check is started.
      return false;
    });
    for (QWidget* focus : std::initializer_list<QWidget*>{FForm->eFileName, FForm->Memo1}) {
      focus->setFocus();
      QTest::keyClick(focus, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    }
    const QString expected = QFileInfo(FDir.filePath("SHA256SUMS")).absoluteFilePath();
    QCOMPARE(offered, (QStringList{expected, expected}));
    // Both checksum files now lie beside the image, and the one named after it must win over
    // SHA256SUMS.
    WriteFile("image.iso.sha256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
    QTest::keyClick(FForm->eFileName, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(offered.last(), QFileInfo(FDir.filePath("image.iso.sha256")).absoluteFilePath());
    QCOMPARE(FForm->eFileName->text(), QStringLiteral("image.iso"));  // Ctrl+Shift+K deleted nothing
  }

  // Another program takes the clipboard the moment this one has placed the text, as a display that
  // does not hand it over leaves it: the copy fails with its message, nothing else changes.
  void aClipboardThatCannotBeTakenShowsItsMessage() {
    FForm->Memo1->Lines.Add("the memo");
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The lambda has to cut its own connection, which is known only after connect() returns. The
    // shared pointer gives it a place to find the handle later.
    const auto taken = std::make_shared<QMetaObject::Connection>();
    *taken = connect(clipboard, &QClipboard::dataChanged, this, [clipboard, taken] {
      // Must come before setText(), which emits dataChanged again and would call this lambda
      // without end.
      disconnect(*taken);
      clipboard->setText(QStringLiteral("another program's"));
    });
    Click(FForm->buCopyClip);
    // Needed when the copy never changed the clipboard and the lambda did not run; cutting a
    // connection twice does no harm.
    disconnect(*taken);
    QCOMPARE(FErrors.size(), 1);
    QCOMPARE(FErrors[0].first,
             QStringLiteral("Cannot open clipboard: The display did not hand the clipboard to this program."));
    QCOMPARE(FErrors[0].second, QStringLiteral("quorvel_gui_tests"));
    QCOMPARE(FForm->Memo1->Lines.Text(), QStringLiteral("the memo\r\n"));
  }

  void cancellingEndsSilentlyReleasesTheFileAndSwallowsInputMeanwhile() {
    const QString path = SparseFile("big.bin", qint64{64} << 20);
    Clipboard().SetAsText("before");
    FForm->Memo1->setPlainText("kept");
    FForm->eFileName->setText(path);
    bool clickedMeanwhile = false;
    bool cancelled = false;
    QTimer driver;
    // Fires while Click() on Hash is still waiting below. The first tick tries to copy, and later
    // ticks look for the progress dialog and cancel it once.
    connect(&driver, &QTimer::timeout, [&] {
      if (!clickedMeanwhile) {
        clickedMeanwhile = true;
        Click(FForm->buCopyClip);  // swallowed: the command is running
        return;
      }
      auto* dialog = qobject_cast<QProgressDialog*>(FForm->findChild<QProgressDialog*>());
      if (dialog != nullptr && dialog->isVisible() && !cancelled) {
        QVERIFY(dialog->labelText().contains(path));
        cancelled = true;
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
      }
    });
    driver.start(20);
    Click(FForm->buHash);
    driver.stop();
    QVERIFY(cancelled);
    QVERIFY(FErrors.isEmpty());
    QCOMPARE(FForm->Memo1->toPlainText(), QStringLiteral("kept"));
    // Had the click on Copy Clip got through, the clipboard would now hold "kept".
    QCOMPARE(Clipboard().AsText(), QStringLiteral("before"));
    QVERIFY(!HoldsOpen(path));
    QVERIFY(FForm->isVisible());
  }

  void theProgressDialogShowsTheTimeLeftUnderAWholeTitle() {
    // MD2 takes seconds over 48 MiB: the estimate appears after a second, weighed by each pass's cost.
    const QString path = SparseFile("big.bin", qint64{48} << 20);
    FForm->eFileName->setText(path);
    QString estimate;
    int percentAtEstimate = -1;
    bool wholeTitle = false;
    QTimer driver;
    connect(&driver, &QTimer::timeout, [&] {
      auto* dialog = FForm->findChild<QProgressDialog*>();
      // Does nothing until the dialog is on screen, and nothing more once an estimate has been
      // caught.
      if (dialog == nullptr || !dialog->isVisible() || !estimate.isEmpty()) return;
      // Measured again on each tick up to the estimate, so the value kept belongs to the dialog as
      // it looked then. The 100 pixels are room beside the title's text.
      wholeTitle = dialog->width() > dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + 100;
      if (!dialog->labelText().contains(QStringLiteral("About "))) return;
      // Label and progress are read before the click, because cancelling ends the dialog; the
      // click also saves waiting for the remaining passes.
      estimate = dialog->labelText();
      percentAtEstimate = dialog->value() * 100 / dialog->maximum();
      QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    });
    driver.start(50);
    Click(FForm->buHash);
    driver.stop();
    QVERIFY(wholeTitle);
    // Accepts "About 42 s left" or "About 1 min 5 s left", on a line of its own at the end of the
    // label.
    QVERIFY2(estimate.contains(QRegularExpression(QStringLiteral("\\nAbout \\d+ (s|min \\d+ s) left$"))),
             qPrintable(estimate));
    QVERIFY(estimate.startsWith(QStringLiteral("Hashing \"") + path));
    // The division drops fractions, so at least one whole percent must be done when the estimate
    // first appears.
    QVERIFY(percentAtEstimate > 0);
    QVERIFY(FErrors.isEmpty());
  }

  void closingTheWindowWhileHashingCancelsAndThenCloses() {
    const QString path = SparseFile("big.bin", qint64{64} << 20);
    FForm->eFileName->setText(path);
    // Closes the window from inside the running command, since Click() below does not return
    // before hashing has ended.
    QTimer::singleShot(100, FForm.get(), [this] { FForm->close(); });
    Click(FForm->buHash);
    QVERIFY(FErrors.isEmpty());
    QVERIFY(!HoldsOpen(path));
    // The window may close only some turns of the event loop after the command has returned, so
    // this waits instead of checking once.
    QTRY_VERIFY(!FForm->isVisible());
    QVERIFY(FForm->Memo1->toPlainText().isEmpty());
  }

  void droppingAFilePutsItsPathIntoTheEditWithoutHashing() {
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile("/some folder/dropped file.txt")});
    // In a scrolling widget such as the memo the viewport lies under the mouse and receives the
    // drag events, so they are sent there.
    QWidget* target = FForm->Memo1->viewport();
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // The events only point to the data and do not own it, so it is freed here, after the last of
    // them has been handled.
    delete data;
    QCOMPARE(FForm->eFileName->text(), QStringLiteral("/some folder/dropped file.txt"));
    QVERIFY(FForm->Memo1->toPlainText().isEmpty());
  }

  // Checksum files dropped open the Check window, one for each, as --check does; the other file
  // goes into the edit.
  void droppingChecksumFilesOpensACheckWindowForEach() {
    const QString data = WriteFile("abc.txt", "abc");
    const QByteArray line = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  abc.txt\n";
    const QString sums = WriteFile("SHA256SUMS", line);
    const QString sidecar = WriteFile("abc.txt.sha256", line);
    auto* mime = new QMimeData;
    // The plain file stands between the two checksum files, so it must be told apart by what it
    // is, not by its place in the list.
    mime->setUrls({QUrl::fromLocalFile(sums), QUrl::fromLocalFile(data), QUrl::fromLocalFile(sidecar)});
    QWidget* target = FForm->Memo1->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    delete mime;
    QList<TCheckWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<TCheckWindow*>(widget)) windows << window;
    QCOMPARE(windows.size(), 2);
    QStringList titles;
    for (TCheckWindow* window : windows) {
      // The check goes on after the drop has returned, so the rows are read only once it has
      // finished.
      QTRY_VERIFY(!window->Running());
      QCOMPARE(window->Model()->rowCount(), 1);
      QCOMPARE(window->Model()->Result(0), TRowResult::Ok);
      // Taken before close(), after which the pointer must not be used again.
      titles << window->windowTitle();
      window->close();  // deletes itself
    }
    // Qt promises no order for the top-level widgets. Sorting by character code puts the capital S
    // before the small a.
    titles.sort();
    QCOMPARE(titles, QStringList({QStringLiteral("Check Checksums — SHA256SUMS"),
                                  QStringLiteral("Check Checksums — abc.txt.sha256")}));
    QCOMPARE(FForm->eFileName->text(), data);
    QVERIFY(FForm->Memo1->toPlainText().isEmpty());
  }

  void theTitleIsTheExecutableNameCutAtItsFirstPeriod() {
    // The folder is dropped, the rest is cut at the first period, and letters after the first
    // become small: QuorvelHash.EXE gives Quorvelhash, and My.Tool.v2 gives My.
    QCOMPARE(TitleFromExecutable("/usr/bin/quorvelhash"), QStringLiteral("quorvelhash"));
    QCOMPARE(TitleFromExecutable("C:/Tools/QuorvelHash.EXE"), QStringLiteral("Quorvelhash"));
    QCOMPARE(TitleFromExecutable("/opt/My.Tool.v2"), QStringLiteral("My"));
  }
};

int RunCheckWindowTests(int argc, char** argv);
int RunCreateDialogTests(int argc, char** argv);
int RunExportWindowTests(int argc, char** argv);
int RunFilesWindowTests(int argc, char** argv);

int main(int argc, char** argv) {
  // Must exist before any test object makes a window, and must outlive them all: the five suites
  // share this one application in one process.
  TApplication application(argc, argv);
  Application->Initialize();
  TFormTest test;
  // qExec() returns the number of failed tests. Adding the results up lets every suite run even
  // after a failure, and the sum becomes the exit status.
  int failed = QTest::qExec(&test, argc, argv);
  failed += RunCheckWindowTests(argc, argv);
  failed += RunCreateDialogTests(argc, argv);
  failed += RunExportWindowTests(argc, argv);
  failed += RunFilesWindowTests(argc, argv);
  return failed;
}

#include "FormTest.moc"
