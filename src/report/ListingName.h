// The name on a listing's "File name:" line, written so that it can be read back: one spelling for
// each name and one name for each spelling, so that no name can make a line of its own.
#pragma once

#include <string>
#include <string_view>

// AName as the listing writes it: its control characters as the report shows them
// (EscapeControlCharacters: "\t", "\n", "\r", "\xNN", "\uNNNN") and a backslash doubled.
std::u16string ListingName(std::u16string_view AName);

// The name (its bytes) of a "File name:" line's text, as the checksum file holds it: the escapes
// undone when the text is exactly what ListingName writes for some name. Any other text, one
// without a backslash and those written before names were escaped so, is the name as it stands.
std::string NameOfListing(std::string_view AText);
