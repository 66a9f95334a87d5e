// The five rule-based suggestion generators: secondary dominants, modal interchange, tritone
// substitutes, diminished approach chords and chromatic mediants. Called by the suggestions request.
#pragma once

#include <vector>

#include "tonquill/generation/suggestions/types.hpp"

namespace tonquill {

// Each returns its candidates in generation order, with score 0. They let the Roman derivation's
// std::runtime_error through.
std::vector<ChordSuggestion> generateSecondaryDominants(SuggestionContext const& context);
std::vector<ChordSuggestion> generateModalInterchange(SuggestionContext const& context);
std::vector<ChordSuggestion> generateTritoneSubs(SuggestionContext const& context);
std::vector<ChordSuggestion> generateDiminishedApproach(SuggestionContext const& context);
std::vector<ChordSuggestion> generateChromaticMediants(SuggestionContext const& context);

}  // namespace tonquill
