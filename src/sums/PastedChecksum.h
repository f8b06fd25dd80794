// A checksum pasted as text: one line in any format, a listing's lines, or a digest alone.
#pragma once

#include <optional>
#include <string_view>

#include "ChecksumEntry.h"

// One pasted checksum line in any of the formats above, the lines of a listing, or a bare digest
// (blanks and colons ignored; a listing line such as "MD5: 9001..." gives its one algorithm): the
// first entry it holds, or none. AListName plays the part of the checksum file's name.
std::optional<TSumEntry> ParseChecksumText(std::string_view AText, std::string_view AListName = {});
