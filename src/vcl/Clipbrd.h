// The clipboard.
#pragma once

#include <QString>

#include "rtl/SysUtils.h"

// The clipboard could not take the text.
class EClipboardException : public Exception {
public:
  using Exception::Exception;
};

class TClipboard {
public:
  // The clipboard's text, empty when it holds none.
  QString AsText() const;
  // Empties the clipboard of every format it held and places AText as Unicode text. Raises
  // EClipboardException when the window system did not let the program take the clipboard.
  void SetAsText(const QString& AText);
};

TClipboard& Clipboard();
