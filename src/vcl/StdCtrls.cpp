// Standard controls: the push button and the memo.
#include "StdCtrls.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {

const QEvent::Type kClickEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

// --- TButton ---

TButton::TButton(QWidget* AParent) : QPushButton(AParent) {
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] { QCoreApplication::postEvent(this, new QEvent(kClickEvent)); });
}

bool TButton::event(QEvent* AEvent) {
  if (AEvent->type() == kClickEvent) {
    emit OnClick();
    return true;
  }
  return QPushButton::event(AEvent);
}

// --- TMemo ---

TMemo::TMemo(QWidget* AParent) : QPlainTextEdit(AParent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
}

void TMemoLines::Clear() { FMemo.clear(); }

void TMemoLines::Add(const QString& AText) {
  // A last line that the user typed without a line break is ended first.
  const QString held = FMemo.document()->toRawText();
  QString text = AText + u'\n';
  if (!held.isEmpty() && held.back() != QChar::ParagraphSeparator) text.prepend(u'\n');
  QTextCursor cursor(FMemo.document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
}

QString TMemoLines::Text() const {
  // The raw text keeps the characters as typed (no non-breaking space becomes a blank); blocks are
  // separated by U+2029, a line break inside a block (Shift+Enter) is U+2028.
  QString text = FMemo.document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return text;
}

int TMemoLines::Count() const {
  const QString text = Text();
  if (text.isEmpty()) return 0;
  return static_cast<int>(text.count(QStringLiteral("\r\n"))) + (text.endsWith(QStringLiteral("\r\n")) ? 0 : 1);
}
