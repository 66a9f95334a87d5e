// The chords built on the seven degrees of a key, from fixed triad, seventh and ninth tables.
// Called by key detection, minor scale inference, Roman numeral parsing, suggestions and requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tonquill/theory/pitch.hpp"

namespace tonquill {

struct DiatonicChord {
    PitchClass root = 0;
    std::string quality;  // empty for a major triad
    std::int32_t degree = 0;
    std::string roman;  // reserved; left empty by the producers here
};

// All seven chords of a key, degrees 1-7. extension 3 gives triads, 9 ninths, anything else
// sevenths. scaleType (not the key's own) picks natural or melodic tables for a minor key.
std::vector<DiatonicChord> diatonicChords(Key const& key, MinorScaleType scaleType, int extension);
std::vector<DiatonicChord> diatonicChords(Key const& key, MinorScaleType scaleType);

}  // namespace tonquill
