// How names and error messages are shown to the user.
#include "Messages.h"

namespace {

std::u16string Hex(unsigned AValue, int ADigits) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text(static_cast<std::size_t>(ADigits), u'0');
  for (int i = ADigits - 1; i >= 0; --i, AValue >>= 4) text[static_cast<std::size_t>(i)] = kDigits[AValue & 0xF];
  return text;
}

}  // namespace

std::u16string EscapeControlCharacters(std::u16string_view AText) {
  std::u16string result;
  result.reserve(AText.size());
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    if (c == u'\t') {
      result += u"\\t";
    } else if (c == u'\n') {
      result += u"\\n";
    } else if (c == u'\r') {
      result += u"\\r";
    } else if (c < 0x20 || c == 0x7F) {
      result += u"\\x" + Hex(c, 2);
    } else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      result += u"\\u" + Hex(c, 4);
    } else if (c >= 0xDC80 && c <= 0xDC9F && (i == 0 || AText[i - 1] < 0xD800 || AText[i - 1] > 0xDBFF)) {
      // A byte 0x80..0x9F of a name that is not UTF-8, kept as a lone surrogate (the second half
      // of a pair is a character of its own): written out as that byte, a terminal takes it for a
      // C1 control character.
      result += u"\\x" + Hex(c & 0xFFU, 2);
    } else {
      result.push_back(c);
    }
  }
  return result;
}

std::u16string DisplayedMessage(std::u16string AMessage) {
  AMessage = EscapeControlCharacters(AMessage);
  if (!AMessage.empty() && AMessage.back() > u'.') AMessage.push_back(u'.');
  return AMessage;
}
