// How names and error messages are shown to the user, in the window and on the command line alike.
#pragma once

#include <string>
#include <string_view>

// AText with its control characters written out, so that a name cannot break a listing or a
// message into more lines: \t, \n, \r, \xHH for the other C0 characters and DEL, \uHHHH for the C1
// characters and the line and paragraph separators, \xHH for the bytes 0x80..0x9F of a name that is
// not UTF-8 (which a terminal takes as C1 characters). Every other character is kept as it is.
std::u16string EscapeControlCharacters(std::u16string_view AText);

// AMessage with its control characters written out (the file name in it may hold them), then one
// final period added when its last character lies above U+002E ('.'); a message that ends in a
// period, a blank, a quote, a closing parenthesis or anything else up to U+002E, and the empty
// message, get none.
std::u16string DisplayedMessage(std::u16string AMessage);
