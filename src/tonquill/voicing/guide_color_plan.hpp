// The guide-colour simple plan: root, third, seventh (or sixth) and the third an octave up,
// for plain seventh and sixth chords. Tried first for the guide-color style by plan selection.
#pragma once

#include <optional>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/harmonic_plan.hpp"

namespace tonquill {

// Declines chords without a seventh or sixth, with a tension or with an altered fifth.
// Only the chord's quality counts.
std::optional<HarmonicPlan> buildGuideColorSimplePlan(Chord const& chord);

}  // namespace tonquill
