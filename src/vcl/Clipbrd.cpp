// The clipboard.
#include "Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QString TClipboard::AsText() const {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard != nullptr ? clipboard->text(QClipboard::Clipboard) : QString();
}

void TClipboard::SetAsText(const QString& AText) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) throw EClipboardException(u"Cannot open clipboard: There is no clipboard on this display");
  auto* data = new QMimeData;  // the clipboard takes ownership
  data->setText(AText);
  clipboard->setMimeData(data, QClipboard::Clipboard);
  // The window system may refuse to make this program the clipboard's owner; the text read back
  // then is another program's.
  if (clipboard->text(QClipboard::Clipboard) != AText) {
    throw EClipboardException(u"Cannot open clipboard: The display did not hand the clipboard to this program");
  }
}

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}
