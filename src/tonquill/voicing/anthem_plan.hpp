// The anthem builder: root an octave down, guide tones and tensions in fixed lanes, padded
// with doublings to six tones ("anthem-full" or "anthem-dense"). Called by the plan selection.
#pragma once

#include <optional>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/voicing_semantic_contract.hpp"
#include "tonquill/voicing/harmonic_plan.hpp"

namespace tonquill {

// No value when the chord has no root or no third/suspension, or the plan stays too small.
// Only the chord's quality counts.
std::optional<HarmonicPlan> buildAnthemPlan(Chord const& chord, bool dense);

// The same from a contract already derived from the chord's quality, so a caller asking for
// both variants derives it once.
std::optional<HarmonicPlan> buildAnthemPlan(VoicingSemanticContract const& contract, bool dense);

}  // namespace tonquill
