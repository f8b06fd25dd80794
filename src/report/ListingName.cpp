// The name on a listing's "File name:" line, and back.
#include "ListingName.h"

#include <optional>

#include "Messages.h"
#include "rtl/SysUtils.h"

namespace {

std::optional<unsigned> HexValue(std::string_view AText) {
  unsigned value = 0;
  for (const char c : AText) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;  // ListingName writes upper-case digits only
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// The bytes that the escapes of AText stand for; none at an escape that ListingName never writes.
std::optional<std::string> Unescaped(std::string_view AText) {
  std::string name;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '\\') {
      name.push_back(AText[i]);
      continue;
    }
    const std::string_view rest = AText.substr(i + 1);
    if (rest.empty()) return std::nullopt;
    const char kind = rest.front();
    if (kind == '\\' || kind == 't' || kind == 'n' || kind == 'r') {
      name.push_back(kind == '\\' ? '\\' : kind == 't' ? '\t' : kind == 'n' ? '\n' : '\r');
      i += 1;
    } else if (const std::size_t digits = kind == 'x' ? 2 : kind == 'u' ? 4 : 0; digits != 0 && rest.size() > digits) {
      const auto value = HexValue(rest.substr(1, digits));
      if (!value) return std::nullopt;
      // "\xNN" is one byte: a control character, or a byte of a name that is not UTF-8; "\uNNNN" a
      // character, in UTF-8.
      name += kind == 'x' ? std::string(1, static_cast<char>(*value))
                          : StringToUTF8(std::u16string(1, static_cast<char16_t>(*value)));
      i += digits + 1;
    } else {
      return std::nullopt;
    }
  }
  return name;
}

}  // namespace

std::u16string ListingName(std::u16string_view AName) {
  std::u16string text;
  for (;;) {
    const std::size_t backslash = AName.find(u'\\');
    text += EscapeControlCharacters(AName.substr(0, backslash));
    if (backslash == std::u16string_view::npos) return text;
    text += u"\\\\";
    AName.remove_prefix(backslash + 1);
  }
}

std::string NameOfListing(std::string_view AText) {
  if (AText.find('\\') == std::string_view::npos) return std::string(AText);
  const auto name = Unescaped(AText);
  if (name && StringToUTF8(ListingName(UTF8ToString(*name))) == AText) return *name;
  return std::string(AText);
}
