// How an error message is shown to the user, in the window and on the command line alike.
#pragma once

#include <string>

// AMessage with one final period added when its last character lies above U+002E ('.'); a message
// that ends in a period, a blank, a quote, a closing parenthesis or anything else up to U+002E, and
// the empty message, are shown as they are.
std::u16string DisplayedMessage(std::u16string AMessage);
