// One hit of one voicing part on the sixteenth-step grid: the element of the built-in
// rhythm patterns, of custom rhythm patterns and of rhythm presets.
#pragma once

#include <cstdint>
#include <string>

namespace tonquill {

struct RhythmEvent {
    std::int32_t offset = 0;    // start, in sixteenth steps from the pattern start
    std::int32_t duration = 0;  // length in sixteenth steps
    std::string part;           // "bass", "middle" or "top"
    std::int32_t velocity = 0;  // 1 to 100

    friend bool operator==(RhythmEvent const&, RhythmEvent const&) = default;
};

}  // namespace tonquill
