// The analysis object of one chord in an unchanged key: spelling on the written letters, Roman
// numeral, scale degree and family. Called by progression parsing and zero-shift transposition.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// {"root", "quality", "symbol", "original", "category", ["bass"], ["intervals"], "roman", "degree"}.
// Root and bass keep the letters of the chord text; accidentals come from the pitch classes.
// Throws std::runtime_error when a letter is missing or the Roman numeral cannot be derived.
//   "Ebm7" in Bb major -> {"root": "Eb", "symbol": "Ebm7", "roman": "ivm7", "degree": 4, ...}
nlohmann::json chordAnalysisToJson(Chord const& chord, Key const& key, std::string const& keyRootToken,
                                   bool includeIntervals);

}  // namespace tonquill
