// The octave grid a window's voicings are placed on, as the options ask for it. Shared by the
// solver's sources; not installed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/solver/enumerate/candidate_sink.hpp"

namespace tonquill::detail {

// The grid octaves the options ask for, clipped: octaves beyond the grid's reach hold only notes
// more than an octave outside MIDI 0-127, which no voicing leaving the engine can keep; clipping
// bounds the grid (and the relaxation searches) for any options.
inline std::int64_t lowestGridOctave(VoicerPortOptions const& options) {
    return std::max<std::int64_t>(options.lowestOctave, kVoicerPortGridLowestOctave);
}

inline std::int64_t highestGridOctave(VoicerPortOptions const& options) {
    return std::min<std::int64_t>(options.highestOctave, kVoicerPortGridHighestOctave);
}

// The grid's bases, one C per octave, rising.
inline void gridBases(VoicerPortOptions const& options, std::vector<std::int64_t>& bases) {
    bases.clear();
    for (std::int64_t octave = lowestGridOctave(options); octave <= highestGridOctave(options); ++octave) {
        bases.push_back(60 + 12 * octave);
    }
}

}  // namespace tonquill::detail
