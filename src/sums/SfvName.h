// What an SFV line cannot hold: SFV has no escaped form, so a name that would read back as another
// line, or as none, cannot be written in one.
#pragma once

#include <optional>
#include <string_view>

// Why AName cannot stand in an SFV line ("its name holds a line break"); none when it can.
std::optional<std::string_view> SfvRefusal(std::string_view AName);
