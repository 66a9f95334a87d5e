// Plan selection: asks the plan builders of a style in stages (own builder, layer descriptors,
// templates) and keeps the first stage that yields; also finds one plan by name. Used by voicing shapes.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/harmonic_plan.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

// Possibly empty; only the chord's quality counts.
std::vector<HarmonicPlan> buildStylePlans(Chord const& chord, VoicingStyle style);
// The first plan buildStylePlans would return, without building the others.
std::optional<HarmonicPlan> buildFirstStylePlan(Chord const& chord, VoicingStyle style);
// The plan of that exact name for the style, built as buildStylePlans would build it.
std::optional<HarmonicPlan> buildStylePlanVariant(Chord const& chord, VoicingStyle style,
                                                  std::string_view name);

}  // namespace tonquill
