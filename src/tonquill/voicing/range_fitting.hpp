// Range presets and range fitting: moves a whole voicing by octaves into a register window, or as
// close to it as octave moves allow. Offered to any caller of the voicing library holding a preset.
#pragma once

#include <cstdint>

#include "tonquill/voicing/voicing.hpp"

namespace tonquill {

struct RangePreset {
    std::int32_t min = 0;     // lowest admitted MIDI note, inclusive
    std::int32_t max = 127;   // highest admitted MIDI note, inclusive
    std::int32_t center = 60; // where the middle of a fitted voicing should land
    friend bool operator==(RangePreset const&, RangePreset const&) = default;
};

// Every note moves by the same multiple of 12, so shape, order and pitch classes are kept.
Voicing fitToRange(Voicing const& voicing, RangePreset const& preset);

}  // namespace tonquill
