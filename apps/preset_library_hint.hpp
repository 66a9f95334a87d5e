// The hint for a preset library that the engine cannot read: a file that does not parse (every
// request on it then fails with the parser's text alone) or one past the engine's read limit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tonquill::run {

// The hint for the library a request of `type` works on ("rhythm_preset_request",
// "gesture_preset_request"), or none. The file is read once per change of its size, time or
// identity, and never when it is larger than the engine reads.
std::optional<std::string> presetLibraryHint(std::string_view type);

}  // namespace tonquill::run
