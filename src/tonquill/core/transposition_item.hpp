// One chord of a non-zero transposition: moved, respelled in the target key and analysed there.
// Called by transformProgressionCore.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/core/transposition_chord_entries.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// {"symbol", "roman", "degree", "root", "quality", "category", ["bass"]}. A chord the source key
// reads as a lowered degree stays flat after the move, a raised one stays sharp. Throws
// std::runtime_error when a spelling or a Roman numeral cannot be derived.
//   "Bb" in C, +2 semitones, target D: {"symbol": "Cmaj", "roman": "♭VII", "degree": 0, ...}
nlohmann::json transposedChordToJson(TransformChordEntry const& entry, Key const& sourceKey,
                                     std::string const& sourceRootToken, Key const& targetKey,
                                     std::string const& targetRootName, int semitones, bool simplifyAccidentals);

}  // namespace tonquill
