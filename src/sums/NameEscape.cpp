// Names in checksum lines and in the check's report.
#include "NameEscape.h"

bool NeedsEscape(std::string_view AName) { return AName.find_first_of("\\\n\r") != std::string_view::npos; }

// Doubling the backslash keeps the form reversible: a backslash followed by the letter n comes out
// as "\\\\n", which UnescapedName tells apart from a line feed's "\\n". The backslash that marks
// the whole line is not added here.
std::string EscapedName(std::string_view AName) {
  std::string name;
  name.reserve(AName.size());
  for (const char c : AName) {
    if (c == '\\') {
      name += "\\\\";
    } else if (c == '\n') {
      name += "\\n";
    } else if (c == '\r') {
      name += "\\r";
    } else {
      name.push_back(c);
    }
  }
  return name;
}

std::optional<std::string> UnescapedName(std::string_view AName) {
  std::string name;
  name.reserve(AName.size());
  for (std::size_t i = 0; i < AName.size(); ++i) {
    if (AName[i] != '\\') {
      name.push_back(AName[i]);
      continue;
    }
    // Steps onto the character after the backslash; a backslash that ends the name has none and is
    // refused.
    if (++i == AName.size()) return std::nullopt;
    switch (AName[i]) {
      case '\\':
        name.push_back('\\');
        break;
      case 'n':
        name.push_back('\n');
        break;
      case 'r':
        name.push_back('\r');
        break;
      default:
        return std::nullopt;
    }
  }
  return name;
}

// Only a line feed triggers the escaped form; a name with just a backslash or carriage return
// stays as it is.
std::string ReportedName(std::string_view AName) {
  return AName.find('\n') != std::string_view::npos ? '\\' + EscapedName(AName) : std::string(AName);
}
