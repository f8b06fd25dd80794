// What quorvelhash-cli --help prints.
#pragma once

#include <string>

// The help; the -a list and the rules for untagged digests come from the algorithm table.
const std::string& HelpText();
