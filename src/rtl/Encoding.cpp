// TEncoding: the bytes of a string in a character encoding. None writes a byte-order mark.
#include "Encoding.h"

#include "SysUtils.h"

namespace {

// Turns UTF-16 text into bytes through three encoders without state, each handed out as a pointer
// to one static object that the caller must not delete. The ASCII and UTF-8 encoders share a test
// that tells a surrogate pair from a lone half; its index must lie inside the text. The UTF-16
// encoder splits each code unit as it comes, lone surrogates included.
bool IsPair(std::u16string_view AText, std::size_t AIndex) {
  return AText[AIndex] >= 0xD800 && AText[AIndex] <= 0xDBFF && AIndex + 1 < AText.size() &&
         AText[AIndex + 1] >= 0xDC00 && AText[AIndex + 1] <= 0xDFFF;
}

class TASCIIEncoding final : public TEncoding {
public:
  std::vector<std::uint8_t> GetBytes(std::u16string_view AText) const override {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(AText.size());
    for (std::size_t i = 0; i < AText.size(); ++i) {
      if (AText[i] < 0x80) {
        bytes.push_back(static_cast<std::uint8_t>(AText[i]));
      } else {
        bytes.push_back('?');
        // Steps over the low half, which would otherwise add a second '?' for the same character.
        if (IsPair(AText, i)) ++i;
      }
    }
    return bytes;
  }
};

class TUTF8Encoding final : public TEncoding {
public:
  std::vector<std::uint8_t> GetBytes(std::u16string_view AText) const override {
    // Lone surrogates are replaced here rather than passed through as the bytes they may stand for.
    std::u16string text(AText);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (IsPair(text, i)) {
        ++i;
      } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
        // One code unit replaces one, so the length and the index stay right.
        text[i] = 0xFFFD;
      }
    }
    const std::string utf8 = StringToUTF8(text);
    return {utf8.begin(), utf8.end()};
  }
};

class TUnicodeEncoding final : public TEncoding {
public:
  std::vector<std::uint8_t> GetBytes(std::u16string_view AText) const override {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(AText.size() * 2);
    for (const char16_t c : AText) {
      // U+20AC gives the bytes AC 20.
      bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
  }
};

}  // namespace

const TEncoding* TEncoding::ASCII() {
  static const TASCIIEncoding encoding;
  return &encoding;
}

const TEncoding* TEncoding::UTF8() {
  static const TUTF8Encoding encoding;
  return &encoding;
}

const TEncoding* TEncoding::Unicode() {
  static const TUnicodeEncoding encoding;
  return &encoding;
}
