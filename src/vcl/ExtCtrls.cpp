// The labelled edit.
#include "ExtCtrls.h"

#include <QEvent>
#include <QFontMetrics>

#include "Forms.h"

// Keeps a separate label widget lined up with the edit. The label is a sibling, not a child,
// because it lies outside the edit's own rectangle. Every setter and every event that can shift
// the edit or its font ends in PlaceLabel, which works out the position afresh from the edit's
// current geometry.
TLabeledEdit::TLabeledEdit(QWidget* AParent) : QLineEdit(AParent), FEditLabel(new QLabel(AParent)) {
  // The form's scaling leaves the label alone: its place follows from the edit's.
  FEditLabel->setProperty("PlacedByOwner", true);
  FEditLabel->setBuddy(this);
}

void TLabeledEdit::SetEditLabelCaption(const QString& AText) {
  FEditLabel->setText(AText);
  PlaceLabel();
}

void TLabeledEdit::SetLabelPosition(TLabelPosition APosition) {
  FLabelPosition = APosition;
  PlaceLabel();
}

void TLabeledEdit::SetLabelSpacing(int ASpacing) {
  FLabelSpacing = ASpacing;
  PlaceLabel();
}

bool TLabeledEdit::event(QEvent* AEvent) {
  // The base class handles the event first, so the label is placed from the settled state.
  const bool result = QLineEdit::event(AEvent);
  switch (AEvent->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::Show:
    case QEvent::ParentChange:
      PlaceLabel();
      break;
    default:
      break;
  }
  return result;
}

void TLabeledEdit::PlaceLabel() {
  if (FEditLabel->parentWidget() != parentWidget()) FEditLabel->setParent(parentWidget());
  FEditLabel->setFont(font());
  FEditLabel->adjustSize();
  // Rounded to the nearest pixel: a font twice the design height turns a spacing of 3 into 6.
  const int spacing =
      (FLabelSpacing * QFontMetrics(font()).height() + TForm::kDesignTextHeight / 2) / TForm::kDesignTextHeight;
  const QRect edit = geometry();
  const QSize label = FEditLabel->size();
  switch (FLabelPosition) {
    case lpAbove:
      FEditLabel->move(edit.left(), edit.top() - label.height() - spacing);
      break;
    case lpBelow:
      // QRect's bottom() is the last row inside the edit, hence the + 1; right() is alike.
      FEditLabel->move(edit.left(), edit.bottom() + 1 + spacing);
      break;
    case lpLeft:
      FEditLabel->move(edit.left() - label.width() - spacing, edit.top() + (edit.height() - label.height()) / 2);
      break;
    case lpRight:
      FEditLabel->move(edit.right() + 1 + spacing, edit.top() + (edit.height() - label.height()) / 2);
      break;
  }
}
