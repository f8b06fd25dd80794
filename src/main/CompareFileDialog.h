// Compare with File…: a second file, picked or dropped onto the dialog, hashed with the report's six
// algorithms on a TBackgroundJob, and each of the six lines of the last report said to be the same
// or different. The memo is not touched.
#pragma once

#include <QDialog>

#include "sums/CompareReport.h"
#include "vcl/BackgroundJob.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TCompareFileDialog : public QDialog {
  Q_OBJECT

public:
  explicit TCompareFileDialog(TLastReport AReport, QWidget* AParent = nullptr);
  ~TCompareFileDialog() override;
  TCompareFileDialog(const TCompareFileDialog&) = delete;
  TCompareFileDialog& operator=(const TCompareFileDialog&) = delete;

  // Hashes AFileName and fills the table; the end is signalled by Finished.
  void Compare(const QString& AFileName);
  bool Running() const { return FJob.Running(); }

  QLabel* lFiles;         // the two files, then the verdict
  QTableWidget* twLines;  // per algorithm: its name, "same" or "different", the other file's value
  QPushButton* buChoose;
  QPushButton* buClose;

signals:
  void Finished();

public slots:  // NOLINT(readability-redundant-access-specifiers): moc reads the slots section
  void buChooseClick();

protected:
  void dragEnterEvent(QDragEnterEvent* AEvent) override;
  void dropEvent(QDropEvent* AEvent) override;

private:
  TLastReport FReport;
  TBackgroundJob FJob;
  QString FOther;
  TReportValues FValues;
};
