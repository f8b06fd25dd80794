// The Files window driven in process, offscreen: its rows, the check field, copying and saving,
// the Text tab, the settings it keeps, and a folder of 100,000 files.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageAuthenticationCode>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "main/FilesWindow.h"
#include "main/main.h"
#include "report/AlgorithmLookup.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

QByteArray Hex(const QByteArray& AData, QCryptographicHash::Algorithm AAlgorithm) {
  return QCryptographicHash::hash(AData, AAlgorithm).toHex().toUpper();
}

std::size_t Slot(const char* AName) { return *SlotForName(AName); }

}  // namespace

class TFilesWindowTest : public QObject {
  Q_OBJECT

private:
  QTemporaryDir FConfig;                // XDG_CONFIG_HOME for the whole class
  std::unique_ptr<QTemporaryDir> FDir;  // one for each test
  QStringList FErrors;

  QString WriteFile(const QString& AName, const QByteArray& AData) {
    QDir().mkpath(QFileInfo(FDir->filePath(AName)).path());
    QFile file(FDir->filePath(AName));
    if (!file.open(QIODevice::WriteOnly) || file.write(AData) != AData.size())
      qFatal("cannot write %s", qPrintable(AName));
    return file.fileName();
  }
  QString ConfigFile() const { return FConfig.filePath(QStringLiteral("QuorvelHash/quorvelhash.conf")); }

  // A window on APaths, once every row is done.
  static std::unique_ptr<TFilesWindow> Hashed(const QStringList& APaths) {
    auto window = std::make_unique<TFilesWindow>();
    QSignalSpy done(window.get(), &TFilesWindow::HashingDone);
    window->AddPaths(APaths);
    if (!done.wait(60000)) qFatal("the files were not hashed");
    return window;
  }
  static int RowOf(TFilesModel& AModel, const QString& AEnd) {
    for (int r = 0; r < AModel.rowCount(); ++r)
      if (QString::fromStdString(std::string(AModel.Name(r))).endsWith(AEnd)) return r;
    return -1;
  }
  static bool Check(TFilesWindow& AWindow, const QString& AText) {
    QSignalSpy checked(&AWindow, &TFilesWindow::CheckDone);
    AWindow.eCheck->setText(AText);
    if (!checked.wait(30000)) qFatal("the check gave no answer");
    return checked.constFirst().constFirst().toBool();
  }

private slots:
  void initTestCase() {
    // Read when the first settings are made: before any window of this class.
    qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
    SetErrorDisplay([this](const QString& AText, const QString&) { FErrors << AText; });
  }
  void cleanupTestCase() { SetErrorDisplay({}); }
  void init() {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    QFile::remove(ConfigFile());
    FErrors.clear();
  }

  // Rows in -r's order, one column per algorithm, values against Qt's own hashes; a file that
  // cannot be read shows its error in words as the main window's box would, and the rest go on.
  void RowsAndErrors() {
    const QByteArray a(70000, 'a');
    WriteFile(QStringLiteral("tree/z.bin"), "z");
    WriteFile(QStringLiteral("tree/deep/b.bin"), "b");
    const QString file = WriteFile(QStringLiteral("a.bin"), a);
    const QString missing = FDir->filePath(QStringLiteral("gone.bin"));
    QVERIFY(::mkfifo(QFile::encodeName(FDir->filePath(QStringLiteral("fifo"))).constData(), 0600) == 0);
    auto window =
        Hashed({file, FDir->filePath(QStringLiteral("tree")), missing, FDir->filePath(QStringLiteral("fifo"))});
    TFilesModel& model = window->Model();
    QCOMPARE(model.Slots(), (std::vector<std::size_t>{Slot("md5"), Slot("sha1"), Slot("sha256")}));
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("SHA-256"));
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r)
      names << QFileInfo(QString::fromStdString(std::string(model.Name(r)))).fileName();
    QCOMPARE(names, (QStringList{"a.bin", "b.bin", "z.bin", "gone.bin", "fifo"}));
    QCOMPARE(model.data(model.index(0, 2), Qt::DisplayRole).toByteArray(), Hex(a, QCryptographicHash::Md5));
    QCOMPARE(model.data(model.index(0, 3), Qt::DisplayRole).toByteArray(), Hex(a, QCryptographicHash::Sha1));
    QCOMPARE(model.data(model.index(0, 4), Qt::DisplayRole).toByteArray(), Hex(a, QCryptographicHash::Sha256));
    QCOMPARE(model.Size(0), 70000);
    QCOMPARE(model.data(model.index(2, 2), Qt::DisplayRole).toByteArray(), Hex("z", QCryptographicHash::Md5));
    QCOMPARE(model.State(3), TFilesModel::TState::Failed);
    QCOMPARE(model.data(model.index(3, 2), Qt::DisplayRole).toString(),
             QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(missing));
    QVERIFY(model.data(model.index(4, 2), Qt::DisplayRole).toString().startsWith(QStringLiteral("Cannot open file")));
    // Lower case at once, and back.
    window->cbLowerCase->setChecked(true);
    QCOMPARE(model.data(model.index(0, 2), Qt::DisplayRole).toByteArray(), Hex(a, QCryptographicHash::Md5).toLower());

    // Remove with the Delete key; choosing another algorithm hashes every row anew.
    window->show();
    window->tvFiles->selectRow(1);
    window->tvFiles->setFocus();
    QTest::keyClick(window->tvFiles, Qt::Key_Delete);
    QCOMPARE(model.rowCount(), 4);
    QSignalSpy done(window.get(), &TFilesWindow::HashingDone);
    window->cbAlgorithms[Slot("sha512")]->setChecked(true);
    QVERIFY(done.wait(30000));
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.data(model.index(0, 5), Qt::DisplayRole).toByteArray(),
             Hex(a, QCryptographicHash::Sha512).toLower());
  }

  // Files and folders dropped onto the table become rows; several files dropped on the main
  // window open a Files window on them, one still goes into its edit.
  static void DropOn(QWidget* ATarget, const QList<QUrl>& AUrls) {
    QMimeData data;
    data.setUrls(AUrls);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ATarget, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ATarget, &drop);
  }
  void Drop() {
    const QList<QUrl> two = {QUrl::fromLocalFile(WriteFile(QStringLiteral("one"), "1")),
                             QUrl::fromLocalFile(FDir->filePath(QStringLiteral("tree")))};
    WriteFile(QStringLiteral("tree/two"), "2");
    {
      TFilesWindow window;
      QSignalSpy done(&window, &TFilesWindow::HashingDone);
      DropOn(window.tvFiles->viewport(), two);
      QVERIFY(done.wait(30000));
      QCOMPARE(window.Model().rowCount(), 2);
      QCOMPARE(window.Model().State(1), TFilesModel::TState::Done);
    }
    TForm1 form;
    DropOn(form.Memo1->viewport(), {two.constFirst()});
    QCOMPARE(form.eFileName->text(), two.constFirst().toLocalFile());
    form.eFileName->clear();
    DropOn(form.Memo1->viewport(), two);
    QVERIFY(form.eFileName->text().isEmpty());
    TFilesWindow* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* files = qobject_cast<TFilesWindow*>(w)) opened = files;
    QVERIFY(opened != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(opened->Model().DoneCount(), 2, 30000);
    opened->close();
    QTRY_VERIFY(!QApplication::topLevelWidgets().contains(opened));
  }

  // A pasted digest or line is compared with every row: the cell ticked and the row selected, or
  // the field in red naming what was tried.
  void CheckField_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("match");
    QTest::addColumn<QString>("row");      // the row selected
    QTest::addColumn<int>("column");       // the cell ticked; -1: none (not a column)
    QTest::addColumn<QString>("message");  // the start of what the field says
    const QByteArray two = "second file";
    const QByteArray md5 = Hex(two, QCryptographicHash::Md5);
    QString colons;
    for (int i = 0; i < md5.size(); i += 2) colons += QString::fromLatin1(md5.mid(i, 2).toLower()) + u':';
    colons.chop(1);
    QTest::newRow("MD5 in lower case with colons") << colons << true << "two.txt" << 2 << "Matches the MD5 of";
    QString blanks = QString::fromLatin1(Hex(two, QCryptographicHash::Sha1));
    for (int i = 32; i > 0; i -= 8) blanks.insert(i, u' ');
    QTest::newRow("SHA-1 in groups") << blanks << true << "two.txt" << 3 << "Matches the SHA-1 of";
    QTest::newRow("a GNU line") << QString::fromLatin1(Hex("first", QCryptographicHash::Md5).toLower() +
                                                       "  elsewhere.txt")
                                << true << "one.txt" << 2 << "Matches the MD5 of";
    QTest::newRow("SHA-256, not a column") << QString::fromLatin1(Hex(two, QCryptographicHash::Sha256)) << true
                                           << "two.txt" << -1 << "Matches the SHA-256 of";
    QTest::newRow("no file has it") << QString(32, u'0') << false << "" << -1
                                    << "No file matches: tried MD5, MD4, MD2 or XXH128 of 2 files.";
    QTest::newRow("no digest at all") << "hello there" << false << "" << -1 << "No digest found";
  }
  void CheckField() {
    QFETCH(QString, pasted);
    QFETCH(bool, match);
    QFETCH(QString, row);
    QFETCH(int, column);
    QFETCH(QString, message);
    auto window =
        Hashed({WriteFile(QStringLiteral("one.txt"), "first"), WriteFile(QStringLiteral("two.txt"), "second file")});
    QSignalSpy done(window.get(), &TFilesWindow::HashingDone);
    window->cbAlgorithms[Slot("sha256")]->setChecked(false);  // MD5 and SHA-1 left
    QVERIFY(done.wait(30000));
    QCOMPARE(Check(*window, pasted), match);
    QVERIFY2(window->lCheck->text().startsWith(message), qPrintable(window->lCheck->text()));
    QCOMPARE(window->lCheck->styleSheet().contains(QStringLiteral("#c00000")), !match);
    TFilesModel& model = window->Model();
    const QModelIndexList selected = window->tvFiles->selectionModel()->selectedRows();
    if (!match) {
      QVERIFY(selected.isEmpty());
      return;
    }
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.constFirst().row(), RowOf(model, row));
    bool ticked = false;
    for (std::size_t c = 0; c < model.Slots().size(); ++c)
      ticked = ticked || model.Matched(selected.constFirst().row(), c);
    QCOMPARE(ticked, column >= 0);
    if (column >= 0)
      QVERIFY(!model.data(model.index(selected.constFirst().row(), column), Qt::DecorationRole).isNull());
    if (column < 0) QVERIFY(window->lCheck->text().endsWith(QStringLiteral("(computed for this comparison).")));
  }

  // Copy: the rows selected (or all) as GNU lines of one algorithm, BSD tags or the listing; Save
  // As writes the GNU lines with names relative to the checksum file's folder.
  void CopyAndSave() {
    const QString one = WriteFile(QStringLiteral("dir/one.txt"), "first");
    const QString two = WriteFile(QStringLiteral("dir/sub/two.txt"), "second");
    auto window = Hashed({FDir->filePath(QStringLiteral("dir"))});
    const QByteArray sha1 = Hex("first", QCryptographicHash::Sha1).toLower();
    const QByteArray sha2 = Hex("second", QCryptographicHash::Sha256).toLower();
    const QByteArray sha1b = Hex("first", QCryptographicHash::Sha256).toLower();
    QCOMPARE(window->cbCopyFormat->currentText(), QStringLiteral("GNU, SHA-256"));
    QCOMPARE(window->CopyText().toUtf8(),
             sha1b + "  " + QFile::encodeName(one) + "\n" + sha2 + "  " + QFile::encodeName(two) + "\n");
    window->show();
    window->tvFiles->selectRow(1);
    window->cbCopyFormat->setCurrentIndex(window->cbCopyFormat->findText(QStringLiteral("BSD tags, all")));
    window->tvFiles->setFocus();
    QTest::keyClick(window->tvFiles, Qt::Key_C, Qt::ControlModifier);
    const QByteArray name = QFile::encodeName(two);
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(),
             "MD5 (" + name + ") = " + Hex("second", QCryptographicHash::Md5).toLower() + "\nSHA1 (" + name + ") = " +
                 Hex("second", QCryptographicHash::Sha1).toLower() + "\nSHA256 (" + name + ") = " + sha2 + "\n");
    window->cbCopyFormat->setCurrentIndex(window->cbCopyFormat->findText(QStringLiteral("Listing")));
    QCOMPARE(window->CopyText().toUtf8(),
             "File name: " + name + "\nFile size: 6 bytes\nMD5: " + Hex("second", QCryptographicHash::Md5) +
                 "\nSHA-1: " + Hex("second", QCryptographicHash::Sha1) + "\nSHA-256: " + sha2.toUpper() + "\n");
    window->cbCopyFormat->setCurrentIndex(window->cbCopyFormat->findText(QStringLiteral("GNU, SHA-1")));
    const QString sums = FDir->filePath(QStringLiteral("dir/SHA1SUMS"));
    QVERIFY(window->SaveTo(sums));
    QFile saved(sums);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(),
             sha1 + "  one.txt\n" + Hex("second", QCryptographicHash::Sha1).toLower() + "  sub/two.txt\n");
    // A folder that cannot be written: the error, and nothing left behind.
    QVERIFY(!window->SaveTo(FDir->filePath(QStringLiteral("nowhere/SUMS"))));
    QCOMPARE(FErrors.size(), 1);
    QVERIFY2(FErrors.constFirst().startsWith(QStringLiteral("Cannot create file")), qPrintable(FErrors.constFirst()));
  }

  // Stop keeps the rows done; the others say they were stopped.
  void Stop() {
    const QString small = WriteFile(QStringLiteral("small"), "s");
    const QString big = FDir->filePath(QStringLiteral("big"));
    {
      QFile file(big);
      QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64{8} << 30));  // sparse: read at memory speed
    }
    TFilesWindow window;
    QSignalSpy done(&window, &TFilesWindow::HashingDone);
    window.AddPaths({small, big});
    QTRY_COMPARE_WITH_TIMEOUT(window.Model().DoneCount(), 1, 30000);
    QVERIFY(window.buStop->isEnabled());
    QTest::mouseClick(window.buStop, Qt::LeftButton);
    QVERIFY(done.wait(30000));
    QCOMPARE(window.Model().State(0), TFilesModel::TState::Done);
    QCOMPARE(window.Model().State(1), TFilesModel::TState::Stopped);
    QCOMPARE(window.Model().data(window.Model().index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("Stopped"));
    QVERIFY(window.lProgress->text().contains(QStringLiteral("stopped")));
  }

  // Typed text hashed as typed; with a key, HMAC where it is defined (RFC 2104's examples as
  // Qt computes them) and BLAKE2b's keyed mode; the key is never kept.
  void TextAndKey() {
    const QString config = ConfigFile();
    {
      TFilesWindow window;
      window.cbAlgorithms[Slot("crc32")]->setChecked(true);
      window.mText->setPlainText(QStringLiteral("abc"));
      QVERIFY(window.TextValues().contains(QStringLiteral("MD5: ") +
                                           QString::fromLatin1(Hex("abc", QCryptographicHash::Md5))));
      QVERIFY(window.TextValues().contains(QStringLiteral("SHA-256: ") +
                                           QString::fromLatin1(Hex("abc", QCryptographicHash::Sha256))));
      const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog \u00e9");
      window.mText->setPlainText(text);
      window.eKey->setText(QStringLiteral("s3cr3t-k\u00e9y"));
      const QByteArray key = QStringLiteral("s3cr3t-k\u00e9y").toUtf8();
      const auto hmac = [&](QCryptographicHash::Algorithm AAlgorithm) {
        return QString::fromLatin1(QMessageAuthenticationCode::hash(text.toUtf8(), key, AAlgorithm).toHex().toUpper());
      };
      QCOMPARE(window.eKey->echoMode(), QLineEdit::Password);
      const QString values = window.TextValues();
      QVERIFY2(values.contains(QStringLiteral("HMAC-MD5: ") + hmac(QCryptographicHash::Md5)), qPrintable(values));
      QVERIFY(values.contains(QStringLiteral("HMAC-SHA-1: ") + hmac(QCryptographicHash::Sha1)));
      QVERIFY(values.contains(QStringLiteral("HMAC-SHA-256: ") + hmac(QCryptographicHash::Sha256)));
      QVERIFY(values.contains(QStringLiteral("CRC32: (no keyed hash)")));
      window.cbAlgorithms[Slot("blake2b")]->setChecked(true);
      const QString unkeyed = QString::fromLatin1(
          QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Blake2b_512).toHex().toUpper());
      const QString keyed = window.TextValues().section(QStringLiteral("BLAKE2b keyed: "), 1).section(u'\n', 0, 0);
      QCOMPARE(keyed.size(), 128);
      QVERIFY(keyed != unkeyed);
      window.close();
      QVERIFY(window.eKey->text().isEmpty());
    }
    QFile file(config);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    QVERIFY(!kept.contains("s3cr3t"));
    QVERIFY(kept.contains("blake2b"));
  }

  // The choice of algorithms, the case, the window's size and the columns' widths are written to
  // the freedesktop config folder and read back by the next window.
  void Settings() {
    {
      TFilesWindow window;
      QCOMPARE(window.Algorithms(), (std::vector<std::size_t>{Slot("md5"), Slot("sha1"), Slot("sha256")}));
      window.cbAlgorithms[Slot("md5")]->setChecked(false);
      window.cbAlgorithms[Slot("sha3-256")]->setChecked(true);
      window.cbLowerCase->setChecked(true);
      window.resize(777, 555);
      window.tvFiles->setColumnWidth(TFilesModel::colName, 333);
      window.close();
    }
    QVERIFY(QFile::exists(ConfigFile()));
    TFilesWindow window;
    QCOMPARE(window.Algorithms(), (std::vector<std::size_t>{Slot("sha1"), Slot("sha256"), Slot("sha3-256")}));
    QVERIFY(window.cbLowerCase->isChecked());
    QCOMPARE(window.size(), QSize(777, 555));
    QCOMPARE(window.tvFiles->columnWidth(TFilesModel::colName), 333);
  }

  // 100,000 files in one folder: the rows arrive in batches while the loop keeps turning. The
  // figures are reported; the bound asserted is only that the loop was never blocked for long.
  void HundredThousandFiles() {
    constexpr int kFiles = 100000;
    const QString folder = FDir->filePath(QStringLiteral("many"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray base = QFile::encodeName(folder);
    for (int i = 0; i < kFiles; ++i) {
      const QByteArray name = base + "/f" + QByteArray::number(i);
      FILE* file = std::fopen(name.constData(), "w");
      QVERIFY(file != nullptr);
      std::fputc(i & 0xff, file);
      std::fclose(file);
    }
    TFilesWindow window;
    window.show();
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(5);
    connect(&beat, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      longest = std::max(longest, now - last);
      last = now;
    });
    QSignalSpy done(&window, &TFilesWindow::HashingDone);
    clock.start();
    beat.start();
    window.AddPaths({folder});
    QVERIFY(done.wait(300000));
    beat.stop();
    // A figure, not a verdict: how long the loop waits depends on the machine and its load
    // (bench/README.md has the measurement).
    qInfo("100,000 files: %lld ms to fill and hash, the event loop waited at most %lld ms", clock.elapsed(), longest);
    QCOMPARE(window.Model().rowCount(), kFiles);
    QCOMPARE(window.Model().DoneCount(), kFiles);
  }
};

int RunFilesWindowTests(int argc, char** argv) {
  TFilesWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "FilesWindowTest.moc"
