// The ASCII character tests and case changes that checksum lines and algorithm names are read with:
// never the locale's, since a checksum file means the same bytes everywhere.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

// By a table, not by three ranges: a digest's digits and letters alternate at random, and the
// branches of the ranges were mispredicted at every other character (a tenth of a check's user time
// on many small files went to scanning its lines' digests).
inline constexpr std::array<bool, 256> kIsHexDigit = [] {
  std::array<bool, 256> digits{};
  for (const char c : std::string_view("0123456789abcdefABCDEF")) digits[static_cast<unsigned char>(c)] = true;
  return digits;
}();

inline bool IsHexDigit(char AChar) { return kIsHexDigit[static_cast<unsigned char>(AChar)]; }

inline bool IsBlank(char AChar) { return AChar == ' ' || AChar == '\t'; }

inline char Upper(char AChar) { return AChar >= 'a' && AChar <= 'z' ? static_cast<char>(AChar - 'a' + 'A') : AChar; }
inline char Lower(char AChar) { return AChar >= 'A' && AChar <= 'Z' ? static_cast<char>(AChar - 'A' + 'a') : AChar; }

inline bool SameIgnoringCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

inline std::string UpperHex(std::string_view AHex) {
  std::string hex(AHex);
  std::transform(hex.begin(), hex.end(), hex.begin(), Upper);
  return hex;
}

inline std::string LowerHex(std::string_view AHex) {
  std::string hex(AHex);
  std::transform(hex.begin(), hex.end(), hex.begin(), Lower);
  return hex;
}

inline bool AllHex(std::string_view AText) {
  return !AText.empty() && std::all_of(AText.begin(), AText.end(), IsHexDigit);
}

// A character of an algorithm's tag as checksum lines write it ("SHA2-256", "BLAKE2b", "sha3_256").
inline bool IsTagCharacter(char AChar) {
  return (AChar >= '0' && AChar <= '9') || (AChar >= 'a' && AChar <= 'z') || (AChar >= 'A' && AChar <= 'Z') ||
         AChar == '-' || AChar == '_' || AChar == '/';
}
