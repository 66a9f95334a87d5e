// The chords the dominant and diminished generators lead to: the next chord, then diatonic triads.
// Called by the secondary-dominant, tritone-substitute and diminished-approach generators.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tonquill/generation/suggestions/types.hpp"

namespace tonquill {

struct SuggestionTarget {
    PitchClass root = 0;
    std::string quality;  // quality symbol of the next chord, or the diatonic triad's quality text
    std::string roman;    // empty unless asked for
    bool isNextChord = false;
};

// The next chord first (when given), then the non-diminished diatonic triads from firstDegree to 7.
// withRoman spells each diatonic triad on its degree letter and derives its Roman (skipping a degree
// that cannot be spelled); the Roman derivation's std::runtime_error passes through.
std::vector<SuggestionTarget> suggestionTargets(SuggestionContext const& context, int firstDegree, bool withRoman);

}  // namespace tonquill
