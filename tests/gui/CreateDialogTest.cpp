// The Create Checksum File dialog driven in process, offscreen: where it writes and what it asks.
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include "main/CreateDialog.h"
#include "report/AlgorithmLookup.h"

class TCreateDialogTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<QTemporaryDir> FDir;  // one for each test
  QStringList FQuestions;
  bool FAnswer = true;
  std::unique_ptr<TCreateChecksumDialog> FDialog;

  QString WriteFile(const QString& AName, const QByteArray& AData) {
    QDir().mkpath(QFileInfo(FDir->filePath(AName)).path());
    QFile file(FDir->filePath(AName));
    if (!file.open(QIODevice::WriteOnly) || file.write(AData) != AData.size())
      qFatal("cannot write %s", qPrintable(AName));
    return file.fileName();
  }
  static QByteArray Read(const QString& APath) {
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Create with ADestination typed in; whether the run started and, when it did, its result.
  std::optional<bool> Create(const QString& ADestination) {
    FDialog->eDestination->setText(ADestination);
    QSignalSpy finished(FDialog.get(), &TCreateChecksumDialog::Finished);
    FDialog->buCreateClick();
    if (!FDialog->Running() && finished.isEmpty()) return std::nullopt;
    if (finished.isEmpty() && !finished.wait(30000)) qFatal("the run did not finish");
    return finished.constFirst().constFirst().toBool();
  }

private slots:
  void init() {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FQuestions.clear();
    FAnswer = true;
    TCreateChecksumDialog::SetConfirmHook([this](const QString& AQuestion) {
      FQuestions << AQuestion;
      return FAnswer;
    });
    FDialog = std::make_unique<TCreateChecksumDialog>(QStringList{FDir->filePath("files")});
    FDialog->setAttribute(Qt::WA_DeleteOnClose, false);
    WriteFile("files/a.txt", "abc");
    FDialog->show();
  }
  void cleanup() {
    FDialog.reset();
    TCreateChecksumDialog::SetConfirmHook({});
  }

  // A symbolic link as the destination is written through, as a careful editor saves: the file it
  // points to gets the listing and the link stays a link; the question names the link and its
  // target, also for a link that points to nothing yet.
  void aSymbolicLinkIsWrittenThroughAfterAQuestionThatNamesItsTarget_data() {
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("answer");
    QTest::newRow("to a file, Yes") << true << true;
    QTest::newRow("to a file, No") << true << false;
    QTest::newRow("dangling, Yes") << false << true;
    QTest::newRow("dangling, No") << false << false;
  }
  void aSymbolicLinkIsWrittenThroughAfterAQuestionThatNamesItsTarget() {
    QFETCH(bool, targetExists);
    QFETCH(bool, answer);
    const QString target = FDir->filePath("kept/SUMS");
    QDir().mkpath(FDir->filePath("kept"));
    if (targetExists) WriteFile("kept/SUMS", "old\n");
    const QString link = FDir->filePath("SHA256SUMS");
    QVERIFY(QFile::link(target, link));
    FAnswer = answer;
    const std::optional<bool> result = Create(link);
    QCOMPARE(FQuestions.size(), 1);
    QVERIFY2(FQuestions.constFirst().contains(link) && FQuestions.constFirst().contains(target),
             qPrintable(FQuestions.constFirst()));
    QCOMPARE(FQuestions.constFirst().contains(QStringLiteral("does not exist")), !targetExists);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    if (!answer) {
      QVERIFY(!result.has_value());
      QCOMPARE(QFileInfo::exists(target), targetExists);
      if (targetExists) QCOMPARE(Read(target), QByteArray("old\n"));
      return;
    }
    QCOMPARE(result, std::optional<bool>(true));
    QVERIFY(Read(target).endsWith("  files/a.txt\n") || Read(target).endsWith("  ../files/a.txt\n"));
  }

  // A folder, or anything else that is no file, is refused before a file is hashed.
  void aDestinationThatIsNoFileIsRefusedBeforeHashing_data() {
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "files"
                              << "is a folder";
    QTest::newRow("a link to a folder") << "folder-link"
                                        << "is a folder";
    // Not /dev/null: a dialog with the fault would put a file in its place.
    QTest::newRow("a FIFO") << "fifo"
                            << "is not a regular file";
  }
  void aDestinationThatIsNoFileIsRefusedBeforeHashing() {
    QFETCH(QString, destination);
    QFETCH(QString, reason);
    QVERIFY(QFile::link(FDir->filePath("files"), FDir->filePath("folder-link")));
    QCOMPARE(::mkfifo(QFile::encodeName(FDir->filePath("fifo")).constData(), 0600), 0);
    const QString path = FDir->filePath(destination);
    QVERIFY(!Create(path).has_value());
    QVERIFY(FQuestions.isEmpty());
    QVERIFY2(FDialog->lStatus->text().contains(reason), qPrintable(FDialog->lStatus->text()));
    QVERIFY(FDialog->buCreate->isEnabled());
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(FDir->filePath("fifo")).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
  }

  // A path of thousands of bytes in an error leaves the dialog on the screen; the whole message
  // stays in the tooltip.
  // Every algorithm whose values a checksum file holds is offered, and SHA-256 is chosen; cksum's
  // own (crc, sysv, bsd), which write no checksum-file line, are not.
  void theAlgorithmsOfferedAreThoseOfChecksumFiles() {
    std::vector<std::size_t> offered;
    for (int i = 0; i < FDialog->cbAlgorithm->count(); ++i)
      offered.push_back(FDialog->cbAlgorithm->itemData(i).toULongLong());
    std::vector<std::size_t> hex;
    for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
      if (HasHexValues(ReportAlgorithms()[slot])) hex.push_back(slot);
    }
    QVERIFY(hex.size() < kAlgorithmCount);
    QCOMPARE(offered, hex);
    QCOMPARE(FDialog->cbAlgorithm->currentData().toULongLong(), *SlotForTag("SHA256"));
  }

  void aLongPathInAnErrorKeepsTheDialogOnTheScreen() {
    const QString destination = FDir->filePath("missing/") + QString(6000, u'x') + QStringLiteral("/SHA256SUMS");
    const int before = FDialog->width();
    QSignalSpy finished(FDialog.get(), &TCreateChecksumDialog::Finished);
    QCOMPARE(Create(destination), std::optional<bool>(false));
    const QString message = finished.constFirst().at(1).toString();
    QVERIFY(message.contains(destination));
    QCOMPARE(FDialog->lStatus->toolTip(), message);
    QVERIFY(FDialog->lStatus->text().size() < 400);
    QCoreApplication::processEvents();
    const int screen = FDialog->screen()->availableGeometry().width();
    QVERIFY2(FDialog->minimumSizeHint().width() < screen,
             qPrintable(QString::number(FDialog->minimumSizeHint().width())));
    QCOMPARE(FDialog->width(), before);
  }

  // An entry leaves by the Remove button, the Delete key and the list's context menu, several at
  // once; the file written lists only what stayed, and the default name follows.
  void entriesAreRemovedByTheButtonTheDeleteKeyAndTheContextMenu() {
    WriteFile("b.txt", "b");
    WriteFile("c.txt", "c");
    WriteFile("d.txt", "d");
    WriteFile("e.txt", "e");
    QListWidget* list = FDialog->lbPaths;
    list->addItems(
        {FDir->filePath("b.txt"), FDir->filePath("c.txt"), FDir->filePath("d.txt"), FDir->filePath("e.txt")});
    QVERIFY(!FDialog->buRemove->isEnabled());
    const auto texts = [list] {
      QStringList items;
      for (int i = 0; i < list->count(); ++i) items << QFileInfo(list->item(i)->text()).fileName();
      return items;
    };
    list->setCurrentRow(0);  // the folder "files"
    QVERIFY(FDialog->buRemove->isEnabled());
    QTest::mouseClick(FDialog->buRemove, Qt::LeftButton);
    QCOMPARE(texts(), QStringList({"b.txt", "c.txt", "d.txt", "e.txt"}));

    FDialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FDialog.get()));
    list->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(texts(), QStringList({"b.txt", "d.txt", "e.txt"}));

    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(list->actions().size(), 1);
    QAction* remove = list->actions().constFirst();
    QCOMPARE(remove->text(), QStringLiteral("Remove"));
    list->clearSelection();
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    remove->trigger();
    QCOMPARE(texts(), QStringList({"d.txt"}));
    QVERIFY(!FDialog->buRemove->isEnabled());
    QCOMPARE(FDialog->eDestination->text(), FDir->filePath("SHA256SUMS"));  // no longer in the folder removed

    const QString sums = FDir->filePath("SHA256SUMS");
    QCOMPARE(Create(sums), std::optional<bool>(true));
    QCOMPARE(Read(sums), QByteArray("18ac3e7343f016890c510e93f935261169d9e3f565436429830faf0934f4f8e4  d.txt\n"));
  }
};

int RunCreateDialogTests(int argc, char** argv) {
  TCreateDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "CreateDialogTest.moc"
