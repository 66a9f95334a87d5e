// Deciding whether the chords used in a minor key call for the melodic minor scale.
// Called by the suggestion engine before it generates suggestions in a minor key.
#pragma once

#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// A major key keeps its own scale type. For a minor key, Melodic when the chords' textual evidence
// for the melodic minor strictly outweighs that for the natural minor, else `requested`.
MinorScaleType inferMinorScaleType(Key const& key, std::vector<ChordLike> const& chords,
                                   MinorScaleType requested);

}  // namespace tonquill
