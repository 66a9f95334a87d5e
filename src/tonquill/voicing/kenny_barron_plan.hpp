// The kenny-barron open plan: root, a fifth and a ninth low, third and seventh an octave up with
// the upper tensions between. Tried first for the kenny-barron style by plan selection.
#pragma once

#include <optional>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/harmonic_plan.hpp"

namespace tonquill {

// Declines chords without a seventh or sixth and chords that would need seven or more notes.
// Only the chord's quality counts.
std::optional<HarmonicPlan> buildKennyBarronPlan(Chord const& chord);

}  // namespace tonquill
