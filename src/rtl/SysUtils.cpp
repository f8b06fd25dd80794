// Exceptions, text conversion and file-name helpers of the run-time layer.
#include "SysUtils.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

// Converts text between UTF-8 bytes and UTF-16, and builds full file names and system error texts
// on top of that. The two converters mirror each other, so bytes that are no valid UTF-8 survive
// the trip in and out. ExpandFileName and SysErrorMessage pass what the system returns through
// UTF8ToString. An Exception converts its message once, on construction, so that what() can return
// a pointer into a stored string; FMessage is declared before FWhat and is therefore filled when
// FWhat is built from it.
Exception::Exception(std::u16string AMessage) : FMessage(std::move(AMessage)), FWhat(StringToUTF8(FMessage)) {}

namespace {

constexpr char32_t kReplacementChar = 0xFFFD;
constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF stand for the bytes 0x80..0xFF

void AppendUTF16(std::u16string& VText, char32_t ACodePoint) {
  if (ACodePoint < 0x10000) {
    VText.push_back(static_cast<char16_t>(ACodePoint));
  } else {
    // U+1F600 leaves v = 0xF600: its upper bits 0x3D give 0xD83D, its lower ten bits 0x200 give
    // 0xDE00.
    const char32_t v = ACodePoint - 0x10000;
    VText.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
    VText.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
  }
}

void AppendUTF8(std::string& VText, char32_t ACodePoint) {
  if (ACodePoint < 0x80) {
    VText.push_back(static_cast<char>(ACodePoint));
  } else if (ACodePoint < 0x800) {
    VText.push_back(static_cast<char>(0xC0 | (ACodePoint >> 6)));
    VText.push_back(static_cast<char>(0x80 | (ACodePoint & 0x3F)));
  } else if (ACodePoint < 0x10000) {
    // U+20AC is split into 4, 6 and 6 bits here and becomes E2 82 AC.
    VText.push_back(static_cast<char>(0xE0 | (ACodePoint >> 12)));
    VText.push_back(static_cast<char>(0x80 | ((ACodePoint >> 6) & 0x3F)));
    VText.push_back(static_cast<char>(0x80 | (ACodePoint & 0x3F)));
  } else {
    VText.push_back(static_cast<char>(0xF0 | (ACodePoint >> 18)));
    VText.push_back(static_cast<char>(0x80 | ((ACodePoint >> 12) & 0x3F)));
    VText.push_back(static_cast<char>(0x80 | ((ACodePoint >> 6) & 0x3F)));
    VText.push_back(static_cast<char>(0x80 | (ACodePoint & 0x3F)));
  }
}

// Length of the valid UTF-8 sequence at the start of AText, or 0 when it is not one. Overlong
// forms, surrogates and values above U+10FFFF are invalid.
std::size_t ValidSequenceLength(std::string_view AText, char32_t& VCodePoint) {
  // AText must not be empty; UTF8ToString calls this only while text is left.
  const auto b0 = static_cast<unsigned char>(AText[0]);
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    VCodePoint = b0;
    return 1;
  }
  // C0 and C1 could only begin overlong forms, 80 to BF are continuation bytes, and F5 upwards
  // would exceed U+10FFFF, so all of these fall through to 0.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1Fu, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0Fu, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07u, min = 0x10000;
  } else {
    return 0;
  }
  if (AText.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(AText[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // The lead byte alone does not exclude everything: E0 80 80 decodes to 0, below the minimum
  // 0x800, ED A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  VCodePoint = cp;
  return len;
}

}  // namespace

std::u16string UTF8ToString(std::string_view AText) {
  std::u16string result;
  result.reserve(AText.size());
  while (!AText.empty()) {
    char32_t cp = 0;
    const std::size_t len = ValidSequenceLength(AText, cp);
    if (len == 0) {
      // Only one byte is consumed, so decoding resumes at the very next one. The byte 0xE9 becomes
      // U+DCE9; bytes below 0x80 are always valid and never get here.
      result.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(AText[0])));
      AText.remove_prefix(1);
    } else {
      AppendUTF16(result, cp);
      AText.remove_prefix(len);
    }
  }
  return result;
}

std::string StringToUTF8(std::u16string_view AText) {
  std::string result;
  result.reserve(AText.size());
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (AText[i + 1] - 0xDC00u);
      AppendUTF8(result, cp);
      // Skips the low half, which on its own could lie in U+DC80..U+DCFF and be written as a raw
      // byte.
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      // This range has to be tested before the general surrogate test below, which includes it and
      // would write U+FFFD instead.
      result.push_back(static_cast<char>(c - kEscapeBase));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUTF8(result, kReplacementChar);
    } else {
      AppendUTF8(result, c);
    }
  }
  return result;
}

std::u16string ExpandFileName(const std::u16string& AFileName) {
  if (AFileName.empty()) return {};
  std::u16string path = AFileName;
  if (path.front() != u'/') {
    std::vector<char> cwd(4096);
    // ERANGE means the buffer is too small, so it is doubled until the folder fits.
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE) return AFileName;  // no current folder to expand against
      cwd.resize(cwd.size() * 2);
    }
    path = UTF8ToString(cwd.data()) + u'/' + path;
  }
  // Lexical clean-up: split on '/', drop empty and "." parts, let ".." remove its predecessor.
  std::vector<std::u16string> parts;
  // The path begins with a slash by now, so the first part starts at 1. The loop ends once start
  // has passed the size.
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find(u'/', start);
    if (end == std::u16string::npos) end = path.size();
    std::u16string part = path.substr(start, end - start);
    if (part == u"..") {
      // At the root there is nothing to remove: "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::u16string result;
  for (const auto& part : parts) result += u'/' + part;
  // An empty result is the root, and a slash at the end of the name is kept: "/a/b/../" gives
  // "/a/".
  if (result.empty() || (path.back() == u'/' && result.back() != u'/')) result += u'/';
  return result;
}

std::u16string TrimTrailingBlanksAndPeriods(std::u16string AText) {
  while (!AText.empty() && (AText.back() <= u' ' || AText.back() == u'.' || AText.back() == u'\x7F')) AText.pop_back();
  return AText;
}

std::u16string SysErrorMessage(int AErrorCode) {
  char buffer[256];
  // GNU strerror_r: returns the text, which may or may not be stored in the buffer.
  const char* text = ::strerror_r(AErrorCode, buffer, sizeof buffer);
  return TrimTrailingBlanksAndPeriods(UTF8ToString(text));
}
