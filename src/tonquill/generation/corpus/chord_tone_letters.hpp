// Which letter a chord tone is written on, counted from the chord's root letter (the third two
// letters up, the seventh six), and the placement that writes a slash bass on it.
// Called by the corpus bass rule, local generation output and corpus-based suggestions.
#pragma once

#include <optional>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/key_context_spelling.hpp"

namespace tonquill {

// Letters from the root to the tone `semitones` (0-11) above it when that tone is one of the
// quality's intervals; nothing for a tone outside the chord.
std::optional<int> chordToneLetterStep(ChordQuality const& quality, int semitones);

// The accidentals (-6 to 5) that write pitch class `pc` on scale degree `degree` (0-6) of the key.
int alterationOnDegree(Key const& key, PitchClass pc, int degree);

// For a chord whose slash bass is one of its own tones (not the root): the root on the degree the
// preference places it, the bass on the degree of that tone's letter. Nothing otherwise, or when
// that letter lies two semitones off the scale, so the caller keeps its usual spelling.
std::optional<FunctionalDegreePlacement> chordToneBassPlacement(ChordLike const& chord, RomanAnalysisKey const& key,
                                                                std::optional<bool> preferFlats);

}  // namespace tonquill
