// Save Results… of the Check window and Compare with File… of the main window, driven in process.
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include "main/CheckResultsExport.h"
#include "main/CheckWindow.h"
#include "main/CompareFileDialog.h"
#include "main/main.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

const QByteArray kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

}  // namespace

// Each test slot runs between init and cleanup, so it starts in an empty temporary folder that is
// also the current directory. The windows are built inside the tests and are gone before cleanup
// removes that folder.
class TExportWindowTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<QTemporaryDir> FDir;
  // The current directory belongs to the whole process, so init keeps the old one here for cleanup
  // to put back.
  QString FPreviousDir;

  // Replaces a file that already exists. The QFile closes on return, so the data is written out
  // before the caller uses the path. A failure ends the process, since QVERIFY cannot return from
  // a function with a result.
  QString WriteFile(const QString& AName, const QByteArray& AData) {
    QFile file(FDir->filePath(AName));
    if (!file.open(QIODevice::WriteOnly) || file.write(AData) != AData.size())
      qFatal("cannot write %s", qPrintable(AName));
    return file.fileName();
  }

  // A file that cannot be opened reads as empty, so the comparison in the calling test fails.
  static QByteArray ReadFile(const QString& APath) {
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

private slots:
  void init() {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FPreviousDir = QDir::currentPath();
    QDir::setCurrent(FDir->path());
  }
  void cleanup() {
    // Leaves the folder before it is deleted; otherwise the process would stand in a directory
    // that no longer exists.
    QDir::setCurrent(FPreviousDir);
    FDir.reset();
  }

  void saveResultsWritesEveryRowAsCsvOrJsonLines() {
    WriteFile("ok.txt", "abc");
    WriteFile("a,\"b\".txt", "not abc");
    // One row for each outcome: a match, a file with other content, and a file that was never
    // written.
    const QString list =
        WriteFile("SHA256SUMS", kAbcSha256 + "  ok.txt\n" + kAbcSha256 + "  a,\"b\".txt\n" + kAbcSha256 + "  gone\n");
    TCheckWindow window({list});
    QSignalSpy finished(&window, &TCheckWindow::Finished);
    window.show();
    window.Start();
    QVERIFY(finished.wait(60000));
    window.cbOnlyProblems->setChecked(true);  // hides the OK row: it is saved all the same

    QCOMPARE(SaveCheckResults(*window.Model(), FDir->filePath("r.csv")), QString());
    const QByteArray csv = ReadFile(FDir->filePath("r.csv"));
    // The second name holds a comma and quotes, so the field is quoted and each inner quote
    // doubled: a,"b".txt becomes "a,""b"".txt". An empty reason still leaves its comma at the end
    // of the row.
    QVERIFY(csv.startsWith(
        "name,algorithm,result,reason\r\nok.txt,SHA-256,OK,\r\n\"a,\"\"b\"\".txt\",SHA-256,FAILED,\r\n"));
    QVERIFY(csv.contains("\r\ngone,SHA-256,"));
    // The header and three rows make four line ends, so the row hidden by the check box is counted
    // too.
    QCOMPARE(csv.count("\r\n"), 4);

    // The upper-case extension must select JSON just as a lower-case one would.
    QCOMPARE(SaveCheckResults(*window.Model(), FDir->filePath("r.JSON")), QString());
    const QList<QByteArray> lines = ReadFile(FDir->filePath("r.JSON")).split('\n');
    QCOMPARE(lines.size(), 4);  // three objects, each ended by LF
    QStringList names;
    for (int i = 0; i < 3; ++i) {
      QJsonParseError error{};
      const QJsonObject object = QJsonDocument::fromJson(lines[i], &error).object();
      QCOMPARE(error.error, QJsonParseError::NoError);
      names << object.value("name").toString();
      QCOMPARE(object.value("algorithm").toString(), QStringLiteral("SHA-256"));
    }
    QCOMPARE(names, (QStringList{"ok.txt", "a,\"b\".txt", "gone"}));

    // A folder that is not there: the error, and no file.
    const QString error = SaveCheckResults(*window.Model(), FDir->filePath("none/r.csv"));
    QVERIFY(error.startsWith(QStringLiteral("Cannot save the results to")));
    QVERIFY(!QFile::exists(FDir->filePath("none/r.csv")));
  }

  void compareWithFileSaysSameOrDifferentForEachOfTheSix() {
    QStringList shown;
    SetMessageDisplay([&](const QString& AText, const QString&, TMsgDlgType) { shown << AText; });
    TForm1 form;
    form.show();
    QCOMPARE(form.miCompareWithFileClick(), nullptr);  // nothing hashed yet: told so
    QCOMPARE(shown.size(), 1);
    SetMessageDisplay({});

    WriteFile("abc.txt", "abc");
    form.eFileName->setText(QStringLiteral("abc.txt"));
    QTest::mouseClick(form.buHash, Qt::LeftButton);
    // Delivers whatever the click posted to the button, so that the memo is filled before it is
    // read on the next line.
    QCoreApplication::sendPostedEvents(form.buHash, 0);
    const QString memo = form.Memo1->toPlainText();
    auto* dialog = qobject_cast<TCompareFileDialog*>(form.miCompareWithFileClick());
    QVERIFY(dialog != nullptr);
    // The same dialog serves both passes, and the second overwrites other.bin. Six rows each time
    // show that the table is refilled, not appended to.
    for (const auto& [content, verdict] : {std::pair{QByteArray("abc"), QStringLiteral("same")},
                                           std::pair{QByteArray("abd"), QStringLiteral("different")}}) {
      QSignalSpy finished(dialog, &TCompareFileDialog::Finished);
      dialog->Compare(WriteFile("other.bin", content));
      QVERIFY(finished.wait(60000));
      QCOMPARE(dialog->twLines->rowCount(), 6);
      for (int row = 0; row < 6; ++row) QCOMPARE(dialog->twLines->item(row, 1)->text(), verdict);
      QCOMPARE(dialog->twLines->item(0, 0)->text(), QStringLiteral("CRC16"));
    }
    QVERIFY(dialog->lFiles->text().endsWith(QStringLiteral("6 of the six values differ.")));
    {  // a file dropped onto the dialog is compared as a chosen one
      QSignalSpy finished(dialog, &TCompareFileDialog::Finished);
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(WriteFile("dropped.bin", "abc"))});
      // Both events only point to the mime data, so it has to outlive them.
      QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(dialog, &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(dialog, &drop);
      QVERIFY(finished.wait(60000));
      // The pass before left "different" in this last row, so "same" proves that the drop started
      // a new comparison.
      QCOMPARE(dialog->twLines->item(5, 1)->text(), QStringLiteral("same"));
      QVERIFY(dialog->lFiles->text().contains(QStringLiteral("dropped.bin")));
    }
    // A file that cannot be read: its error, no rows.
    QSignalSpy finished(dialog, &TCompareFileDialog::Finished);
    dialog->Compare(FDir->filePath("missing"));
    QVERIFY(finished.wait(60000));
    // The six rows of the previous comparison must be gone, not left beside the error.
    QCOMPARE(dialog->twLines->rowCount(), 0);
    QVERIFY(dialog->lFiles->text().contains(QStringLiteral("missing")));
    // None of the four comparisons may have touched the main window's output.
    QCOMPARE(form.Memo1->toPlainText(), memo);
  }
};

// Returns zero when every test passed, as qExec does.
int RunExportWindowTests(int argc, char** argv) {
  TExportWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ExportWindowTest.moc"
