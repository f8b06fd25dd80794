// A digest's spellings.
#include "DigestText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "report/AsciiText.h"

// Converts a digest between pasted hex, bare upper-case hex and padded base64. The functions share
// no state, so they can be called in any order. Base64OfHex checks nothing and counts on bare hex
// digits such as NormalizedDigest returns, while HexOfBase64 checks length, padding and digits
// itself, against the byte count its caller expects.
std::optional<std::string> NormalizedDigest(std::string_view ADigest) {
  std::string hex;
  for (const char c : ADigest) {
    if (IsBlank(c) || c == ':') continue;
    if (!IsHexDigit(c)) return std::nullopt;
    hex.push_back(Upper(c));
  }
  if (hex.empty()) return std::nullopt;
  return hex;
}

namespace {

constexpr std::string_view kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int HexValue(char AChar) {
  if (AChar >= '0' && AChar <= '9') return AChar - '0';
  // AChar must be a hex digit already, as nothing is checked here: 'f' becomes 'F' - 'A' + 10 =
  // 15.
  return Upper(AChar) - 'A' + 10;
}

}  // namespace

std::string Base64OfHex(std::string_view AHex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < AHex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(HexValue(AHex[i]) * 16 + HexValue(AHex[i + 1])));
  }
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (count > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
    if (count > 2) group |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k) {
      // A group of count bytes fills count + 1 digits and the rest is padding: the single byte FF
      // gives 63 and 48, so "/w==".
      text.push_back(k <= count ? kBase64Digits[(group >> (18 - 6 * k)) & 63] : '=');
    }
  }
  return text;
}

std::optional<std::string> HexOfBase64(std::string_view ABase64, std::size_t AByteCount) {
  // 16 bytes need (16 + 2) / 3 * 4 = 24 characters, the last (3 - 16 % 3) % 3 = 2 of them padding.
  if (AByteCount == 0 || ABase64.size() != (AByteCount + 2) / 3 * 4) return std::nullopt;
  const std::size_t padding = (3 - AByteCount % 3) % 3;
  std::string bytes;
  for (std::size_t i = 0; i < ABase64.size(); i += 4) {
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = ABase64[i + k];
      const bool padded = i + 4 == ABase64.size() && k >= 4 - padding;
      // Rejects both a '=' before the padding and a digit in its place.
      if (padded != (c == '=')) return std::nullopt;
      const std::size_t value = padded ? 0 : kBase64Digits.find(c);
      if (value == std::string_view::npos) return std::nullopt;
      group = group << 6 | static_cast<std::uint32_t>(value);
    }
    for (std::size_t k = 0; k < 3; ++k) bytes.push_back(static_cast<char>((group >> (16 - 8 * k)) & 0xFF));
  }
  // The bits that padding leaves over must be zero: one digest has one spelling.
  for (std::size_t k = AByteCount; k < bytes.size(); ++k) {
    if (bytes[k] != 0) return std::nullopt;
  }
  bytes.resize(AByteCount);
  static constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::string hex;
  for (const char b : bytes) {
    // The cast keeps a byte of 0x80 or more from becoming a negative index where char is signed.
    hex.push_back(kHexDigits[static_cast<unsigned char>(b) >> 4]);
    hex.push_back(kHexDigits[static_cast<unsigned char>(b) & 15]);
  }
  return hex;
}
