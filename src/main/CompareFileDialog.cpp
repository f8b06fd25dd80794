// Compare with File….
#include "CompareFileDialog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "report/AlgorithmLookup.h"
#include "report/Messages.h"
#include "rtl/SysUtils.h"
#include "sums/FileValues.h"
#include "vcl/Forms.h"

namespace {

// Hashes a second file on a background job and shows, line by line, whether its values equal those
// of a report handed over at construction. The button and a drop both lead to Compare, which
// clears the table, starts the job and returns at once. The job's thread writes FValues, and the
// end callback reads it to fill the table, set the verdict and emit Finished. A call to Compare
// during a run does nothing, so FOther and FValues belong to one run at a time.
QString Shown(const std::u16string& AName) { return QString::fromStdU16String(EscapeControlCharacters(AName)); }

}  // namespace

TCompareFileDialog::TCompareFileDialog(TLastReport AReport, QWidget* AParent)
    : QDialog(AParent), FReport(std::move(AReport)), FJob(this) {
  setWindowTitle(QStringLiteral("Compare with File"));
  // Without this the widget gets no drag or drop events, and the two handlers below would not run.
  setAcceptDrops(true);
  lFiles = new QLabel(this);
  lFiles->setObjectName(QStringLiteral("lFiles"));
  lFiles->setWordWrap(true);
  lFiles->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lFiles->setText(
      QStringLiteral("Compare \"%1\" with a file: choose it, or drop it here.").arg(Shown(FReport.FFileName)));
  twLines = new QTableWidget(0, 3, this);
  twLines->setObjectName(QStringLiteral("twLines"));
  twLines->setHorizontalHeaderLabels({QStringLiteral("Algorithm"), QStringLiteral("Result"), QStringLiteral("Value")});
  twLines->horizontalHeader()->setStretchLastSection(true);
  twLines->verticalHeader()->hide();
  twLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
  buChoose = new QPushButton(QStringLiteral("&Choose File…"), this);
  buClose = new QPushButton(QStringLiteral("Close"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(buChoose);
  buttons->addWidget(buClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lFiles);
  layout->addWidget(twLines, 1);
  layout->addLayout(buttons);
  resize(640, 320);
  connect(buChoose, &QPushButton::clicked, this, &TCompareFileDialog::buChooseClick);
  connect(buClose, &QPushButton::clicked, this, &QDialog::reject);
}

TCompareFileDialog::~TCompareFileDialog() = default;  // the job stops and joins its thread

void TCompareFileDialog::buChooseClick() {
  const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Compare with File"));
  if (!name.isEmpty()) Compare(name);
}

void TCompareFileDialog::Compare(const QString& AFileName) {
  // A second start would reset FOther and FValues while the running job still uses them.
  if (Running()) return;
  FOther = AFileName;
  twLines->setRowCount(0);
  lFiles->setText(QStringLiteral("Hashing \"%1\"…").arg(Shown(AFileName.toStdU16String())));
  buChoose->setEnabled(false);
  // The name is turned into the file system's bytes here and captured by value, so the worker
  // needs neither the caller's string nor FOther.
  const std::string name = QFile::encodeName(AFileName).toStdString();
  FValues = {};
  FJob.Start(
      [this, name](TJobState& VState) {
        THashRequest request;
        request.FPasses = AllPasses();  // the report's six
        // The hashing gets a pointer to the job's own cancel flag, so stopping the job also
        // reaches the middle of a long file.
        request.FCancel = &VState.FCancel;
        request.FOnProgress = [&VState](std::int64_t ADone, std::int64_t ATotal) {
          VState.FTotal = ATotal;
          VState.FDone = ADone;
        };
        HashFileValues(name, request, FValues);
      },
      {},
      [this](const std::exception_ptr& AFailure) {
        buChoose->setEnabled(true);
        // The two-argument arg() replaces both places in one pass, so a "%2" inside the first
        // file's name stays as it is.
        const QString files =
            QStringLiteral("\"%1\" and \"%2\"").arg(Shown(FReport.FFileName), Shown(FOther.toStdU16String()));
        if (AFailure) {
          // An exception_ptr cannot be looked into, so it is thrown again here to sort the
          // failures by type. The table stays empty in this case.
          try {
            std::rethrow_exception(AFailure);
          } catch (const Exception& e) {
            lFiles->setText(QString::fromStdU16String(DisplayedMessage(e.Message())));
          } catch (...) {
            lFiles->setText(QStringLiteral("\"%1\" could not be hashed.").arg(Shown(FOther.toStdU16String())));
          }
          emit Finished();
          return;
        }
        int differ = 0;
        for (std::size_t slot = 0; slot < FReport.FValues.size(); ++slot) {
          // The values are compared as text, slot by slot, so both arrays must hold the algorithms
          // in the same order.
          const bool same = FValues[slot] == FReport.FValues[slot];
          differ += same ? 0 : 1;
          const int row = twLines->rowCount();
          twLines->insertRow(row);
          twLines->setItem(row, 0, new QTableWidgetItem(QString::fromStdU16String(std::u16string(DisplayName(slot)))));
          twLines->setItem(row, 1, new QTableWidgetItem(same ? QStringLiteral("same") : QStringLiteral("different")));
          twLines->setItem(row, 2, new QTableWidgetItem(QString::fromStdU16String(FValues[slot])));
        }
        // Here arg() works on the literal alone, before the names are joined to it, so a percent
        // sign in a file name is not taken for a place marker.
        lFiles->setText(differ == 0 ? files + QStringLiteral(": all six values are the same.")
                                    : files + QStringLiteral(": %1 of the six values differ.").arg(differ));
        emit Finished();
      });
}

void TCompareFileDialog::dragEnterEvent(QDragEnterEvent* AEvent) {
  if (AEvent->mimeData()->hasUrls()) AEvent->acceptProposedAction();
}

void TCompareFileDialog::dropEvent(QDropEvent* AEvent) {
  const auto urls = AEvent->mimeData()->urls();
  // A drag with web addresses passes dragEnterEvent, so the local file test is made here. Of
  // several dropped files the first is used.
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  AEvent->acceptProposedAction();
  Compare(urls.front().toLocalFile());
}
