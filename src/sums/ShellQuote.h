// Names in messages, quoted for the shell as coreutils quotes them.
#pragma once

#include <string>
#include <string_view>

// A name as coreutils quotes it in messages for the shell: as it is when nothing in it needs
// quoting, else in single quotes (double quotes when it holds a single quote and nothing that
// double quotes would expand), control characters and bytes that are not UTF-8 as $'\n' and
// $'\351'.
std::string ShellQuoted(std::string_view AName);
