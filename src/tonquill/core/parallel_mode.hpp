// Moving one chord from a mode of a tonic to the other mode (C minor to C major): root by scale
// step, quality rebuilt, slash bass following its chord tone. Called by Roman recalculation.
#pragma once

#include <optional>
#include <string>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

struct ParallelModeContext {
    Key oldKey;                    // same tonic as newKey, the other mode
    Key newKey;
    RomanAnalysisKey analysisKey;  // {newKey, the new key's root spelling}
};

// Replaces root, quality and bass with the moved values and returns the chord's Roman numeral in
// the new key without any slash part; none when the moved chord has no spelling there. Lets the
// std::runtime_error of the Roman numeral derivation through.
//   Eb/G, C minor -> C major: root E, quality "m", bass G, numeral "iii"
std::optional<std::string> transformChordToParallelMode(ParallelModeContext const& context, Chord const& chord,
                                                        PitchClass& root, std::string& quality,
                                                        std::optional<PitchClass>& bass);

}  // namespace tonquill
