// The canonical form of a preset name: trimmed, strict UTF-8, no control characters, 1 to 64
// code points. The preset library engine checks every new name and every stored name with it.
#pragma once

#include <string>

namespace tonquill::host {

// The name without leading and trailing spaces, tabs, CR and LF; otherwise unchanged. Throws
// std::runtime_error: noun + " name must not be empty", "Preset name is not valid UTF-8",
// "Preset name cannot contain control characters", noun + " name must contain 1 to 64 characters".
std::string canonicalPresetName(std::string const& name, std::string const& noun);

}  // namespace tonquill::host
