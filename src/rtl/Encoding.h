// TEncoding: the bytes of a string in a character encoding. None writes a byte-order mark.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class TEncoding {
public:
  TEncoding() = default;
  TEncoding(const TEncoding&) = delete;
  TEncoding& operator=(const TEncoding&) = delete;
  virtual ~TEncoding() = default;

  virtual std::vector<std::uint8_t> GetBytes(std::u16string_view AText) const = 0;

  // 7-bit ASCII: every character above U+007F (a surrogate pair counting as one) becomes '?'.
  static const TEncoding* ASCII();
  // UTF-8; a lone surrogate becomes U+FFFD.
  static const TEncoding* UTF8();
  // UTF-16, low byte first.
  static const TEncoding* Unicode();
};
