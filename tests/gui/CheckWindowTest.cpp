// The Check window driven in process, offscreen: what it reads, what it shows, what it copies.
#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>
#include <string>
#include <thread>

#include "main/CheckWindow.h"
#include "rtl/Processors.h"
#include "sums/ChecksumCheck.h"

namespace {

const QByteArray kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const QByteArray kAbcMd4 = "a448017aaf21d8525fc10ae87aa6729d";  // untagged: found by trying after MD5

}  // namespace

class TCheckWindowTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<QTemporaryDir> FDir;  // one for each test
  QString FPreviousDir;

  QString WriteFile(const QString& AName, const QByteArray& AData) {
    QDir().mkpath(QFileInfo(FDir->filePath(AName)).path());
    QFile file(FDir->filePath(AName));
    if (!file.open(QIODevice::WriteOnly) || file.write(AData) != AData.size())
      qFatal("cannot write %s", qPrintable(AName));
    return file.fileName();
  }

  // The window on AFiles, run to its end.
  static std::unique_ptr<TCheckWindow> Checked(const QStringList& AFiles) {
    auto window = std::make_unique<TCheckWindow>(AFiles);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy finished(window.get(), &TCheckWindow::Finished);
    window->show();
    window->Start();
    if (!finished.wait(60000)) qFatal("the check did not finish");
    return window;
  }

  static int Rows(const TCheckWindow& AWindow, TRowResult AResult) {
    int count = 0;
    for (int row = 0; row < AWindow.Model()->rowCount(); ++row) count += AWindow.Model()->Result(row) == AResult;
    return count;
  }

private slots:
  void init() {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FPreviousDir = QDir::currentPath();
    QDir::setCurrent(FDir->path());
  }
  void cleanup() { QDir::setCurrent(FPreviousDir); }

  // As `quorvelhash --check <(cat SHA256SUMS)`: the checksum file is a pipe, named /dev/fd/N. It is
  // read once (two readers would split its lines), and its names are found from the current folder.
  void aPipeIsReadOnceAndItsNamesResolveFromTheCurrentFolder() {
    WriteFile("a.txt", "abc");
    constexpr int kLines = 20000;
    QByteArray sums;
    for (int i = 0; i < kLines; ++i) sums += kAbcSha256 + "  a.txt\n";
    int pipe[2];
    QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
    std::thread writer([&] {
      for (qsizetype at = 0; at < sums.size();) {
        const ssize_t n = ::write(pipe[1], sums.constData() + at, static_cast<std::size_t>(sums.size() - at));
        if (n <= 0) break;
        at += n;
      }
      ::close(pipe[1]);
    });
    const auto window = Checked({QStringLiteral("/dev/fd/%1").arg(pipe[0])});
    writer.join();
    ::close(pipe[0]);
    QCOMPARE(window->Model()->rowCount(), kLines);
    QCOMPARE(Rows(*window, TRowResult::Ok), kLines);
    QCOMPARE(window->ResultsText().count(QStringLiteral("a.txt: OK\r\n")), kLines);
    QVERIFY(window->ErrorMessages().isEmpty());
  }

  // Find New Files: the same table with rows of their own for the files no line lists, and a move
  // told from a new file; Add New Files writes only after a Yes, then shows the folder as it now is.
  void findNewFilesThenAddThemAfterAYes() {
    WriteFile("a.txt", "abc");
    WriteFile("c.txt", "moved");  // listed as b.txt
    WriteFile("n.txt", "new");
    const QByteArray listed =
        kAbcSha256 + "  a.txt\n" + QCryptographicHash::hash("moved", QCryptographicHash::Sha256).toHex() + "  b.txt\n";
    const QString sums = WriteFile("SHA256SUMS", listed);
    const auto window = Checked({sums});
    QCOMPARE(Rows(*window, TRowResult::Missing), 1);
    QSignalSpy finished(window.get(), &TCheckWindow::Finished);
    window->buFindNewFiles->click();
    QVERIFY(finished.wait(60000));
    QCOMPARE(window->Model()->rowCount(), 3);
    QCOMPARE(Rows(*window, TRowResult::Ok), 1);
    QCOMPARE(Rows(*window, TRowResult::Moved), 1);
    QCOMPARE(Rows(*window, TRowResult::New), 1);
    QCOMPARE(Rows(*window, TRowResult::Missing), 0);
    QVERIFY(window->ResultsText().startsWith(QStringLiteral("a.txt: OK\r\nc.txt: MOVED from b.txt\r\nn.txt: NEW\r\n")));
    QVERIFY(window->ResultsText().contains(QStringLiteral("WARNING: 1 file is not listed\r\n")));
    QVERIFY(window->lSummary->text().contains(QStringLiteral("1 new, 0 missing, 1 moved")));
    const auto icon = [&](int ARow) {
      return window->Model()->data(window->Model()->index(ARow, TCheckResultsModel::colResult), Qt::DecorationRole);
    };
    const auto algorithm = [&](int ARow) {
      return window->Model()
          ->data(window->Model()->index(ARow, TCheckResultsModel::colAlgorithm), Qt::DisplayRole)
          .toString();
    };
    QCOMPARE(algorithm(1), QStringLiteral("SHA-256"));  // the moved file was found by its old line's algorithm
    QCOMPARE(algorithm(2), QString());
    QVERIFY(icon(1).isValid() && icon(2).isValid());
    QVERIFY(icon(1).value<QIcon>().cacheKey() != icon(2).value<QIcon>().cacheKey());

    QStringList asked;
    window->FConfirm = [&](const QString& AQuestion, bool AOfferPrune) {
      asked << AQuestion;
      Q_UNUSED(AOfferPrune);
      return TCheckWindow::TAddAnswer{false, true};
    };
    window->buAddNewFiles->click();
    QCOMPARE(asked.size(), 1);
    QVERIFY(!window->Running());
    QFile file(sums);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), listed);
    file.close();

    bool offered = false;
    window->FConfirm = [&](const QString&, bool AOfferPrune) {
      offered = AOfferPrune;
      return TCheckWindow::TAddAnswer{true, false};
    };
    window->buAddNewFiles->click();
    QVERIFY(finished.wait(60000));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), listed + QCryptographicHash::hash("moved", QCryptographicHash::Sha256).toHex() +
                                 "  c.txt\n" + QCryptographicHash::hash("new", QCryptographicHash::Sha256).toHex() +
                                 "  n.txt\n");
    QCOMPARE(Rows(*window, TRowResult::Ok), 3);
    QVERIFY(offered);                                 // b.txt is gone
    QCOMPARE(Rows(*window, TRowResult::Missing), 1);  // b.txt: its content is listed under c.txt now
    QVERIFY(window->Messages().contains(QStringLiteral("n.txt: added")));
    file.close();

    // Asked for, the line of the file that is gone goes too; nothing is left to offer after it.
    window->FConfirm = [&](const QString&, bool AOfferPrune) {
      offered = AOfferPrune;
      return TCheckWindow::TAddAnswer{true, true};
    };
    window->buAddNewFiles->click();
    QVERIFY(finished.wait(60000));
    QVERIFY(offered);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kAbcSha256 + "  a.txt\n" +
                                 QCryptographicHash::hash("moved", QCryptographicHash::Sha256).toHex() + "  c.txt\n" +
                                 QCryptographicHash::hash("new", QCryptographicHash::Sha256).toHex() + "  n.txt\n");
    QCOMPARE(Rows(*window, TRowResult::Missing), 0);
    QVERIFY(window->Messages().contains(QStringLiteral("b.txt: removed")));
    window->buAddNewFiles->click();
    QVERIFY(finished.wait(60000));
    QVERIFY(!offered);
  }

  // Every message about a checksum file itself is in the window, errors in red, and the summary does
  // not read as a success.
  void messagesAboutAChecksumFileAreShownAndTheSummaryIsNoSuccess_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // written unless "-"
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << "gone/SUMS" << QByteArray("-") << "No such file or directory";
    QTest::newRow("a folder") << "." << QByteArray("-") << "Is a directory";
    QTest::newRow("no checksum lines") << "notes.txt" << QByteArray("just some text\n")
                                       << "no properly formatted checksum lines found";
    QTest::newRow("empty") << "SUMS" << QByteArray() << "no properly formatted checksum lines found";
    QTest::newRow("a character device") << "/dev/zero" << QByteArray("-") << "/dev/zero";
  }
  void messagesAboutAChecksumFileAreShownAndTheSummaryIsNoSuccess() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    const QString path = name.startsWith(u'/') ? name : FDir->filePath(name);
    if (content != "-") WriteFile(name, content);
    const auto window = Checked({path});
    QCOMPARE(window->ErrorMessages().size(), 1);
    QVERIFY2(window->ErrorMessages().constFirst().contains(error), qPrintable(window->ErrorMessages().join('\n')));
    QVERIFY(window->teMessages->isVisibleTo(window.get()));
    QVERIFY(window->teMessages->toHtml().contains(QStringLiteral("#c00000")));
    QVERIFY2(window->lSummary->text().startsWith(QStringLiteral("1 checksum file could not be read")),
             qPrintable(window->lSummary->text()));
    QVERIFY(!window->lStatus->text().startsWith(QStringLiteral("Done")));
    QVERIFY(window->pbProgress->value() < window->pbProgress->maximum());
    // Copy Results still holds the command line's lines.
    QVERIFY(window->ResultsText().contains(window->ErrorMessages().constFirst() + "\r\n"));
  }

  void theOpenPgpWarningIsShownNotAsAnError() {
    WriteFile("ok.txt", "abc");
    const QString signed_ = WriteFile("SIGNED", "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + kAbcSha256 +
                                                    "  ok.txt\n-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE\n"
                                                    "=abcd\n-----END PGP SIGNATURE-----\n");
    const auto window = Checked({signed_});
    QCOMPARE(window->ErrorMessages(), QStringList());
    QCOMPARE(window->Messages().size(), 1);
    // Its signature was checked: the verdict in place of the warning (it is no signature gpgv reads).
    QVERIFY(window->Messages().constFirst().contains(QStringLiteral("SIGNED: Signature: not verified")));
    QCOMPARE(window->Banner(), TSignatureBanner::NotVerified);
    QVERIFY(window->teMessages->isVisibleTo(window.get()));
    QCOMPARE(window->lSummary->text(), QStringLiteral("1 OK"));
  }

  // The banner above the table through its states, with a checksum file signed by the real minisign:
  // amber without the key, green once Use Key File gives it, red when a digest was changed.
  void theSignatureBannerShowsTheVerdictAndAKeyFileChecksAgain() {
    const QString minisign = QStringLiteral("/usr/bin/minisign");
    if (!QFile::exists(minisign)) QSKIP("minisign is not installed");
    WriteFile("ok.txt", "abc");
    const QString sums = WriteFile("SUMS", kAbcSha256 + "  ok.txt\n");
    const QString pub = FDir->filePath(QStringLiteral("m.pub"));
    const QString sec = FDir->filePath(QStringLiteral("m.sec"));
    QCOMPARE(QProcess::execute(minisign, {"-G", "-W", "-p", pub, "-s", sec}), 0);
    QCOMPARE(QProcess::execute(minisign, {"-S", "-s", sec, "-m", sums, "-x", sums + ".minisig"}), 0);

    const auto window = Checked({sums});
    QCOMPARE(window->Banner(), TSignatureBanner::NotVerified);
    QVERIFY(window->lSignature->isVisibleTo(window.get()));
    QVERIFY(window->buUseKeyFile->isVisibleTo(window.get()));
    QVERIFY(window->lSignature->text().contains(QStringLiteral("Signature: not verified")));
    QCOMPARE(Rows(*window, TRowResult::Ok), 1);  // checked as unsigned

    QSignalSpy finished(window.get(), &TCheckWindow::Finished);
    window->UseKeyFile(pub);
    QVERIFY(finished.wait(60000));
    QCOMPARE(window->Banner(), TSignatureBanner::Good);
    QVERIFY(window->lSignature->text().contains(QStringLiteral("Signature: good, by the key in ") + pub));
    QCOMPARE(window->ErrorMessages(), QStringList());
    QCOMPARE(Rows(*window, TRowResult::Ok), 1);

    WriteFile("SUMS", kAbcMd4 + "  ok.txt\n");  // the signature is of the other digest
    window->Start();
    QVERIFY(finished.wait(60000));
    QCOMPARE(window->Banner(), TSignatureBanner::Bad);
    QVERIFY(window->lSignature->text().contains(QStringLiteral("Signature: BAD")));
    QCOMPARE(window->Model()->rowCount(), 0);  // no file of it is checked
    QVERIFY(window->ErrorMessages().join('\n').contains(QStringLiteral("Signature: BAD")));

    QFile::remove(sums + ".minisig");  // unsigned: no banner at all
    window->Start();
    QVERIFY(finished.wait(60000));
    QCOMPARE(window->Banner(), TSignatureBanner::Hidden);
    QVERIFY(!window->lSignature->isVisibleTo(window.get()));
    QCOMPARE(window->Messages(), QStringList());
  }

  // A downloaded checksum file that names /etc/shadow or ../../etc/passwd: each such row is marked
  // and one warning line says how many; the check itself goes on as the command line's.
  void namesThatLeaveTheFolderAreMarked() {
    const QString outside = WriteFile("outside.txt", "abc");
    WriteFile("list/ok.txt", "abc");
    QDir().mkpath(FDir->filePath("list/sub"));
    const QString sums =
        WriteFile("list/SHA256SUMS", kAbcSha256 + "  ok.txt\n" + kAbcSha256 + "  ../outside.txt\n" + kAbcSha256 + "  " +
                                         QFile::encodeName(outside) + "\n" + kAbcSha256 + "  sub/../ok.txt\n" +
                                         kAbcSha256 + "  sub/../../outside.txt\n" + kAbcSha256 + "  ./ok.txt\n");
    const auto window = Checked({sums});
    const TCheckResultsModel& model = *window->Model();
    QCOMPARE(Rows(*window, TRowResult::Ok), 6);
    QList<bool> marked;
    for (int row = 0; row < model.rowCount(); ++row) marked << model.Outside(row);
    QCOMPARE(marked, QList<bool>({false, true, true, false, true, false}));
    QVERIFY(model.data(model.index(1, TCheckResultsModel::colResult), Qt::DisplayRole)
                .toString()
                .contains(QStringLiteral("outside")));
    QVERIFY(!model.data(model.index(1, TCheckResultsModel::colName), Qt::DecorationRole).isNull());
    QCOMPARE(window->Messages().size(), 1);
    QVERIFY(window->Messages().constFirst().startsWith(QStringLiteral("WARNING: 3 names in")));
    QVERIFY(window->ErrorMessages().isEmpty());
    // The command line does not warn: Copy Results stays its output.
    QVERIFY(!window->ResultsText().contains(QStringLiteral("outside its folder")));
    // "Only problems" keeps them in view.
    window->cbOnlyProblems->setChecked(true);
    QCOMPARE(window->tvResults->model()->rowCount(), 3);
  }

  // Closing the window while it checks stops the check and joins its thread at once: no file stays
  // open and nothing runs on behind a closed window.
  void closingWhileCheckingStopsTheCheck() {
    const QString big = WriteFile("big.bin", {});
    QVERIFY(QFile::resize(big, qint64{1} << 30));
    const QString sums = WriteFile("MD2SUMS", "MD2 (big.bin) = " + QByteArray(32, '0') + "\n");
    TCheckWindow window({sums});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy finished(&window, &TCheckWindow::Finished);
    window.show();
    window.Start();
    QTest::qWait(200);
    QVERIFY(window.Running());
    QElapsedTimer closing;
    closing.start();
    window.close();
    QVERIFY(!window.Running());
    QVERIFY(closing.elapsed() < 5000);  // MD2 over a gibibyte takes far longer than a cancel
    QCoreApplication::processEvents();
    QVERIFY(finished.isEmpty());  // the end of a closed window's check is not delivered
  }

  // Copy Results is made from the rows: it must equal the lines the check engine gives, in order,
  // for every kind of row and a checksum file that fails among others.
  void copyResultsEqualsTheCheckEnginesLines() {
    WriteFile("ok.txt", "abc");
    WriteFile("bad.txt", "changed");
    const QString first = WriteFile("FIRST", kAbcSha256 + "  ok.txt\n" + kAbcSha256 + "  bad.txt\n" + kAbcSha256 +
                                                 "  gone.txt\nnot a line\n" + kAbcMd4 + "  ok.txt\n" +
                                                 "WHIRLPOOL (ok.txt) = " + QByteArray(128, '0') + "\n" + kAbcSha256 +
                                                 "  with\\\\backslash\n");
    const QString empty = WriteFile("EMPTY", "nothing here\n");
    const QString second = WriteFile("SECOND", kAbcSha256 + "  ok.txt\n");
    const std::vector<std::string> lists = {first.toStdString(), FDir->filePath("MISSING").toStdString(),
                                            empty.toStdString(), second.toStdString()};
    TCheckOptions options;
    options.FLookup = TNameLookup::ListFolderOnly;
    TCheckTally tally;
    TResultsText expected;
    RunCheck(lists, options, ProcessorCount(), {}, tally,
             [&](const TCheckOutcome& AOutcome) { expected.Add(AOutcome); });
    QStringList files;
    for (const auto& list : lists) files << QString::fromStdString(list);
    const auto window = Checked(files);
    QCOMPARE(window->ResultsText(), QString::fromStdString(expected.Text("\r\n")));
    QVERIFY(window->ResultsText().contains(QStringLiteral("ok.txt: OK (MD4)\r\n")));
    QCOMPARE(window->ErrorMessages().size(), 2);  // the missing list and the one without lines
    QVERIFY(window->lSummary->text().startsWith(QStringLiteral("2 checksum files could not be read")));
  }

  // "Only problems" set, Copy Results copies the rows shown, as --quiet prints them; a sorted
  // table copies in its order.
  void copyResultsCopiesWhatIsShown() {
    WriteFile("ok.txt", "abc");
    WriteFile("bad.txt", "changed");
    const QString sums = WriteFile("SHA256SUMS", kAbcSha256 + "  ok.txt\n" + kAbcSha256 + "  bad.txt\n" + kAbcSha256 +
                                                     "  gone.txt\n" + kAbcSha256 + "  ok.txt\n");
    const auto window = Checked({sums});
    const QString all = window->ResultsText();
    QVERIFY(all.startsWith(QStringLiteral("ok.txt: OK\r\nbad.txt: FAILED\r\n")));
    window->cbOnlyProblems->setChecked(true);
    QStringList quiet = all.split(QStringLiteral("\r\n"));
    quiet.removeAll(QStringLiteral("ok.txt: OK"));
    QCOMPARE(window->ResultsText(), quiet.join(QStringLiteral("\r\n")));
    QVERIFY(window->ResultsText().startsWith(QStringLiteral("bad.txt: FAILED\r\ngone.txt: FAILED open or read\r\n")));
    window->tvResults->sortByColumn(TCheckResultsModel::colName, Qt::AscendingOrder);
    QVERIFY(window->ResultsText().startsWith(QStringLiteral("bad.txt: FAILED\r\ngone.txt: FAILED open or read\r\n")));
    window->tvResults->sortByColumn(TCheckResultsModel::colName, Qt::DescendingOrder);
    QVERIFY(window->ResultsText().startsWith(QStringLiteral("gone.txt: FAILED open or read\r\nbad.txt: FAILED\r\n")));
    window->cbOnlyProblems->setChecked(false);
    window->tvResults->sortByColumn(-1, Qt::AscendingOrder);
    QCOMPARE(window->ResultsText(), all);
  }

  // Every result has its mark; a cancelled check shows a row for each entry it did not check, as
  // many as the summary counts.
  void everyRowHasItsMarkAndACancelledCheckShowsWhatItDidNotCheck() {
    WriteFile("ok.txt", "abc");
    WriteFile("bad.txt", "changed");
    const QString sums =
        WriteFile("SHA256SUMS", kAbcSha256 + "  ok.txt\n" + kAbcSha256 + "  bad.txt\n" + kAbcSha256 + "  gone.txt\n");
    const auto checked = Checked({sums});
    for (int row = 0; row < 3; ++row) {
      const QModelIndex result = checked->Model()->index(row, TCheckResultsModel::colResult);
      QVERIFY2(!checked->Model()->data(result, Qt::DecorationRole).value<QIcon>().isNull(),
               qPrintable(checked->Model()->data(result, Qt::DisplayRole).toString()));
    }
    QCOMPARE(Rows(*checked, TRowResult::Missing), 1);

    const QString big = WriteFile("big.bin", {});
    QVERIFY(QFile::resize(big, qint64{1} << 30));
    QByteArray lines = "MD2 (big.bin) = " + QByteArray(32, '0') + "\n";
    for (int i = 0; i < 5; ++i) lines += "MD2 (big.bin) = " + QByteArray(32, '1') + "\n";
    const QString md2 = WriteFile("MD2SUMS", lines);
    TCheckWindow window({md2});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy finished(&window, &TCheckWindow::Finished);
    window.show();
    window.Start();
    QTest::qWait(300);
    QVERIFY(window.Running());
    window.buCancel->click();
    QVERIFY(finished.wait(30000));
    const int notChecked = Rows(window, TRowResult::NotChecked);
    QVERIFY(notChecked > 0);
    QCOMPARE(window.Model()->rowCount(), 6);
    QVERIFY2(window.lSummary->text().contains(QStringLiteral("%1 not checked").arg(notChecked)),
             qPrintable(window.lSummary->text()));
    const QModelIndex last = window.Model()->index(5, TCheckResultsModel::colResult);
    QCOMPARE(window.Model()->data(last, Qt::DisplayRole).toString(), QStringLiteral("not checked (cancelled)"));
    QVERIFY(!window.Model()->data(last, Qt::DecorationRole).value<QIcon>().isNull());
    window.cbOnlyProblems->setChecked(true);
    QCOMPARE(window.tvResults->model()->rowCount(), 6 - Rows(window, TRowResult::Ok));
  }
};

int RunCheckWindowTests(int argc, char** argv) {
  TCheckWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "CheckWindowTest.moc"
