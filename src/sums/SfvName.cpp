// What an SFV line cannot hold.
#include "SfvName.h"

std::optional<std::string_view> SfvRefusal(std::string_view AName) {
  if (AName.find_first_of("\n\r") != std::string_view::npos) return "its name holds a line break";
  // Read back, a line is a comment when it begins with ';' or its first non-blank is '#', and a
  // listing's when it begins with "File name: ".
  const std::size_t first = AName.find_first_not_of(" \t");
  if (AName.starts_with(';') || (first != std::string_view::npos && AName[first] == '#')) {
    return "its name would read as a comment";
  }
  if (AName.starts_with("File name: ")) return "its name would read as a listing's first line";
  return std::nullopt;
}
