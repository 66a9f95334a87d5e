// Rhythm hits of one chord row while it is compiled, and the swing that moves their onsets;
// used by row compilation.
#pragma once

#include <cstdint>
#include <vector>

#include "tonquill/document/rhythm_section.hpp"

namespace tonquill {

struct RhythmHitNote {
    std::uint32_t pitch = 0;
    double duration = 0.0;  // beats
    double velocityScale = 0.0;
};

// Every note that starts at one beat of the cycle, in the order the events were met.
struct RhythmHitGroup {
    double beat = 0.0;
    std::vector<RhythmHitNote> notes;
};

// Moves beat by the section's swing: the second half of each swing unit (a beat for "swing8",
// half a beat otherwise) is delayed by up to a sixth of the unit; unit edges stay in place, and
// a unit that does not fit whole into the cycle is left straight.
double applySwingToBeat(RhythmSection const& rhythm, double beat, double cycleBeats);

// Orders the groups by beat, the only key (no two groups lie within the beat tolerance).
void sortRhythmHitGroups(std::vector<RhythmHitGroup>& groups);

}  // namespace tonquill
