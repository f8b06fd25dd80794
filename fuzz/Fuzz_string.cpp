// The string path: HashString with each encoding (none, ASCII, UTF-8, UTF-16) must hash exactly
// the bytes that an encoder written here, independently, makes of the text; compared through
// CRC-32 (zlib) and SHA-1 (OpenSSL).
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

#include "hash/IdHashCRC.h"
#include "hash/IdHashSHA.h"
#include "rtl/Encoding.h"
#include "support/Oracles.h"
#include "support/Vectors.h"

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The expected bytes: ASCII turns every code point above U+007F into one '?'; UTF-8 encodes code
// points, a lone surrogate as U+FFFD; UTF-16 is the code units, low byte first. No byte-order mark.
TBytes Encode(const std::u16string& AText, int AEncoding) {
  TBytes bytes;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    char32_t cp = AText[i];
    if (AEncoding == 3) {
      bytes.push_back(static_cast<std::uint8_t>(AText[i] & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(AText[i] >> 8));
      continue;
    }
    if (IsHigh(AText[i]) && i + 1 < AText.size() && IsLow(AText[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (AText[i + 1] - 0xDC00u);
      ++i;
    } else if (IsHigh(AText[i]) || IsLow(AText[i])) {
      cp = 0xFFFD;
    }
    if (AEncoding != 2) {  // none given, or ASCII
      bytes.push_back(cp < 0x80 ? static_cast<std::uint8_t>(cp) : '?');
    } else if (cp < 0x80) {
      bytes.push_back(static_cast<std::uint8_t>(cp));
    } else if (cp < 0x800) {
      bytes.push_back(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
      bytes.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      bytes.push_back(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
      bytes.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
      bytes.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    } else {
      bytes.push_back(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
      bytes.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
      bytes.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
      bytes.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    }
  }
  return bytes;
}

const TEncoding* EncodingOf(int AEncoding) {
  switch (AEncoding) {
    case 1:
      return TEncoding::ASCII();
    case 2:
      return TEncoding::UTF8();
    case 3:
      return TEncoding::Unicode();
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  FuzzedDataProvider input(AData, ASize);
  const int encoding = input.ConsumeIntegralInRange(0, 3);
  std::u16string text;
  while (input.remaining_bytes() >= 2) text.push_back(input.ConsumeIntegral<char16_t>());

  const TBytes want = Encode(text, encoding);
  const std::uint32_t crc = TIdHashCRC32().HashValue(text, EncodingOf(encoding));
  const std::string sha = Narrow(TIdHashSHA1().HashStringAsHex(text, EncodingOf(encoding)));
  if (crc != oracle::Crc32(want) || sha != oracle::Digest("SHA1", want)) {
    std::fprintf(stderr, "HashString with encoding %d hashed other bytes than %s\n", encoding, ToHex(want).c_str());
    std::abort();
  }
  return 0;
}
