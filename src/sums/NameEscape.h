// Names in checksum lines and in the check's report: coreutils' escaped form of names with a
// backslash or a line break.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Names with a backslash, a line feed or a carriage return are written in coreutils' escaped form:
// the line starts with a backslash and those characters are written "\\", "\n" and "\r".
bool NeedsEscape(std::string_view AName);
std::string EscapedName(std::string_view AName);
// The name of an escaped line back; none when it holds another escape or ends in a backslash.
std::optional<std::string> UnescapedName(std::string_view AName);
// A name as the check reports it ("NAME: OK"), as md5sum -c does: escaped, with a leading
// backslash, when it holds a line feed, so that the report keeps one line per file.
std::string ReportedName(std::string_view AName);
