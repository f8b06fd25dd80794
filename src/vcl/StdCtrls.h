// Standard controls: the push button and the memo.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

// A push button whose OnClick runs after the click has been handled by Qt: the click is posted
// back to the button and OnClick is emitted from the button's own event handler. An exception
// that leaves the handler therefore reaches the application object without unwinding through the
// toolkit's own click handling (which is built without exception support and would leak).
class TButton : public QPushButton {
  Q_OBJECT

public:
  explicit TButton(QWidget* AParent = nullptr);

signals:
  void OnClick();

protected:
  bool event(QEvent* AEvent) override;
};

class TMemo;

// The lines of a memo. Text is the memo's whole text as the control holds it, with a carriage
// return and a line feed for every line break; Add appends a line followed by a line break.
class TMemoLines {
public:
  explicit TMemoLines(TMemo& AMemo) : FMemo(AMemo) {}

  void Clear();
  void Add(const QString& AText);
  QString Text() const;
  int Count() const;

private:
  TMemo& FMemo;
};

// A multi-line edit: long lines wrap at its width, a vertical scroll bar only, and Tab moves the
// focus to the next control instead of inserting a tab.
class TMemo : public QPlainTextEdit {
  Q_OBJECT

public:
  explicit TMemo(QWidget* AParent = nullptr);

  TMemoLines Lines{*this};
};
