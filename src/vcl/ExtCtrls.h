// The labelled edit.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>

// An edit with a label of its own, placed beside it: above, below, left or right, LabelSpacing
// design pixels away (scaled with the edit's font like every other measure of the form). The
// label follows the edit when the edit moves or changes size.
class TLabeledEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString EditLabelCaption READ EditLabelCaption WRITE SetEditLabelCaption)
  Q_PROPERTY(TLabelPosition LabelPosition READ LabelPosition WRITE SetLabelPosition)
  Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)

public:
  enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };
  Q_ENUM(TLabelPosition)

  explicit TLabeledEdit(QWidget* AParent = nullptr);

  QLabel* EditLabel() const { return FEditLabel; }
  QString EditLabelCaption() const { return FEditLabel->text(); }
  void SetEditLabelCaption(const QString& AText);
  TLabelPosition LabelPosition() const { return FLabelPosition; }
  void SetLabelPosition(TLabelPosition APosition);
  int LabelSpacing() const { return FLabelSpacing; }
  void SetLabelSpacing(int ASpacing);

protected:
  bool event(QEvent* AEvent) override;

private:
  void PlaceLabel();

  QLabel* FEditLabel;
  TLabelPosition FLabelPosition = lpAbove;
  int FLabelSpacing = 3;
};
