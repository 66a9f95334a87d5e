// What the scores read of one chord, derived once per chord: for the scorer and the unary rule terms.
#pragma once

#include <cstdint>

namespace tonquill {

// What the scores need to know about one chord, derived once per chord rather than per candidate.
struct ScoringChordTraits {
    int root = 0;
    bool hasSlashBass = false;
    int slashBassPitchClass = 0;
    bool hasFifth = false;              // some interval has pitch class 6, 7 or 8
    std::uint16_t lowTensionMask = 0;   // pitch classes of flat9, sharp9, eleventh, sharp11, flat13
    friend bool operator==(ScoringChordTraits const&, ScoringChordTraits const&) = default;
};

}  // namespace tonquill
