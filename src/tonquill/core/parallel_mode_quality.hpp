// The quality a chord takes when a progression moves to the parallel mode: the new mode's chord
// on the same degree with the user's extensions kept. Called by the parallel-mode transform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// Contains one of "alt", "#5", "b5", "#9", "b9", "#11", "b13".
bool hasAlteredExtension(std::string_view quality);

// The flat-seven major or dominant chord of natural minor keeps root and quality in a major key.
bool keepsSubtonicChord(ChordQuality const& quality, Mode oldMode, MinorScaleType oldMinorScaleType, Mode newMode,
                        std::int32_t degree);

// q rebuilt on degree 1-7 of the new key when it is the old key's own chord there; suspended
// chords, unknown texts and chords of another family come back unchanged.
//   rebuildParallelQuality("m9", C minor, C major, 4) -> "maj9"
std::string rebuildParallelQuality(std::string const& quality, Key const& oldKey, Key const& newKey,
                                   std::int32_t degree);

}  // namespace tonquill
