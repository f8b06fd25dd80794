// CSV and JSON Lines of files' sizes and digests.
#include "ExportFormats.h"

#include "DigestText.h"
#include "report/AsciiText.h"

namespace {

// The length of the UTF-8 sequence at AText[AAt], or 0 when none starts there: no overlong form,
// no surrogate, nothing beyond U+10FFFF (RFC 3629).
std::size_t Utf8SequenceLength(std::string_view AText, std::size_t AAt) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(AText[i]); };
  // AAt must be inside AText; only the bytes after the lead are checked against its end.
  const unsigned char lead = byte(AAt);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // These limits hold for the second byte alone; later ones may be anything from 80 to BF.
  // Narrowing them by lead byte is what shuts out overlong forms (E0 80), surrogates (ED A0) and
  // values past U+10FFFF (F4 90).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, and the check keeps the loop
  // below inside AText.
  if (AAt + length > AText.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(AAt + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

std::string HexOfBytes(std::string_view ABytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : ABytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

}  // namespace

std::string CsvField(std::string_view AText) {
  // Most fields need no quotes and are returned unchanged; an empty one stays empty.
  if (AText.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(AText);
  std::string quoted = "\"";
  for (const char c : AText) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvHeader(const std::vector<std::string>& AColumns) {
  std::string line = "name,size";
  for (const auto& column : AColumns) line += ',' + CsvField(column);
  return line + "\r\n";
}

std::string CsvRecord(const TExportRow& ARow) {
  std::string line = CsvField(ARow.FName) + ',' + std::to_string(ARow.FSize);
  // Hex digits hold no character that needs quoting, so these skip CsvField, unlike the column
  // names in the header.
  for (const auto& hex : ARow.FHexes) line += ',' + LowerHex(hex);
  return line + "\r\n";
}

bool IsValidUtf8(std::string_view AText) {
  for (std::size_t at = 0; at < AText.size();) {
    const std::size_t length = Utf8SequenceLength(AText, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string JsonString(std::string_view AText) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t at = 0; at < AText.size();) {
    const std::size_t length = Utf8SequenceLength(AText, at);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      // Moves on by one byte, not by the length the lead promised, so that a valid character right
      // after a broken sequence is kept: E2 82 41 gives U+FFFD twice, then "A".
      ++at;
      continue;
    }
    const auto c = static_cast<unsigned char>(AText[at]);
    if (length > 1) {
      out.append(AText.substr(at, length));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kDigits[c >> 4];
      out += kDigits[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
    at += length;
  }
  return out + '"';
}

// HexOfBytes writes exactly two digits a byte, so Base64OfHex gets whole pairs and no byte is
// dropped.
std::string Base64OfBytes(std::string_view ABytes) { return Base64OfHex(HexOfBytes(ABytes)); }

std::string JsonLine(const std::vector<std::string>& AColumns, const TExportRow& ARow) {
  std::string line = "{\"name\":" + JsonString(ARow.FName);
  // The base64 alphabet has no quote, backslash or control character, so the value goes in without
  // JsonString.
  if (!IsValidUtf8(ARow.FName)) line += R"(,"name_base64":")" + Base64OfBytes(ARow.FName) + '"';
  line += ",\"size\":" + std::to_string(ARow.FSize);
  // Stops at the shorter of the two lists, so a column without a digest gets no key.
  for (std::size_t i = 0; i < AColumns.size() && i < ARow.FHexes.size(); ++i) {
    line += ',' + JsonString(AColumns[i]) + ":\"" + LowerHex(ARow.FHexes[i]) + '"';
  }
  return line + "}\n";
}
